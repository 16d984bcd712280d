// One recorded undo action: its code and up to six parameters, numbered from 1, kept by value.
#pragma once

#include "foundation/MivosrApi.h"
#include "model/UndoParameter.h"

#include <cstdint>

// Action codes. The named ones may also be recorded by their name; 3, 8 and 9 are accepted but
// never recorded or performed.
enum cUndoActionOv : std::int16_t {
    NoAction = 0,
    DeleteInstance = 1,
    UndeleteInstance = 2,
    SetChannelLength = 4,
    InsertInChannel = 5,
    DeleteInChannel = 6,
    SetVal = 7,
    SetValueBit = 10,
    SetValueBitsBehind = 11,
    // 12 to 14 have no name and are recorded by number only.
    UndoApplicationAction = 12,
    UndoUnSetValue = 13,
    UndoUnSetValuesBehind = 14,
    DeleteInstanceAttr = 15,
    AddInstanceAttr = 16,
    SetInstanceAttr = 17,
    UnsetInstanceAttr = 18,
};

class MIVOSR_API UndoAction {
public:
    static constexpr std::int32_t kMaxParameters = 6;

    UndoAction() noexcept = default;
    // Takes the first up to six of count parameters.
    UndoAction(std::int16_t code, UndoParameter* parameters, std::int32_t count) noexcept;
    UndoAction(UndoAction&& other) noexcept = default;
    UndoAction& operator=(UndoAction&& other) noexcept = default;

    std::int16_t GetCode() const noexcept { return code_; }
    std::int32_t CountParameters() const noexcept { return count_; }
    // Parameter n (1 to the count); null outside that range and for an empty slot.
    const UndoParameter* GetParameter(std::int32_t n) const noexcept;

private:
    std::int16_t code_ = NoAction;
    std::int16_t count_ = 0;
    UndoParameter parameters_[kMaxParameters];
};
