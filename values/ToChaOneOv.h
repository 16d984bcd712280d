// Single-value storage: the storage of a scalar attribute, one value and its set flag. It is
// always one position long and never grows; the whole-range fills are not offered (24).
#pragma once

#include "values/ToChaAbsOv.h"

#include <cstdint>

template <class T> class MIVOSR_API ToChaOneOv final : public ToChaAbsOv<T> {
public:
    ToChaOneOv() = default;
    ~ToChaOneOv() override;

    std::int32_t CountSetValues() override;
    std::int32_t GetChannelLength() override;
    // Length 0 clears the flag; any other length changes nothing.
    Orvel::cErrCodeOv SetChannelLength(std::int32_t length, std::int32_t keepAddedFlags) override;
    std::int32_t IsSet(std::int32_t position) override;
    // Whatever the position.
    void UnSet(std::int32_t position) override;
    void SetBit(std::int32_t position) override;

    Orvel::cErrCodeOv InitValues(T value, std::int32_t count) override;
    Orvel::cErrCodeOv FillValues(T value, std::int32_t first, std::int32_t last) override;
    Orvel::cErrCodeOv SetValue(std::int32_t position, T value) override;
    Orvel::cErrCodeOv GetValue(std::int32_t position, T* out) override;
    Orvel::cErrCodeOv SetValues(std::int32_t first, std::int32_t count, const T* values) override;
    // An unset value reads as null for references and as the quiet NaN for floats and doubles;
    // other types leave out as it is.
    Orvel::cErrCodeOv GetValues(std::int32_t first, std::int32_t count, T* out) override;

private:
    T value_{};
    std::int16_t set_ = 0;
};

#define MIVOSR_DECLARE_CHA_ONE(T) extern template class ToChaOneOv<T>;
MIVOSR_CHANNEL_ELEMENT_TYPES(MIVOSR_DECLARE_CHA_ONE)
#undef MIVOSR_DECLARE_CHA_ONE
