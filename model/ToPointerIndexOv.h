// A hash table from object addresses to small values, for the lists that must answer "where is
// this object?" in O(1): open addressing over the task allocator, at most half full, erase by
// backward shift (no tombstones). A key is only compared, never dereferenced, so any pointer
// may be asked for, also one to an object that no longer exists.
#pragma once

#include "foundation/MemAlloc.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

template <class Key, class Value> class ToPointerIndexOv {
    static_assert(std::is_trivially_copyable_v<Value>);

public:
    ToPointerIndexOv() noexcept = default;
    ToPointerIndexOv(const ToPointerIndexOv&) = delete;
    ToPointerIndexOv& operator=(const ToPointerIndexOv&) = delete;
    ~ToPointerIndexOv() { ko::xel::MemFree(slots_); }

    // The value entered for key, null when key is not entered.
    Value* Find(const Key* key) const noexcept {
        Slot* slot = Find_(key);
        return slot != nullptr ? &slot->value : nullptr;
    }
    // Room for one entry more without growing; false when memory runs out, changing nothing.
    bool ReserveOneMore() noexcept { return (size_ + 1) * 2 <= capacity_ || Grow_(); }
    // Enters a key that is not entered yet, after ReserveOneMore.
    void Insert(const Key* key, const Value& value) noexcept {
        std::uint32_t i = Home_(key);
        while (slots_[i].key != nullptr)
            i = (i + 1) & (capacity_ - 1);
        slots_[i] = Slot{key, value};
        ++size_;
    }
    // Removes key; a key not entered is ignored.
    void Erase(const Key* key) noexcept {
        if (Slot* slot = Find_(key))
            Erase_(slot);
    }
    // Forgets every entry and gives the slots back.
    void Clear() noexcept {
        ko::xel::MemFree(slots_);
        slots_ = nullptr;
        capacity_ = size_ = 0;
        shift_ = 64;
    }

    std::uint32_t Size() const noexcept { return size_; }

private:
    struct Slot {
        const Key* key;
        Value value;
    };

    std::uint32_t Home_(const Key* key) const noexcept {
        // Fibonacci hashing: object addresses differ mostly in their middle bits.
        const auto bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(key));
        return static_cast<std::uint32_t>((bits * 0x9E3779B97F4A7C15ull) >> shift_);
    }
    Slot* Find_(const Key* key) const noexcept {
        if (size_ == 0 || key == nullptr)
            return nullptr;
        const std::uint32_t mask = capacity_ - 1;
        for (std::uint32_t i = Home_(key);; i = (i + 1) & mask) {
            if (slots_[i].key == key)
                return &slots_[i];
            if (slots_[i].key == nullptr)
                return nullptr;
        }
    }
    void Erase_(Slot* slot) noexcept {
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
        slots_[hole] = Slot{nullptr, Value{}};
        --size_;
    }
    // Doubles the slots (at least 16); false without memory, changing nothing.
    bool Grow_() noexcept {
        const std::uint32_t capacity = capacity_ == 0 ? 16 : capacity_ * 2;
        if (capacity < capacity_)
            return false;
        auto* slots =
            static_cast<Slot*>(ko::xel::MemAllocPlain(std::size_t{capacity} * sizeof(Slot)));
        if (slots == nullptr)
            return false;
        std::memset(static_cast<void*>(slots), 0, std::size_t{capacity} * sizeof(Slot));
        Slot* old = slots_;
        const std::uint32_t oldCapacity = capacity_;
        slots_ = slots;
        capacity_ = capacity;
        shift_ = 64 - static_cast<std::uint32_t>(__builtin_ctz(capacity));
        size_ = 0;
        for (std::uint32_t n = 0; n < oldCapacity; ++n)
            if (old[n].key != nullptr)
                Insert(old[n].key, old[n].value);
        ko::xel::MemFree(old);
        return true;
    }

    Slot* slots_ = nullptr; // capacity_ slots, a power of two; empty slots have a null key
    std::uint32_t capacity_ = 0;
    std::uint32_t size_ = 0;
    std::uint32_t shift_ = 64; // 64 - log2(capacity_)
};
