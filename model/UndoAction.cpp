/*
 * Moves a caller's parameters into an action's fixed slots and hands them out by 1-based number.
 */
#include "model/UndoAction.h"

#include <algorithm>
#include <utility>

UndoAction::UndoAction(std::int16_t code, UndoParameter* parameters, std::int32_t count) noexcept
    : code_(code), count_(static_cast<std::int16_t>(std::clamp(count, 0, kMaxParameters))) {
    // Runs to the clamped count_, so of 8 given parameters the last two stay with the caller.
    for (std::int32_t i = 0; i < count_; ++i)
        parameters_[i] = std::move(parameters[i]);
}

const UndoParameter* UndoAction::GetParameter(std::int32_t n) const noexcept {
    if (n < 1 || n > count_ || parameters_[n - 1].IsEmpty())
        return nullptr;
    return &parameters_[n - 1];
}
