// Local-time services of the C library: the time zone comes from TZ (or the system's zone file),
// read again on every call so that a changed TZ takes effect.
#pragma once

#include <cstdint>
#include <ctime>

namespace ko::xel::osdep {

// The C time value of now (seconds since 1970-01-01 UTC).
std::int64_t CurrentTimeT() noexcept;

// Seconds east of UTC of the local time zone at this moment (daylight saving as it is now).
std::int32_t CurrentUtcOffsetSeconds() noexcept;

// The broken-down local time of a C time value; false when the year does not fit.
bool LocalTimeFromTimeT(std::int64_t timeValue, std::tm& fields) noexcept;

// The C time value of a broken-down local time (the C library's local-time inverse, which
// normalises fields beyond their ranges); -1 when it cannot be represented.
std::int64_t TimeTFromLocalTime(const std::tm& fields) noexcept;

} // namespace ko::xel::osdep
