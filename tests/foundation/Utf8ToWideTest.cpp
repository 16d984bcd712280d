/*
 * Checks the conversion between UTF-16 code units and a byte format like UTF-8 in which each unit
 * is encoded by itself in one to three bytes. Two helpers pair each conversion with the function
 * that computes its length, and the tables compare their results in both directions. The other
 * tests cover a round trip of all 65536 units, sequences that must throw, and the limits set by
 * counts, maxima and null pointers.
 */
#include "foundation/Utf8ToWide.h"

#include "foundation/Exception.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using ko::xel::Utf8Length;
using ko::xel::Utf8ToWide;
using ko::xel::Utf8UnitCount;
using ko::xel::WideToUtf8;
using ko::xel::exception::InvalidSequence;

// The largest 32-bit value, so the maximum never cuts a text used here.
constexpr std::uint32_t NoMaximum = 0xFFFFFFFFu;

// The length comes from Utf8Length and not from the terminator, so a zero unit inside the text
// would not cut the result short.
std::string Encoded(const std::u16string& text) {
    const char16_t* first = text.data();
    const char16_t* last = first + text.size();
    return std::string(WideToUtf8(first, last).get(), Utf8Length(first, last, NoMaximum));
}

// Malformed bytes make both calls throw InvalidSequence, so this helper is only for valid input.
std::u16string Decoded(const std::string& bytes) {
    const auto count = static_cast<std::uint32_t>(bytes.size());
    return std::u16string(Utf8ToWide(bytes.data(), count).get(),
                          Utf8UnitCount(bytes.data(), count));
}

TEST(Utf8, EncodesEachCodeUnitByItself) {
    const struct {
        std::u16string text;
        std::string bytes;
    } cases[] = {
        {u"A", "A"},
        {u"\u00E9", "\xC3\xA9"},
        {u"\u07FF", "\xDF\xBF"},
        {u"\u0800", "\xE0\xA0\x80"},
        {u"\u20AC", "\xE2\x82\xAC"},
        {u"\uFFFF", "\xEF\xBF\xBF"},
        // A surrogate pair becomes two three-byte sequences.
        {u"\U0001F600", "\xED\xA0\xBD\xED\xB8\x80"},
        {std::u16string(1, char16_t{0xD800}), "\xED\xA0\x80"},
        {u"a\u00E9\u20AC", "a\xC3\xA9\xE2\x82\xAC"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        // U+1F600 is the units D83D and DE00. They give ED A0 BD and ED B8 80, six bytes instead
        // of the four of standard UTF-8, and decoding has to bring back the same two units.
        EXPECT_EQ(Encoded(c.text), c.bytes);
        EXPECT_EQ(Decoded(c.bytes), c.text);
    }
}

TEST(Utf8, EveryCodeUnitRoundTrips) {
    std::vector<char16_t> all(0x10000);
    for (std::size_t i = 0; i < all.size(); ++i) {
        all[i] = static_cast<char16_t>(i);
    }
    const char16_t* first = all.data();
    const char16_t* last = first + all.size();
    const std::uint32_t bytes = Utf8Length(first, last, NoMaximum);
    // 128 units of one byte, 1920 of two and 63488 of three make 194432 bytes. Unit 0 counts as
    // one byte.
    EXPECT_EQ(bytes, 0x80u * 1 + (0x800u - 0x80u) * 2 + (0x10000u - 0x800u) * 3);
    const auto utf8 = WideToUtf8(first, last);
    EXPECT_EQ(utf8[bytes], '\0');
    ASSERT_EQ(Utf8UnitCount(utf8.get(), bytes), all.size());
    const auto back = Utf8ToWide(utf8.get(), bytes);
    // The buffers hold a zero unit at index 0, so a comparison that stops at a terminator would
    // check nothing.
    EXPECT_EQ(std::memcmp(back.get(), all.data(), all.size() * sizeof(char16_t)), 0);
    EXPECT_EQ(back[all.size()], u'\0');
}

TEST(Utf8, RejectsEverySequenceTheEncoderCannotProduce) {
    const std::string cases[] = {
        "\xC0\x80",         // overlong two-byte leads
        "\xC1\xBF",         //
        "\xE0\x80\x80",     // overlong three-byte form
        "\xE0\x9F\xBF",     //
        "\xF0\x9F\x98\x80", // four-byte sequences are not part of the format
        "\xF4\x80\x80\x80", //
        "\xFF",             //
        "\x80",             // continuation bytes in first place
        "\xBF",             //
        "\xC2\x41",         // a lead without its continuation
        "\xE2\x82\x41",     //
        "\xC2",             // sequences running past the end
        "\xE2\x82",         //
        "ok\xE2",           //
    };
    for (const std::string& bytes : cases) {
        SCOPED_TRACE(::testing::PrintToString(bytes));
        const auto count = static_cast<std::uint32_t>(bytes.size());
        // Counting must validate as strictly as decoding, since callers such as Decoded use its
        // result as the size of the decoded text.
        EXPECT_THROW(Utf8UnitCount(bytes.data(), count), InvalidSequence);
        EXPECT_THROW(Utf8ToWide(bytes.data(), count), InvalidSequence);
    }
}

TEST(Utf8, DecodingStopsAtTheGivenCount) {
    const char bytes[] = "\xE2\x82\xAC";
    // The third byte is there in memory, but a count of 2 ends the input inside the sequence, so
    // it must not be read.
    EXPECT_THROW(Utf8ToWide(bytes, 2), InvalidSequence);
    EXPECT_EQ(Utf8UnitCount(bytes, 3), 1u);
}

TEST(Utf8, LengthStopsBeforeTheUnitThatPassesTheMaximum) {
    const std::u16string text = u"a\u00E9\u20AC"; // 1, 2 and 3 bytes
    const struct {
        std::uint32_t maximum;
        std::uint32_t length;
    } cases[] = {{NoMaximum, 6}, {6, 6}, {5, 3}, {3, 3}, {2, 1}, {1, 1}, {0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.maximum);
        // With a maximum of 5, the first two units take 3 bytes and the third would make 6, so the
        // result is 3 and no sequence is split.
        EXPECT_EQ(Utf8Length(text.data(), text.data() + text.size(), c.maximum), c.length);
    }
}

TEST(Utf8, NullInputGivesEmptyTerminatedBuffers) {
    EXPECT_EQ(Utf8Length(nullptr, nullptr, NoMaximum), 0u);
    EXPECT_STREQ(WideToUtf8(nullptr, nullptr).get(), "");
    // A null pointer means empty input even when the count is not zero.
    EXPECT_EQ(Utf8UnitCount(nullptr, 5), 0u);
    EXPECT_EQ(Utf8ToWide(nullptr, 5)[0], u'\0');
}

} // namespace
