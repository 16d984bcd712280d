#include "exchange/StepReadActions.h"

#include "exchange/StepHeaderEntities.h"
#include "exchange/StepReadContext.h"
#include "model/ToEntityOv.h"
#include "model/ToStructureOv.h"

#include <cstdint>

using ko::xel::StringBase;

namespace Orvel {

StepReadActions::StepReadActions(StepReadContext& context, ToStructureOv& store) noexcept
    : context_(context), store_(store) {}

bool StepReadActions::HeaderRecord(const StepTokenValue& name) {
    const StringBase entityName = TokenText(name);
    entity_ = store_.GetEntityByName(entityName);
    if (!entity_) {
        const StringBase schema = store_.GetSchema();
        store_.SetSchema(u"header_schema");
        entity_ = store_.CreateEntity(entityName, -1);
        store_.SetSchema(schema);
        if (!entity_)
            throw ERR_NO_MEMORY;
        // A header attribute is refused only when memory ran out.
        if (AddStepHeaderAttributes(*entity_, true) != ERR_OK)
            throw ERR_NO_MEMORY;
    }
    listLevel_ = 0;
    return true;
}

bool StepReadActions::HeaderEnd() {
    return true;
}

bool StepReadActions::RecordHead(const StepTokenValue& number, const StepTokenValue& name) {
    if (number.tooLarge || number.magnitude > static_cast<std::uint64_t>(INT64_MAX))
        return false;
    const StringBase entityName = TokenText(name);
    entity_ = store_.GetEntityByName(entityName);
    if (!entity_) {
        context_.Log("\nEntity not found:");
        context_.Log(entityName);
        context_.Log("\n");
        return false;
    }
    listLevel_ = 0;
    return true;
}

bool StepReadActions::ListOpen() {
    ++listLevel_;
    return true;
}

bool StepReadActions::ListClose() {
    --listLevel_;
    return true;
}

bool StepReadActions::Comma() {
    if (listLevel_ <= 0) {
        context_.Log("\nList at Listlevel=0 (STEP).\n");
        return false;
    }
    return true;
}

bool StepReadActions::IntegerValue(const StepTokenValue&) {
    return true;
}

bool StepReadActions::RealValue(const StepTokenValue&) {
    return true;
}

bool StepReadActions::StringValue(const StepTokenValue&) {
    return true;
}

bool StepReadActions::EnumerationValue(const StepTokenValue&) {
    return true;
}

bool StepReadActions::LogicalValue(const StepTokenValue&) {
    return true;
}

bool StepReadActions::ReferenceValue(const StepTokenValue& number) {
    return !number.tooLarge && number.magnitude <= static_cast<std::uint64_t>(INT64_MAX);
}

bool StepReadActions::Star() {
    return true;
}

bool StepReadActions::DataEnd() {
    return true;
}

bool StepReadActions::FileEnd() {
    context_.Log("\nSTEP-File read successfully.\n");
    return true;
}

} // namespace Orvel
