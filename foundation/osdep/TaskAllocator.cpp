#include "foundation/osdep/TaskAllocator.h"

#include <cstdlib>

namespace ko::xel::osdep {

namespace {

// Allocations up to and including the first injected failure; 0 when the seam is off.
std::uint32_t allocationsToFailure = 0;
// Failures still to inject once allocationsToFailure has counted down to 1.
std::uint32_t failuresLeft = 0;

std::uint64_t allocationsAskedFor = 0;

// Counts one allocation against the test seam; true when this one is to fail.
bool InjectedFailure() noexcept {
    ++allocationsAskedFor;
    if (allocationsToFailure == 0)
        return false;
    if (allocationsToFailure > 1) {
        --allocationsToFailure;
        return false;
    }
    if (--failuresLeft == 0)
        allocationsToFailure = 0;
    return true;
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

void FailAllocationAt(std::uint32_t n, std::uint32_t count) noexcept {
    allocationsToFailure = count != 0 ? n : 0;
    failuresLeft = count;
}

std::uint64_t TaskAllocationCount() noexcept {
    return allocationsAskedFor;
}

bool AllocationFailurePending() noexcept {
    return allocationsToFailure != 0;
}

} // namespace ko::xel::osdep
