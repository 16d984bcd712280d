/*
 * Checks a time value held as a signed 128-bit count of seconds from 1904-01-01, with 64 bits of
 * whole seconds and 64 bits of fraction. Calendar arithmetic runs on another scale, absolute
 * seconds from 0000-01-01, and Epoch is the distance between the two. The tests send dates through
 * parts, digit text, file times, C times and day counts and expect them back unchanged, or clamped
 * at the limits. Conversions that depend on local time run under ScopedTimeZone, which has to be
 * alive while they are called.
 */
#include "values/ToTimeOv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <optional>
#include <ostream>
#include <random>
#include <string>

namespace {

using ko::util::Time128;
using Orvel::ToTimeOv;

// Absolute seconds of 1904-01-01: 1904 years of 365 days plus 460 leap days make 695420 days,
// times 86400. Year 0 counts as a common year here.
constexpr std::int64_t Epoch = 60084288000;
constexpr std::int64_t Day = 86400;

// Plain int copy of the nine fields, so that one comparison covers them all and a failure prints
// them through the operator below.
struct Parts {
    int year, month, day, hour, minute, second, millisecond, microsecond, nanosecond;
    bool operator==(const Parts&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Parts& p) {
    char text[80];
    std::snprintf(text, sizeof text, "%d-%02d-%02d %02d:%02d:%02d.%03d.%03d.%03d", p.year, p.month,
                  p.day, p.hour, p.minute, p.second, p.millisecond, p.microsecond, p.nanosecond);
    return out << text;
}

// GetParts writes through nine 16-bit references, so the values are collected in an array first
// and then widened to int.
Parts PartsOf(const ToTimeOv& t) {
    std::int16_t v[9];
    t.GetParts(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]);
    return {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]};
}

ToTimeOv FromParts(const Parts& p) {
    auto s = [](int v) { return static_cast<std::int16_t>(v); };
    return ToTimeOv(s(p.year), s(p.month), s(p.day), s(p.hour), s(p.minute), s(p.second),
                    s(p.millisecond), s(p.microsecond), s(p.nanosecond));
}

// The buffer has room for n characters and the terminator and is filled with 'x', so a position
// that FormatDigits leaves unwritten shows up in a comparison. The returned string includes the
// terminator, hence the '\0' in the expectations. n must not be negative.
std::string Digits(const ToTimeOv& t, std::int32_t n = 23) {
    std::string buffer(static_cast<std::size_t>(n) + 1, 'x');
    t.FormatDigits(n, buffer.data());
    return buffer;
}

// Moves the whole seconds from the 1904 scale to the year 0 scale; the fraction is dropped. The
// sum must fit in 64 bits, so this is not for values near the extremes.
std::int64_t AbsoluteSeconds(const ToTimeOv& t) {
    return t.GetTime128().WholePart() + Epoch;
}

