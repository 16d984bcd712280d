#include "foundation/osdep/AnsiToWide.h"
#include "foundation/osdep/WideToAnsi.h"

#include "foundation/Exception.h"
#include "foundation/MemAlloc.h"
#include "foundation/osdep/TaskAllocator.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

namespace osdep = ko::xel::osdep;
using ko::xel::exception::InvalidLocale;

struct Freer {
    void operator()(void* p) const noexcept { ko::xel::MemFree(p); }
};

// A converted text, checked for its bounds and terminator, copied out of its buffer.
template <class Unit> std::basic_string<Unit> Take(Unit* buffer, Unit* first, Unit* last) {
    const std::unique_ptr<Unit, Freer> owner(buffer);
    EXPECT_EQ(first, buffer);
    EXPECT_EQ(*last, Unit());
    return std::basic_string<Unit>(first, last);
}

std::string Narrow(const std::u16string& text, const char* codePage) {
    char* first = nullptr;
    char* last = nullptr;
    char* buffer =
        osdep::WideToAnsi(text.data(), text.data() + text.size(), codePage, &first, &last);
    return Take(buffer, first, last);
}

std::u16string Widen(const std::string& text, const char* codePage) {
    char16_t* first = nullptr;
    char16_t* last = nullptr;
    char16_t* buffer =
        osdep::AnsiToWide(text.data(), text.data() + text.size(), codePage, &first, &last);
    return Take(buffer, first, last);
}

TEST(CodePage, KnowsExactlyThreeNames) {
    EXPECT_EQ(osdep::_GetCodePageID(""), 0u);
    EXPECT_EQ(osdep::_GetCodePageID("US-ASCII"), 20127u);
    EXPECT_EQ(osdep::_GetCodePageID("cp932"), 932u);
    for (const char* name : {"us-ascii", "cp932 ", "CP932", " ", "windows-1252", "UTF-8"}) {
        SCOPED_TRACE(name);
        try {
            osdep::_GetCodePageID(name);
            ADD_FAILURE() << "no exception";
        } catch (const InvalidLocale& e) {
            EXPECT_STREQ(e.what(), "Invalid locale");
            EXPECT_EQ(static_cast<std::uint32_t>(e.GetCode()), 0x8ABC7024u);
            EXPECT_STREQ(e.GetFile(), "CodePage.cpp");
        }
        // The name is checked before anything is converted, also for empty text.
        EXPECT_THROW(Narrow(u"", name), InvalidLocale);
        EXPECT_THROW(Widen("abc", name), InvalidLocale);
    }
    EXPECT_THROW(osdep::_GetCodePageID(nullptr), InvalidLocale);
}

struct RoundTrip {
    const char* codePage;
    std::u16string wide;
    std::string bytes;
};

TEST(CodePage, ConvertsBothWays) {
    const RoundTrip cases[] = {
        {"US-ASCII", u"ABC", "ABC"},
        {"", u"\u00E9", "\xE9"},                   // windows-1252 é
        {"", u"caf\u00E9 \u20AC", "caf\xE9 \x80"}, // and the euro sign
        {"cp932", u"\u3042", "\x82\xA0"},          // あ
        {"cp932", u"a\u3042b\\~",
         "a\x82\xA0"
         "b\\~"},
        {"cp932", u"\uFF71", "\xB1"}, // half-width katakana: one byte
        {"US-ASCII", std::u16string(u"a\0b", 3), std::string("a\0b", 3)},
    };
    for (const RoundTrip& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        EXPECT_EQ(Narrow(c.wide, c.codePage), c.bytes);
        EXPECT_EQ(Widen(c.bytes, c.codePage), c.wide);
    }
}

