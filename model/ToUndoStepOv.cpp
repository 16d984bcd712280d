/*
 * Keeps a step's actions in one growing block, of which the first count_ places hold constructed
 * objects and the rest is raw memory. Append builds at the end and PopBack destroys from the end,
 * so Undo can consume a step backwards without moving anything.
 */
#include "model/ToUndoStepOv.h"

#include "foundation/MemAlloc.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

static_assert(std::is_standard_layout_v<UndoAction> && std::is_standard_layout_v<UndoParameter>,
              "actions are moved as bytes");

ToUndoStepOv::~ToUndoStepOv() {
    std::destroy_n(actions_, count_);
    ko::xel::MemFree(actions_);
}

const UndoAction* ToUndoStepOv::GetAction(std::int32_t n) const noexcept {
    return n < 1 || n > count_ ? nullptr : &actions_[n - 1];
}

bool ToUndoStepOv::Append(std::int16_t code, UndoParameter* parameters,
                          std::int32_t count) noexcept {
    if (actions_ == nullptr || count_ == capacity_) {
        // Growth adds 3 before scaling by 1.3, so small blocks grow too: 1 becomes 5 and 10
        // becomes 16. Computed in 64 bits and capped, it fails at the 32-bit limit.
        std::int64_t capacity = capacity_;
        if (actions_ != nullptr)
            capacity = std::min<std::int64_t>((capacity + 3) * 13 / 10,
                                              std::numeric_limits<std::int32_t>::max());
        // Actions hold no pointer into themselves (see UndoParameter), so the reallocation may
        // move them as bytes; a large block then grows without copying.
        void* grown = capacity > count_
                          ? ko::xel::MemReallocPlain(actions_, static_cast<std::size_t>(capacity) *
                                                                   sizeof(UndoAction))
                          : nullptr;
        if (grown == nullptr) {
            incomplete_ = true;
            return false;
        }
        // Assigned only after success, so a failed growth keeps the pointer to the earlier
        // actions.
        actions_ = static_cast<UndoAction*>(grown);
        capacity_ = static_cast<std::int32_t>(capacity);
    }
    ::new (static_cast<void*>(&actions_[count_])) UndoAction(code, parameters, count);
    ++count_;
    return true;
}

// The block keeps its size; an empty step is left unchanged.
void ToUndoStepOv::PopBack() noexcept {
    if (count_ > 0)
        std::destroy_at(&actions_[--count_]);
}

void* ToUndoStepOv::operator new(std::size_t bytes) {
    return ko::xel::MemAlloc(bytes);
}

void ToUndoStepOv::operator delete(void* p) noexcept {
    ko::xel::MemFree(p);
}
