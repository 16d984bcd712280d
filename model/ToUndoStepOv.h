// The actions of one undo step in recording order, kept by value in one array that grows
// geometrically.
#pragma once

#include "foundation/MivosrApi.h"
#include "model/UndoAction.h"

#include <cstddef>
#include <cstdint>

class MIVOSR_API ToUndoStepOv {
public:
    ToUndoStepOv() noexcept = default;
    ToUndoStepOv(const ToUndoStepOv&) = delete;
    ToUndoStepOv& operator=(const ToUndoStepOv&) = delete;
    ~ToUndoStepOv();

    std::int32_t CountActions() const noexcept { return count_; }
    // Action n, 1 to the count; null outside.
    const UndoAction* GetAction(std::int32_t n) const noexcept;

    // Appends an action of the code that takes the first up to six of count parameters; when
    // the array is full its capacity becomes (capacity + 3) x 1.3 (1, 5, 10, 16, 24, ...).
    // Without memory the action is dropped and the step is marked incomplete; answers whether
    // it was kept.
    bool Append(std::int16_t code, UndoParameter* parameters, std::int32_t count) noexcept;
    // Destroys the last action.
    void PopBack() noexcept;
    // Whether an action of the step was lost, so that undoing it cannot be complete.
    bool IsIncomplete() const noexcept { return incomplete_; }

    // Steps live on the library's allocator, so its failure hook reaches them.
    static void* operator new(std::size_t bytes);
    static void operator delete(void* p) noexcept;

private:
    UndoAction* actions_ = nullptr; // allocated at the first append
    std::int32_t count_ = 0;
    std::int32_t capacity_ = 1;
    bool incomplete_ = false;
};
