// A standard-library allocator over the task allocator, so that the nodes of standard containers
// live on the library's one heap and its allocation-failure seam reaches them: a failed
// allocation throws ko::xel::BadAlloc like every other allocation of the library.
#pragma once

#include "foundation/MemAlloc.h"

#include <cstddef>

namespace ko::xel {

template <class T> class TaskMemAllocator {
public:
    using value_type = T;

    TaskMemAllocator() noexcept = default;
    template <class U> TaskMemAllocator(const TaskMemAllocator<U>&) noexcept {}

    T* allocate(std::size_t count) {
        if (count > static_cast<std::size_t>(-1) / sizeof(T))
            throw BadAlloc();
        return static_cast<T*>(MemAlloc(count * sizeof(T)));
    }
    void deallocate(T* p, std::size_t) noexcept { MemFree(p); }

    template <class U> bool operator==(const TaskMemAllocator<U>&) const noexcept { return true; }
};

} // namespace ko::xel
