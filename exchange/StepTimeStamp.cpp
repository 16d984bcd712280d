// Local time stamps of the exchange files.
#include "exchange/StepTimeStamp.h"

#include "foundation/AsciiText.h"
#include "foundation/osdep/LocalTime.h"

#include <algorithm>
#include <ctime>

namespace {

// Null means the system clock; passing null to SetStepClock_ returns to it.
StepClockOv clockOverride = nullptr;

void PutTwoDigits(char*& out, int value) {
    out += ko::xel::FormatInteger(out, value, 2);
}

} // namespace

// Builds the stamp from fixed English names, independent of the locale, in the form "Wed, 31. Jan
// 2024 / 12:05:09".
ko::xel::StringBase StepTimeStamp() {
    static const char kDays[7][4] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char kMonths[12][4] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::int64_t now =
        clockOverride != nullptr ? clockOverride() : ko::xel::osdep::CurrentTimeT();
    std::tm fields{};
    if (!ko::xel::osdep::LocalTimeFromTimeT(now, fields)) {
        // A time that cannot be converted gives an empty string instead of a partial stamp.
        return ko::xel::StringBase();
    }
    char text[64];
    char* out = text;
    // The remainder keeps the index inside the table, and copying three characters leaves out the
    // terminating NUL.
    out = std::copy(kDays[fields.tm_wday % 7], kDays[fields.tm_wday % 7] + 3, out);
    *out++ = ',';
    *out++ = ' ';
    PutTwoDigits(out, fields.tm_mday);
    *out++ = '.';
    *out++ = ' ';
    out = std::copy(kMonths[fields.tm_mon % 12], kMonths[fields.tm_mon % 12] + 3, out);
    *out++ = ' ';
    // tm_year counts from 1900, so 124 gives 2024; widening before the addition rules out an int
    // overflow.
    out += ko::xel::FormatInteger(out, static_cast<std::int64_t>(fields.tm_year) + 1900);
    for (const char c : {' ', '/', ' '}) {
        *out++ = c;
    }
    PutTwoDigits(out, fields.tm_hour);
    *out++ = ':';
    PutTwoDigits(out, fields.tm_min);
    *out++ = ':';
    PutTwoDigits(out, fields.tm_sec);
    return ko::xel::StringBase(text, out);
}

void SetStepClock_(StepClockOv clock) noexcept {
    clockOverride = clock;
}
