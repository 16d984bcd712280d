/*
 * Forwards each request to the task allocator in osdep and turns a null answer into BadAlloc,
 * except in the Plain variants, which pass it on.
 */
#include "foundation/MemAlloc.h"

#include "foundation/osdep/TaskAllocator.h"

namespace ko::xel {

BadAlloc::~BadAlloc() = default;
const char* BadAlloc::what() const noexcept {
    return "bad allocation";
}

void* MemAlloc(std::size_t bytes) {
    void* p = osdep::TaskAlloc(bytes);
    if (!p)
        throw BadAlloc();
    return p;
}

void* MemRealloc(void* p, std::size_t bytes) {
    void* q = osdep::TaskRealloc(p, bytes);
    // Null for size 0 means that p was freed, so only a nonzero request counts as failed.
    if (!q && bytes != 0)
        throw BadAlloc();
    return q;
}

void MemFree(void* p) noexcept {
    osdep::TaskFree(p);
}

void* MemAllocPlain(std::size_t bytes) noexcept {
    return osdep::TaskAlloc(bytes);
}

void* MemReallocPlain(void* p, std::size_t bytes) noexcept {
    return osdep::TaskRealloc(p, bytes);
}

} // namespace ko::xel