// Pins the time zone for one test and restores the one before.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone) {
        // The old value is copied at once, because setenv may invalidate the pointer that getenv
        // returned.
        if (const char* old = std::getenv("TZ")) {
            old_ = old;
        }
        setenv("TZ", zone, 1);
        // Makes the C library take up the new TZ; the destructor calls it again for the same
        // reason.
        tzset();
    }
    ~ScopedTimeZone() {
        if (old_) {
            setenv("TZ", old_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

private:
    // Empty when TZ was not set at all, which is restored with unsetenv; that differs from TZ
    // being set to an empty string.
    std::optional<std::string> old_;
};

// ---------------------------------------------------------------------------------------------
// Calendar

TEST(ToTimeOv, CalendarAnchors) {
    EXPECT_EQ(ToTimeOv::ComposeCalendarSeconds(1904, 1, 1, 0, 0, 0), Epoch);
    EXPECT_EQ(ToTimeOv::ComposeCalendarSeconds(1601, 1, 1, 0, 0, 0), 50522659200);
    EXPECT_EQ(ToTimeOv::ComposeCalendarSeconds(0, 1, 1, 0, 0, 0), 0);
    // Year 0 is a common year.
    EXPECT_EQ(ToTimeOv::ComposeCalendarSeconds(1, 1, 1, 0, 0, 0), 365 * Day);
    EXPECT_EQ(ToTimeOv::ComposeCalendarSeconds(0, 3, 1, 0, 0, 0), 59 * Day);
    // Years before 0 count backwards from the same origin. Year -4 is a leap year, so it begins 3
    // * 365 + 366 = 1461 days before year 0, and its March 1 comes 31 + 29 = 60 days later. The
    // 400 years from -400 hold 97 leap days, which gives 146097 days.
    EXPECT_EQ(ToTimeOv::ComposeCalendarSeconds(-1, 1, 1, 0, 0, 0), -365 * Day);
    EXPECT_EQ(ToTimeOv::ComposeCalendarSeconds(-4, 3, 1, 0, 0, 0), (-1461 + 60) * Day);
    EXPECT_EQ(ToTimeOv::ComposeCalendarSeconds(-400, 1, 1, 0, 0, 0), -146097 * Day);
    // The Gregorian rule holds for negative years too: -100 is common and -400 is leap. Year 0 is
    // the exception, although it is divisible by 400.
    const bool leap[] = {ToTimeOv::IsLeapYear(0),    ToTimeOv::IsLeapYear(4),
                         ToTimeOv::IsLeapYear(-4),   ToTimeOv::IsLeapYear(1900),
                         ToTimeOv::IsLeapYear(2000), ToTimeOv::IsLeapYear(-100),
                         ToTimeOv::IsLeapYear(-400), ToTimeOv::IsLeapYear(2023)};
    const bool expected[] = {false, true, true, false, true, false, true, false};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(leap[i], expected[i]) << i;
    }
}

// Days, hours, minutes and seconds carry into the larger fields, negative ones included: second -1
// of 2023 is 2022-12-31 23:59:59. A month outside 1 to 12 does not carry into the year but counts
// as January. A day d adds d - 1 days, except that day 0 adds nothing and so equals day 1.
TEST(ToTimeOv, ComposeCarriesFieldsBeyondTheirRanges) {
    const auto compose = ToTimeOv::ComposeCalendarSeconds;
    const std::int64_t base = compose(2023, 1, 1, 0, 0, 0);
    const struct {
        std::int64_t actual, expected;
    } cases[] = {
        {compose(2023, 13, 1, 0, 0, 0), base}, // month out of range: January
        {compose(2023, 0, 1, 0, 0, 0), base},
        {compose(2023, -5, 1, 0, 0, 0), base},
        {compose(2023, 1, 0, 0, 0, 0), base}, // day 0 adds nothing
        {compose(2023, 1, 32, 0, 0, 0), compose(2023, 2, 1, 0, 0, 0)},
        {compose(2023, 2, 29, 0, 0, 0), compose(2023, 3, 1, 0, 0, 0)},
        {compose(2023, 1, 1, 25, 0, 0), compose(2023, 1, 2, 1, 0, 0)},
        {compose(2023, 1, 1, 0, 0, -1), compose(2022, 12, 31, 23, 59, 59)},
        {compose(2023, 1, 1, 0, 90, 0), compose(2023, 1, 1, 1, 30, 0)},
        // The widest fields of SetFromFields carry in 64 bits.
        {compose(2023, 1, std::numeric_limits<std::int32_t>::min(), 0, 0, 0),
         base + (std::int64_t{std::numeric_limits<std::int32_t>::min()} - 1) * Day},
        {compose(2023, 1, 1, std::numeric_limits<std::int32_t>::max(), 0, 0),
         base + std::int64_t{std::numeric_limits<std::int32_t>::max()} * 3600},
    };
    int index = 0;
    for (const auto& c : cases) {
        EXPECT_EQ(c.actual, c.expected) << index++;
    }
}

// A separate statement of the calendar for the tests to compare against, with year 0 as a common
// year. The remainder tests also work for negative years, since a multiple of 4 leaves remainder 0
// whatever its sign. The month must be 1 to 12.
int DaysInMonth(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = year != 0 && year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    return month == 2 && leap ? 29 : days[month - 1];
}

// Every day from year -1 to 10000 against a calendar walked day by day: consecutive days are
// 86400 s apart and each splits back into its own date, leap days and year 0 included.
TEST(ToTimeOv, EveryDayFromYearMinusOneTo10000RoundTrips) {
    // The day before the first one checked, so the loop can test its very first step like the
    // others.
    std::int64_t previous = ToTimeOv::ComposeCalendarSeconds(-2, 12, 31, 0, 0, 0);
    int checked = 0;
    for (int year = -1; year <= 10000; ++year) {
        for (int month = 1; month <= 12; ++month) {
            for (int day = 1; day <= DaysInMonth(year, month); ++day) {
                const std::int64_t seconds =
                    ToTimeOv::ComposeCalendarSeconds(year, month, day, 0, 0, 0);
                // ASSERT stops at the first wrong day; with EXPECT one wrong leap year would
                // report every later date as well.
                ASSERT_EQ(seconds, previous + Day) << year << "-" << month << "-" << day;
                previous = seconds;
                // A different time of day for every date, with the day's last second now and
                // then.
                const int secondOfDay =
                    checked % 7 == 0 ? 86399
                                     : static_cast<int>((std::int64_t{checked} * 7919) % 86400);
                std::int64_t y;
                std::int32_t mo, d, h, mi, s;
                ToTimeOv::SplitCalendarSeconds(seconds + secondOfDay, y, mo, d, h, mi, s);
                ASSERT_TRUE(y == year && mo == month && d == day &&
                            h * 3600 + mi * 60 + s == secondOfDay)
                    << year << "-" << month << "-" << day << " +" << secondOfDay;
                ++checked;
            }
        }
    }
    // Year -1 and the 10001 years from 0 to 10000 have 365 days each, and the years 4 to 10000 add
    // 2500 - 100 + 25 = 2425 leap days.
    EXPECT_EQ(checked, 365 + 365 * 10001 + 2425);
}

TEST(ToTimeOv, PartsRoundTripThroughTheValue) {
    // Dates before 1904 have a negative whole part with a fraction that still counts upwards: the
    // last nanosecond of 1903 is whole part -1 with a fraction just below one. The cases also sit
    // on both sides of year 0 and of year 10000.
    const Parts cases[] = {
        {1904, 1, 1, 0, 0, 0, 0, 0, 0},
        {2024, 2, 29, 12, 34, 56, 789, 12, 345},
        {0, 1, 1, 0, 0, 0, 0, 0, 0},
        {0, 12, 31, 23, 59, 59, 999, 999, 999},
        {-1, 1, 1, 0, 0, 0, 0, 0, 1},
        {-1, 12, 31, 23, 59, 59, 0, 0, 0},
        {-4, 2, 29, 6, 0, 0, 500, 0, 0},
        {1600, 2, 29, 0, 0, 0, 0, 0, 0},
        {1900, 2, 28, 23, 59, 59, 999, 999, 999},
        {9999, 12, 31, 23, 59, 59, 999, 999, 999},
        {10000, 1, 1, 0, 0, 0, 0, 0, 0},
        {1903, 12, 31, 23, 59, 59, 999, 999, 999},
    };
    for (const Parts& p : cases) {
        EXPECT_EQ(PartsOf(FromParts(p)), p);
    }
}

TEST(ToTimeOv, YearZeroOfSetFromFieldsIsASpan) {
    ToTimeOv span;
    // With year and month both 0 the day is a number of elapsed days, so day 1 adds 86400 seconds;
    // as a calendar date, day 1 would add none.
    span.SetFromFields(0, 0, 1, 0, 0, 0, 0.0);
    EXPECT_EQ(AbsoluteSeconds(span), Day); // 0000-01-02 00:00:00
    EXPECT_EQ(AbsoluteSeconds(ToTimeOv(0, 1, 1, 0, 0, 0)), 0);

    const struct {
        int year, month, day, hour, minute, second;
        double fraction;
        std::int64_t absolute;
        std::uint64_t fractionBits;
    } cases[] = {
        {0, 0, 0, 25, 0, 1, 0.5, 90001, std::uint64_t(1) << 63},
        {0, 0, 2, 0, 0, -1, 0.0, 2 * Day - 1, 0},
        {0, 1, 1, 0, 0, 0, 0.0, 0, 0}, // month given: a calendar date
        {1, 0, 1, 0, 0, 0, 0.0, 365 * Day, 0},
        {2024, 2, 29, 12, 0, 0, 0.25, ToTimeOv::ComposeCalendarSeconds(2024, 2, 29, 12, 0, 0),
         std::uint64_t(1) << 62},
        // Only the fractional part of the fraction is kept, below the whole seconds.
        {0, 0, 0, 0, 0, 10, 1.25, 10, std::uint64_t(1) << 62},
        {0, 0, 0, 0, 0, 10, -0.25, 10, 3 * (std::uint64_t(1) << 62)},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(index++);
        ToTimeOv t;
        t.SetFromFields(c.year, c.month, c.day, c.hour, c.minute, c.second, c.fraction);
        EXPECT_EQ(AbsoluteSeconds(t), c.absolute);
        EXPECT_EQ(t.GetTime128().FractionPart(), c.fractionBits);
    }
}

TEST(ToTimeOv, TheExtremesSplitWithoutFailing) {
    const Time128 extremes[] = {
        Time128::Smallest(), Time128::Largest(),
        Time128::FromParts(std::numeric_limits<std::int64_t>::max() - Epoch + 1, 0)};
    for (const Time128& value : extremes) {
        const ToTimeOv t(value);
        // The parts themselves are not checked; the call just has to return for such values.
        PartsOf(t);
        const std::string digits = Digits(t);
        EXPECT_EQ(digits.size(), 24u);
        // The year is clamped to what four digits can show: values before 1904 at this extreme
        // read 0000, the large ones 9999.
        EXPECT_TRUE(digits.starts_with(value.IsNegative() ? "0000" : "9999")) << digits;
    }
    // A default-constructed time is the smallest value, not the zero of the scale, and so sorts
    // before every other value.
    EXPECT_EQ(ToTimeOv().GetTime128(), Time128::Smallest());
}

// ---------------------------------------------------------------------------------------------
// Digit text

struct TextCase {
    const char* text;
    Parts parts;
};

TEST(ToTimeOv, DigitTextIsRead) {
    // Fields are read by position: four digits of year, two each down to the second, then three
    // each for milliseconds, microseconds and nanoseconds. A short last group of the fraction is
    // filled with zeros on the right, so "5" is 500 ms and "78" is 780 ms. Missing fields take
    // their lowest value, a month or day of 00 reads as 1, and digits after the 23rd are ignored.
    const TextCase cases[] = {
        {"19040101000000", {1904, 1, 1, 0, 0, 0, 0, 0, 0}},
        {"1904", {1904, 1, 1, 0, 0, 0, 0, 0, 0}},
        {"20240229123456789", {2024, 2, 29, 12, 34, 56, 789, 0, 0}},
        {"202402291234565", {2024, 2, 29, 12, 34, 56, 500, 0, 0}},
        {"2024022912345678", {2024, 2, 29, 12, 34, 56, 780, 0, 0}},
        {"20240229123456789012345", {2024, 2, 29, 12, 34, 56, 789, 12, 345}},
        {"2024022912345678901234", {2024, 2, 29, 12, 34, 56, 789, 12, 340}},
        {"20240229123456789012345678", {2024, 2, 29, 12, 34, 56, 789, 12, 345}},
        {"2024021", {2024, 2, 1, 0, 0, 0, 0, 0, 0}},
        {"20240000", {2024, 1, 1, 0, 0, 0, 0, 0, 0}},
        {"1904xx", {1904, 1, 1, 0, 0, 0, 0, 0, 0}},
        {" 12", {12, 1, 1, 0, 0, 0, 0, 0, 0}},
        {"+999", {999, 1, 1, 0, 0, 0, 0, 0, 0}},
        {"99991231235959999999999", {9999, 12, 31, 23, 59, 59, 999, 999, 999}},
        {"00000101000000", {0, 1, 1, 0, 0, 0, 0, 0, 0}},
        // A negative year is kept in 16 bits unsigned, lies above 9999 and gives second 0.
        {"-001", {0, 1, 1, 0, 0, 0, 0, 0, 0}},
        {"-0011231235959", {0, 1, 1, 0, 0, 0, 0, 0, 0}},
        {"", {0, 1, 1, 0, 0, 0, 0, 0, 0}},
        {nullptr, {0, 1, 1, 0, 0, 0, 0, 0, 0}},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.text == nullptr ? "(null)" : c.text);
        EXPECT_EQ(PartsOf(ToTimeOv(c.text)), c.parts);
    }
    // 1904-01-01 is the origin of the stored scale, so whole part and fraction are both zero.
    EXPECT_TRUE(ToTimeOv("19040101000000").GetTime128().IsZero());
    EXPECT_TRUE(ToTimeOv("1904").GetTime128().IsZero());
    EXPECT_EQ(AbsoluteSeconds(ToTimeOv("-001")), 0);
}

