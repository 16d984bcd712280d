// The task allocator on this platform: malloc, realloc and free, with a seam that lets tests make
// a chosen allocation fail so that every allocation-failure path can be exercised.
#pragma once

#include "foundation/MivosrApi.h"

#include <cstddef>
#include <cstdint>

namespace ko::xel::osdep {

// malloc that never answers a non-null pointer for a failure; size 0 still gives a block.
MIVOSR_API void* TaskAlloc(std::size_t bytes) noexcept;

// realloc; size 0 frees p and answers null. On failure answers null and leaves p untouched.
MIVOSR_API void* TaskRealloc(void* p, std::size_t bytes) noexcept;

// free; null is skipped.
MIVOSR_API void TaskFree(void* p) noexcept;

// Test seam: the Nth allocation or reallocation to a non-zero size from now on (n = 1: the next
// one), and the count - 1 after it, answer null as if memory had run out; later ones succeed
// again. n = 0 switches it off.
MIVOSR_API void FailAllocationAt(std::uint32_t n, std::uint32_t count = 1) noexcept;

// The allocations and reallocations to a non-zero size asked for so far, failed ones included:
// how many allocations some work takes, for tests and benchmarks.
MIVOSR_API std::uint64_t TaskAllocationCount() noexcept;

// True while a failure set by FailAllocationAt has not yet happened in full.
MIVOSR_API bool AllocationFailurePending() noexcept;

// Sets FailAllocationAt(n) for one scope and switches it off again at the end.
class ScopedAllocationFailure {
public:
    explicit ScopedAllocationFailure(std::uint32_t n, std::uint32_t count = 1) noexcept {
        FailAllocationAt(n, count);
    }
    ScopedAllocationFailure(const ScopedAllocationFailure&) = delete;
    ScopedAllocationFailure& operator=(const ScopedAllocationFailure&) = delete;
    ~ScopedAllocationFailure() { FailAllocationAt(0); }

    // True when the chosen allocations have failed within this scope.
    bool Fired() const noexcept { return !AllocationFailurePending(); }
};

} // namespace ko::xel::osdep
