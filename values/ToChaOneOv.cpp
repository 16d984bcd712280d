/*
 * Keeps a scalar's value and its flag as two plain members, and the flag alone decides whether the
 * value counts as present. Storing a value raises the flag; clearing it leaves the value behind,
 * so a later SetBit makes the old value readable again. GetValue reports an unset value by its
 * code, whereas GetValues succeeds and expresses it through the output.
 */
#include "values/ToChaOneOv.h"

#include <bit>
#include <type_traits>
#include <utility>

template <class T> ToChaOneOv<T>::~ToChaOneOv() = default;

template <class T> std::int32_t ToChaOneOv<T>::CountSetValues() {
    // The flag is only ever 0 or 1, so it doubles as the count.
    return set_;
}

template <class T> std::int32_t ToChaOneOv<T>::GetChannelLength() {
    return 1;
}

template <class T>
Orvel::cErrCodeOv ToChaOneOv<T>::SetChannelLength(std::int32_t length, std::int32_t) {
    // A request for 5 also answers ERR_OK while GetChannelLength stays 1, so success does not
    // prove that the length was taken.
    if (length == 0) {
        set_ = 0;
    }
    return Orvel::ERR_OK;
}

template <class T> std::int32_t ToChaOneOv<T>::IsSet(std::int32_t position) {
    return position == 1 ? set_ : 0;
}

template <class T> void ToChaOneOv<T>::UnSet(std::int32_t) {
    set_ = 0;
}

template <class T> void ToChaOneOv<T>::SetBit(std::int32_t) {
    set_ = 1;
}

template <class T> Orvel::cErrCodeOv ToChaOneOv<T>::InitValues(T, std::int32_t) {
    return Orvel::ERR_AGGREGATE;
}

template <class T> Orvel::cErrCodeOv ToChaOneOv<T>::FillValues(T, std::int32_t, std::int32_t) {
    return Orvel::ERR_AGGREGATE;
}

template <class T> Orvel::cErrCodeOv ToChaOneOv<T>::SetValue(std::int32_t position, T value) {
    if (position != 1) {
        return Orvel::ERR_RANGE;
    }
    value_ = std::move(value);
    set_ = 1;
    return Orvel::ERR_OK;
}

template <class T> Orvel::cErrCodeOv ToChaOneOv<T>::GetValue(std::int32_t position, T* out) {
    if (position != 1) {
        return Orvel::ERR_RANGE;
    }
    // Both error returns leave out unwritten.
    if (set_ == 0) {
        return Orvel::ERR_NOT_SET;
    }
    *out = value_;
    return Orvel::ERR_OK;
}

template <class T>
Orvel::cErrCodeOv ToChaOneOv<T>::SetValues(std::int32_t first, std::int32_t count,
                                           const T* values) {
    // An empty range is refused too: first 1 with count 0 answers ERR_RANGE.
    if (first != 1 || count != 1) {
        return Orvel::ERR_RANGE;
    }
    value_ = values[0];
    set_ = 1;
    return Orvel::ERR_OK;
}

template <class T>
Orvel::cErrCodeOv ToChaOneOv<T>::GetValues(std::int32_t first, std::int32_t count, T* out) {
    if (first != 1 || count != 1) {
        return Orvel::ERR_RANGE;
    }
    // The result is ERR_OK either way, so for integer types only IsSet or GetValue reveals that
    // nothing was written.
    if (set_ != 0) {
        *out = value_;
    } else if constexpr (std::is_pointer_v<T>) {
        *out = nullptr;
    } else if constexpr (std::is_same_v<T, float>) {
        *out = std::bit_cast<float>(0x7FC00000u);
    } else if constexpr (std::is_same_v<T, double>) {
        *out = std::bit_cast<double>(0x7FF8000000000000ull);
    }
    return Orvel::ERR_OK;
}

#define MIVOSR_DEFINE_CHA_ONE(T) template class ToChaOneOv<T>;
MIVOSR_CHANNEL_ELEMENT_TYPES(MIVOSR_DEFINE_CHA_ONE)