TEST(ToTimeOv, FormatDigitsWritesNCharactersAndATerminator) {
    const ToTimeOv t(2000, 1, 1, 0, 0, 0);
    const ToTimeOv u(2024, 2, 29, 12, 34, 56, 789, 12, 345);
    const struct {
        const ToTimeOv* time;
        std::int32_t n;
        std::string expected; // n characters and the terminator
    } cases[] = {
        {&t, 23, std::string("20000101000000000000000") + '\0'},
        {&t, 8, std::string("20000101") + '\0'},
        {&u, 14, std::string("20240229123456") + '\0'},
        {&u, 23, std::string("20240229123456789012345") + '\0'},
        {&u, 1, std::string("2") + '\0'},
        {&u, 0, std::string(1, '\0')},
        {&u, 26, std::string("20240229123456789012345") + std::string(4, '\0')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(Digits(*c.time, c.n), c.expected);
    }
    // A negative n writes nothing, not even a terminator.
    char untouched[4] = {'a', 'b', 'c', 'd'};
    u.FormatDigits(-1, untouched);
    EXPECT_EQ(std::string(untouched, 4), "abcd");
}

TEST(ToTimeOv, FormatDigitsClampsTheFullYear) {
    const struct {
        std::int64_t year;
        // The year has to be clamped before it is narrowed: 40000 would turn negative in 16 signed
        // bits, and 70000 would become 4464 in 16 bits of either kind. Month and day are kept, so
        // the last day of year -1 reads 0000-12-31.
        const char* expected;
    } cases[] = {
        {-1, "00001231"},
        {10000, "99990101"},
        {40000, "99990101"},
        {70000, "99990101"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.year);
        // Years beyond 16 bits only come from the raw value.
        const std::int64_t month = c.year < 0 ? 12 : 1;
        const std::int64_t day = c.year < 0 ? 31 : 1;
        const auto year = static_cast<std::int32_t>(c.year);
        const std::int64_t absolute = ToTimeOv::ComposeCalendarSeconds(
            year, static_cast<std::int32_t>(month), static_cast<std::int32_t>(day), 0, 0, 0);
        const ToTimeOv t(Time128::FromParts(absolute - Epoch, 0));
        EXPECT_EQ(Digits(t, 8).substr(0, 8), c.expected);
    }
}

// Text -> time -> text is the identity for every nanosecond group of a sample of texts.
TEST(ToTimeOv, EveryNanosecondGroupOfSampleTextsRoundTrips) {
    const char* dates[] = {"19040101000000", "20240229123456", "00000101000000",
                           "99991231235959", "16010101000000", "19691231235959"};
    const int millis[] = {0, 1, 123, 500, 789, 999};
    const int micros[] = {0, 1, 12, 456, 999};
    // Holds 14 digits of date and time, 9 of fraction and the terminator.
    char text[24];
    for (const char* date : dates) {
        for (const int ms : millis) {
            for (const int us : micros) {
                for (int ns = 0; ns < 1000; ++ns) {
                    std::snprintf(text, sizeof text, "%s%03d%03d%03d", date, ms, us, ns);
                    // Most nanosecond counts have no exact binary fraction, so rounding down on
                    // the way in and truncating on the way out would lose one nanosecond; this
                    // comparison would show it.
                    ASSERT_EQ(Digits(ToTimeOv(text)), std::string(text) + '\0');
                }
            }
        }
    }
}

TEST(ToTimeOv, RandomDigitTextsRoundTripBothWays) {
    // The fixed seed gives the same sequence on every run, so a failure can be repeated.
    std::mt19937 random(1904);
    char text[24];
    for (int i = 0; i < 100000; ++i) {
        const int year = static_cast<int>(random() % 10000);
        const int month = static_cast<int>(random() % 12) + 1;
        // Year and month are drawn first because the day's range depends on them. Braced
        // initialisation evaluates from left to right, which also fixes the order of the remaining
        // draws.
        const Parts p{year,
                      month,
                      static_cast<int>(random() % DaysInMonth(year, month)) + 1,
                      static_cast<int>(random() % 24),
                      static_cast<int>(random() % 60),
                      static_cast<int>(random() % 60),
                      static_cast<int>(random() % 1000),
                      static_cast<int>(random() % 1000),
                      static_cast<int>(random() % 1000)};
        std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d%03d%03d%03d", p.year, p.month,
                      p.day, p.hour, p.minute, p.second, p.millisecond, p.microsecond,
                      p.nanosecond);
        const ToTimeOv t(text);
        ASSERT_EQ(PartsOf(t), p) << text;
        ASSERT_EQ(Digits(t), std::string(text) + '\0');
        // The text and the nine numbers must lead to the same 128-bit value, down to the last bit
        // of the fraction.
        ASSERT_EQ(FromParts(p), t) << text;
    }
}

