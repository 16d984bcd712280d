// The time stamp the EXPRESS and STEP writers put into their files: the local time as
// "Wed, 02. Jan 1980 / 02:03:55", with English day and month names whatever the locale.
#pragma once

#include "foundation/MivosrApi.h"
#include "foundation/StringBase.h"

#include <cstdint>

// The local time of now.
MIVOSR_API ko::xel::StringBase StepTimeStamp();

// Test seam: the clock StepTimeStamp reads, answering a C time value (seconds since 1970 UTC);
// null puts the system clock back.
using StepClockOv = std::int64_t (*)();
MIVOSR_API void SetStepClock_(StepClockOv clock) noexcept;
