#include "model/ToUndoAnchorsOv.h"

#include "foundation/MemAlloc.h"

#include <cstddef>
#include <cstring>

ToUndoAnchorsOv::~ToUndoAnchorsOv() {
    ko::xel::MemFree(slots_);
}

std::uint32_t ToUndoAnchorsOv::Home_(const ToInstOv* key) const noexcept {
    // Fibonacci hashing: instance addresses differ mostly in their middle bits.
    const auto bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(key));
    return static_cast<std::uint32_t>((bits * 0x9E3779B97F4A7C15ull) >> shift_);
}

ToUndoAnchorsOv::Slot* ToUndoAnchorsOv::Find_(const ToInstOv* key) const noexcept {
    if (size_ == 0)
        return nullptr;
    const std::uint32_t mask = capacity_ - 1;
    for (std::uint32_t i = Home_(key);; i = (i + 1) & mask) {
        if (slots_[i].key == key)
            return &slots_[i];
        if (slots_[i].key == nullptr)
            return nullptr;
    }
}

void ToUndoAnchorsOv::Erase_(Slot* slot) noexcept {
    const std::uint32_t mask = capacity_ - 1;
    auto hole = static_cast<std::uint32_t>(slot - slots_);
    for (std::uint32_t i = (hole + 1) & mask; slots_[i].key != nullptr; i = (i + 1) & mask) {
        // An entry may fill the hole when its home does not lie in (hole, i].
        const std::uint32_t home = Home_(slots_[i].key);
        if (((i - home) & mask) >= ((i - hole) & mask)) {
            slots_[hole] = slots_[i];
            hole = i;
        }
    }
    slots_[hole] = Slot{nullptr, nullptr};
    --size_;
}

bool ToUndoAnchorsOv::Grow_() noexcept {
    const std::uint32_t capacity = capacity_ == 0 ? 16 : capacity_ * 2;
    if (capacity < capacity_)
        return false;
    auto* slots = static_cast<Slot*>(ko::xel::MemAllocPlain(std::size_t{capacity} * sizeof(Slot)));
    if (slots == nullptr)
        return false;
    std::memset(static_cast<void*>(slots), 0, std::size_t{capacity} * sizeof(Slot));
    Slot* old = slots_;
    const std::uint32_t oldCapacity = capacity_;
    slots_ = slots;
    capacity_ = capacity;
    shift_ = 64 - static_cast<std::uint32_t>(__builtin_ctz(capacity));
    for (std::uint32_t n = 0; n < oldCapacity; ++n) {
        if (old[n].key == nullptr)
            continue;
        std::uint32_t i = Home_(old[n].key);
        while (slots_[i].key != nullptr)
            i = (i + 1) & (capacity_ - 1);
        slots_[i] = old[n];
    }
    ko::xel::MemFree(old);
    return true;
}

UndoAnchor* ToUndoAnchorsOv::Acquire(ToInstOv* instance) noexcept {
    if (instance == nullptr)
        return nullptr;
    if (Slot* slot = Find_(instance)) {
        ++slot->anchor->holders;
        return slot->anchor;
    }
    // At most half full, so probe runs stay short.
    if ((size_ + 1) * 2 > capacity_ && !Grow_())
        return nullptr;
    auto* anchor = static_cast<UndoAnchor*>(ko::xel::MemAllocPlain(sizeof(UndoAnchor)));
    if (anchor == nullptr)
        return nullptr;
    *anchor = UndoAnchor{this, instance, 1};
    std::uint32_t i = Home_(instance);
    while (slots_[i].key != nullptr)
        i = (i + 1) & (capacity_ - 1);
    slots_[i] = Slot{instance, anchor};
    ++size_;
    return anchor;
}

void ToUndoAnchorsOv::Release(UndoAnchor* anchor) noexcept {
    if (anchor == nullptr || --anchor->holders > 0)
        return;
    if (anchor->instance != nullptr)
        anchor->table->Erase_(anchor->table->Find_(anchor->instance));
    ko::xel::MemFree(anchor);
}

void ToUndoAnchorsOv::InstanceDestroyed(ToInstOv* instance) noexcept {
    if (instance == nullptr)
        return;
    Slot* slot = Find_(instance);
    if (slot == nullptr)
        return;
    slot->anchor->instance = nullptr;
    Erase_(slot);
}
