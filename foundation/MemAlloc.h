// The allocator every string, list and plugin-transfer buffer lives on. Buffers made on one side
// of the library boundary may be reallocated or freed on the other, so these functions are
// exported and out of line: hosts and plugins always reach the one allocator inside libmivosr.
#pragma once

#include "foundation/MivosrApi.h"

#include <cstddef>
#include <new>

namespace ko::xel {

// The allocation failure of this library; what() answers "bad allocation".
class MIVOSR_API BadAlloc : public std::bad_alloc {
public:
    BadAlloc() noexcept = default;
    BadAlloc(const BadAlloc&) noexcept = default;
    BadAlloc& operator=(const BadAlloc&) noexcept = default;
    ~BadAlloc() override;
    const char* what() const noexcept override;
};

// Allocates bytes; throws BadAlloc when no memory is left.
MIVOSR_API void* MemAlloc(std::size_t bytes);

// Resizes p to bytes. Size 0 frees p and answers null. On failure throws BadAlloc and leaves p
// untouched.
MIVOSR_API void* MemRealloc(void* p, std::size_t bytes);

// Frees p; null is skipped.
MIVOSR_API void MemFree(void* p) noexcept;

// As MemAlloc and MemRealloc, but answering null on failure instead of throwing.
MIVOSR_API void* MemAllocPlain(std::size_t bytes) noexcept;
MIVOSR_API void* MemReallocPlain(void* p, std::size_t bytes) noexcept;

// Base of the classes whose objects live on this allocator, so that its failure hook reaches
// them: new throws BadAlloc, new (std::nothrow) answers null, each with its delete.
struct MIVOSR_API TaskAllocated {
    static void* operator new(std::size_t bytes) { return MemAlloc(bytes); }
    static void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept {
        return MemAllocPlain(bytes);
    }
    static void operator delete(void* p) noexcept { MemFree(p); }
    static void operator delete(void* p, const std::nothrow_t&) noexcept { MemFree(p); }
};

} // namespace ko::xel
