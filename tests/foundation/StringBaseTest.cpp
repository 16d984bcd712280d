/*
 * Checks the UTF-16 string class, and in a few places its byte counterpart, through the public
 * interface alone. Many tests fill a table of cases, run each on a fresh string and compare the
 * text, the capacity and the terminator afterwards. Capacity is treated as part of the contract:
 * construction makes exact buffers, appending asks for twice the needed size, and assigning or
 * erasing gives up a buffer that is more than twice too large. Tests of failing memory build the
 * strings they need first and only then arm ScopedAllocationFailure, because its count starts with
 * the next allocation.
 */
#include "foundation/StringBase.h"

#include "foundation/Exception.h"
#include "foundation/MemAlloc.h"
#include "foundation/NarrowString.h"
#include "foundation/osdep/TaskAllocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

namespace {

using ko::xel::NarrowString;
using ko::xel::StringBase;
using ko::xel::exception::OutOfRange;
using ko::xel::exception::OutOfRange2;
using ko::xel::osdep::ScopedAllocationFailure;

// A count of npos means "up to the end", and as a search result it means "not found"; both uses
// occur below.
constexpr std::uint32_t npos = StringBase::npos;

// A string of n units cycling through the lower-case letters; its buffer is exact.
StringBase Letters(std::uint32_t n) {
    std::u16string text;
    for (std::uint32_t i = 0; i < n; ++i)
        text.push_back(static_cast<char16_t>(u'a' + i % 26));
    // The length is passed explicitly, so the capacity equals n. Tests rely on this to pick a
    // starting capacity simply by picking a length, for example Letters(60) for a buffer of 60.
    return StringBase(text.data(), static_cast<std::uint32_t>(text.size()));
}

// Copies by Size() and not up to the first terminator, so a string such as "a\0b" comes back with
// all three units and a wrong length shows up in the comparison.
std::u16string Text(const StringBase& s) {
    return std::u16string(s.CStr(), s.Size());
}

TEST(StringBase, DefaultOwnsATerminatedEmptyBuffer) {
    const StringBase s;
    EXPECT_EQ(s.Size(), 0u);
    EXPECT_EQ(s.Capacity(), 0u);
    EXPECT_TRUE(s.IsEmpty());
    // An empty string still has a readable buffer, so callers may pass CStr() on without a null
    // check.
    ASSERT_NE(s.CStr(), nullptr);
    EXPECT_EQ(s.CStr()[0], u'\0');
}

// Covers the ways to construct from units. A null C string counts as empty, and an explicit length
// wins over a terminator inside the text, so "a\0b" with length 3 keeps its last unit.
TEST(StringBase, ConstructorsMakeExactBuffers) {
    const char16_t text[] = u"abcdef";
    struct Case {
        const char* name;
        StringBase s;
        std::u16string expected;
    } cases[] = {
        {"C string", StringBase(text), u"abcdef"},
        {"null C string", StringBase(static_cast<const char16_t*>(nullptr)), u""},
        {"buffer and length", StringBase(text, 3u), u"abc"},
        {"range", StringBase(text + 1, text + 4), u"bcd"},
        {"substring", StringBase(StringBase(text), 2, 3), u"cde"},
        {"substring to the end", StringBase(StringBase(text), 4), u"ef"},
        {"copy", StringBase(StringBase(text)), u"abcdef"},
        {"embedded terminator kept", StringBase(u"a\0b", 3u), std::u16string(u"a\0b", 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Text(c.s), c.expected);
        EXPECT_EQ(c.s.Capacity(), c.s.Size());
        // Capacity does not count the terminator: with capacity equal to size, the unit at index
        // Size() must still exist and be zero.
        EXPECT_EQ(c.s.CStr()[c.s.Size()], u'\0');
    }
    // Offset 6 would be the end of "abcdef" and give an empty string; 7 lies beyond it and is an
    // error, not an empty result.
    EXPECT_THROW(StringBase(StringBase(text), 7), OutOfRange2);
}

// A moved-from string must keep the guarantees of an empty one: a non-null buffer and the ability
// to grow again. Code that reuses the source after a move depends on this.
TEST(StringBase, MoveLeavesTheSourceEmptyButUsable) {
    StringBase a(u"moved");
    StringBase b(std::move(a));
    EXPECT_EQ(b, u"moved");
    EXPECT_TRUE(a.IsEmpty());
    ASSERT_NE(a.CStr(), nullptr);
    a.Append(u"again");
    EXPECT_EQ(a, u"again");
}

// The new capacity is twice the size after the append, not twice the old capacity: 3 + 1 needs 4
// and gets 8, and 10 + 10 needs 20 and gets 40. An empty string has no minimum size, so 0 + 1 gets
// just 2.
TEST(StringBase, AppendGrowsToTwiceWhatIsNeeded) {
    struct Case {
        std::uint32_t length;
        std::uint32_t added;
        std::uint32_t capacity;
    } cases[] = {{3, 1, 8}, {0, 1, 2}, {0, 5, 10}, {10, 10, 40}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.length << " + " << c.added);
        StringBase s = Letters(c.length);
        s.Append(c.added, u'x');
        EXPECT_EQ(s.Size(), c.length + c.added);
        EXPECT_EQ(s.Capacity(), c.capacity);
        EXPECT_EQ(s.CStr()[s.Size()], u'\0');
    }
}

TEST(StringBase, AppendWithRoomKeepsTheBuffer) {
    StringBase s(u"abc");
    // The first append needs 4 units and so gets a buffer of 8. The four units added next fill it
    // to the last place, which is the limit at which no reallocation may happen yet.
    s.Append(u'd');
    const char16_t* buffer = s.CStr();
    s.Append(u"efgh");
    EXPECT_EQ(s.CStr(), buffer);
    EXPECT_EQ(s, u"abcdefgh");
}

// Each case starts from ">" so that text written over the old content, instead of behind it, would
// be noticed. Counts are clamped to what the source holds: from offset 8 of ten units a count of 5
// yields "89". With a C string the count is an upper limit and the terminator still ends the copy,
// so 9 units of "ab" add two.
TEST(StringBase, AppendForms) {
    const StringBase source(u"0123456789");
    struct Case {
        const char* name;
        std::function<void(StringBase&)> append;
        std::u16string expected;
    } cases[] = {
        {"count copies", [](StringBase& s) { s.Append(3, u'z'); }, u">zzz"},
        {"one unit", [](StringBase& s) { s.Append(u'z'); }, u">z"},
        {"part", [&](StringBase& s) { s.Append(source, 2, 3); }, u">234"},
        {"part past the end", [&](StringBase& s) { s.Append(source, 8, 5); }, u">89"},
        {"rest", [&](StringBase& s) { s.Append(source, 7); }, u">789"},
        {"at the end", [&](StringBase& s) { s.Append(source, 10, 1); }, u">"},
        {"whole", [&](StringBase& s) { s.Append(source); }, u">0123456789"},
        {"C string", [](StringBase& s) { s.Append(u"ab"); }, u">ab"},
        {"null C string", [](StringBase& s) { s.Append(static_cast<const char16_t*>(nullptr)); },
         u">"},
        {"at most n of a C string", [](StringBase& s) { s.Append(u"abcdef", 2u); }, u">ab"},
        {"n beyond the terminator", [](StringBase& s) { s.Append(u"ab", 9u); }, u">ab"},
        {"operator +=", [&](StringBase& s) { (s += source) += u"!"; }, u">0123456789!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StringBase s(u">");
        c.append(s);
        EXPECT_EQ(Text(s), c.expected);
    }
}

TEST(StringBase, AppendPastTheEndOfTheSourceThrowsTheOffsetError) {
    StringBase s(u"keep");
    // A plain try block is used because the message is checked as well as the type. The text names
    // the offset, which tells this error apart from a size that is out of range.
    try {
        s.Append(StringBase(u"abc"), 4, 1);
        FAIL() << "no exception";
    } catch (const OutOfRange2& e) {
        EXPECT_STREQ(e.what(), "Out of range: String offset out of range");
    }
    // The offset is checked before the target is touched, so a failed append leaves the old text
    // in place.
    EXPECT_EQ(s, u"keep");
}

// When source and target are the same string, growing replaces the buffer the source pointer
// refers to. The units have to be taken from memory that is still alive, and the source length has
// to be the one from before the append; otherwise "abcd" could not become exactly "abcdabcd". The
// tail case starts at offset 2 and finds only "cd" before the terminator, although 5 units are
// allowed.
TEST(StringBase, AppendToItselfReadsTheGrownBuffer) {
    struct Case {
        const char* name;
        std::function<void(StringBase&)> append;
        std::u16string expected;
    } cases[] = {
        {"whole string", [](StringBase& s) { s.Append(s); }, u"abcdabcd"},
        {"part", [](StringBase& s) { s.Append(s, 1, 2); }, u"abcdbc"},
        {"own C string", [](StringBase& s) { s.Append(s.CStr()); }, u"abcdabcd"},
        {"tail of the own C string", [](StringBase& s) { s.Append(s.CStr() + 2, 5u); }, u"abcdcd"},
        {"concatenation", [](StringBase& s) { s = s + s; }, u"abcdabcd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StringBase s(u"abcd"); // exact buffer: every append must reallocate
        c.append(s);
        EXPECT_EQ(Text(s), c.expected);
    }
}

// Assignment keeps the buffer if the text fits and twice its length is not below the capacity;
// otherwise it takes an exact new one. With capacity 60, 30 units keep the buffer since 2 x 30 is
// 60, 29 units shrink it to 29 since 58 is less, and 70 units need a new buffer of 70, without the
// doubling that appending does.
TEST(StringBase, AssignmentShrinkRule) {
    struct Case {
        std::uint32_t capacity;
        std::uint32_t assigned;
        std::uint32_t expected;
    } cases[] = {{100, 1, 1}, {60, 50, 60}, {60, 70, 70}, {60, 30, 60}, {60, 29, 29}, {1, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.assigned << " units into capacity " << c.capacity);
        const StringBase text = Letters(c.assigned);
        StringBase fromString = Letters(c.capacity);
        fromString.Assign(text);
        EXPECT_EQ(fromString, text);
        EXPECT_EQ(fromString.Capacity(), c.expected);
        // The C string form is run on a second string of the same capacity, because the first has
        // already been resized by its own assignment.
        StringBase fromCString = Letters(c.capacity);
        fromCString = text.CStr();
        EXPECT_EQ(fromCString, text);
        EXPECT_EQ(fromCString.Capacity(), c.expected);
    }
}

// One unit in a buffer of 10 would normally be shrunk to capacity 1 by an assignment. Unchanged
// pointer and capacity therefore show that assigning a string to itself is recognised, whether it
// arrives as an object, a C string or a pointer with a length.
TEST(StringBase, SelfAssignmentChangesNothing) {
    StringBase s(u"abcd");
    s.Append(u'e');                // capacity 10
    s.Replace(0, 4, StringBase()); // "e" in a buffer of capacity 10, which no shrink touched
    const char16_t* buffer = s.CStr();
    // The assignment goes through a reference, which keeps the compiler from seeing, and warning
    // about, a plain s = s.
    const StringBase& same = s;
    s = same;
    s = s.CStr();
    s.Assign(s.CStr(), s.Size());
    EXPECT_EQ(s.CStr(), buffer);
    EXPECT_EQ(s.Capacity(), 10u);
    EXPECT_EQ(s, u"e");
}

// The source lies inside the buffer being assigned to, and both paths of the shrink rule are
// covered. Offset 98 of 100 leaves 2 units, so a new buffer of 2 is made and the old one must live
// until they are copied. Offset 2 of 6 leaves 4 units, 2 x 4 is not below 6, and the text moves
// down within the same buffer, where the ranges overlap.
TEST(StringBase, AssignFromTheMiddleOfTheOwnBuffer) {
    struct Case {
        std::uint32_t length;
        std::uint32_t offset;
        std::uint32_t capacity;
    } cases[] = {{100, 98, 2}, {6, 2, 6}, {6, 5, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "offset " << c.offset << " of " << c.length);
        StringBase s = Letters(c.length);
        // The expected text is copied out first, since the assignment destroys the content it is
        // taken from.
        const std::u16string expected = Text(s).substr(c.offset);
        s.Assign(s.CStr() + c.offset);
        EXPECT_EQ(Text(s), expected);
        EXPECT_EQ(s.Capacity(), c.capacity);
    }
}

// Substring and Erase share their bounds, so one table serves both: what one returns is what the
// other removes. A position equal to the length is valid and selects nothing, a position of 7 in
// six units throws even with count 0, and a count that runs past the end is cut, so 10 units from
// 2 give "cdef".
TEST(StringBase, SubstringAndEraseBounds) {
    const StringBase abcdef(u"abcdef");
    struct Case {
        std::uint32_t pos;
        std::uint32_t count;
        const char16_t* substring; // null: throws the offset error
        const char16_t* afterErase;
    } cases[] = {
        {2, npos, u"cdef", u"ab"}, {2, 10, u"cdef", u"ab"},   {6, 1, u"", u"abcdef"},
        {7, 0, nullptr, nullptr},  {0, npos, u"abcdef", u""}, {1, 2, u"bc", u"adef"},
        {0, 0, u"", u"abcdef"},    {5, npos, u"f", u"abcde"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "pos " << c.pos << " count " << c.count);
        StringBase erased = abcdef;
        if (!c.substring) {
            EXPECT_THROW(abcdef.Substring(c.pos, c.count), OutOfRange2);
            EXPECT_THROW(erased.Erase(c.pos, c.count), OutOfRange2);
            EXPECT_EQ(erased, abcdef);
            continue;
        }
        const StringBase part = abcdef.Substring(c.pos, c.count);
        EXPECT_EQ(part, c.substring);
        EXPECT_EQ(part.Capacity(), part.Size());
        erased.Erase(c.pos, c.count);
        EXPECT_EQ(erased, c.afterErase);
        EXPECT_EQ(erased.CStr()[erased.Size()], u'\0');
    }
    // pos + count is checked arithmetic: an overflow is a range error, not a clamp.
    EXPECT_THROW(abcdef.Substring(2, 0xFFFFFFFEu), OutOfRange);
}

TEST(StringBase, EraseShrinksTheBuffer) {
    StringBase s = Letters(100);
    s.Erase(50);
    EXPECT_EQ(s.Capacity(), 100u); // 2 x 50 is not below 100
    // Now 2 x 10 is below 100, so the text moves to an exact buffer.
    s.Erase(10);
    EXPECT_EQ(s.Capacity(), 10u);
    EXPECT_EQ(Text(s), u"abcdefghij");
}

// Keeping 3 of 100 units makes Erase ask for a smaller buffer, and that request is the one that
// fails. Shrinking is only an economy, so the failure must not reach the caller: the text is
// shortened in the old buffer, terminated there, and the capacity stays 100.
TEST(StringBase, EraseWhoseShrinkFailsKeepsTheText) {
    StringBase s = Letters(100);
    ScopedAllocationFailure failure(1);
    s.Erase(3);
    EXPECT_TRUE(failure.Fired());
    EXPECT_EQ(s, u"abc");
    EXPECT_EQ(s.Capacity(), 100u);
    EXPECT_EQ(s.CStr()[3], u'\0');
    s.Append(u"def"); // the kept buffer stays fully usable
    EXPECT_EQ(s, u"abcdef");
}

// Shortening follows the shrink rule: 2 units in a buffer of 6 move to an exact one, as 2 x 2 is
// below 6. Lengthening fills only the new places, and asking for the present size writes nothing,
// so the fill unit 'y' never appears.
TEST(StringBase, Resize) {
    StringBase s(u"abcdef");
    s.Resize(2, u'u');
    EXPECT_EQ(s, u"ab");
    EXPECT_EQ(s.Capacity(), 2u);
    s.Resize(8, u'x');
    EXPECT_EQ(s, u"abxxxxxx");
    s.Resize(8, u'y');
    EXPECT_EQ(s, u"abxxxxxx");
}

// Both ranges are clamped separately: inserting at offset 6 finds nothing to remove for its count
// of 3, and from offset 2 of "XYZ" only "Z" is left for a count of 9. With itself as replacement
// the source must be read as it was before the change: "a", the whole "abcdef", then "cdef".
TEST(StringBase, Replace) {
    const StringBase xyz(u"XYZ");
    struct Case {
        const char* name;
        std::function<void(StringBase&)> replace;
        std::u16string expected;
    } cases[] = {
        {"longer", [&](StringBase& s) { s.Replace(1, 2, xyz); }, u"aXYZdef"},
        {"shorter", [&](StringBase& s) { s.Replace(1, 4, xyz, 1, 1); }, u"aYf"},
        {"all by nothing", [](StringBase& s) { s.Replace(0, npos, StringBase()); }, u""},
        {"insert at the end", [&](StringBase& s) { s.Replace(6, 3, xyz, 2, 9); }, u"abcdefZ"},
        {"with itself", [](StringBase& s) { s.Replace(1, 1, s); }, u"aabcdefcdef"},
        {"with a part of itself", [](StringBase& s) { s.Replace(0, 2, s, 4, 2); }, u"efcdef"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StringBase s(u"abcdef");
        c.replace(s);
        EXPECT_EQ(Text(s), c.expected);
        EXPECT_EQ(s.CStr()[s.Size()], u'\0');
    }
    StringBase s(u"abcdef");
    // Target and source offsets are each checked, even where the count is 0, and both checks come
    // before the text is changed.
    EXPECT_THROW(s.Replace(7, 0, xyz), OutOfRange2);
    EXPECT_THROW(s.Replace(0, 0, xyz, 4, 1), OutOfRange2);
    EXPECT_EQ(s, u"abcdef");
}

// The arguments are buffer, count and offset, and the result is the number of units really copied:
// asking for 10 from offset 4 gives 2. Callers need that number, as it may be less than they asked
// for; it is 0 at offset 6, the end of the text.
TEST(StringBase, CopyTo) {
    const StringBase s(u"abcdef");
    char16_t buffer[8] = {};
    EXPECT_EQ(s.CopyTo(buffer, 3, 2), 3u);
    EXPECT_EQ(std::u16string(buffer, 3), u"cde");
    EXPECT_EQ(s.CopyTo(buffer, 10, 4), 2u);
    EXPECT_EQ(std::u16string(buffer, 2), u"ef");
    EXPECT_EQ(s.CopyTo(buffer, 1, 6), 0u);
    EXPECT_THROW(s.CopyTo(buffer, 1, 7), OutOfRange2);
}

TEST(StringBase, Concatenation) {
    const StringBase ab(u"ab");
    const StringBase cd(u"cd");
    const StringBase both = ab.Concat(cd);
    EXPECT_EQ(both, u"abcd");
    // Joining two strings allocates the exact sum, unlike Append, which would have reserved 8 for
    // these four units.
    EXPECT_EQ(both.Capacity(), 4u);
    EXPECT_EQ(ab, u"ab");
    EXPECT_EQ(ko::xel::Concat(u"x", ab), u"xab");
    EXPECT_EQ(ko::xel::Concat(ab, u"x"), u"abx");
    EXPECT_EQ(u"<" + ab + cd + u">", u"<abcd>");
    EXPECT_EQ(ab + static_cast<const char16_t*>(nullptr), u"ab");
}

// The searches run while the table is being built, and the loop only compares their results. In
// "abcabcx" the units sit at a 0 and 3, b 1 and 4, c 2 and 5, x 6. An empty search string is found
// at any position inside the text but not at its end, where std::u16string would answer the
// length. The backward searches clamp a start beyond the end to the last unit, so 100 becomes 6,
// and with no start given they begin there.
TEST(StringBase, Searches) {
    const StringBase s(u"abcabcx");
    const StringBase empty;
    struct Case {
        const char* name;
        std::uint32_t found;
        std::uint32_t expected;
    } cases[] = {
        {"Find unit", s.Find(u'c'), 2},
        {"Find unit from pos", s.Find(u'c', 3), 5},
        {"Find unit at pos = length", s.Find(u'x', 7), npos},
        {"Find unit none", s.Find(u'z'), npos},
        {"Find string", s.Find(StringBase(u"bca")), 1},
        {"Find string from pos", s.Find(StringBase(u"abc"), 1), 3},
        {"Find string at the very end", s.Find(StringBase(u"cx")), 5},
        {"Find string longer than the rest", s.Find(StringBase(u"cxy"), 5), npos},
        {"Find partial match only", s.Find(StringBase(u"abd")), npos},
        {"Find empty string at pos", s.Find(empty, 4), 4},
        {"Find empty string at pos = length", s.Find(empty, 7), npos},
        {"Find in an empty string", empty.Find(u'a'), npos},
        {"FindFirstOf", s.FindFirstOf(StringBase(u"xc")), 2},
        {"FindFirstOf from pos", s.FindFirstOf(StringBase(u"xa"), 1), 3},
        {"FindFirstOf empty set", s.FindFirstOf(empty), npos},
        {"FindFirstOf none", s.FindFirstOf(StringBase(u"yz")), npos},
        {"FindFirstNotOf", s.FindFirstNotOf(StringBase(u"ab")), 2},
        {"FindFirstNotOf empty set at 2", s.FindFirstNotOf(empty, 2), 2},
        {"FindFirstNotOf none", s.FindFirstNotOf(StringBase(u"abcx")), npos},
        {"FindFirstNotOf at pos = length", s.FindFirstNotOf(empty, 7), npos},
        {"FindLastNotOf", s.FindLastNotOf(StringBase(u"xc")), 4},
        {"FindLastNotOf from pos", s.FindLastNotOf(StringBase(u"c"), 2), 1},
        {"FindLastNotOf empty set gives the start", s.FindLastNotOf(empty, 3), 3},
        {"FindLastNotOf clamps pos", s.FindLastNotOf(empty, 100), 6},
        {"FindLastNotOf in an empty string", empty.FindLastNotOf(StringBase(u"a")), npos},
        {"FindLastNotOf none", s.FindLastNotOf(StringBase(u"abcx")), npos},
        {"FindLastNotOf unit", s.FindLastNotOf(u'x'), 5},
        {"ReverseFind unit", s.ReverseFind(u'a'), 3},
        {"ReverseFind unit at or before pos", s.ReverseFind(u'a', 2), 0},
        {"ReverseFind unit at pos", s.ReverseFind(u'a', 3), 3},
        {"ReverseFind unit none", s.ReverseFind(u'z'), npos},
        {"ReverseFind string", s.ReverseFind(StringBase(u"abc")), 3},
        {"ReverseFind string before pos", s.ReverseFind(StringBase(u"abc"), 2), 0},
        {"ReverseFind string ending the text", s.ReverseFind(StringBase(u"cx")), 5},
        {"ReverseFind string none", s.ReverseFind(StringBase(u"ca"), 1), npos},
        {"ReverseFind string longer than the text", s.ReverseFind(Letters(8)), npos},
        {"FindLastOf", s.FindLastOf(StringBase(u"ab")), 4},
        {"FindLastOf from pos", s.FindLastOf(StringBase(u"c"), 4), 2},
        {"FindLastOf empty set", s.FindLastOf(empty), npos},
        {"FindLastOf unit", s.FindLastOf(u'b', 3), 1},
        {"FindLastOf in an empty string", empty.FindLastOf(u'a'), npos},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.found, c.expected);
    }
}

// Units compare as unsigned 16-bit numbers without regard to language, so "B" comes before "a" and
// 0xFFFF after it. When one text is the beginning of the other, the shorter is less. The result is
// exactly -1, 0 or 1, which the table relies on by testing for equality and not for the sign.
TEST(StringBase, CompareByCodeUnits) {
    struct Case {
        const char16_t* a;
        const char16_t* b;
        int sign;
    } cases[] = {
        {u"ab", u"abc", -1},  {u"B", u"a", -1},  {u"abc", u"abc", 0}, {u"", u"", 0},
        {u"\xFFFF", u"a", 1}, {u"b", u"abc", 1}, {u"", u"a", -1},     {u"\xD800", u"\xE000", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        const StringBase a(c.a);
        EXPECT_EQ(a.Compare(StringBase(c.b)), c.sign);
        EXPECT_EQ(a.Compare(c.b), c.sign);
        EXPECT_EQ(a == StringBase(c.b), c.sign == 0);
        EXPECT_EQ(a != c.b, c.sign != 0);
        EXPECT_EQ(a < StringBase(c.b), c.sign < 0);
    }
    // A null C string compares like an empty one: equal to an empty string and less than "a".
    EXPECT_EQ(StringBase().Compare(static_cast<const char16_t*>(nullptr)), 0);
    EXPECT_EQ(StringBase(u"a").Compare(static_cast<const char16_t*>(nullptr)), 1);
    // Against a C string the comparison ends at the first terminator, also one inside our text.
    const StringBase embedded(u"a\0b", 3u);
    EXPECT_EQ(embedded.Compare(u"a"), 0);
    // At index 1 the embedded zero meets 'b' and is less. Against a StringBase, as in the next
    // check, the lengths count instead, and three units are more than one.
    EXPECT_EQ(embedded.Compare(u"ab"), -1);
    EXPECT_EQ(embedded.Compare(StringBase(u"a")), 1);
    EXPECT_EQ(NarrowString("a\0\xE9", 3u).Compare("a\xE9"), -1);
}

TEST(StringBase, LengthPastThirtyTwoBitsIsARangeError) {
    // The size check comes before any allocation, so no such buffer is ever needed.
    StringBase s(u"a");
    // 1 + 0xFFFFFFFF is 2^32 and would wrap to 0, which would look like an append that needs no
    // room at all.
    EXPECT_THROW(s.Append(0xFFFFFFFFu, u'x'), OutOfRange);
    // Twice the needed size overflows, and so does the byte count of the exact size.
    EXPECT_THROW(s.Append(0x7FFFFFFFu, u'x'), OutOfRange);
    // The second attempt needs 0x80000000 units; doubled, or counted as bytes of two per unit,
    // that is again 2^32. Neither attempt may have changed the string.
    EXPECT_EQ(s, u"a");
    EXPECT_EQ(s.Capacity(), 1u);
}

// Doubling is a wish, not a need. The append first asks for 8 units, and when that fails it tries
// the 4 it really requires before giving up.
TEST(StringBase, FailedGrowthFallsBackToTheExactSize) {
    StringBase s(u"abc");
    ScopedAllocationFailure failure(1);
    s.Append(u'd');
    EXPECT_TRUE(failure.Fired());
    EXPECT_EQ(s, u"abcd");
    EXPECT_EQ(s.Capacity(), 4u);
}

TEST(StringBase, FailedGrowthLeavesTheStringAsItWas) {
    const StringBase longer = Letters(20);
    struct Case {
        const char* name;
        std::uint32_t failures; // growth tries twice, the exact assignment once
        std::function<void(StringBase&)> change;
    } cases[] = {
        {"append a unit", 2, [](StringBase& s) { s.Append(u'x'); }},
        {"append itself", 2, [](StringBase& s) { s.Append(s); }},
        {"append a C string", 2, [](StringBase& s) { s.Append(u"more text"); }},
        {"replace by a longer text", 2, [&](StringBase& s) { s.Replace(0, 1, longer); }},
        {"assign a longer string", 1, [&](StringBase& s) { s.Assign(longer); }},
        {"assign a longer C string", 1, [](StringBase& s) { s = u"a longer text"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StringBase s(u"abc");
        {
            // Counting from the first allocation, the given number of requests fails. The inner
            // block ends the failing before the string is examined.
            ScopedAllocationFailure failure(1, c.failures);
            EXPECT_THROW(c.change(s), std::bad_alloc);
            EXPECT_TRUE(failure.Fired());
        }
        EXPECT_EQ(s, u"abc");
        // The old buffer may be released only after the new one exists; capacity 3 shows that it
        // was kept.
        EXPECT_EQ(s.Capacity(), 3u);
    }
}

// A constructor asks for the exact size at once, so there is no smaller request to try and a
// single failure makes it throw.
TEST(StringBase, FailedConstructionLeavesNothingToFree) {
    ScopedAllocationFailure failure(1);
    EXPECT_THROW(StringBase(u"abc"), ko::xel::BadAlloc);
    EXPECT_TRUE(failure.Fired());
}

TEST(NarrowString, SharesTheStringBodyOverBytes) {
    NarrowString s("a\xE9z");
    EXPECT_EQ(s.Size(), 3u);
    EXPECT_STREQ(s.CStr(), "a\xE9z");
    // Bytes compare unsigned: 0xE9 sorts after 'z'.
    EXPECT_EQ(NarrowString("\xE9").Compare("z"), 1);
    s.Append(2, '!').Append(NarrowString("tail"), 1, 2);
    EXPECT_STREQ(s.CStr(), "a\xE9z!!ai");
    // The two '!' raise the size to 5 and the capacity to 10; "ai" brings it to 7 and still fits,
    // so the byte form follows the same growth rule.
    EXPECT_EQ(s.Capacity(), 10u);
    EXPECT_STREQ(NarrowString("ab").Concat(NarrowString("cd")).CStr(), "abcd");
    EXPECT_STREQ(("<" + NarrowString("x") + ">").CStr(), "<x>");
    EXPECT_EQ(NarrowString("abcdef").Find(NarrowString("de")), 3u);
}

} // namespace

namespace {

using ko::xel::NarrowString;
using ko::xel::StringBase;

// Ignoring case, "abc" is neither less nor greater than "ABC", so LessNoCase must be false there.
// Length still counts, which makes "Names" differ from "Name", and null again stands for an empty
// text.
TEST(StringBaseNoCase, IgnoresLetterCase) {
    const StringBase name(u"Name");
    EXPECT_TRUE(name.EqualsNoCase(StringBase(u"NAME")));
    EXPECT_TRUE(name.EqualsNoCase(u"nAmE"));
    EXPECT_FALSE(name.DiffersNoCase(u"NAME"));
    EXPECT_TRUE(name.DiffersNoCase(StringBase(u"Names")));
    EXPECT_EQ(name.CompareNoCase(StringBase(u"name")), 0);
    EXPECT_TRUE(StringBase(u"a").LessNoCase(StringBase(u"B")));
    EXPECT_TRUE(StringBase(u"B").GreaterNoCase(StringBase(u"a")));
    EXPECT_FALSE(StringBase(u"abc").LessNoCase(StringBase(u"ABC")));
    EXPECT_EQ(name.CompareNoCase(static_cast<const char16_t*>(nullptr)), 1);
    EXPECT_TRUE(NarrowString("Name").EqualsNoCase("NAME"));
}

// The first two arguments choose offset and count within the string, and the optional last one
// limits the other text, so "NAMEs" cut to 4 equals "Name". Without that limit the part is the
// shorter one and the answer is -1. Offset 13 is the end of the text and gives an empty part; 14
// throws.
TEST(StringBaseNoCase, ComparesAPartOfTheString) {
    const StringBase s(u"the Name here");
    EXPECT_EQ(s.CompareNoCase(4, 4, u"NAME"), 0);
    EXPECT_EQ(s.CompareNoCase(4, 4, u"NAMEs", 4u), 0);
    EXPECT_EQ(s.CompareNoCase(9, StringBase::npos, u"HERE"), 0);
    EXPECT_EQ(s.CompareNoCase(4, 4, u"NAMES"), -1);
    EXPECT_EQ(s.CompareNoCase(13, 1, u""), 0);
    EXPECT_THROW(s.CompareNoCase(14, 1, u""), ko::xel::exception::OutOfRange2);
}

} // namespace
