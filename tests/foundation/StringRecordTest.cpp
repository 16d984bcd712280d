// The serialised records of StringBase and NarrowString.
#include "foundation/Exception.h"
#include "foundation/NarrowString.h"
#include "foundation/StringBase.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ko::xel::NarrowString;
using ko::xel::StringBase;
using ko::xel::exception::BufferOverflow;
using ko::xel::exception::DeserializationError;
using ko::xel::exception::InvalidSequence;

// Serializes s into a buffer of exactly its SerializedSize and answers the bytes.
template <class String> std::string Record(const String& s) {
    // The filler 0x55 is not zero, so a zero byte that Serialize forgot to write, such as one of
    // the length or the terminator, would differ from the expected record.
    std::string bytes(s.SerializedSize(), '\x55');
    char* cursor = bytes.data();
    s.Serialize(cursor, bytes.data() + bytes.size());
    // The cursor is passed by reference and must end exactly behind the record, or SerializedSize
    // and Serialize disagree.
    EXPECT_EQ(cursor, bytes.data() + bytes.size());
    return bytes;
}

// Reads one record from bytes; checks that the cursor moved over all of it.
template <class String> String FromRecord(const std::string& bytes) {
    String s;
    const char* cursor = bytes.data();
    s.Deserialize(cursor, bytes.data() + bytes.size());
    EXPECT_EQ(cursor, bytes.data() + bytes.size());
    return s;
}

// A wide record is a four-byte length, lowest byte first, followed by that many bytes of text
// without a terminator. The length counts bytes, not units: U+00E9 is one unit but two bytes. The
// halves of a surrogate pair are encoded separately with three bytes each, so "a" and U+1F600 make
// 1 + 3 + 3 = 7, where standard UTF-8 would need 5.
TEST(StringRecord, WideRecordsHoldTheUtf8Form) {
    const struct {
        StringBase text;
        std::string record;
    } cases[] = {
        {StringBase(u"\u00E9"), std::string("\x02\0\0\0\xC3\xA9", 6)},
        {StringBase(), std::string(4, '\0')},
        {StringBase(u"a\U0001F600"), std::string("\x07\0\0\0a\xED\xA0\xBD\xED\xB8\x80", 11)},
        {StringBase(u"x\0y", 3), std::string("\x03\0\0\0x\0y", 7)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.record));
        EXPECT_EQ(c.text.SerializedSize(), c.record.size());
        EXPECT_EQ(Record(c.text), c.record);
        EXPECT_EQ(FromRecord<StringBase>(c.record), c.text);
    }
}

// Narrow records hold the raw bytes and include the final zero in the length, so "abc" has length
// 4 and takes 8 bytes, and an empty string has length 1 and takes 5. The two kinds of record are
// therefore not interchangeable.
TEST(StringRecord, NarrowRecordsCountTheTerminator) {
    const struct {
        NarrowString text;
        std::string record;
    } cases[] = {
        {NarrowString("abc"), std::string("\x04\0\0\0abc\0", 8)},
        {NarrowString(), std::string("\x01\0\0\0\0", 5)},
        {NarrowString("a\xE9", 2), std::string("\x03\0\0\0a\xE9\0", 7)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.record));
        EXPECT_EQ(c.text.SerializedSize(), c.record.size());
        EXPECT_EQ(Record(c.text), c.record);
        EXPECT_EQ(FromRecord<NarrowString>(c.record), c.text);
    }
}

// Each call leaves the cursor at the start of the next record, so reading must follow the order of
// writing. The wide text takes 4 + 3 + 1 bytes and the narrow one 4 + 3 + 1 as well, 16 together.
TEST(StringRecord, RecordsFollowEachOtherInOneBuffer) {
    const StringBase first(u"\u20AC1");
    const NarrowString second("two");
    std::vector<char> buffer(first.SerializedSize() + second.SerializedSize());
    char* out = buffer.data();
    first.Serialize(out, buffer.data() + buffer.size());
    second.Serialize(out, buffer.data() + buffer.size());
    EXPECT_EQ(out, buffer.data() + buffer.size());

    StringBase a;
    NarrowString b;
    const char* in = buffer.data();
    a.Deserialize(in, buffer.data() + buffer.size());
    b.Deserialize(in, buffer.data() + buffer.size());
    EXPECT_EQ(a, first);
    EXPECT_EQ(b, second);
}