TEST(ToTimeOv, SplitFractionTruncatesBetweenNanoseconds) {
    // The fraction of 123456789 ns, and values just around it.
    const std::uint64_t exact = static_cast<std::uint64_t>(
        ((static_cast<unsigned __int128>(123456789) << 64) + 999999999) / 1000000000);
    const std::uint64_t oneNs =
        static_cast<std::uint64_t>((static_cast<unsigned __int128>(1) << 64) / 1000000000);
    const struct {
        std::uint64_t fraction;
        int ms, us, ns;
    } cases[] = {
        {exact, 123, 456, 789},
        {exact + oneNs * 9 / 10, 123, 456, 789},           // between nanoseconds: truncated
        {exact - (std::uint64_t(1) << 23), 123, 456, 789}, // 2^-41 s short: double rounding
        {exact - (std::uint64_t(1) << 26), 123, 456, 788}, // 2^-38 s short: really below
        {0, 0, 0, 0},
        {~std::uint64_t(0), 999, 999, 999},
        {std::uint64_t(1) << 63, 500, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fraction);
        std::int16_t ms, us, ns;
        ToTimeOv::SplitFraction(c.fraction, ms, us, ns);
        EXPECT_EQ(ms, c.ms);
        EXPECT_EQ(us, c.us);
        EXPECT_EQ(ns, c.ns);
    }
}

