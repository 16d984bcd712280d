/*
 * Keeps channel values and their set flags in two separately allocated buffers that grow together.
 * Reserve_ provides room, Resize constructs or destroys values and moves the length, and SetFlags_
 * marks ranges; the slots check their 1-based positions first and then work on 0-based indexes.
 * Values below length_ are constructed, the room above is raw memory. Flag bits from length_ on
 * stay 0, which Resize and CountSetValues rely on.
 */
#include "values/ToChaArrayOv.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <new>

namespace {

constexpr std::int32_t kFlagBits = 64;

// Rounds up: 64 values need one word, 65 need (65 + 63) / 64 = 2. The sum is taken in 64 bits
// because it could overflow near the largest length.
std::int32_t FlagWordsFor(std::int32_t length) {
    return static_cast<std::int32_t>((std::int64_t(length) + kFlagBits - 1) / kFlagBits);
}

// Constructs count zero values at first; false when a string cannot get its buffer (those made
// are destroyed again).
template <class T> bool ConstructZeros(T* first, std::int32_t count) {
    if constexpr (std::is_nothrow_default_constructible_v<T>) {
        std::uninitialized_value_construct_n(first, count);
        return true;
    } else {
        // The standard algorithm destroys the values already made before the exception arrives
        // here, so the caller has nothing to undo.
        try {
            std::uninitialized_value_construct_n(first, count);
            return true;
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
}

// Copy-constructs count copies of value at first; false as ConstructZeros.
template <class T> bool ConstructCopies(T* first, std::int32_t count, const T& value) {
    if constexpr (std::is_nothrow_copy_constructible_v<T>) {
        std::uninitialized_fill_n(first, count, value);
        return true;
    } else {
        try {
            std::uninitialized_fill_n(first, count, value);
            return true;
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
}

} // namespace

template <class T> bool ToChaArrayOv<T>::Reserve_(std::int32_t length) {
    if (length > capacity_) {
        // Growing from 100 to 101 values takes room for 200, growing from 100 to 500 takes exactly
        // 500. The 64-bit arithmetic keeps the doubling from overflowing before the cap applies.
        const std::int32_t capacity = static_cast<std::int32_t>(std::min<std::int64_t>(
            INT32_MAX, std::max<std::int64_t>(2 * std::int64_t(length_), length)));
        // Moved bytewise (see the class): realloc keeps the values when it fails.
        void* values = ko::xel::MemReallocPlain(values_, std::size_t(capacity) * sizeof(T));
        if (values == nullptr) {
            return false;
        }
        values_ = static_cast<T*>(values);
        capacity_ = capacity;
    }
    // Sized by capacity, not length. If this allocation fails, the larger value buffer stays and
    // is valid; a later call finds that room and grows only the flags.
    const std::int32_t words = FlagWordsFor(capacity_);
    if (words > flagWords_) {
        void* flags = ko::xel::MemReallocPlain(flags_, std::size_t(words) * sizeof(std::uint64_t));
        if (flags == nullptr) {
            return false;
        }
        flags_ = static_cast<std::uint64_t*>(flags);
        // realloc leaves the added words undefined; they must read as unset.
        std::memset(flags_ + flagWords_, 0,
                    std::size_t(words - flagWords_) * sizeof(std::uint64_t));
        flagWords_ = words;
    }
    return true;
}

template <class T> bool ToChaArrayOv<T>::Resize(std::int32_t length) {
    if (length < 0) {
        return false;
    }
    if (length > length_) {
        // The new positions need no flag work, since their bits are already 0. length_ moves only
        // after construction succeeds, so a failure leaves the old length in force.
        if (!Reserve_(length) || !ConstructZeros(values_ + length_, length - length_)) {
            return false;
        }
    } else {
        std::destroy(values_ + length, values_ + length_);
        // Without this, a later growth would show the dropped positions as set again.
        SetFlags_(length, length_, false);
    }
    length_ = length;
    return true;
}

template <class T> bool ToChaArrayOv<T>::Assign(const T& value, std::int32_t count) {
    // Overwriting in place is kept for types whose assignment cannot throw; others are rebuilt
    // even at equal length, so a failure cannot leave a mix of old and new values.
    if (count == length_ && std::is_nothrow_copy_assignable_v<T>) {
        std::fill_n(values_, count, value);
        SetFlags_(0, count, true);
        return true;
    }
    ToChaArrayOv built;
    if (count > 0) {
        built.values_ = static_cast<T*>(ko::xel::MemAllocPlain(std::size_t(count) * sizeof(T)));
        if (built.values_ == nullptr) {
            return false;
        }
        built.capacity_ = count;
        if (!ConstructCopies(built.values_, count, value)) {
            return false; // built frees its buffer without destroying values it does not hold
        }
        // Set before the flags are allocated, so that built destroys its values if that fails.
        // Reserve_ then finds the value room sufficient and allocates only flags.
        built.length_ = count;
        if (!built.Reserve_(count)) {
            return false;
        }
        built.SetFlags_(0, count, true);
    }
    // The old buffers live until built is destroyed on return, so value may refer to an element of
    // this array.
    Swap(built);
    return true;
}

template <class T> void ToChaArrayOv<T>::Release() noexcept {
    std::destroy(values_, values_ + length_);
    ko::xel::MemFree(values_);
    ko::xel::MemFree(flags_);
    // Back to the initial state, so the array can be filled again and the destructor finds no
    // values left to destroy.
    values_ = nullptr;
    flags_ = nullptr;
    length_ = capacity_ = flagWords_ = 0;
}

template <class T> void ToChaArrayOv<T>::Swap(ToChaArrayOv& other) noexcept {
    std::swap(values_, other.values_);
    std::swap(flags_, other.flags_);
    std::swap(length_, other.length_);
    std::swap(capacity_, other.capacity_);
    std::swap(flagWords_, other.flagWords_);
}

template <class T>
void ToChaArrayOv<T>::SetFlags_(std::int32_t first, std::int32_t end, bool set) noexcept {
    // Works a word at a time: indexes 60 to 129 touch bits 60 to 63 of word 0, all of word 1 and
    // bits 0 and 1 of word 2. A full word gets its own mask because shifting a 64-bit value by 64
    // is undefined.
    for (std::int32_t i = first; i < end;) {
        const std::int32_t word = i / kFlagBits;
        const std::int32_t stop = std::min(end, (word + 1) * kFlagBits);
        const std::int32_t width = stop - i;
        const std::uint64_t mask =
            (width == kFlagBits ? ~std::uint64_t(0) : (std::uint64_t(1) << width) - 1)
            << (i % kFlagBits);
        flags_[word] = set ? flags_[word] | mask : flags_[word] & ~mask;
        i = stop;
    }
}

template <class T> std::int32_t ToChaArrayOv<T>::CountSetValues() const noexcept {
    std::int32_t count = 0;
    const std::int32_t words = FlagWordsFor(length_);
    for (std::int32_t w = 0; w < words; ++w) {
        // The last word needs no mask, as its bits beyond the length are 0.
        count += std::popcount(flags_[w]);
    }
    return count;
}

template <class T>
Orvel::cErrCodeOv ToChaArrayOv<T>::FillValues(const T& value, std::int32_t first,
                                              std::int32_t last) {
    // An empty fill passes: at length 5, first 6 and last 5 change nothing.
    if (!Orvel::ChaFillRangeValid(first, last, length_)) {
        return Orvel::ERR_RANGE;
    }
    std::fill(values_ + first - 1, values_ + last, value);
    SetFlags_(first - 1, last, true);
    return Orvel::ERR_OK;
}

template <class T>
Orvel::cErrCodeOv ToChaArrayOv<T>::SetValues(std::int32_t first, std::int32_t count,
                                             const T* values) {
    std::int32_t last = 0;
    if (!Orvel::ChaWriteEnd(first, count, last)) {
        return Orvel::ERR_RANGE;
    }
    // A write may leave a gap: three values from position 8 into an array of 5 make it 10 long,
    // with 6 and 7 zero and unset.
    if (last > length_ && !Resize(last)) {
        throw ko::xel::BadAlloc();
    }
    if (count > 0) {
        std::copy_n(values, count, values_ + first - 1);
        // Marked after the copy, so a copy that throws does not mark its positions as set.
        SetFlags_(first - 1, last, true);
    }
    return Orvel::ERR_OK;
}

template <class T>
Orvel::cErrCodeOv ToChaArrayOv<T>::GetValues(std::int32_t first, std::int32_t count, T* out) const {
    if (!Orvel::ChaReadRangeValid(first, count, length_)) {
        return Orvel::ERR_RANGE;
    }
    if (count <= 0) {
        return Orvel::ERR_OK;
    }
    std::copy_n(values_ + first - 1, count, out);
    // UnSet clears only the flag and leaves the old pointer stored, so it is replaced by null in
    // the output here.
    if constexpr (std::is_pointer_v<T>) {
        for (std::int32_t i = 0; i < count; ++i) {
            if (!Flag(first - 1 + i)) {
                out[i] = nullptr;
            }
        }
    }
    return Orvel::ERR_OK;
}

// Matches the extern template declarations of the header, which keep other sources from
// instantiating the class implicitly.
#define MIVOSR_DEFINE_CHA_ARRAY(T) template class ToChaArrayOv<T>;
MIVOSR_CHANNEL_ELEMENT_TYPES(MIVOSR_DEFINE_CHA_ARRAY)
