#include "values/ToTimeOv.h"

#include "foundation/AsciiText.h"
#include "foundation/osdep/LocalTime.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace Orvel {

namespace {

using ko::util::DoubleToTime128;
using ko::util::Time128;

constexpr std::int64_t SecondsPerDay = 86400;

// Days before the first of each month, common and leap year; entry 12 is the year's length.
constexpr std::int32_t DaysBeforeMonth[2][13] = {
    {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365},
    {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366},
};

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) noexcept {
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

bool GregorianLeap(std::int64_t year) noexcept {
    return ((year & 3) == 0 && year % 100 != 0) || year % 400 == 0;
}

// The day counts of the day-count double treat year 0 as a leap year (a plain proleptic Gregorian
// calendar); the time value's own scale gives year 0 only 365 days.
bool LeapYear(std::int64_t year, bool yearZeroLeap) noexcept {
    return year == 0 ? yearZeroLeap : GregorianLeap(year);
}

// Days from 0000-01-01 to the first of January of the year.
std::int64_t DaysBeforeYear(std::int64_t year, bool yearZeroLeap) noexcept {
    const std::int64_t y = year < 0 ? year : year - 1; // the leap years before the year
    const std::int64_t days = 365 * year + y / 400 + y / 4 - y / 100;
    return yearZeroLeap && year > 0 ? days + 1 : days;
}

struct Date {
    std::int64_t year;
    std::int32_t month, day, dayOfYear;
};

// The date of a day number counted from 0000-01-01 (day 0). The year estimate from the mean
// Gregorian year is at most a year or two off and corrected against the exact year starts.
Date SplitDays(std::int64_t days, bool yearZeroLeap) noexcept {
    std::int64_t year = FloorDiv(days * 400, 146097);
    while (DaysBeforeYear(year, yearZeroLeap) > days) {
        --year;
    }
    while (DaysBeforeYear(year + 1, yearZeroLeap) <= days) {
        ++year;
    }
    const auto dayOfYear = static_cast<std::int32_t>(days - DaysBeforeYear(year, yearZeroLeap));
    const std::int32_t* table = DaysBeforeMonth[LeapYear(year, yearZeroLeap) ? 1 : 0];
    const std::int32_t month =
        static_cast<std::int32_t>(std::upper_bound(table + 1, table + 12, dayOfYear) - table);
    return {year, month, dayOfYear - table[month - 1] + 1, dayOfYear};
}

// A field of the digit text read as the C library reads an integer: blanks, a sign, digits.
// Short groups of the fraction are filled on the right with 0 before reading.
std::int32_t ReadDigitField(const char* text, std::size_t length, std::size_t start,
                            std::size_t width, bool fillRight) noexcept {
    char field[8];
    const std::size_t available = start < length ? std::min(width, length - start) : 0;
    if (available > 0) {
        std::memcpy(field, text + start, available);
    }
    std::size_t size = available;
    while (fillRight && size < width) {
        field[size++] = '0';
    }
    return ko::xel::ReadInt32(field, field + size);
}

void WriteDigits(char* out, std::int64_t value, int width) noexcept {
    char digits[ko::xel::kIntegerTextCapacity];
    const int count = ko::xel::FormatInteger(digits, value, width);
    std::memcpy(out, digits + count - width, static_cast<std::size_t>(width));
}

std::int16_t ToShort(std::int64_t value) noexcept {
    return static_cast<std::int16_t>(value); // wraps, as the 16-bit fields always did
}

// Absolute seconds of the value's whole seconds; the raw seconds where the sum overflows.
std::int64_t AbsoluteWholeSeconds(const Time128& value) noexcept {
    std::int64_t absolute = 0;
    if (__builtin_add_overflow(value.WholePart(), ToTimeOv::EpochSeconds, &absolute)) {
        return value.WholePart();
    }
    return absolute;
}

// 1899-12-30 00:00:00, day 0 of the day-count double, in absolute days of the value's scale and
// in days of the plain Gregorian calendar (one more, for the leap day of year 0).
constexpr std::int64_t DayCountZeroDays = 693958;
constexpr std::int64_t DayCountZeroGregorianDays = 693959;

} // namespace

ToTimeOv::ToTimeOv(double absoluteSeconds, double fraction) noexcept {
    SetAbsolute(absoluteSeconds, fraction);
}

ToTimeOv::ToTimeOv(double absoluteSeconds) noexcept
    : value_(DoubleToTime128(absoluteSeconds - static_cast<double>(EpochSeconds))) {}

ToTimeOv::ToTimeOv(std::int16_t year, std::int16_t month, std::int16_t day, std::int16_t hour,
                   std::int16_t minute, std::int16_t second, std::int16_t millisecond,
                   std::int16_t microsecond, std::int16_t nanosecond) noexcept {
    SetParts(year, month, day, hour, minute, second, millisecond, microsecond, nanosecond);
}

