/*
 * Checks the small text helpers: picking a token, removing blanks, mapping case and trimming one
 * end. They return their result and leave the text they were given as it was. A blank is the space
 * character alone; tabs and the no-break space are kept.
 */
#include "values/StringUtilities.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using ko::xel::StringBase;

// Copies by length, so the comparison covers the stored size as well as the characters.
std::u16string Text(const StringBase& s) {
    return std::u16string(s.CStr(), s.Size());
}

TEST(GetToken, SplitsAtEverySeparator) {
    struct Case {
        const char16_t* text;
        std::int32_t n;
        std::int32_t trim;
        const char16_t* expected;
    };
    // Tokens count from 0 and neighbouring separators enclose an empty one: in a,b,,c token 2 is
    // empty and token 3 is c. Token 4 lies past the end and is empty as well, so the result cannot
    // tell the two cases apart. Index -1 acts like 0, and any trim value other than 0 that is
    // tried here, 1 or 7, removes the blanks around the token.
    const Case cases[] = {
        {u"a,b,,c", 0, 0, u"a"},    {u"a,b,,c", 1, 0, u"b"},   {u"a,b,,c", 2, 0, u""},
        {u"a,b,,c", 3, 0, u"c"},    {u"a,b,,c", 4, 0, u""},    {u"a,b,,c", -1, 0, u"a"},
        {u"", 0, 0, u""},           {u",", 1, 0, u""},         {u"abc", 0, 0, u"abc"},
        {u" x , y ", 1, 0, u" y "}, {u" x , y ", 1, 1, u"y"},  {u" x , y ", 0, 7, u"x"},
        {u"a,   ,b", 1, 1, u""},    {u"\tx ,y", 0, 1, u"\tx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.n << " " << c.trim);
        const StringBase text(c.text);
        EXPECT_EQ(Text(GetToken(text, u',', c.n, c.trim)), std::u16string(c.expected));
        EXPECT_EQ(Text(text), std::u16string(c.text));
    }
}

TEST(BlankEx, RemovesEveryBlank) {
    EXPECT_EQ(Text(BlankEx(StringBase(u" a b  c "))), u"abc");
    EXPECT_EQ(Text(BlankEx(StringBase(u"   "))), u"");
    EXPECT_EQ(Text(BlankEx(StringBase(u"a\tb\u00A0c"))), u"a\tb\u00A0c");
    EXPECT_EQ(Text(BlankEx(StringBase())), u"");
}

TEST(MakeLowerAndUpper, MapOnlyAsciiLetters) {
    // The characters @ [ ` { are the direct neighbours of A, Z, a and z, so a range check that is
    // off by one would change them.
    const StringBase text(u"Abc-XYZ_09 \u00E4\u00C4@[`{");
    EXPECT_EQ(Text(MakeLower(text)), u"abc-xyz_09 \u00E4\u00C4@[`{");
    EXPECT_EQ(Text(MakeUpper(text)), u"ABC-XYZ_09 \u00E4\u00C4@[`{");
    EXPECT_EQ(Text(text), u"Abc-XYZ_09 \u00E4\u00C4@[`{");
}

TEST(Trim, RemovesBlanksAtOneEnd) {
    struct Case {
        const char16_t* text;
        std::int32_t type;
        const char16_t* expected;
    };
    // Type 1 trims the start and type 2 the end. Other types give an empty text, not the unchanged
    // one: a b with type 3 loses everything.
    const Case cases[] = {
        {u"  a b  ", 1, u"a b  "}, {u"  a b  ", 2, u"  a b"}, {u"   ", 1, u""}, {u"   ", 2, u""},
        {u"\ta ", 1, u"\ta "},     {u"a b", 3, u""},          {u"a b", 0, u""}, {u"", 1, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type);
        EXPECT_EQ(Text(Trim(StringBase(c.text), c.type)), std::u16string(c.expected));
    }
}

} // namespace
