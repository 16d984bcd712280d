/*
 * Wraps the C library's clock and time-zone calls, turning its time_t into a fixed 64-bit integer.
 */
#include "foundation/osdep/LocalTime.h"

#include <time.h>

namespace ko::xel::osdep {

std::int64_t CurrentTimeT() noexcept {
    return static_cast<std::int64_t>(time(nullptr));
}

std::int32_t CurrentUtcOffsetSeconds() noexcept {
    // localtime_r need not look at TZ itself, so without this call a changed zone could go
    // unnoticed.
    tzset();
    const time_t now = time(nullptr);
    std::tm fields{};
    if (localtime_r(&now, &fields) == nullptr) {
        return 0;
    }
    return static_cast<std::int32_t>(fields.tm_gmtoff);
}

bool LocalTimeFromTimeT(std::int64_t timeValue, std::tm& fields) noexcept {
    tzset();
    const auto value = static_cast<time_t>(timeValue);
    return localtime_r(&value, &fields) != nullptr;
}

std::int64_t TimeTFromLocalTime(const std::tm& fields) noexcept {
    // mktime rewrites the fields it is given; the copy keeps the caller's intact.
    std::tm copy = fields;
    return static_cast<std::int64_t>(mktime(&copy));
}

} // namespace ko::xel::osdep