// ---------------------------------------------------------------------------------------------
// Doubles and comparison

TEST(ToTimeOv, DoublesOfAbsoluteSecondsAndFractions) {
    const ToTimeOv a(static_cast<double>(Epoch) + 1.5);
    EXPECT_EQ(a.GetTime128().WholePart(), 1);
    EXPECT_EQ(a.GetFraction(), 0.5);
    EXPECT_EQ(a.ToDouble(), 1.5);
    EXPECT_EQ(a.GetAbsoluteSeconds(), static_cast<double>(Epoch) + 1.5);

    // The fraction is converted apart from the seconds, so it keeps its precision.
    const ToTimeOv b(static_cast<double>(Epoch) + 1e9, 0x1p-40);
    EXPECT_EQ(b.GetTime128().WholePart(), 1000000000);
    EXPECT_EQ(b.GetTime128().FractionPart(), std::uint64_t(1) << 24);

    ToTimeOv c(2024, 2, 29, 12, 0, 0);
    // The whole 7 is dropped and the seconds stay as they were. SetAbsoluteSeconds below is the
    // counterpart: it replaces the seconds and keeps the 750 ms.
    c.SetFraction(7.75);
    EXPECT_EQ(PartsOf(c), (Parts{2024, 2, 29, 12, 0, 0, 750, 0, 0}));
    c.SetAbsoluteSeconds(
        static_cast<double>(ToTimeOv::ComposeCalendarSeconds(1999, 12, 31, 0, 0, 0)));
    EXPECT_EQ(PartsOf(c), (Parts{1999, 12, 31, 0, 0, 0, 750, 0, 0}));
    // Here a negative fraction does lower the time, to a quarter of a second before 1904, unlike
    // in SetFromFields.
    c.SetAbsolute(static_cast<double>(Epoch), -0.25);
    EXPECT_EQ(c.ToDouble(), -0.25);
}

