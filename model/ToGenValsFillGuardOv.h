// A scope guard over a typed value array being filled for a plugin call: it begins the fill at
// construction, and a fill that was not committed is abandoned when the guard leaves its scope,
// so that an exception or an early return between the two leaves no half-written array.
#pragma once

#include "foundation/MivosrApi.h"
#include "values/ValTypOv.h"

#include <cstdint>

namespace Orvel {
class ToGenValsOv;
}

class MIVOSR_API ToGenValsFillGuardOv {
public:
    // Begins a fill of count values of type; throws Orvel::cErrCodeOv 81 when no buffer is
    // given.
    ToGenValsFillGuardOv(Orvel::ToGenValsOv& values, Orvel::cValTypOv type, std::int32_t count);
    ToGenValsFillGuardOv(const ToGenValsFillGuardOv&) = delete;
    ToGenValsFillGuardOv& operator=(const ToGenValsFillGuardOv&) = delete;
    // Cancels the fill unless it was committed.
    ~ToGenValsFillGuardOv();

    // The buffer to write; null after Commit.
    void* GetBuffer() const noexcept { return buffer_; }
    // Ends the fill with the number of values actually written; throws Orvel::cErrCodeOv 21
    // when already committed.
    void Commit(std::int32_t count);

private:
    std::uint8_t committed_ = 0;
    void* buffer_;
    Orvel::ToGenValsOv* values_;
};
