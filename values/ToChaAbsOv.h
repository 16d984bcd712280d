// The typed layer of channel storage for element type T: the slots that read and write values.
// T is one of the ten channel element types below; each is compiled once, in the library.
#pragma once

#include "foundation/MivosrApi.h"
#include "foundation/StringBase.h"
#include "values/ToChaBaseOv.h"
#include "values/ToTimeOv.h"
#include "values/ValElementType.h"

#include <cstdint>

// Applies X to each element type a channel holds (codes 1 to 9 and 11), for the explicit
// instantiations of the storage templates.
#define MIVOSR_CHANNEL_ELEMENT_TYPES(X)                                                            \
    X(std::uint8_t)                                                                                \
    X(std::int16_t)                                                                                \
    X(std::int32_t)                                                                                \
    X(std::int64_t)                                                                                \
    X(float)                                                                                       \
    X(double)                                                                                      \
    X(Orvel::ToTimeOv)                                                                             \
    X(ko::xel::StringBase)                                                                         \
    X(ToInstOv*)                                                                                   \
    X(std::uint64_t)

template <class T> class MIVOSR_API ToChaAbsOv : public ToChaBaseOv {
public:
    // The channel becomes exactly count positions long, each holding value and set.
    virtual Orvel::cErrCodeOv InitValues(T value, std::int32_t count) = 0;
    // Positions first to last (inclusive) receive value and are set; the length stays.
    virtual Orvel::cErrCodeOv FillValues(T value, std::int32_t first, std::int32_t last) = 0;
    // Stores value at position and sets it; 14 below position 1.
    virtual Orvel::cErrCodeOv SetValue(std::int32_t position, T value) = 0;
    // 14 outside 1 and the length, 26 when not set, else the value into out.
    virtual Orvel::cErrCodeOv GetValue(std::int32_t position, T* out) = 0;
    // Stores count values from position first on and sets them; 14 when first is below 1.
    virtual Orvel::cErrCodeOv SetValues(std::int32_t first, std::int32_t count,
                                        const T* values) = 0;
    // Copies count values from position first on, unset ones as each kind says; 14 when the
    // range leaves 1 and the length.
    virtual Orvel::cErrCodeOv GetValues(std::int32_t first, std::int32_t count, T* out) = 0;
    // Direct access to the values: kind 0 with the address of contiguous values, or kind 1
    // with the channel's swap record in place of the address. By default kind 0 and null.
    virtual T* GetDataPointer(std::int32_t& kind);
    // The value-type code of T.
    virtual Orvel::cValTypOv GetValueType();

protected:
    ToChaAbsOv() = default;
};

#define MIVOSR_DECLARE_CHA_ABS(T) extern template class ToChaAbsOv<T>;
MIVOSR_CHANNEL_ELEMENT_TYPES(MIVOSR_DECLARE_CHA_ABS)
#undef MIVOSR_DECLARE_CHA_ABS