// The room is checked for the whole record before the first byte is written. Neither the cursor
// nor the filler may change, so a caller can retry with a larger buffer from the same place.
template <class String> void ExpectOneByteShortOverflows(const String& s) {
    std::string bytes(s.SerializedSize() - 1, '\x55');
    const std::string before = bytes;
    char* cursor = bytes.data();
    EXPECT_THROW(s.Serialize(cursor, bytes.data() + bytes.size()), BufferOverflow);
    EXPECT_EQ(cursor, bytes.data());
    EXPECT_EQ(bytes, before);
}

TEST(StringRecord, OneByteShortOverflowsAndLeavesTheCursor) {
    ExpectOneByteShortOverflows(StringBase(u"h\u00E9"));
    ExpectOneByteShortOverflows(StringBase());
    ExpectOneByteShortOverflows(NarrowString("abc"));
    ExpectOneByteShortOverflows(NarrowString());
}

// Records that must not be read: short, or with a length beyond the buffer (also lengths that
// would wrap the cursor if added to it).
const std::string BadRecords[] = {
    std::string(),
    std::string("\x01\0\0", 3),
    std::string("\x03\0\0\0ab", 6),
    std::string("\xFF\xFF\xFF\xFF"
                "abc",
                7),
    std::string("\xFC\xFF\xFF\xFF"
                "abc",
                7),
};

// The records fail for both kinds alike: one has too few bytes for a length, another promises 3
// bytes and holds 2. The length 0xFFFFFFFC is chosen because adding the 4 bytes of the length
// field gives 2^32, which would be 0 in 32-bit arithmetic and pass a careless check.
TEST(StringRecord, TruncatedAndHostileLengthsFailToDeserialize) {
    for (const std::string& record : BadRecords) {
        SCOPED_TRACE(::testing::PrintToString(record));
        StringBase wide(u"keep");
        NarrowString narrow("keep");
        // Both reads use this one cursor, so the second starts at the right place only because the
        // failed first one did not move it.
        const char* cursor = record.data();
        EXPECT_THROW(wide.Deserialize(cursor, record.data() + record.size()), DeserializationError);
        EXPECT_THROW(narrow.Deserialize(cursor, record.data() + record.size()),
                     DeserializationError);
        EXPECT_EQ(cursor, record.data());
        EXPECT_EQ(wide, u"keep");
    }
}

// A length of 0 leaves no place for the terminator, and in the second record the last counted byte
// is 'c' instead of zero. Both lengths fit the buffer, so it is the missing terminator that is
// refused.
TEST(StringRecord, NarrowRecordNeedsItsTerminator) {
    const std::string cases[] = {std::string(4, '\0'), std::string("\x03\0\0\0abc", 7)};
    for (const std::string& record : cases) {
        SCOPED_TRACE(::testing::PrintToString(record));
        NarrowString s("keep");
        const char* cursor = record.data();
        EXPECT_THROW(s.Deserialize(cursor, record.data() + record.size()), DeserializationError);
        EXPECT_EQ(cursor, record.data());
    }
}

// The length is right, but C0 80 is an overlong form of U+0000, which UTF-8 forbids. The text must
// be decoded completely before the string or the cursor changes.
TEST(StringRecord, BadUtf8InARecordThrowsInvalidSequence) {
    const std::string record("\x02\0\0\0\xC0\x80", 6);
    StringBase s(u"keep");
    const char* cursor = record.data();
    EXPECT_THROW(s.Deserialize(cursor, record.data() + record.size()), InvalidSequence);
    EXPECT_EQ(cursor, record.data());
    EXPECT_EQ(s, u"keep");
}

// Reading follows the shrink rule of assignment: one unit in a buffer of 100 moves to an exact
// one.
TEST(StringRecord, DeserializeShrinksALargeBuffer) {
    StringBase target(std::u16string(100, u'x').c_str());
    const std::string record("\x01\0\0\0y", 5);
    const char* cursor = record.data();
    target.Deserialize(cursor, record.data() + record.size());
    EXPECT_EQ(target, u"y");
    EXPECT_EQ(target.Capacity(), 1u);
}

} // namespace
