/*
 * Checks FormatInteger and ReadInt32 against snprintf and strtol, run on the same inputs, so most
 * expected answers are computed and not written down. Fixed answers appear where the comparison
 * does not reach: the largest unsigned value and a character beyond ASCII.
 */
#include "foundation/AsciiText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using namespace ko::xel;

// The helpers stand in for printf's "%.Nd" and strtol in the "C" locale; these tables hold them
// to the C library's own answers.
TEST(AsciiText, FormatIntegerWritesWhatPrintfWrites) {
    const std::int64_t values[] = {0,    7,         -7,        42,        -42,
                                   1234, INT32_MAX, INT32_MIN, INT64_MAX, INT64_MIN};
    for (std::int64_t value : values) {
        for (int minDigits : {1, 2, 4, 9}) {
            SCOPED_TRACE(std::to_string(value) + " min " + std::to_string(minDigits));
            char expected[64];
            const int count =
                std::snprintf(expected, sizeof expected, "%.*" PRId64, minDigits, value);
            char text[kIntegerTextCapacity];
            // The answer is the length of the text; the strings below are built from it and do not
            // rely on a closing NUL.
            ASSERT_EQ(FormatInteger(text, value, minDigits), count);
            EXPECT_EQ(std::string(text, static_cast<std::size_t>(count)), expected);
        }
    }
    char text[kIntegerTextCapacity];
    EXPECT_EQ(std::string(text, static_cast<std::size_t>(FormatInteger(text, UINT64_MAX))),
              "18446744073709551615");
}

TEST(AsciiText, ReadInt32ReadsAsStrtolAndSaturates) {
    const char* texts[] = {"",           "  12",        "\t-34x",      "+5",
                           "- 5",        "0009",        "abc",         "2147483647",
                           "2147483648", "-2147483648", "-2147483649", "99999999999999999999",
                           "\v\f\r\n7"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        // strtol saturates at the limits of long, and the clamp narrows that to 32 bits:
        // "2147483648" becomes 2147483647.
        const long expected =
            std::clamp<long>(std::strtol(text, nullptr, 10), INT32_MIN, INT32_MAX);
        EXPECT_EQ(ReadInt32(text, text + std::strlen(text)), expected);
        // The same characters are read again as UTF-16, so both character types must agree.
        std::u16string wide(text, text + std::strlen(text));
        EXPECT_EQ(ReadInt32(wide.data(), wide.data() + wide.size()), expected);
    }
    const char16_t beyondAscii[] = u"\u00A012"; // no-break space is no blank
    // Reading stops at the first character, before the digits 1 and 2, hence 0.
    EXPECT_EQ(ReadInt32(beyondAscii, beyondAscii + 3), 0);
}

} // namespace
