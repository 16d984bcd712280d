/*
 * Checks how text passes between 16-bit units and bytes, in both directions, with the ANSI code
 * page or a named one. Widening and narrowing replace the old text by an exact buffer. Narrowing
 * from a StringBase object differs from the other forms: it keeps ASCII alone and puts '?' for the
 * rest.
 */
#include "foundation/Exception.h"
#include "foundation/NarrowString.h"
#include "foundation/StringBase.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using ko::xel::NarrowString;
using ko::xel::StringBase;
using ko::xel::exception::InvalidLocale;

std::u16string Text(const StringBase& s) {
    return std::u16string(s.CStr(), s.Size());
}

// Byte 0xE9 becomes U+00E9, one unit per byte here, so sizes agree. The range from 2 to 4 excludes
// its end and yields two units.
TEST(StringBaseFromBytes, WidensThroughTheAnsiCodePage) {
    const char text[] = "caf\xE9!";
    struct Case {
        const char* name;
        StringBase s;
        std::u16string expected;
    } cases[] = {
        {"C string", StringBase(text), u"caf\u00E9!"},
        {"null", StringBase(static_cast<const char*>(nullptr)), u""},
        {"empty", StringBase(""), u""},
        {"range", StringBase(text + 2, text + 4), u"f\u00E9"},
        {"buffer and length", StringBase(text, 3u), u"caf"},
        {"US-ASCII range", StringBase::FromCodePage(text, text + 3, "US-ASCII"), u"caf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Text(c.s), c.expected);
        EXPECT_EQ(c.s.Capacity(), c.s.Size());
        EXPECT_EQ(c.s.CStr()[c.s.Size()], u'\0');
    }
}

TEST(StringBaseFromBytes, AssignReplacesTheTextInAnExactBuffer) {
    StringBase s(u"a much longer text than the next");
    s = "short";
    EXPECT_EQ(s, u"short");
    EXPECT_EQ(s.Capacity(), 5u);
    s.Assign(static_cast<const char*>(nullptr));
    EXPECT_TRUE(s.IsEmpty());
}

TEST(StringConversion, UnknownCodePageIsAnInvalidLocale) {
    const char bytes[] = "abc";
    const char16_t units[] = u"abc";
    EXPECT_THROW(StringBase::FromCodePage(bytes, bytes + 3, "no-such-page"), InvalidLocale);
    // Both directions report an unknown name as the same exception type.
    EXPECT_THROW(NarrowString::FromCodePage(units, units + 3, "no-such-page"), InvalidLocale);
    // An empty text never reaches the converter.
    EXPECT_TRUE(StringBase::FromCodePage(bytes, bytes, "no-such-page").IsEmpty());
}

TEST(NarrowStringFromUnits, NarrowsAsciiUnchangedAndReplacesTheRest) {
    const StringBase ascii(u"Name_01 (x)");
    const NarrowString narrowed(ascii);
    ASSERT_EQ(narrowed.Size(), ascii.Size());
    // Compares unit by unit, so that a changed or shifted character is reported at its place.
    for (std::uint32_t i = 0; i < ascii.Size(); ++i)
        EXPECT_EQ(static_cast<char16_t>(*narrowed.At(i)), *ascii.At(i));
    EXPECT_STREQ(NarrowString(StringBase(u"\u00E9")).CStr(), "?");
}

// Given as raw units, U+00E9 survives as 0xE9, while US-ASCII has no such character and yields
// '?'.
TEST(NarrowStringFromUnits, OtherFormsUseTheAnsiCodePage) {
    const char16_t text[] = u"caf\u00E9";
    EXPECT_STREQ(NarrowString(text).CStr(), "caf\xE9");
    EXPECT_STREQ(NarrowString(text + 1, text + 4).CStr(), "af\xE9");
    EXPECT_STREQ(NarrowString(text, 2u).CStr(), "ca");
    EXPECT_STREQ(NarrowString(static_cast<const char16_t*>(nullptr)).CStr(), "");
    NarrowString s("old");
    s = text;
    EXPECT_STREQ(s.CStr(), "caf\xE9");
    EXPECT_EQ(s.Capacity(), 4u);
    EXPECT_STREQ(NarrowString::FromCodePage(text, text + 4, "US-ASCII").CStr(), "caf?");
}

// The path is appended to a fixed text after narrowing by the code page, so its last letter is the
// single byte 0xE9 and not '?'.
TEST(AccessDenied, NamesThePathInTheAnsiCodePage) {
    const ko::xel::exception::AccessDenied e(StringBase(u"/data/caf\u00E9"), "Path.cpp", 5);
    EXPECT_STREQ(e.what(), "Access denied: /data/caf\xE9");
    EXPECT_EQ(e.GetLine(), 5);
}

} // namespace