// cp932 as the platform defines it, where ICU's windows-31j differs: the control bytes map
// unchanged, best fits come before "?", and the five bytes ICU leaves undefined have code
// points of their own. The rows agree with Python 3's cp932 codec.
TEST(CodePage, Cp932FollowsThePlatformsTable) {
    struct Row {
        std::u16string wide;
        std::string bytes;
        std::u16string wideBack; // what the bytes read as
    };
    const Row rows[] = {
        // control bytes ICU swaps
        {u"\u001A", "\x1A", u"\u001A"},
        {u"\u001C", "\x1C", u"\u001C"},
        {u"\u007F", "\x7F", u"\u007F"},
        // best fits
        {u"\u00A2", "\x81\x91", u"\uFFE0"},
        {u"\u00A3", "\x81\x92", u"\uFFE1"},
        {u"\u00AC", "\x81\xCA", u"\uFFE2"},
        {u"\u2016", "\x81\x61", u"\u2225"},
        {u"\u2212", "\x81\x7C", u"\uFF0D"},
        {u"\u301C", "\x81\x60", u"\uFF5E"},
        // single bytes without a character
        {u"\u0080", "\x80", u"\u0080"},
        {u"\uF8F0", "\xA0", u"\uF8F0"},
        {u"\uF8F1", "\xFD", u"\uF8F1"},
        {u"\uF8F2", "\xFE", u"\uF8F2"},
        {u"\uF8F3", "\xFF", u"\uF8F3"},
        // ordinary characters
        {u"A", "A", u"A"},
        {u"\\", "\\", u"\\"},
        {u"~", "~", u"~"},
        {u"\u3042", "\x82\xA0", u"\u3042"},
        {u"\u30A2", "\x83\x41", u"\u30A2"},
        {u"\uFF71", "\xB1", u"\uFF71"},
        {u"\u6F22", "\x8A\xBF", u"\u6F22"},
        {u"\u2460", "\x87\x40", u"\u2460"},
        {u"\u00D7", "\x81\x7E", u"\u00D7"},
        {u"\uFF5E", "\x81\x60", u"\uFF5E"},
        {u"\uFFE0", "\x81\x91", u"\uFFE0"},
        {u"\u2225", "\x81\x61", u"\u2225"},
        {u"\uFF0D", "\x81\x7C", u"\uFF0D"},
    };
    std::u16string allWide;
    std::string allBytes;
    std::u16string allBack;
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "row " << (&row - rows));
        EXPECT_EQ(Narrow(row.wide, "cp932"), row.bytes);
        EXPECT_EQ(Widen(row.bytes, "cp932"), row.wideBack);
        allWide += row.wide;
        allBytes += row.bytes;
        allBack += row.wideBack;
    }
    // The same inside one text, where a trail byte 0x80 or 0xA0 belongs to its lead byte.
    EXPECT_EQ(Narrow(allWide, "cp932"), allBytes);
    EXPECT_EQ(Widen(allBytes, "cp932"), allBack);
    EXPECT_EQ(Widen("\x81\x80\x82\xA0\xA0\x80", "cp932"), u"\u00F7\u3042\uF8F0\u0080");
}

TEST(CodePage, BestFitComesBeforeTheQuestionMark) {
    const RoundTrip narrowing[] = {
        {"", u"\uFF21", "A"},       // full-width A
        {"", u"\uFF07", "'"},       // full-width apostrophe: writers escape after narrowing
        {"cp932", u"\u00A5", "\\"}, // yen sign
        {"cp932", u"x\u00A2y", "x\x81\x91y"}, // cent sign, from the extra table
    };
    for (const RoundTrip& c : narrowing) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - narrowing));
        EXPECT_EQ(Narrow(c.wide, c.codePage), c.bytes);
    }
}

TEST(CodePage, AsciiAloneConvertsAsInsideOtherText) {
    // Pure ASCII may take a shortcut past the converter; it must give what the converter gives.
    const RoundTrip others[] = {
        {"", u"\u00E9", "\xE9"}, {"US-ASCII", u"\u00E9", "?"}, {"cp932", u"\u3042", "\x82\xA0"}};
    for (const RoundTrip& other : others) {
        for (char16_t unit = 0; unit < 0x80; ++unit) {
            SCOPED_TRACE(testing::Message() << other.codePage << " " << int(unit));
            const std::u16string alone(1, unit);
            EXPECT_EQ(Narrow(alone, other.codePage) + other.bytes,
                      Narrow(alone + other.wide, other.codePage));
            const std::string byte(1, static_cast<char>(unit));
            EXPECT_EQ(Widen(byte, other.codePage) + Widen(other.bytes, other.codePage),
                      Widen(byte + other.bytes, other.codePage));
        }
    }
}

