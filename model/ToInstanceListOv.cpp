/*
 * Keeps the list and its address index in step, so that an instance's index entry equals its slot
 * plus one. Memory is taken only in ReserveOneMore, which has to succeed before each Append.
 */
#include "model/ToInstanceListOv.h"

#include "model/GrowInSteps.h"

#include <algorithm>
#include <limits>
#include <new>

bool ToInstanceListOv::ReserveOneMore() noexcept {
    if (list_.Size() >= static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()))
        return false;
    try {
        ::ReserveOneMore<200>(list_);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return index_.ReserveOneMore();
}

void ToInstanceListOv::Append(ToInstOv* instance) noexcept {
    list_.PushBack(instance); // room was reserved: no allocation
    index_.Insert(instance, Count());
}

// Removing 2 of 5 moves instance 5 into slot 1 and sets its index entry to 2. Removing the last
// must skip the move, because its index entry is already erased.
void ToInstanceListOv::RemoveAt(std::int32_t n) noexcept {
    const auto slot = static_cast<std::uint32_t>(n - 1);
    index_.Erase(*list_.At(slot));
    ToInstOv* last = *list_.At(list_.Size() - 1);
    if (slot + 1 != list_.Size()) {
        *list_.At(slot) = last;
        *index_.Find(last) = n;
    }
    list_.PopBack();
}

void ToInstanceListOv::TakeAll(ko::xel::Vector<ToInstOv*>& instances) noexcept {
    instances.Clear();
    instances.Swap(list_);
    index_.Clear();
}

void ToInstanceListOv::Reverse() noexcept {
    std::reverse(list_.Begin(), list_.End());
    for (std::int32_t n = 1; n <= Count(); ++n)
        *index_.Find(*list_.At(static_cast<std::uint32_t>(n - 1))) = n;
}