ToTimeOv::ToTimeOv(const char* digits) noexcept {
    const std::size_t length = digits == nullptr ? 0 : std::strlen(digits);
    const auto field = [&](std::size_t start, std::size_t width) {
        return ToShort(length > start ? ReadDigitField(digits, length, start, width, width == 3)
                                      : 0);
    };
    // The year is kept as a 16-bit unsigned number, so a negative one lies above 9999 too.
    const auto year = static_cast<std::uint16_t>(ReadDigitField(digits, length, 0, 4, false));
    if (year > 9999) {
        value_ = Time128::FromParts(-EpochSeconds, 0);
        return;
    }
    const std::int16_t month = field(4, 2);
    const std::int16_t day = field(6, 2);
    SetParts(static_cast<std::int16_t>(year), month == 0 ? 1 : month, day == 0 ? 1 : day,
             field(8, 2), field(10, 2), field(12, 2), field(14, 3), field(17, 3), field(20, 3));
}

ToTimeOv::ToTimeOv(const FileTimeOv& fileTime) noexcept {
    constexpr std::int64_t TicksPerSecond = 10000000;
    const std::int64_t seconds = fileTime.ticks / TicksPerSecond + FileTimeEpochSeconds;
    const double fraction =
        static_cast<double>(fileTime.ticks % TicksPerSecond) / static_cast<double>(TicksPerSecond);
    value_ = Time128::FromParts(seconds - EpochSeconds, 0);
    value_.Add(DoubleToTime128(fraction));
}

ToTimeOv::ToTimeOv(const SystemTimeOv& record) noexcept {
    SetSystemTime(record);
}

ToTimeOv::ToTimeOv(const std::tm& fields) noexcept {
    SetTm(fields);
}

void ToTimeOv::SetAbsolute(double absoluteSeconds, double fraction) noexcept {
    value_ = Time128(absoluteSeconds - static_cast<double>(EpochSeconds), fraction);
}

void ToTimeOv::SetSecondsAndFraction_(std::int64_t absoluteSeconds, double fraction) noexcept {
    value_ = Time128::FromParts(absoluteSeconds - EpochSeconds,
                                DoubleToTime128(fraction).FractionPart());
}

void ToTimeOv::SetParts(std::int16_t year, std::int16_t month, std::int16_t day, std::int16_t hour,
                        std::int16_t minute, std::int16_t second, std::int16_t millisecond,
                        std::int16_t microsecond, std::int16_t nanosecond) noexcept {
    const double fraction = ((nanosecond * 0.001 + microsecond) * 0.001 + millisecond) * 0.001;
    SetSecondsAndFraction_(ComposeCalendarSeconds(year, month, day, hour, minute, second),
                           fraction);
}

void ToTimeOv::SetFromFields(std::int32_t year, std::int32_t month, std::int32_t day,
                             std::int32_t hour, std::int32_t minute, std::int32_t second,
                             double fraction) noexcept {
    const std::int64_t seconds =
        (year != 0 || month != 0) ? ComposeCalendarSeconds(year, month, day, hour, minute, second)
                                  : std::int64_t{day} * SecondsPerDay + std::int64_t{hour} * 3600 +
                                        std::int64_t{minute} * 60 + second;
    SetSecondsAndFraction_(seconds, fraction);
}

void ToTimeOv::SetSystemTime(const SystemTimeOv& record) noexcept {
    SetParts(record.year, record.month, record.day, record.hour, record.minute, record.second,
             record.millisecond, 0, 0);
}

void ToTimeOv::SetTm(const std::tm& fields) noexcept {
    SetParts(ToShort(std::int64_t{fields.tm_year} + 1900), ToShort(std::int64_t{fields.tm_mon} + 1),
             ToShort(fields.tm_mday), ToShort(fields.tm_hour), ToShort(fields.tm_min),
             ToShort(fields.tm_sec), 0, 0, 0);
}

void ToTimeOv::SetTimeT(std::int64_t timeValue) noexcept {
    std::tm fields{};
    if (ko::xel::osdep::LocalTimeFromTimeT(timeValue, fields)) {
        SetTm(fields);
    }
}