TEST(CodePage, SubstitutesQuestionMarks) {
    const RoundTrip narrowing[] = {
        {"US-ASCII", u"\u00E9", "?"},
        {"US-ASCII", u"caf\u00E9!", "caf?!"},
        {"", u"\u3042", "?"},
        {"cp932", u"\U0001F600", "?"}, // one mark for a surrogate pair
        {"", u"a\xD800z", "a?z"},      // a lone surrogate
        // Default-ignorable characters are marked like any other.
        {"US-ASCII", u"a\u200Bb", "a?b"},
        {"", u"\uFEFF", "?"},
        {"cp932", u"\u1160", "?"},
    };
    for (const RoundTrip& c : narrowing) {
        SCOPED_TRACE(testing::Message() << "narrowing " << (&c - narrowing));
        EXPECT_EQ(Narrow(c.wide, c.codePage), c.bytes);
    }
    const RoundTrip widening[] = {
        {"US-ASCII", u"caf?", "caf\xE9"},
        {"cp932", u"a?", "a\x82"}, // a lead byte without its trail byte
    };
    for (const RoundTrip& c : widening) {
        SCOPED_TRACE(testing::Message() << "widening " << (&c - widening));
        EXPECT_EQ(Widen(c.bytes, c.codePage), c.wide);
    }
}

TEST(CodePage, EmptyRangesGiveATerminatedEmptyBuffer) {
    for (const char* codePage : {"", "US-ASCII", "cp932"}) {
        SCOPED_TRACE(codePage);
        EXPECT_EQ(Narrow(u"", codePage), "");
        EXPECT_EQ(Widen("", codePage), u"");
        const std::unique_ptr<char, Freer> narrowed(osdep::WideToAnsi(nullptr, codePage));
        EXPECT_EQ(*narrowed, '\0');
        const std::unique_ptr<char16_t, Freer> widened(
            osdep::AnsiToWide(nullptr, nullptr, codePage));
        EXPECT_EQ(*widened, u'\0');
    }
}

TEST(CodePage, ConvenienceForms) {
    char* first = nullptr;
    char* last = nullptr;
    char* buffer = osdep::WideToAnsi(u"ABC", "US-ASCII", &first, &last);
    EXPECT_EQ(Take(buffer, first, last), "ABC");
    const std::unique_ptr<char, Freer> narrowed(osdep::WideToAnsi(u"\u00E9t\u00E9", ""));
    EXPECT_STREQ(narrowed.get(), "\xE9t\xE9");

    struct Bounded {
        const char* text;
        std::uint32_t maxBytes;
        std::u16string expected;
    };
    const char stopsAtNul[] = "abc\0def";
    const Bounded cases[] = {{stopsAtNul, 10, u"abc"}, {"abcdef", 2, u"ab"}, {nullptr, 5, u""}};
    for (const Bounded& c : cases) {
        char16_t* wideFirst = nullptr;
        char16_t* wideLast = nullptr;
        char16_t* wide = osdep::AnsiToWide(c.text, c.maxBytes, "", &wideFirst, &wideLast);
        EXPECT_EQ(Take(wide, wideFirst, wideLast), c.expected);
    }
    const std::unique_ptr<char16_t, Freer> widened(
        osdep::AnsiToWide("\x82\xA0", "\x82\xA0" + 2, "cp932"));
    EXPECT_EQ(std::u16string(widened.get()), u"\u3042");
}

TEST(CodePage, LongTextsRoundTrip) {
    std::u16string wide;
    std::string bytes;
    for (int i = 0; i < 5000; ++i) {
        wide += u"\u3042a";
        bytes += "\x82\xA0"
                 "a";
    }
    EXPECT_EQ(Narrow(wide, "cp932"), bytes);
    EXPECT_EQ(Widen(bytes, "cp932"), wide);
    const std::u16string ascii(100000, u'x');
    EXPECT_EQ(Widen(Narrow(ascii, "cp932"), "cp932"), ascii);
}

TEST(CodePage, AllocationFailureThrowsAndLeaksNothing) {
    for (std::uint32_t n = 1; n <= 3; ++n) {
        for (const std::u16string& text : {std::u16string(u"plain"), std::u16string(u"\u3042")}) {
            SCOPED_TRACE(testing::Message() << "allocation " << n);
            const osdep::ScopedAllocationFailure failure(n);
            try {
                // Either the result is whole, or the call throws and frees what it took.
                EXPECT_EQ(Widen(Narrow(text, "cp932"), "cp932"), text);
            } catch (const ko::xel::BadAlloc&) {
                EXPECT_TRUE(failure.Fired());
            }
        }
    }
}

// Restores the default ANSI code page after each test.
class AnsiCodePageTest : public ::testing::Test {
protected:
    void TearDown() override { osdep::SetAnsiCodePage(nullptr); }
};

