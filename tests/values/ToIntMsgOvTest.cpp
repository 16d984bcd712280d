/*
 * Checks a status value that pairs an error code with a UTF-16 message and can be streamed into,
 * compared with a bare code and thrown. Set, SetLocation and Reset replace code and message
 * together, while SetCode and SetMessage change one side. SetLocation writes a "stem(line):
 * ERROR(code): " prefix and later << calls append to it, so the location has to be set before any
 * text. Message converts the result to std::u16string, which lets the tests compare it with plain
 * literals.
 */
#include "values/ToIntMsgOv.h"

#include "tests/DecimalLocale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace {

using ko::xel::StringBase;
using Orvel::cErrCodeOv;
using Orvel::ToIntMsgOv;

// Copies by explicit length, so a NUL inside the counted text would show up as a difference
// instead of ending the string early.
std::u16string Text(const StringBase& s) {
    return std::u16string(s.CStr(), s.Length());
}
std::u16string Message(const ToIntMsgOv& status) {
    return Text(status.GetMessage());
}

TEST(ToIntMsgOv, ConstructsCopiesAndAssigns) {
    const ToIntMsgOv empty;
    EXPECT_EQ(empty.GetCode(), Orvel::ERR_OK);
    EXPECT_EQ(Message(empty), u"");

    const ToIntMsgOv codeOnly(Orvel::ERR_CANNOT_OPEN);
    EXPECT_EQ(codeOnly.GetCode(), Orvel::ERR_CANNOT_OPEN);
    EXPECT_EQ(Message(codeOnly), u"");

    ToIntMsgOv full(Orvel::ERR_PLUGIN_STATE, StringBase(u"no plugin"));
    const ToIntMsgOv copy(full);
    EXPECT_EQ(copy.GetCode(), Orvel::ERR_PLUGIN_STATE);
    EXPECT_EQ(Message(copy), u"no plugin");

    ToIntMsgOv assigned;
    assigned = full;
    EXPECT_EQ(assigned.GetCode(), Orvel::ERR_PLUGIN_STATE);
    EXPECT_EQ(Message(assigned), u"no plugin");
    // Going through a reference makes the next line a true self-assignment; the message has to
    // survive it.
    ToIntMsgOv& self = assigned;
    assigned = self;
    EXPECT_EQ(Message(assigned), u"no plugin");

    // Assigning a code, like SetCode, keeps the message.
    assigned = Orvel::ERR_BUSY;
    EXPECT_EQ(assigned.GetCode(), Orvel::ERR_BUSY);
    EXPECT_EQ(Message(assigned), u"no plugin");
    assigned.SetCode(Orvel::ERR_NO_MEMORY);
    EXPECT_EQ(Message(assigned), u"no plugin");

    assigned.Set(Orvel::ERR_RANGE, StringBase(u"other"));
    EXPECT_EQ(assigned.GetCode(), Orvel::ERR_RANGE);
    EXPECT_EQ(Message(assigned), u"other");
    assigned.SetMessage(StringBase(u"third"));
    EXPECT_EQ(Message(assigned), u"third");
    assigned.ClearMessage();
    EXPECT_EQ(assigned.GetCode(), Orvel::ERR_RANGE);
    EXPECT_EQ(Message(assigned), u"");
}

TEST(ToIntMsgOv, ResetClearsCodeAndMessage) {
    ToIntMsgOv status(Orvel::ERR_CANNOT_OPEN, StringBase(u"text"));
    status.Reset();
    EXPECT_EQ(status.GetCode(), Orvel::ERR_OK);
    EXPECT_EQ(Message(status), u"");
}

TEST(ToIntMsgOv, ComparesTheCodeInBothOrders) {
    const ToIntMsgOv status(Orvel::ERR_CANNOT_OPEN, StringBase(u"any text"));
    EXPECT_TRUE(status == Orvel::ERR_CANNOT_OPEN);
    EXPECT_TRUE(Orvel::ERR_CANNOT_OPEN == status);
    EXPECT_FALSE(status != Orvel::ERR_CANNOT_OPEN);
    EXPECT_FALSE(Orvel::ERR_CANNOT_OPEN != status);
    EXPECT_TRUE(status != Orvel::ERR_OK);
    EXPECT_TRUE(Orvel::ERR_OK != status);
}