void ToTimeOv::SetDayCount(double days) noexcept {
    if (!(std::fabs(days) <= 0x1p31)) {
        return; // NaN, or years the calendar fields cannot hold
    }
    // The time of day counts forward from midnight also below day 0, so it is rounded by itself:
    // rounding the day count as a whole would move a time just before midnight of a negative day
    // into the day before. A time of day rounded up to 86400 s carries into the next day.
    const double wholeDays = std::trunc(days);
    const auto secondOfDay = static_cast<std::int32_t>(std::fabs(days - wholeDays) * 86400.0 + 0.5);
    const Date date =
        SplitDays(static_cast<std::int64_t>(wholeDays) + DayCountZeroGregorianDays, true);
    SetSecondsAndFraction_(ComposeCalendarSeconds(static_cast<std::int32_t>(date.year), date.month,
                                                  date.day, secondOfDay / 3600,
                                                  secondOfDay / 60 % 60, secondOfDay % 60),
                           0.0);
}

void ToTimeOv::SetFraction(double fraction) noexcept {
    value_ = Time128::FromParts(value_.WholePart(), DoubleToTime128(fraction).FractionPart());
}

void ToTimeOv::SetAbsoluteSeconds(double absoluteSeconds) noexcept {
    const Time128 seconds = DoubleToTime128(absoluteSeconds - static_cast<double>(EpochSeconds));
    value_ = Time128::FromParts(seconds.WholePart(), value_.FractionPart());
}

ToTimeOv::Parts_ ToTimeOv::Split_() const noexcept {
    Parts_ parts{};
    SplitCalendarSeconds(AbsoluteWholeSeconds(value_), parts.year, parts.month, parts.day,
                         parts.hour, parts.minute, parts.second);
    SplitFraction(value_.FractionPart(), parts.millisecond, parts.microsecond, parts.nanosecond);
    return parts;
}

void ToTimeOv::GetParts(std::int16_t& year, std::int16_t& month, std::int16_t& day,
                        std::int16_t& hour, std::int16_t& minute, std::int16_t& second,
                        std::int16_t& millisecond, std::int16_t& microsecond,
                        std::int16_t& nanosecond) const noexcept {
    const Parts_ parts = Split_();
    year = ToShort(parts.year);
    month = ToShort(parts.month);
    day = ToShort(parts.day);
    hour = ToShort(parts.hour);
    minute = ToShort(parts.minute);
    second = ToShort(parts.second);
    millisecond = parts.millisecond;
    microsecond = parts.microsecond;
    nanosecond = parts.nanosecond;
}

void ToTimeOv::FormatDigits(std::int32_t n, char* buffer) const noexcept {
    if (n < 0 || buffer == nullptr) {
        return;
    }
    buffer[n] = '\0';
    if (n == 0) {
        return;
    }
    // The clamp sees the full year, so a year beyond 16 bits is written as 9999 (or 0000).
    const Parts_ parts = Split_();
    char text[23];
    WriteDigits(text, std::clamp<std::int64_t>(parts.year, 0, 9999), 4);
    WriteDigits(text + 4, parts.month, 2);
    WriteDigits(text + 6, parts.day, 2);
    WriteDigits(text + 8, parts.hour, 2);
    WriteDigits(text + 10, parts.minute, 2);
    WriteDigits(text + 12, parts.second, 2);
    WriteDigits(text + 14, parts.millisecond, 3);
    WriteDigits(text + 17, parts.microsecond, 3);
    WriteDigits(text + 20, parts.nanosecond, 3);
    const auto copied = std::min<std::size_t>(static_cast<std::size_t>(n), sizeof text);
    std::memcpy(buffer, text, copied);
    std::memset(buffer + copied, 0, static_cast<std::size_t>(n) - copied);
}

double ToTimeOv::GetAbsoluteSeconds() const noexcept {
    return ToDouble() + static_cast<double>(EpochSeconds);
}

double ToTimeOv::GetFraction() const noexcept {
    return static_cast<double>(value_.FractionPart()) * 0x1p-64;
}

FileTimeOv ToTimeOv::GetFileTime() const noexcept {
    constexpr __int128 TicksPerSecond = 10000000;
    const __int128 seconds = __int128{value_.WholePart()} + EpochSeconds - FileTimeEpochSeconds -
                             ko::xel::osdep::CurrentUtcOffsetSeconds();
    const auto fractionTicks = static_cast<std::int64_t>(GetFraction() * 1e7 + 0.5);
    const __int128 ticks = seconds * TicksPerSecond + fractionTicks;
    constexpr std::int64_t Max = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t Min = std::numeric_limits<std::int64_t>::min();
    return {static_cast<std::int64_t>(std::clamp<__int128>(ticks, Min, Max))};
}

std::int16_t ToTimeOv::DayOfWeek_() const noexcept {
    // 1904-01-01 was a Friday (5); day 0 of the week is Sunday.
    const std::int64_t days = FloorDiv(value_.WholePart(), SecondsPerDay);
    return static_cast<std::int16_t>((days % 7 + 7 + 5) % 7);
}

