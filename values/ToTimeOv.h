// The time value of the data model (value type 7): a 128-bit fixed-point number of seconds counted
// from 1904-01-01 00:00:00, the calendar that splits and composes it, and the 23-digit text by
// which time values travel in STEP files and XML query text.
#pragma once

#include "foundation/MivosrApi.h"
#include "foundation/Time128.h"

#include <compare>
#include <cstdint>
#include <ctime>

namespace Orvel {

// A count of 100-nanosecond units since 1601-01-01 00:00:00 (the operating system's file time).
struct FileTimeOv {
    std::int64_t ticks;
};

// The operating system's calendar record: month and day from 1, day of week 0 for Sunday.
struct SystemTimeOv {
    std::int16_t year;
    std::int16_t month;
    std::int16_t dayOfWeek;
    std::int16_t day;
    std::int16_t hour;
    std::int16_t minute;
    std::int16_t second;
    std::int16_t millisecond;
};

// A time value. Its calendar counts absolute seconds from 0000-01-01 00:00:00, where year 0 is a
// common year of 365 days and every later (and earlier) year follows the Gregorian rule. Objects
// are copied bytewise and need no destruction. No operation reports an error: calendar parts
// beyond their ranges carry into the next unit.
class MIVOSR_API ToTimeOv {
public:
    // Absolute seconds of 1904-01-01 00:00:00, the origin of the value.
    static constexpr std::int64_t EpochSeconds = 60084288000;
    // Absolute seconds of 1601-01-01 00:00:00, the origin of file times.
    static constexpr std::int64_t FileTimeEpochSeconds = 50522659200;

    // The smallest value, also what a reserved buffer of time values holds.
    ToTimeOv() noexcept : value_(ko::util::Time128::Smallest()) {}
    ToTimeOv(const ToTimeOv&) noexcept = default;
    ToTimeOv& operator=(const ToTimeOv&) noexcept = default;
    explicit ToTimeOv(const ko::util::Time128& value) noexcept : value_(value) {}
    // Absolute seconds and a fraction, each converted exactly, then added.
    ToTimeOv(double absoluteSeconds, double fraction) noexcept;
    explicit ToTimeOv(double absoluteSeconds) noexcept;
    ToTimeOv(std::int16_t year, std::int16_t month, std::int16_t day, std::int16_t hour,
             std::int16_t minute, std::int16_t second, std::int16_t millisecond = 0,
             std::int16_t microsecond = 0, std::int16_t nanosecond = 0) noexcept;
    // Digit text YYYYMMDDhhmmss followed by up to three groups of three digits (milliseconds,
    // micro- and nanoseconds). Absent fields are 0, a month or day of 0 is 1, a short group is
    // filled with 0 on the right ("5" is 500); a year above 9999 (or negative) gives
    // 0000-01-01 00:00:00. Null reads as empty text.
    explicit ToTimeOv(const char* digits) noexcept;
    explicit ToTimeOv(const FileTimeOv& fileTime) noexcept;
    explicit ToTimeOv(const SystemTimeOv& record) noexcept;
    explicit ToTimeOv(const std::tm& fields) noexcept;

    void SetAbsolute(double absoluteSeconds, double fraction) noexcept;
    // The whole seconds come from the calendar alone, the fraction of
    // ((nanosecond x 0.001 + microsecond) x 0.001 + millisecond) x 0.001 s sits below them.
    void SetParts(std::int16_t year, std::int16_t month, std::int16_t day, std::int16_t hour,
                  std::int16_t minute, std::int16_t second, std::int16_t millisecond,
                  std::int16_t microsecond, std::int16_t nanosecond) noexcept;
    // As SetParts with a fraction of a second. When year and month are both 0 the fields are a
    // span counted from 0000-01-01: whole days, hours, minutes and seconds.
    void SetFromFields(std::int32_t year, std::int32_t month, std::int32_t day, std::int32_t hour,
                       std::int32_t minute, std::int32_t second, double fraction) noexcept;
    void SetSystemTime(const SystemTimeOv& record) noexcept;
    // Year - 1900, month from 0, day, hour, minute, second.
    void SetTm(const std::tm& fields) noexcept;
    // A C time value read as local time; unchanged when the C library cannot split it.
    void SetTimeT(std::int64_t timeValue) noexcept;
    // Days since 1899-12-30 with the time of day as the fraction (also below day 0: -1.25 is
    // 1899-12-29 06:00), rounded to the nearest second. Unchanged for NaN and beyond 2^31 days.
    void SetDayCount(double days) noexcept;
    // Replaces the fraction below the whole seconds by the fractional part of the double.
    void SetFraction(double fraction) noexcept;
    // Replaces the whole seconds by those of absolute seconds, keeping the fraction.
    void SetAbsoluteSeconds(double absoluteSeconds) noexcept;