TEST(ToTimeOv, ComparisonIsSigned128Bit) {
    const ToTimeOv smallest;
    const ToTimeOv zero(Time128{});
    // Whole part -1 plus half a second is -0.5. Compared as unsigned numbers, this value and the
    // smallest one would sort above zero.
    const ToTimeOv minusHalf(Time128::FromParts(-1, std::uint64_t(1) << 63));
    const ToTimeOv later(2024, 1, 1, 0, 0, 0);
    EXPECT_LT(smallest, minusHalf);
    EXPECT_LT(smallest, ToTimeOv(-1000, 1, 1, 0, 0, 0));
    EXPECT_LT(minusHalf, zero);
    EXPECT_LE(zero, zero);
    EXPECT_GT(later, zero);
    EXPECT_GE(later, later);
    EXPECT_NE(later, zero);
    EXPECT_EQ(ToTimeOv("1904"), zero);
}

// ---------------------------------------------------------------------------------------------
// Side conversions

TEST(ToTimeOv, FileTimesCountFrom1601) {
    // GetFileTime applies the local offset, so the round trips below need a zone where it is zero.
    ScopedTimeZone utc("UTC");
    EXPECT_EQ(PartsOf(ToTimeOv(Orvel::FileTimeOv{0})), (Parts{1601, 1, 1, 0, 0, 0, 0, 0, 0}));
    // A tick is 100 ns, so 123456789 ticks are 12.3456789 s. Negative counts go back from 1601:
    // -15000000 ticks are -1.5 s, which is 23:59:58.5 on the day before.
    EXPECT_EQ(PartsOf(ToTimeOv(Orvel::FileTimeOv{123456789})),
              (Parts{1601, 1, 1, 0, 0, 12, 345, 678, 900}));
    EXPECT_EQ(PartsOf(ToTimeOv(Orvel::FileTimeOv{-15000000})),
              (Parts{1600, 12, 31, 23, 59, 58, 500, 0, 0}));
    std::mt19937_64 random(1601);
    for (int i = 0; i < 10000; ++i) {
        // Shifting leaves 62 random bits, and the subtraction moves the range to -2^60 up to 3 *
        // 2^60, so both sides of 1601 are covered without overflow.
        const auto ticks = static_cast<std::int64_t>(random() >> 2) - (std::int64_t(1) << 60);
        ASSERT_EQ(ToTimeOv(Orvel::FileTimeOv{ticks}).GetFileTime().ticks, ticks);
    }
    // Times beyond the range of 64-bit ticks are held at its nearest end instead of wrapping.
    EXPECT_EQ(ToTimeOv(Time128::Largest()).GetFileTime().ticks,
              std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(ToTimeOv().GetFileTime().ticks, std::numeric_limits<std::int64_t>::min());
}

TEST(ToTimeOv, FileTimeOfALocalValueIsUtcByTheCurrentOffset) {
    // POSIX zone strings give the offset to add to local time to reach UTC, so "-2" lies east.
    // Local 02:00 is therefore midnight UTC, which is tick 0.
    ScopedTimeZone zone("XYZ-2"); // two hours east of UTC, no daylight saving
    const ToTimeOv local(1601, 1, 1, 2, 0, 0);
    EXPECT_EQ(local.GetFileTime().ticks, 0);
}

TEST(ToTimeOv, CalendarRecordsAndTheDayOfWeek) {
    const struct {
        Orvel::SystemTimeOv record;
    } cases[] = {
        {{2024, 2, 4, 29, 12, 34, 56, 789}}, {{1904, 1, 5, 1, 0, 0, 0, 0}},
        {{1601, 1, 1, 1, 0, 0, 0, 0}},       {{2000, 1, 6, 1, 23, 59, 59, 999}},
        {{1903, 12, 4, 31, 0, 0, 0, 1}},     {{1, 1, 1, 1, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record.year);
        Orvel::SystemTimeOv wrongDay = c.record;
        wrongDay.dayOfWeek = 3; // ignored when setting
        const Orvel::SystemTimeOv back = ToTimeOv(wrongDay).GetSystemTime();
        // Compares the whole record bytewise, which relies on it having no padding.
        EXPECT_EQ(std::memcmp(&back, &c.record, sizeof back), 0)
            << back.year << "-" << back.month << "-" << back.day << " wday " << back.dayOfWeek;
    }
}

TEST(ToTimeOv, BrokenDownTimes) {
    std::tm fields{};
    fields.tm_year = 124;
    fields.tm_mon = 1;
    fields.tm_mday = 29;
    fields.tm_hour = 12;
    fields.tm_min = 34;
    fields.tm_sec = 56;
    // std::tm counts years from 1900 and months from 0, so 124 and 1 mean February 2024.
    const ToTimeOv t(fields);
    EXPECT_EQ(PartsOf(t), (Parts{2024, 2, 29, 12, 34, 56, 0, 0, 0}));
    const std::tm back = t.GetTm();
    EXPECT_EQ(back.tm_year, 124);
    EXPECT_EQ(back.tm_mon, 1);
    EXPECT_EQ(back.tm_mday, 29);
    EXPECT_EQ(back.tm_hour, 12);
    EXPECT_EQ(back.tm_min, 34);
    EXPECT_EQ(back.tm_sec, 56);
    // Weekday and day of the year are worked out from the date, as they were left at 0 in the
    // input. February 29 is day 31 + 28 = 59 when counting from 0.
    EXPECT_EQ(back.tm_wday, 4);
    EXPECT_EQ(back.tm_yday, 59);
}

TEST(ToTimeOv, CTimeValuesAreReadAsLocalTime) {
    {
        // The inner block ends this zone before the next one is set.
        ScopedTimeZone utc("UTC");
        ToTimeOv t;
        t.SetTimeT(0);
        EXPECT_EQ(PartsOf(t), (Parts{1970, 1, 1, 0, 0, 0, 0, 0, 0}));
        EXPECT_EQ(t.GetTimeT(), 0);
        t.SetTimeT(1709210096); // 2024-02-29 12:34:56 UTC
        EXPECT_EQ(PartsOf(t), (Parts{2024, 2, 29, 12, 34, 56, 0, 0, 0}));
        EXPECT_EQ(t.GetTimeT(), 1709210096);
    }
    ScopedTimeZone east("XYZ-2");
    ToTimeOv t;
    // Two hours east of UTC the same instant is stored as 02:00 local time, and GetTimeT takes the
    // two hours off again.
    t.SetTimeT(0);
    EXPECT_EQ(PartsOf(t), (Parts{1970, 1, 1, 2, 0, 0, 0, 0, 0}));
    EXPECT_EQ(t.GetTimeT(), 0);
}

TEST(ToTimeOv, DayCountsFrom1899) {
    const struct {
        double days;
        Parts parts;
    } cases[] = {
        {0.0, {1899, 12, 30, 0, 0, 0, 0, 0, 0}},
        {1.5, {1899, 12, 31, 12, 0, 0, 0, 0, 0}},
        {-1.25, {1899, 12, 29, 6, 0, 0, 0, 0, 0}},
        {-1.0, {1899, 12, 29, 0, 0, 0, 0, 0, 0}},
        {2.0, {1900, 1, 1, 0, 0, 0, 0, 0, 0}},
        {36526.0, {2000, 1, 1, 0, 0, 0, 0, 0, 0}},
        {45351.5, {2024, 2, 29, 12, 0, 0, 0, 0, 0}},
        {-657434.0, {100, 1, 1, 0, 0, 0, 0, 0, 0}},
        {2958465.99999, {9999, 12, 31, 23, 59, 59, 0, 0, 0}},
        // Year 0 of the day count has a leap day, that of the value's scale none.
        {-693959.0, {0, 1, 1, 0, 0, 0, 0, 0, 0}},
        {-693901.0, {0, 2, 28, 0, 0, 0, 0, 0, 0}},
        {-693899.0, {0, 3, 1, 0, 0, 0, 0, 0, 0}},
        {-693960.25, {-1, 12, 31, 6, 0, 0, 0, 0, 0}},
        // Rounded to the nearest second.
        {0.5 - 0.4 / 86400, {1899, 12, 30, 12, 0, 0, 0, 0, 0}},
        {0.5 - 0.6 / 86400, {1899, 12, 30, 11, 59, 59, 0, 0, 0}},
        {1.0 - 0.1 / 86400, {1899, 12, 31, 0, 0, 0, 0, 0, 0}},
        // Below day 0 too: a time just before midnight rounds into the next day.
        {-(1.0 - 0.1 / 86400), {1899, 12, 31, 0, 0, 0, 0, 0, 0}},
        {-(2.0 - 0.1 / 86400), {1899, 12, 30, 0, 0, 0, 0, 0, 0}},
        {-(2.0 - 0.6 / 86400), {1899, 12, 29, 23, 59, 59, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.days);
        ToTimeOv t;
        t.SetDayCount(c.days);
        EXPECT_EQ(PartsOf(t), c.parts);
        // Only counts in whole quarter days are compared exactly; the others were rounded to a
        // second and need not return the same double.
        if (c.days == std::floor(c.days * 4) / 4) {
            EXPECT_EQ(t.GetDayCount(), c.days);
        }
    }
    ToTimeOv unchanged(2024, 1, 1, 0, 0, 0);
    // A count that is not a number or is far out of range leaves the earlier value in place.
    unchanged.SetDayCount(std::numeric_limits<double>::quiet_NaN());
    unchanged.SetDayCount(1e300);
    EXPECT_EQ(unchanged, ToTimeOv(2024, 1, 1, 0, 0, 0));
}

TEST(ToTimeOv, DayCountsRoundTripWholeSeconds) {
    std::mt19937_64 random(1899);
    const std::int64_t first = ToTimeOv::ComposeCalendarSeconds(100, 1, 1, 0, 0, 0);
    const std::int64_t last = ToTimeOv::ComposeCalendarSeconds(9999, 12, 31, 23, 59, 59);
    for (int i = 0; i < 10000; ++i) {
        const auto absolute =
            first + static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(last - first));
        const ToTimeOv t(Time128::FromParts(absolute - Epoch, 0));
        ToTimeOv back;
        // Day counts in this range stay below 2^22, where a double has steps of at most 2^-31 day,
        // about 40 microseconds. Rounding to the nearest second therefore recovers each whole
        // second exactly.
        back.SetDayCount(t.GetDayCount());
        ASSERT_EQ(back, t) << Digits(t) << " " << Digits(back);
    }
}

} // namespace
