// The data records of a STEP file: one record "#n=ENTITY(...);" per instance, its fields in
// attribute order, with the column counter that breaks long records into lines. Record numbers
// of referenced instances come from one index made per save.
#pragma once

#include "exchange/ExchangeTextOutput.h"
#include "foundation/NarrowString.h"
#include "foundation/StringBase.h"
#include "values/ErrCodeOv.h"
#include "values/ToTimeOv.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

class ToChannelOv;
class ToEntityOv;
class ToInstOv;
class ToStructureOv;

// The record number of every instance one file holds; 0 for any other instance.
class StepRecordNumbers {
public:
    void Reserve(std::size_t count) { numbers_.reserve(count); }
    void Add(const ToInstOv* instance, std::int32_t number) { numbers_[instance] = number; }
    std::int32_t Find(const ToInstOv* instance) const {
        const auto found = numbers_.find(instance);
        return found != numbers_.end() ? found->second : 0;
    }

private:
    std::unordered_map<const ToInstOv*, std::int32_t> numbers_;
};

// A text value between apostrophes, readable back unit for unit: an apostrophe doubled; a
// backslash, a "/" that would start "/X/", control characters and the units 0xA0 to 0xFF as
// "/X/hh"; the units 0x80 to 0x9F (which the ANSI code page reads as other characters) and
// those above 0xFF in one "\X2\hhhh...\X0\" run.
MIVOSR_API void PutStepText(ExchangeTextOutput& out, const ko::xel::StringBase& text);

class MIVOSR_API StepRecordWriter {
public:
    StepRecordWriter(ExchangeTextOutput& out, ToStructureOv& store,
                     const StepRecordNumbers& numbers);
    StepRecordWriter(const StepRecordWriter&) = delete;
    StepRecordWriter& operator=(const StepRecordWriter&) = delete;

    // Writes the record of instance as number. A field that cannot be read stops the record
    // with the reading's code (the record then stays unfinished); otherwise 0.
    Orvel::cErrCodeOv WriteRecord(ToInstOv& instance, std::int32_t number);

private:
    // What a field needs of its attribute, gathered once per entity.
    struct Field {
        std::int32_t attribute;
        bool sequence;
        std::int32_t logical;
        std::int32_t deftype;
        std::int32_t gaps;
    };

    void PrepareEntity_(ToEntityOv* entity);
    Orvel::cErrCodeOv WriteField_(ToInstOv& instance, const Field& field);
    template <class T>
    Orvel::cErrCodeOv WriteValues_(ToChannelOv& channel, std::int32_t count, const Field& field);
    void PutValue_(std::uint8_t value, const Field& field);
    void PutValue_(std::int16_t value, const Field& field);
    void PutValue_(std::int32_t value, const Field& field);
    void PutValue_(std::int64_t value, const Field& field);
    void PutValue_(std::uint64_t value, const Field& field);
    void PutValue_(float value, const Field& field);
    void PutValue_(double value, const Field& field);
    void PutValue_(const Orvel::ToTimeOv& value, const Field& field);
    void PutValue_(const ko::xel::StringBase& value, const Field& field);
    void PutValue_(ToInstOv* value, const Field& field);
    void PutEmpty_();
    void BreakLineAt_(std::int32_t column);

    ExchangeTextOutput& out_;
    ToStructureOv& store_;
    const StepRecordNumbers& numbers_;
    ToEntityOv* entity_ = nullptr;
    ko::xel::NarrowString name_;
    std::vector<Field> fields_;
    std::int32_t counter_ = 0;
};