TEST_F(AnsiCodePageTest, IsWindows1252UntilSet) {
    EXPECT_EQ(Widen("\xA4", ""), u"\u00A4"); // ¤
    osdep::SetAnsiCodePage("ISO-8859-15");
    EXPECT_EQ(Widen("\xA4", ""), u"\u20AC"); // €
    EXPECT_EQ(Narrow(u"\u20AC", ""), "\xA4");
    EXPECT_EQ(Widen("\xA4", "US-ASCII"), u"?"); // the named code pages stay as they are
    osdep::SetAnsiCodePage(nullptr);
    EXPECT_EQ(Widen("\xA4", ""), u"\u00A4");
}

TEST_F(AnsiCodePageTest, AsciiTextFollowsTheCodePageSet) {
    // Pages that do not map ASCII to itself: plain ASCII text must reach their converter.
    const RoundTrip cases[] = {
        {"IBM037", u"Hi!", "\xC8\x89Z"}, // EBCDIC
        {"UTF-16LE", u"Hi", std::string("H\0i\0", 4)},
    };
    for (const RoundTrip& c : cases) {
        SCOPED_TRACE(c.codePage);
        osdep::SetAnsiCodePage(c.codePage);
        EXPECT_EQ(Narrow(c.wide, ""), c.bytes);
        EXPECT_EQ(Widen(c.bytes, ""), c.wide);
    }
    osdep::SetAnsiCodePage(nullptr);
    EXPECT_EQ(Narrow(u"Hi!", ""), "Hi!");
    EXPECT_EQ(Widen("Hi!", ""), u"Hi!");
}

TEST_F(AnsiCodePageTest, SimpleFormsCopyUnitByUnit) {
    // Narrowing keeps the low byte up to 255, widening the byte's value, whatever the ANSI code
    // page is.
    osdep::SetAnsiCodePage("ISO-8859-15");
    struct Row {
        const char* codePage;
        std::u16string wide;
        std::string bytes;
        std::u16string wideBack;
    };
    const Row rows[] = {
        {"", u"ABC", "ABC", u"ABC"},
        {"US-ASCII", u"\u00E9t\u00E9", "\xE9t\xE9", u"\u00E9t\u00E9"},
        {"", u"\u00A4\u00FF\u0080", "\xA4\xFF\x80", u"\u00A4\u00FF\u0080"},
        {"", u"\u20AC", "?", u"?"},
        {"US-ASCII", u"x\u0100y\U0001F600", "x?y??", u"x?y??"},
        {"", std::u16string(u"a\0b", 3), std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
        {"US-ASCII", u"", "", u""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "row " << (&row - rows));
        char* first = nullptr;
        char* last = nullptr;
        char* narrowed = osdep::WideToAnsiSimple(row.wide.data(), row.wide.data() + row.wide.size(),
                                                 row.codePage, &first, &last);
        EXPECT_EQ(Take(narrowed, first, last), row.bytes);
        char16_t* wideFirst = nullptr;
        char16_t* wideLast = nullptr;
        char16_t* widened =
            osdep::AnsiToWideSimple(row.bytes.data(), row.bytes.data() + row.bytes.size(),
                                    row.codePage, &wideFirst, &wideLast);
        EXPECT_EQ(Take(widened, wideFirst, wideLast), row.wideBack);
    }
    for (const char* name : {"cp932", "us-ascii", "windows-1252"}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(osdep::WideToAnsiSimple(nullptr, nullptr, name, nullptr, nullptr),
                     InvalidLocale);
        EXPECT_THROW(osdep::AnsiToWideSimple("a", "a" + 1, name, nullptr, nullptr), InvalidLocale);
    }
}

TEST_F(AnsiCodePageTest, UnknownConverterNameKeepsTheCurrentOne) {
    osdep::SetAnsiCodePage("ISO-8859-15");
    EXPECT_THROW(osdep::SetAnsiCodePage("no-such-code-page"), InvalidLocale);
    EXPECT_EQ(Widen("\xA4", ""), u"\u20AC");
}

TEST_F(AnsiCodePageTest, StatefulCodePageGetsAllItsBytes) {
    // ISO-2022-JP switches into and out of its two-byte set around あ: 8 bytes for one unit,
    // more than the converter's own per-character maximum.
    osdep::SetAnsiCodePage("ISO-2022-JP");
    EXPECT_EQ(Narrow(u"\u3042", ""), "\x1B$B$\"\x1B(B");
    EXPECT_EQ(Widen("\x1B$B$\"\x1B(B", ""), u"\u3042");
}

} // namespace
