// Block storage: the storage of a sequence of open length, values with one set flag each, in
// memory only. The values lie contiguously, so the address GetDataPointer gives covers all of
// them. A block channel cannot be emptied by SetChannelLength and offers no whole-range fills.
#pragma once

#include "values/ToChaAbsOv.h"
#include "values/ToChaArrayOv.h"

#include <cstdint>

template <class T> class MIVOSR_API ToChaBlockOv final : public ToChaAbsOv<T> {
public:
    // initialLength values of T's zero value, all unset (none for a length below 1). Out of
    // memory throws BadAlloc.
    explicit ToChaBlockOv(std::int32_t initialLength);
    ~ToChaBlockOv() override;

    std::int32_t CountSetValues() override;
    std::int32_t GetChannelLength() override;
    // 14 for a length of 0 or below; out of memory throws BadAlloc.
    Orvel::cErrCodeOv SetChannelLength(std::int32_t length, std::int32_t keepAddedFlags) override;
    std::int32_t IsSet(std::int32_t position) override;
    void UnSet(std::int32_t position) override;
    void SetBit(std::int32_t position) override;

    Orvel::cErrCodeOv InitValues(T value, std::int32_t count) override;
    Orvel::cErrCodeOv FillValues(T value, std::int32_t first, std::int32_t last) override;
    Orvel::cErrCodeOv SetValue(std::int32_t position, T value) override;
    Orvel::cErrCodeOv GetValue(std::int32_t position, T* out) override;
    Orvel::cErrCodeOv SetValues(std::int32_t first, std::int32_t count, const T* values) override;
    Orvel::cErrCodeOv GetValues(std::int32_t first, std::int32_t count, T* out) override;
    T* GetDataPointer(std::int32_t& kind) override;

private:
    ToChaArrayOv<T> values_;
};

#define MIVOSR_DECLARE_CHA_BLOCK(T) extern template class ToChaBlockOv<T>;
MIVOSR_CHANNEL_ELEMENT_TYPES(MIVOSR_DECLARE_CHA_BLOCK)
#undef MIVOSR_DECLARE_CHA_BLOCK
