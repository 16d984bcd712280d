// The untyped root of channel storage: every storage kind (one value, a vector, a block) answers
// these slots, which need no element type. The channel front and the instance code call them
// through this interface, so their order is part of the contract; ToChaAbsOv<T> adds the typed
// slots behind them. Positions are 1-based.
#pragma once

#include "foundation/MivosrApi.h"
#include "values/ErrCodeOv.h"

#include <cstddef>
#include <cstdint>

class MIVOSR_API ToChaBaseOv {
public:
    virtual ~ToChaBaseOv();

    // Number of positions whose flag is set.
    virtual std::int32_t CountSetValues() = 0;
    // Number of positions.
    virtual std::int32_t GetChannelLength() = 0;
    // Makes the channel length positions long: removed positions are dropped, added ones unset.
    // keepAddedFlags matters only to a swapped vector.
    virtual Orvel::cErrCodeOv SetChannelLength(std::int32_t length,
                                               std::int32_t keepAddedFlags) = 0;
    // 1 when the position lies within 1 and the length and is set, else 0.
    virtual std::int32_t IsSet(std::int32_t position) = 0;
    // Clears or sets the position's flag; the value stays in place.
    virtual void UnSet(std::int32_t position) = 0;
    virtual void SetBit(std::int32_t position) = 0;

    // Storage objects live on the task allocator, so the allocation-failure seam reaches them.
    static void* operator new(std::size_t bytes);
    static void operator delete(void* p) noexcept;

    // A storage object belongs to one channel; values are copied through the slots.
    ToChaBaseOv(const ToChaBaseOv&) = delete;
    ToChaBaseOv& operator=(const ToChaBaseOv&) = delete;

protected:
    ToChaBaseOv() = default;
};