SystemTimeOv ToTimeOv::GetSystemTime() const noexcept {
    SystemTimeOv record{};
    std::int16_t microsecond = 0;
    std::int16_t nanosecond = 0;
    GetParts(record.year, record.month, record.day, record.hour, record.minute, record.second,
             record.millisecond, microsecond, nanosecond);
    record.dayOfWeek = DayOfWeek_();
    return record;
}

std::tm ToTimeOv::GetTm() const noexcept {
    const Parts_ parts = Split_();
    std::tm fields{};
    constexpr std::int64_t IntMax = std::numeric_limits<int>::max();
    fields.tm_year = static_cast<int>(std::clamp<std::int64_t>(parts.year - 1900, -IntMax, IntMax));
    fields.tm_mon = parts.month - 1;
    fields.tm_mday = parts.day;
    fields.tm_hour = parts.hour;
    fields.tm_min = parts.minute;
    fields.tm_sec = parts.second;
    fields.tm_wday = DayOfWeek_();
    fields.tm_yday =
        DaysBeforeMonth[IsLeapYear(parts.year) ? 1 : 0][parts.month - 1] + parts.day - 1;
    fields.tm_isdst = -1; // let the C library decide
    return fields;
}

std::int64_t ToTimeOv::GetTimeT() const noexcept {
    return ko::xel::osdep::TimeTFromLocalTime(GetTm());
}

double ToTimeOv::GetDayCount() const noexcept {
    const __int128 absolute = __int128{value_.WholePart()} + EpochSeconds;
    // Day counts run in the plain Gregorian calendar, whose year 0 has a leap day: a date before
    // 0000-03-01 lies one day further from 1899-12-30 there than on the value's own scale.
    constexpr __int128 YearZeroMarchFirst = 59 * SecondsPerDay;
    const std::int64_t zeroDays =
        absolute < YearZeroMarchFirst ? DayCountZeroGregorianDays : DayCountZeroDays;
    const __int128 seconds = absolute - zeroDays * SecondsPerDay;
    const __int128 days128 =
        seconds >= 0 ? seconds / SecondsPerDay : -((-seconds + SecondsPerDay - 1) / SecondsPerDay);
    const auto days = static_cast<double>(days128);
    const double timeOfDay =
        (static_cast<double>(seconds - days128 * SecondsPerDay) + GetFraction()) / 86400.0;
    // Below day 0 the time of day still counts forward from midnight: -1.25 is 06:00 of day -1.
    return days128 >= 0 ? days + timeOfDay : days - timeOfDay;
}

bool ToTimeOv::IsLeapYear(std::int64_t year) noexcept {
    return LeapYear(year, false);
}

std::int64_t ToTimeOv::ComposeCalendarSeconds(std::int32_t year, std::int32_t month,
                                              std::int32_t day, std::int32_t hour,
                                              std::int32_t minute, std::int32_t second) noexcept {
    if (month < 1 || month > 12) {
        month = 1;
    }
    std::int64_t days =
        DaysBeforeMonth[IsLeapYear(year) ? 1 : 0][month - 1] + DaysBeforeYear(year, false);
    if (day != 0) {
        days += std::int64_t{day} - 1;
    }
    return ((days * 24 + hour) * 60 + minute) * 60 + second;
}

void ToTimeOv::SplitCalendarSeconds(std::int64_t seconds, std::int64_t& year, std::int32_t& month,
                                    std::int32_t& day, std::int32_t& hour, std::int32_t& minute,
                                    std::int32_t& second) noexcept {
    const std::int64_t days = FloorDiv(seconds, SecondsPerDay);
    const auto secondOfDay = static_cast<std::int32_t>(seconds - days * SecondsPerDay);
    const Date date = SplitDays(days, false);
    year = date.year;
    month = date.month;
    day = date.day;
    hour = secondOfDay / 3600;
    minute = secondOfDay / 60 % 60;
    second = secondOfDay % 60;
}

void ToTimeOv::SplitFraction(std::uint64_t fraction, std::int16_t& millisecond,
                             std::int16_t& microsecond, std::int16_t& nanosecond) noexcept {
    // Exact integer arithmetic: nanoseconds = floor((fraction + 2^-40 s) x 10^9).
    constexpr unsigned __int128 Slack = std::uint64_t(1) << 24; // 2^-40 s in units of 2^-64 s
    const auto total = static_cast<std::uint64_t>(((fraction + Slack) * 1000000000u) >> 64);
    const std::uint64_t ns = std::min<std::uint64_t>(total, 999999999);
    millisecond = static_cast<std::int16_t>(ns / 1000000);
    microsecond = static_cast<std::int16_t>(ns / 1000 % 1000);
    nanosecond = static_cast<std::int16_t>(ns % 1000);
}

} // namespace Orvel
