/*
 * Adapts one ToChaArrayOv to the channel storage slots: reads, writes and flag changes are
 * forwarded, and the array's own codes go back to the caller unchanged. Length changes follow two
 * rules set here: lengths below 1 are refused, and a failed Resize becomes an exception. The
 * explicit instantiations at the end supply these template bodies to other translation units.
 */
#include "values/ToChaBlockOv.h"

#include <utility>

template <class T> ToChaBlockOv<T>::ToChaBlockOv(std::int32_t initialLength) {
    if (initialLength > 0 && !values_.Resize(initialLength)) {
        throw ko::xel::BadAlloc();
    }
}

template <class T> ToChaBlockOv<T>::~ToChaBlockOv() = default;

template <class T> std::int32_t ToChaBlockOv<T>::CountSetValues() {
    return values_.CountSetValues();
}

template <class T> std::int32_t ToChaBlockOv<T>::GetChannelLength() {
    return values_.Length();
}

template <class T>
Orvel::cErrCodeOv ToChaBlockOv<T>::SetChannelLength(std::int32_t length, std::int32_t) {
    // Tested before Resize, so a refused length such as 0 leaves values and flags untouched, even
    // though a block may be constructed empty.
    if (length <= 0) {
        return Orvel::ERR_RANGE;
    }
    // Memory shortage leaves by exception, so a caller that checks only the returned code does not
    // see it.
    if (!values_.Resize(length)) {
        throw ko::xel::BadAlloc();
    }
    return Orvel::ERR_OK;
}

template <class T> std::int32_t ToChaBlockOv<T>::IsSet(std::int32_t position) {
    return values_.IsSet(position);
}

template <class T> void ToChaBlockOv<T>::UnSet(std::int32_t position) {
    values_.UnSet(position);
}

template <class T> void ToChaBlockOv<T>::SetBit(std::int32_t position) {
    values_.SetBit(position);
}

template <class T> Orvel::cErrCodeOv ToChaBlockOv<T>::InitValues(T, std::int32_t) {
    return Orvel::ERR_AGGREGATE;
}

template <class T> Orvel::cErrCodeOv ToChaBlockOv<T>::FillValues(T, std::int32_t, std::int32_t) {
    return Orvel::ERR_AGGREGATE;
}

template <class T> Orvel::cErrCodeOv ToChaBlockOv<T>::SetValue(std::int32_t position, T value) {
    return values_.SetValue(position, std::move(value));
}

template <class T> Orvel::cErrCodeOv ToChaBlockOv<T>::GetValue(std::int32_t position, T* out) {
    return values_.GetValue(position, out);
}

template <class T>
Orvel::cErrCodeOv ToChaBlockOv<T>::SetValues(std::int32_t first, std::int32_t count,
                                             const T* values) {
    return values_.SetValues(first, count, values);
}

template <class T>
Orvel::cErrCodeOv ToChaBlockOv<T>::GetValues(std::int32_t first, std::int32_t count, T* out) {
    return values_.GetValues(first, count, out);
}

template <class T> T* ToChaBlockOv<T>::GetDataPointer(std::int32_t& kind) {
    kind = 0;
    return values_.Data();
}

// The header declares the same list of types extern, so without these definitions their users
// would not link.
#define MIVOSR_DEFINE_CHA_BLOCK(T) template class ToChaBlockOv<T>;
MIVOSR_CHANNEL_ELEMENT_TYPES(MIVOSR_DEFINE_CHA_BLOCK)