    // The calendar parts; a year beyond 16 bits wraps. Never fails, also not for the extremes.
    void GetParts(std::int16_t& year, std::int16_t& month, std::int16_t& day, std::int16_t& hour,
                  std::int16_t& minute, std::int16_t& second, std::int16_t& millisecond,
                  std::int16_t& microsecond, std::int16_t& nanosecond) const noexcept;
    // Writes the first n characters of the 23-digit text (year clamped to 0 to 9999) and a
    // terminating zero at buffer[n]; beyond 23 characters zero bytes follow. The buffer holds
    // n + 1 characters; nothing is written for n below 0.
    void FormatDigits(std::int32_t n, char* buffer) const noexcept;
    // Seconds since 1904-01-01.
    double ToDouble() const noexcept { return value_.ToDouble(); }
    double GetAbsoluteSeconds() const noexcept;
    // The fraction alone, in [0, 1].
    double GetFraction() const noexcept;
    // The count of 100-ns units of the value read as local time, turned into UTC by the current
    // offset of the local time zone; saturated at the 64-bit limits.
    FileTimeOv GetFileTime() const noexcept;
    SystemTimeOv GetSystemTime() const noexcept;
    std::tm GetTm() const noexcept;
    // The C time value of the calendar parts read as local time; -1 when there is none.
    std::int64_t GetTimeT() const noexcept;
    double GetDayCount() const noexcept;

    const ko::util::Time128& GetTime128() const noexcept { return value_; }

    // All 128 bits; the order is that of signed 128-bit numbers.
    std::strong_ordering operator<=>(const ToTimeOv& other) const noexcept = default;
    bool operator==(const ToTimeOv& other) const noexcept = default;

    // Leap years of the calendar: year 0 never, other years by the Gregorian rule.
    static bool IsLeapYear(std::int64_t year) noexcept;
    // Absolute seconds of a calendar date and time. A month outside 1 to 12 counts as 1, day 0
    // as day 1; hours, minutes and seconds beyond their ranges carry.
    static std::int64_t ComposeCalendarSeconds(std::int32_t year, std::int32_t month,
                                               std::int32_t day, std::int32_t hour,
                                               std::int32_t minute, std::int32_t second) noexcept;
    // The calendar date and time of absolute seconds.
    static void SplitCalendarSeconds(std::int64_t seconds, std::int64_t& year, std::int32_t& month,
                                     std::int32_t& day, std::int32_t& hour, std::int32_t& minute,
                                     std::int32_t& second) noexcept;
    // Milli-, micro- and nanoseconds of a fraction in units of 2^-64 s, truncated. A fraction
    // within 2^-40 s below a nanosecond counts as that nanosecond, which absorbs the double
    // rounding of SetParts; the largest result is 999 999 999 ns.
    static void SplitFraction(std::uint64_t fraction, std::int16_t& millisecond,
                              std::int16_t& microsecond, std::int16_t& nanosecond) noexcept;

private:
    // The calendar parts at full width, for GetParts and FormatDigits.
    struct Parts_ {
        std::int64_t year;
        std::int32_t month, day, hour, minute, second;
        std::int16_t millisecond, microsecond, nanosecond;
    };
    Parts_ Split_() const noexcept;
    // Absolute whole seconds with the fractional part of a double below them.
    void SetSecondsAndFraction_(std::int64_t absoluteSeconds, double fraction) noexcept;
    std::int16_t DayOfWeek_() const noexcept;

    ko::util::Time128 value_;
};

static_assert(sizeof(ToTimeOv) == 16);

} // namespace Orvel
