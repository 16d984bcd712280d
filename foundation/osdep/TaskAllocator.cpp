#include "foundation/osdep/TaskAllocator.h"

#include <cstdlib>

namespace ko::xel::osdep {

namespace {

// Allocations left before the injected failure; 0 when none is pending.
std::uint32_t allocationsBeforeFailure = 0;

// Counts one allocation against the test seam; true when this one is to fail.
bool InjectedFailure() noexcept {
    return allocationsBeforeFailure != 0 && --allocationsBeforeFailure == 0;
}

} // namespace

void* TaskAlloc(std::size_t bytes) noexcept {
    if (InjectedFailure())
        return nullptr;
    // malloc(0) may answer null; a real block keeps null meaning failure.
    return std::malloc(bytes != 0 ? bytes : 1);
}

void* TaskRealloc(void* p, std::size_t bytes) noexcept {
    if (bytes == 0) {
        std::free(p);
        return nullptr;
    }
    if (InjectedFailure())
        return nullptr;
    return std::realloc(p, bytes);
}

void TaskFree(void* p) noexcept {
    std::free(p);
}

void FailAllocationAt(std::uint32_t n) noexcept {
    allocationsBeforeFailure = n;
}

bool AllocationFailurePending() noexcept {
    return allocationsBeforeFailure != 0;
}

} // namespace ko::xel::osdep
