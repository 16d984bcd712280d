// Room for one more element in a list that grows "in steps of kStep": the capacity doubles and
// is kept a multiple of kStep, so appending stays linear over millions of elements. When the
// larger buffer cannot be had, BadAlloc is thrown and the list keeps its contents.
#pragma once

#include "foundation/Vector.h"

#include <algorithm>
#include <cstdint>

template <std::uint64_t kStep = 20, class T> void ReserveOneMore(ko::xel::Vector<T>& list) {
    if (list.Size() != list.Capacity())
        return;
    constexpr std::uint64_t kMost = UINT32_MAX / kStep * kStep;
    const std::uint64_t doubled =
        std::max<std::uint64_t>(2 * std::uint64_t{list.Capacity()}, kStep);
    list.Reserve(
        static_cast<std::uint32_t>(std::min((doubled + kStep - 1) / kStep * kStep, kMost)));
}
