/*
 * Checks the conversion between UTF-16 path texts and the bytes the file system uses. Native and
 * FromNative wrap the two directions, and the tests run them singly or as a round trip. Valid text
 * becomes standard UTF-8, while names that are not valid UTF-8 must still survive the trip, or
 * such files could be listed but not opened.
 */
#include "foundation/osdep/NativePath.h"

#include "foundation/Exception.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using ko::xel::StringBase;
using ko::xel::osdep::NativePath;
using ko::xel::osdep::PathFromNative;

std::string Native(const std::u16string& text) {
    const NativePath path(text.data(), text.data() + text.size());
    // The size is passed along so the comparison covers the whole result, not just the part before
    // a zero.
    return std::string(path.CStr(), path.Size());
}

std::u16string FromNative(const std::string& bytes) {
    const StringBase s = PathFromNative(bytes.data(), bytes.size());
    return std::u16string(s.CStr(), s.Size());
}

TEST(NativePath, PathsGoToTheFileSystemAsStandardUtf8) {
    const struct {
        std::u16string text;
        std::string bytes;
    } cases[] = {
        {u"/tmp/a b", "/tmp/a b"},
        {u"/\u00E9\u20AC", "/\xC3\xA9\xE2\x82\xAC"},
        // A surrogate pair is one character of four bytes.
        {u"/\U0001F600", "/\xF0\x9F\x98\x80"},
        {u"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(Native(c.text), c.bytes);
        EXPECT_EQ(FromNative(c.bytes), c.text);
    }
}

TEST(NativePath, NamesThatAreNotUtf8ComeBackByteForByte) {
    const std::string names[] = {
        "\xFF",
        "a\x80z",
        "\xC0\x80",         // overlong
        "\xED\xA0\x80",     // an encoded surrogate
        "\xF4\x90\x80\x80", // beyond U+10FFFF
        "\xE2\x82",         // cut short
        "\xF0\x9F\x98",     //
    };
    for (const std::string& name : names) {
        SCOPED_TRACE(::testing::PrintToString(name));
        EXPECT_EQ(Native(FromNative(name)), name);
    }
    // A byte that can't be decoded becomes the code unit 0xDC00 plus its value, so 0xFF turns into
    // 0xDCFF; the valid "a" before it is decoded as usual.
    EXPECT_EQ(FromNative("a\xFF"), (std::u16string{u'a', char16_t{0xDCFF}}));
}

TEST(NativePath, LoneSurrogatesKeepTheirThreeBytePattern) {
    EXPECT_EQ(Native(std::u16string(1, char16_t{0xD800})), "\xED\xA0\x80");
    EXPECT_EQ(Native(std::u16string(1, char16_t{0xDFFF})), "\xED\xBF\xBF");
}

TEST(NativePath, ACodeUnitZeroIsRefused) {
    // The explicit length of 8 keeps the zero and the "b" after it; without it the text would end
    // at "/tmp/a".
    const std::u16string text(u"/tmp/a\0b", 8);
    EXPECT_THROW(Native(text), ko::xel::exception::InvalidArgument);
}

} // namespace
