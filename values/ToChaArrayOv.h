// The in-memory values of vector and block channel storage: one contiguous array of T and one
// array of packed set flags (64 to a word), always of the same length. Both storage kinds answer
// their in-memory slots here. Growth that must reallocate takes max(2 x length, new length), so
// appending one value at a time costs amortised O(1); shrinking keeps the capacity.
#pragma once

#include "foundation/MemAlloc.h"
#include "foundation/MivosrApi.h"
#include "values/ErrCodeOv.h"
#include "values/ToChaAbsOv.h"

#include <cstdint>
#include <type_traits>
#include <utility>

namespace Orvel {

// The last position of a write of count values from first, in 64 bits; false (14) when first
// is below 1 or that position lies beyond the largest position.
inline bool ChaWriteEnd(std::int32_t first, std::int32_t count, std::int32_t& last) {
    const std::int64_t end = std::int64_t(first) + count - 1;
    if (first < 1 || end > INT32_MAX) {
        return false;
    }
    last = static_cast<std::int32_t>(end);
    return true;
}

// Whether count values from first lie within 1 and length (in 64 bits).
inline bool ChaReadRangeValid(std::int32_t first, std::int32_t count, std::int32_t length) {
    return first >= 1 && std::int64_t(first) + count - 1 <= length;
}

// Whether first to last is a range of a fill: 1 <= first <= last + 1 <= length + 1.
inline bool ChaFillRangeValid(std::int32_t first, std::int32_t last, std::int32_t length) {
    return first >= 1 && first <= std::int64_t(last) + 1 && last <= length;
}

} // namespace Orvel

template <class T> class MIVOSR_API ToChaArrayOv {
    // Growth moves the values with realloc. Every element type may be moved bytewise: the
    // numbers, pointers and time values are trivially copyable, and a string is three pointers
    // into its own heap buffer, never into itself.
    static_assert(std::is_trivially_copyable_v<T> || std::is_same_v<T, ko::xel::StringBase>);

public:
    ToChaArrayOv() noexcept = default;
    ~ToChaArrayOv() { Release(); }
    ToChaArrayOv(const ToChaArrayOv&) = delete;
    ToChaArrayOv& operator=(const ToChaArrayOv&) = delete;

    std::int32_t Length() const noexcept { return length_; }
    // Values the array holds without reallocating.
    std::int32_t Capacity() const noexcept { return capacity_; }
    // The first value; null while the array has never held one.
    T* Data() noexcept { return values_; }

    // Resizes to length: added positions hold T's zero value and are unset, removed ones are
    // dropped. false when memory runs out; the array is then as it was.
    bool Resize(std::int32_t length);
    // Becomes count copies of value, all set, in arrays of exactly count values (kept as they
    // are when count is already the length). false when memory runs out: unchanged then.
    bool Assign(const T& value, std::int32_t count);
    // Frees both arrays; the array is empty and has never held a value.
    void Release() noexcept;
    void Swap(ToChaArrayOv& other) noexcept;

    bool Flag(std::int32_t index) const noexcept {
        return (flags_[index >> 6] >> (index & 63)) & 1;
    }

    // The in-memory slots. Growth in SetValue and SetValues throws BadAlloc when memory runs out.
    std::int32_t CountSetValues() const noexcept;
    std::int32_t IsSet(std::int32_t position) const noexcept {
        return InRange_(position) && Flag(position - 1) ? 1 : 0;
    }
    void UnSet(std::int32_t position) noexcept {
        if (InRange_(position)) {
            flags_[(position - 1) >> 6] &= ~Bit_(position - 1);
        }
    }
    void SetBit(std::int32_t position) noexcept {
        if (InRange_(position)) {
            flags_[(position - 1) >> 6] |= Bit_(position - 1);
        }
    }
    Orvel::cErrCodeOv FillValues(const T& value, std::int32_t first, std::int32_t last);
    Orvel::cErrCodeOv SetValue(std::int32_t position, T&& value) {
        if (position < 1) {
            return Orvel::ERR_RANGE;
        }
        if (position > length_ && !Resize(position)) {
            throw ko::xel::BadAlloc();
        }
        values_[position - 1] = std::move(value);
        flags_[(position - 1) >> 6] |= Bit_(position - 1);
        return Orvel::ERR_OK;
    }
    Orvel::cErrCodeOv GetValue(std::int32_t position, T* out) const {
        if (!InRange_(position)) {
            return Orvel::ERR_RANGE;
        }
        if (!Flag(position - 1)) {
            return Orvel::ERR_NOT_SET;
        }
        *out = values_[position - 1];
        return Orvel::ERR_OK;
    }
    Orvel::cErrCodeOv SetValues(std::int32_t first, std::int32_t count, const T* values);
    // Unset values are copied as stored, except that an unset reference reads as null.
    Orvel::cErrCodeOv GetValues(std::int32_t first, std::int32_t count, T* out) const;

private:
    static std::uint64_t Bit_(std::int32_t index) noexcept {
        return std::uint64_t(1) << (index & 63);
    }
    bool InRange_(std::int32_t position) const noexcept {
        return position >= 1 && position <= length_;
    }
    // Sets or clears the flags of the indexes [first, end).
    void SetFlags_(std::int32_t first, std::int32_t end, bool set) noexcept;
    // Makes room for at least length values and their flags.
    bool Reserve_(std::int32_t length);

    T* values_ = nullptr;
    std::uint64_t* flags_ = nullptr; // bit i % 64 of word i / 64; bits from length_ on are 0
    std::int32_t length_ = 0;
    std::int32_t capacity_ = 0;  // values the value array has room for
    std::int32_t flagWords_ = 0; // words the flag array has room for
};

#define MIVOSR_DECLARE_CHA_ARRAY(T) extern template class ToChaArrayOv<T>;
MIVOSR_CHANNEL_ELEMENT_TYPES(MIVOSR_DECLARE_CHA_ARRAY)
#undef MIVOSR_DECLARE_CHA_ARRAY