TEST(ToIntMsgOv, AppendsEveryArgumentType) {
    ToIntMsgOv status;
    // Null pointers of either width append nothing: in the expected text "2.5" follows directly
    // after the narrow string and its space.
    const char16_t* noWide = nullptr;
    const char* noNarrow = nullptr;
    // The narrow byte 0xE9 becomes U+00E9. The signed and unsigned char values are written as
    // numbers, not as characters. 0.1f is really about 0.10000000149, which six significant digits
    // bring back to 0.1.
    status << u"wide " << StringBase(u"string ") << "ansi\xE9 " << noNarrow << noWide << 2.5 << u" "
           << 0.1f << u" " << -7 << u" " << static_cast<short>(-32768) << u" "
           << static_cast<signed char>(-128) << u" " << 4294967295u << u" "
           << static_cast<unsigned short>(65535) << u" " << static_cast<unsigned char>(255) << u" "
           << std::numeric_limits<std::uint64_t>::max() << u" "
           << std::numeric_limits<std::int64_t>::min();
    EXPECT_EQ(Message(status), u"wide string ansi\u00E9 2.5 0.1 -7 -32768 -128 4294967295 65535 "
                               u"255 18446744073709551615 -9223372036854775808");
}

TEST(ToIntMsgOv, WritesRealsAsPercentG) {
    struct Case {
        double value;
        const char16_t* text;
    };
    // Six significant digits are kept, so 123456789 becomes 1.23457e+08. Exponent form starts at
    // 1e6 and below 1e-4, which is why 100000 stays plain and 1e-5 does not. Negative zero keeps
    // its sign.
    const Case cases[] = {
        {0.25, u"0.25"},       {1e-5, u"1e-05"},     {123456789.0, u"1.23457e+08"},
        {100000.0, u"100000"}, {1e6, u"1e+06"},      {-0.0, u"-0"},
        {INFINITY, u"inf"},    {-INFINITY, u"-inf"}, {std::nan(""), u"nan"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        ToIntMsgOv status;
        status << c.value;
        EXPECT_EQ(Message(status), c.text);
    }
}

TEST(ToIntMsgOv, WritesNumbersWhateverTheProcessLocale) {
    // The guard object has to outlive the formatting below, since its locale supplies a decimal
    // point other than '.'.
    const DecimalLocale arabic("ps_AF");
    if (!arabic.Active()) {
        GTEST_SKIP() << "no locale with another decimal point can be set on this machine";
    }
    ToIntMsgOv status;
    status << 1234.5 << u" " << 0.25f << u" " << 1234567;
    EXPECT_EQ(Message(status), u"1234.5 0.25 1234567");
}

TEST(ToIntMsgOv, SetLocationWritesStemLineAndCode) {
    struct Case {
        const char* path;
        std::int32_t line;
        cErrCodeOv code;
        const char16_t* message;
    };
    // The stem starts after the last slash or backslash and ends at the last dot behind it:
    // "src/x.tar.gz" gives "x.tar", while the dot in "a.b\file" belongs to the directory and cuts
    // nothing. A path with no stem, or a null one, leaves just "(line)".
    const Case cases[] = {
        {".\\OvDllInterfaceKro2.cpp", 81, Orvel::ERR_CANNOT_OPEN,
         u"OvDllInterfaceKro2(81): ERROR(62): "},
        {"OvPluginDll", 7, Orvel::ERR_PLUGIN_STATE, u"OvPluginDll(7): ERROR(60): "},
        {"a.b\\file", 1, Orvel::ERR_BUSY, u"file(1): ERROR(65): "},
        {"src/x.tar.gz", 2, Orvel::ERR_BUSY, u"x.tar(2): ERROR(65): "},
        {"dir/", 3, Orvel::ERR_BUSY, u"(3): ERROR(65): "},
        {".cpp", -4, Orvel::ERR_BUSY, u"(-4): ERROR(65): "},
        {"", 5, Orvel::ERR_OK, u"(5): ERROR(0): "},
        {nullptr, 6, Orvel::ERR_NO_MEMORY, u"(6): ERROR(81): "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path == nullptr ? "null" : c.path);
        // Starts with another code and text, so the checks prove that SetLocation replaces both
        // instead of appending.
        ToIntMsgOv status(Orvel::ERR_RANGE, StringBase(u"earlier text "));
        status.SetLocation(c.path, c.line, c.code);
        EXPECT_EQ(status.GetCode(), c.code);
        EXPECT_EQ(Message(status), c.message);
    }
}

TEST(ToIntMsgOv, IsThrownAndCaughtByType) {
    try {
        ToIntMsgOv status;
        status.SetLocation("OvPluginLibrary.cpp", 120, Orvel::ERR_CANNOT_OPEN);
        status << u"library " << "krpAtf.dll" << u" not found";
        throw status;
    } catch (const ToIntMsgOv& caught) {
        // Uses the mixed comparison of status and code, so the message plays no part here; the
        // next check covers it.
        EXPECT_EQ(caught, Orvel::ERR_CANNOT_OPEN);
        EXPECT_EQ(Message(caught),
                  u"OvPluginLibrary(120): ERROR(62): library krpAtf.dll not found");
    }
}

} // namespace
