// The actions of the STEP productions: header records find or make their header entity, data
// records find their entity, and the list levels and commas of a record are followed so that a
// record's structure is checked as it is read.
//
// Values, instances and the references between records need the store's instances; until they
// exist, records are checked and their values are not stored.
#pragma once

#include "exchange/StepTokenValue.h"

#include <cstdint>

class ToEntityOv;
class ToStructureOv;

namespace Orvel {

class StepReadContext;

class StepReadActions {
public:
    StepReadActions(StepReadContext& context, ToStructureOv& store) noexcept;

    bool HeaderRecord(const StepTokenValue& name);
    bool HeaderEnd();
    // 65 for a record number beyond 2^63 - 1; an unknown entity ends the parse.
    bool RecordHead(const StepTokenValue& number, const StepTokenValue& name);
    bool ListOpen();
    bool ListClose();
    // A comma outside the record's parentheses ends the parse.
    bool Comma();
    bool IntegerValue(const StepTokenValue& value);
    bool RealValue(const StepTokenValue& value);
    bool StringValue(const StepTokenValue& value);
    bool EnumerationValue(const StepTokenValue& value);
    bool LogicalValue(const StepTokenValue& value);
    bool ReferenceValue(const StepTokenValue& number);
    bool Star();
    bool DataEnd();
    bool FileEnd();

private:
    StepReadContext& context_;
    ToStructureOv& store_;
    ToEntityOv* entity_ = nullptr;
    std::int32_t listLevel_ = 0;
};

} // namespace Orvel
