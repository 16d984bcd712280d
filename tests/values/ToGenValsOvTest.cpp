/*
 * Exercises the typed array that either owns its buffer or works on a lent one. The parameterised
 * tests run the same checks for each element type; the others fix exact values, error codes and
 * corner cases. A test typically builds an array from samples or doubles, runs one operation, has
 * CodeOf turn its outcome into an error code, and then compares contents, type, count or buffer
 * address. Several tests depend on the fill protocol: BeginFill hides the array until EndFill
 * commits or CancelFill drops the buffer, and nearly every other change is refused in between.
 */
#include "values/ToGenValsOv.h"
#include "values/OvNew.h"
#include "values/ToGenValsBufOv.h"

#include "GenValsTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

namespace {

using namespace Orvel;

// Builds the test name suffix from the number of the type, so a type with the value 5 runs as
// Type5. GoogleTest needs these suffixes to be unique and free of punctuation, which plain numbers
// satisfy as long as ElementTypes lists no type twice.
std::string TypeName(const testing::TestParamInfo<cValTypOv>& info) {
    return "Type" + std::to_string(static_cast<int>(info.param));
}

// Holds no state of its own: each TEST_P below runs once for each type from ElementTypes, so a
// type added there is covered by all of them.
class EveryElementType : public testing::TestWithParam<cValTypOv> {};

INSTANTIATE_TEST_SUITE_P(GenVals, EveryElementType, testing::ValuesIn(ElementTypes()), TypeName);

TEST_P(EveryElementType, CopiesAdoptsAndLendsBuffers) {
    const cValTypOv type = GetParam();
    const ToGenValsOv samples = ThreeSamples(type);
    ASSERT_EQ(samples.GetType(), type);
    ASSERT_EQ(samples.GetCount(), 3);

    // Copies own a buffer of their own.
    ToGenValsOv copy(samples);
    const ToGenValsOv fromData(type, 3, samples.GetData());
    ToGenValsOv assigned;
    // Holding a 32-bit value first makes the assignment replace existing contents and, for other
    // element types, the type as well.
    assigned.SetValue(std::int32_t{7});
    assigned = samples;
    for (const ToGenValsOv* each :
         std::initializer_list<const ToGenValsOv*>{&copy, &fromData, &assigned}) {
        EXPECT_EQ(each->GetType(), type);
        EXPECT_EQ(each->GetCount(), 3);
        EXPECT_NE(each->GetData(), samples.GetData());
        EXPECT_TRUE(*each == samples);
    }

    // An adopted buffer becomes the array's own and is freed by it.
    ToGenValsOv donor(samples);
    void* buffer = donor.GetData();
    // The donor has to give up its buffer before another array adopts it, otherwise both
    // destructors would free the same memory.
    ASSERT_TRUE(donor.ReleaseOwnership());
    {
        // Here a final true means that the array adopts the buffer and frees it. In ToGenValsBufOv
        // the final true means the opposite, a borrowed buffer, so the flag must not be carried
        // over from one class to the other.
        const ToGenValsOv adopted(type, 3, buffer, true);
        EXPECT_EQ(adopted.GetData(), buffer);
        EXPECT_TRUE(adopted == samples);
    }

    // A lent buffer is never freed by the array.
    {
        ToGenValsOv lent;
        ASSERT_TRUE(lent.Attach(type, 3, copy.GetData()));
        EXPECT_EQ(lent.GetData(), copy.GetData());
        // A lent buffer is not the array's to give away, so there is no ownership to release.
        EXPECT_FALSE(lent.ReleaseOwnership());
    }
    // Reading the copy after the lent array is gone shows that its buffer survived.
    EXPECT_TRUE(copy == samples);

    // Without values a copy takes only the type.
    const ToGenValsOv typedEmpty(type, 0, nullptr);
    const ToGenValsOv copyOfEmpty(typedEmpty);
    EXPECT_EQ(copyOfEmpty.GetType(), type);
    EXPECT_EQ(copyOfEmpty.GetCount(), 0);
    EXPECT_EQ(copyOfEmpty.GetData(), nullptr);
}

// Fixes the order of the checks in the typed getters. The type comes first: a getter of another
// type reports a mismatch even for index 5 of an array that has one value and no data. With the
// right type, a bad index is a range error, and a valid index without data gives ERR_NOT_SET. The
// converting readers tested further down differ in both the order and the code for missing data.
TEST_P(EveryElementType, TypedGettersAnswerOnlyTheirOwnType) {
    const cValTypOv type = GetParam();
    const ToGenValsOv samples = ThreeSamples(type);
    const ToGenValsOv withoutData(type, 1, nullptr, true);
    struct Getter {
        cValTypOv type;
        std::function<void(const ToGenValsOv&, std::int32_t)> call;
    };
    const Getter getters[] = {
        {TYP_STRING, [](const ToGenValsOv& v, std::int32_t i) { v.GetString(i); }},
        {TYP_TIME, [](const ToGenValsOv& v, std::int32_t i) { v.GetTime(i); }},
        {TYP_REF, [](const ToGenValsOv& v, std::int32_t i) { v.GetReference(i); }},
    };
    for (const Getter& getter : getters) {
        SCOPED_TRACE(getter.type);
        if (getter.type != type) {
            EXPECT_EQ(CodeOf([&] { getter.call(samples, 0); }), ERR_TYPE_MISMATCH);
            EXPECT_EQ(CodeOf([&] { getter.call(withoutData, 5); }), ERR_TYPE_MISMATCH);
            continue;
        }
        EXPECT_EQ(CodeOf([&] { getter.call(samples, 2); }), ERR_OK);
        EXPECT_EQ(CodeOf([&] { getter.call(samples, 3); }), ERR_RANGE);
        EXPECT_EQ(CodeOf([&] { getter.call(samples, -1); }), ERR_RANGE);
        EXPECT_EQ(CodeOf([&] { getter.call(withoutData, 0); }), ERR_NOT_SET);
    }
}

// While a fill is pending the array looks empty and untyped, and the buffer is reachable only
// through the pointer that BeginFill returned. A second BeginFill gets null and leaves the first
// one in force. EndFill then limits the count to the reservation, so 9 becomes 4 and nothing
// beyond the buffer is ever counted.
TEST_P(EveryElementType, FillCommitsAtMostTheReservedCount) {
    const cValTypOv type = GetParam();
    ToGenValsOv values = ThreeSamples(type);
    void* buffer = values.BeginFill(type, 4);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(values.GetType(), TYP_NONE);
    EXPECT_EQ(values.GetCount(), 0);
    EXPECT_EQ(values.GetData(), nullptr);
    EXPECT_EQ(values.BeginFill(type, 2), nullptr);
    values.EndFill(9);
    EXPECT_EQ(values.GetType(), type);
    EXPECT_EQ(values.GetCount(), 4);
    EXPECT_EQ(values.GetData(), buffer);
}

TEST_P(EveryElementType, WritesRangesAndTruncationKeepEveryElement) {
    const cValTypOv type = GetParam();
    const ToGenValsOv samples = ThreeSamples(type);
    ToGenValsOv values = samples;
    values.WriteAt(2, samples); // grows: s0 s1 s0 s1 s2
    ASSERT_EQ(values.GetCount(), 5);
    ToGenValsOv tail;
    values.CopyRangeTo(2, 3, tail);
    EXPECT_TRUE(tail == samples);
    // Growing moves the elements in front of the write position to a new buffer, so the first two
    // are compared with the first two samples.
    ToGenValsOv head;
    values.CopyRangeTo(0, 2, head);
    ToGenValsOv samplesHead;
    samples.CopyRangeTo(0, 2, samplesHead);
    EXPECT_TRUE(head == samplesHead);

    const void* data = values.GetData();
    values.WriteAt(0, samples); // in place: s0 s1 s2 s1 s2
    EXPECT_EQ(values.GetData(), data);
    values.Truncate(3);
    EXPECT_TRUE(values == samples);
}

// The source pointer lies inside the buffer being replaced. Assign must therefore copy the values
// before it frees or overwrites the old elements; from s0 s1 s2 the result is s1 s2.
TEST_P(EveryElementType, AssignTakesValuesFromItsOwnBuffer) {
    const cValTypOv type = GetParam();
    ToGenValsOv values = ThreeSamples(type);
    ToGenValsOv tail;
    values.CopyRangeTo(1, 2, tail);
    values.Assign(type, values.ElementAt_(1), 2);
    EXPECT_TRUE(values == tail);
}

TEST(GenValsGetters, AnswerTheValuesStored) {
    const ToGenValsOv strings = ThreeSamples(TYP_STRING);
    EXPECT_TRUE(strings.GetString() == ko::xel::StringBase(u""));
    EXPECT_TRUE(strings.GetString(1) == ko::xel::StringBase(u"Name"));
    const ToGenValsOv times = ThreeSamples(TYP_TIME);
    EXPECT_TRUE(times.GetTime(1) == ToTimeOv(60084288000.0));
    const ToGenValsOv references = ThreeSamples(TYP_REF);
    EXPECT_EQ(references.GetReference(), &SampleHandle(0));
    // A null handle is a legal stored value: the getter returns it and raises no error, unlike an
    // array that has no data at all.
    EXPECT_EQ(references.GetReference(1), nullptr);
}

TEST(GenValsFill, FollowsTheReservedBuffer) {
    ToGenValsOv values;
    auto* buffer = static_cast<double*>(values.BeginFill(TYP_F64, 10));
    ASSERT_NE(buffer, nullptr);
    for (int i = 0; i < 10; ++i)
        buffer[i] = i;
    // Ten slots were reserved and written, but only the four committed ones count as values.
    values.EndFill(4);
    EXPECT_EQ(values.GetType(), TYP_F64);
    EXPECT_EQ(DoublesOf(values), (std::vector<double>{0, 1, 2, 3}));

    // Strings and times are reserved constructed.
    ToGenValsOv strings;
    ASSERT_NE(strings.BeginFill(TYP_STRING, 2), nullptr);
    strings.EndFill(2);
    EXPECT_TRUE(strings.GetString(1) == ko::xel::StringBase());
    ToGenValsOv times;
    ASSERT_NE(times.BeginFill(TYP_TIME, 2), nullptr);
    times.EndFill(2);
    EXPECT_TRUE(times.GetTime(1) == ToTimeOv());
}

// A refused BeginFill returns null before it touches the array, so the old doubles stay readable.
// An accepted one would have hidden them at once. Refused are types without elements, type numbers
// that are not known, and counts below one.
TEST(GenValsFill, IsRefusedWithoutElementsAndKeepsTheOldContents) {
    ToGenValsOv values = Doubles({1, 2});
    for (const cValTypOv type : {TYP_NONE, TYP_BLOB, static_cast<cValTypOv>(15)}) {
        SCOPED_TRACE(type);
        EXPECT_EQ(values.BeginFill(type, 3), nullptr);
    }
    EXPECT_EQ(values.BeginFill(TYP_F64, 0), nullptr);
    EXPECT_EQ(values.BeginFill(TYP_F64, -1), nullptr);
    EXPECT_EQ(DoublesOf(values), (std::vector<double>{1, 2}));
}

// The refusals come in three forms. Assign, assignment and Clear return silently without doing
// anything, Attach and ReleaseOwnership return false, and Truncate, WriteAt and GetRange fail with
// ERR_BUSY. A caller that uses the silent ones during a fill gets no sign that the call had no
// effect.
TEST(GenValsFill, PendingFillRefusesChanges) {
    ToGenValsOv values;
    ASSERT_NE(values.BeginFill(TYP_F64, 3), nullptr);
    const ToGenValsOv other = Doubles({5});
    ToGenValsBufOv range;

    values.Assign(TYP_F64, other.GetData(), 1);
    values = other;
    values.Clear();
    double lent = 0;
    EXPECT_FALSE(values.Attach(TYP_F64, 1, &lent));
    EXPECT_FALSE(values.ReleaseOwnership());
    EXPECT_EQ(CodeOf([&] { values.Truncate(1); }), ERR_BUSY);
    EXPECT_EQ(CodeOf([&] { values.WriteAt(0, other); }), ERR_BUSY);
    EXPECT_EQ(CodeOf([&] { values.GetRange(0, 1, range); }), ERR_BUSY);
    // This succeeds first to show that source and destination are fine, so the ERR_BUSY two lines
    // on can only come from the fill that has started in the destination.
    EXPECT_EQ(CodeOf([&] { other.GetRange(0, 1, range); }), ERR_OK);
    ASSERT_NE(range.BeginFill(TYP_F64, 1), nullptr);
    EXPECT_EQ(CodeOf([&] { other.GetRange(0, 1, range); }), ERR_BUSY);

    // The reservation of three has survived all the refused calls and can still be committed.
    values.EndFill(3);
    EXPECT_EQ(values.GetCount(), 3);
}

// Swap is allowed during a fill and takes the pending buffer along: the doubles arrive in the
// first array while the second is now the one being filled. Whoever holds the pointer from
// BeginFill must then finish the fill on that second array.
TEST(GenValsFill, CancelAbandonsTheBufferAndSwapMovesIt) {
    ToGenValsOv values;
    ASSERT_NE(values.BeginFill(TYP_STRING, 3), nullptr);
    ToGenValsOv other = Doubles({1});
    values.Swap(other);
    EXPECT_EQ(values.GetType(), TYP_F64);
    EXPECT_EQ(other.GetType(), TYP_NONE);
    other.CancelFill();
    // After the cancel no fill is pending, so a late EndFill must not bring back a count of 3
    // without a buffer.
    other.EndFill(3);
    EXPECT_EQ(other.GetCount(), 0);
    EXPECT_EQ(other.GetType(), TYP_NONE);
}

TEST(GenValsAssign, FollowsTheTypeAndTheData) {
    ToGenValsOv values = Doubles({1, 2, 3});
    const std::int32_t three[] = {1, 2, 3};

    // Types that cannot be assigned leave the array as it was, whereas TYP_NONE at the end of this
    // test empties it.
    values.Assign(TYP_BLOB, three, 3);
    values.Assign(static_cast<cValTypOv>(15), three, 3);
    EXPECT_EQ(DoublesOf(values), (std::vector<double>{1, 2, 3}));

    // A count of 3 with a null source drops the values and the type. The count of zero further
    // down drops only the values and takes the new type, whatever the pointer is.
    values.SetValues(3, static_cast<const std::int32_t*>(nullptr));
    EXPECT_EQ(values.GetType(), TYP_NONE);
    EXPECT_EQ(values.GetCount(), 0);

    values.SetValues(0, three);
    EXPECT_EQ(values.GetType(), TYP_I32);
    EXPECT_EQ(values.GetCount(), 0);
    EXPECT_EQ(values.GetData(), nullptr);

    values.Assign(TYP_I32, three, 2);
    EXPECT_EQ(values.GetAsLong(1), 2);
    values.Assign(TYP_NONE, three, 2);
    EXPECT_EQ(values.GetType(), TYP_NONE);
    EXPECT_EQ(values.GetData(), nullptr);
}

// Each call replaces everything held before, the type included, so the count is 1 whatever came
// earlier. SetValue returns the array itself, which lets the checks read it in the same
// expression. A null character pointer, narrow or wide, is stored as one empty string and does not
// leave the array empty.
TEST(GenValsAssign, SetValueHoldsOneValue) {
    ToGenValsOv values = Doubles({1, 2, 3});
    EXPECT_EQ(values.SetValue(std::int16_t{-4}).GetCount(), 1);
    EXPECT_EQ(values.GetType(), TYP_I16);
    EXPECT_EQ(values.SetValue(u"text").GetType(), TYP_STRING);
    EXPECT_TRUE(values.GetString() == ko::xel::StringBase(u"text"));
    EXPECT_TRUE(values.SetValue("ansi").GetString() == ko::xel::StringBase(u"ansi"));
    EXPECT_TRUE(values.SetValue(static_cast<const char*>(nullptr)).GetString() ==
                ko::xel::StringBase());
    EXPECT_TRUE(values.SetValue(static_cast<const char16_t*>(nullptr)).GetString() ==
                ko::xel::StringBase());
    EXPECT_EQ(values.GetCount(), 1);
}

TEST(GenValsTruncate, KeepsAtMostN) {
    struct Case {
        std::int32_t n;
        std::vector<double> expected;
    };
    // A limit above the count, such as 5 for three values, changes nothing, and a limit of 0
    // empties the array.
    const Case cases[] = {{2, {1, 2}}, {5, {1, 2, 3}}, {3, {1, 2, 3}}, {0, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        ToGenValsOv values = Doubles({1, 2, 3});
        values.Truncate(c.n);
        EXPECT_EQ(DoublesOf(values), c.expected);
    }
}

// One request for a range out of the five values 1 to 5. In the refused cases the expected list is
// the 9 the destination held before, because an error must leave it unchanged.
struct RangeCase {
    std::int32_t start;
    std::int32_t n;
    std::vector<double> expected;
    cErrCodeOv code;
};

TEST(GenValsRange, CopiesUpToNValuesFromStart) {
    // A start equal to the count is legal and gives nothing, while one step further is a range
    // error. A length past the end is cut short, so start 3 with length 10 yields 4 and 5, and a
    // negative length counts as zero.
    const RangeCase cases[] = {
        {1, 2, {2, 3}, ERR_OK}, {3, 10, {4, 5}, ERR_OK}, {0, 5, {1, 2, 3, 4, 5}, ERR_OK},
        {5, 5, {}, ERR_OK},     {0, 0, {}, ERR_OK},      {2, -1, {}, ERR_OK},
        {6, 1, {9}, ERR_RANGE}, {-1, 1, {9}, ERR_RANGE},
    };
    const ToGenValsOv source = Doubles({1, 2, 3, 4, 5});
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << ", " << c.n);
        // Both destinations begin with one value, so the same table can show replacement on
        // success and preservation on failure.
        ToGenValsBufOv destination(TYP_F64, 1, Doubles({9}).GetData());
        ToGenValsOv copy = Doubles({9});
        EXPECT_EQ(CodeOf([&] { source.GetRange(c.start, c.n, destination); }), c.code);
        EXPECT_EQ(CodeOf([&] { source.CopyRangeTo(c.start, c.n, copy); }), c.code);
        EXPECT_EQ(destination.GetCount(), static_cast<std::int32_t>(c.expected.size()));
        // GetRange leaves a buffer of exact size. This holds for the refused cases too, where the
        // single 9 still fills its capacity of one.
        EXPECT_EQ(destination.GetCapacity(), destination.GetCount());
        EXPECT_EQ(DoublesOf(copy), c.expected);
        // An empty range does not pass on the source's type; the destination ends up untyped.
        if (c.expected.empty()) {
            EXPECT_EQ(copy.GetType(), TYP_NONE);
        }
    }
}

TEST(GenValsRange, CopyRangeToItselfIsRefused) {
    ToGenValsOv values = Doubles({1, 2});
    EXPECT_EQ(CodeOf([&] { values.CopyRangeTo(0, 1, values); }), ERR_BUSY);
    EXPECT_EQ(DoublesOf(values), (std::vector<double>{1, 2}));
}

TEST(GenValsRange, StringsAreCopiedNotShared) {
    const ToGenValsOv source = ThreeSamples(TYP_STRING);
    ToGenValsBufOv destination;
    source.GetRange(1, 2, destination);
    EXPECT_TRUE(destination.GetString(0) == ko::xel::StringBase(u"Name"));
    EXPECT_NE(destination.GetData(), source.GetData());
}

// One write of a source list into an initial list at a position. For a refused write the expected
// list repeats the initial one.
struct WriteCase {
    const char* what;
    std::vector<double> initial;
    std::int32_t position;
    std::vector<double> source;
    std::vector<double> expected;
    cErrCodeOv code;
};

// An empty list still gives an array of type double, since SetValues with a count of zero keeps
// the type. The empty cases below therefore have a typed array on either side.
ToGenValsOv DoublesFrom(const std::vector<double>& list) {
    ToGenValsOv values;
    values.SetValues(static_cast<std::int32_t>(list.size()), list.data());
    return values;
}

// A write may start anywhere from 0 up to the count, where it appends; a later start would leave a
// gap without values. The new count is the larger of the old count and position plus source count:
// two values at position 2 of three give max(3, 4) = 4.
TEST(GenValsWriteAt, WritesInPlaceOrGrows) {
    const WriteCase cases[] = {
        {"within the count", {1, 2, 3, 4}, 1, {9, 8}, {1, 9, 8, 4}, ERR_OK},
        {"beyond the count", {1, 2, 3}, 2, {9, 8}, {1, 2, 9, 8}, ERR_OK},
        {"at the end", {1, 2}, 2, {9}, {1, 2, 9}, ERR_OK},
        {"into an empty array", {}, 0, {5, 6}, {5, 6}, ERR_OK},
        {"empty source", {1, 2}, 1, {}, {1, 2}, ERR_OK},
        {"past the end", {1, 2}, 3, {9}, {1, 2}, ERR_RANGE},
        {"negative position", {1, 2}, -1, {9}, {1, 2}, ERR_RANGE},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.what);
        ToGenValsOv values = DoublesFrom(c.initial);
        const void* before = values.GetData();
        EXPECT_EQ(CodeOf([&] { values.WriteAt(c.position, DoublesFrom(c.source)); }), c.code);
        EXPECT_EQ(DoublesOf(values), c.expected);
        // When the result is no longer than the initial list, the buffer must stay in place. That
        // includes refused writes and an empty source.
        if (c.expected.size() <= c.initial.size()) {
            EXPECT_EQ(values.GetData(), before);
        }
    }
}

// Writing an array into itself is refused, since growing could free the source while it is still
// being read. A type mismatch is an error only if the destination holds values; the array that is
// merely typed as string below switches to the 32-bit type without complaint.
TEST(GenValsWriteAt, RefusesItselfAndOtherTypes) {
    ToGenValsOv values = Doubles({1, 2});
    EXPECT_EQ(CodeOf([&] { values.WriteAt(0, values); }), ERR_BUSY);
    ToGenValsOv longs;
    longs.SetValue(std::int32_t{3});
    EXPECT_EQ(CodeOf([&] { values.WriteAt(0, longs); }), ERR_TYPE_MISMATCH);
    EXPECT_EQ(DoublesOf(values), (std::vector<double>{1, 2}));

    // An array without values takes the source's type.
    ToGenValsOv typedEmpty(TYP_STRING, 0, nullptr);
    typedEmpty.WriteAt(0, longs);
    EXPECT_EQ(typedEmpty.GetType(), TYP_I32);
    EXPECT_EQ(typedEmpty.GetAsLong(), 3);
}

// Position 3 equals the count, so the array grows by one and the three old strings have to arrive
// intact in the new buffer. The longest sample is the one checked.
TEST(GenValsWriteAt, GrowingKeepsTheStringsOfTheHead) {
    ToGenValsOv values = ThreeSamples(TYP_STRING);
    ToGenValsOv tail;
    tail.SetValue(u"tail");
    values.WriteAt(3, tail);
    ASSERT_EQ(values.GetCount(), 4);
    EXPECT_TRUE(values.GetString(2) == ko::xel::StringBase(u"a longer text than the others"));
    EXPECT_TRUE(values.GetString(3) == ko::xel::StringBase(u"tail"));
}

TEST(GenValsWriteAt, CountBeyond32BitsIsARangeError) {
    // A lent buffer that claims the largest count; WriteAt must refuse before touching it.
    std::uint8_t bytes[2] = {};
    ToGenValsOv huge;
    ASSERT_TRUE(huge.Attach(TYP_U8, std::numeric_limits<std::int32_t>::max(), bytes));
    ToGenValsOv two;
    two.SetValues(2, bytes);
    // With M as the largest 32-bit count, the first write would end at M - 1 + 2 = M + 1. The
    // second starts at M, a legal position for appending, and would end at M + 2. Both sums
    // overflow 32 bits, so the check has to be made without relying on the wrapped result.
    EXPECT_EQ(CodeOf([&] { huge.WriteAt(std::numeric_limits<std::int32_t>::max() - 1, two); }),
              ERR_RANGE);
    EXPECT_EQ(CodeOf([&] { huge.WriteAt(std::numeric_limits<std::int32_t>::max(), two); }),
              ERR_RANGE);
}

// The last valid index is one below the count. The type is checked before the index: an untyped
// empty array answers ERR_TYPE_NOT_ALLOWED for index 0 where a range error would also fit. Attach
// accepts a blob, but it has no elements that could be addressed.
TEST(GenValsElementAt, AddressesHeldElementsOnly) {
    ToGenValsOv values = Doubles({1, 2, 3});
    EXPECT_EQ(*static_cast<double*>(values.ElementAt_(2)), 3);
    EXPECT_EQ(CodeOf([&] { values.ElementAt_(3); }), ERR_RANGE);
    EXPECT_EQ(CodeOf([&] { values.ElementAt_(-1); }), ERR_RANGE);
    double lent[1] = {};
    ToGenValsOv blob;
    ASSERT_TRUE(blob.Attach(TYP_BLOB, 1, lent));
    EXPECT_EQ(CodeOf([&] { blob.ElementAt_(0); }), ERR_TYPE_NOT_ALLOWED);
    EXPECT_EQ(CodeOf([&] { ToGenValsOv().ElementAt_(0); }), ERR_TYPE_NOT_ALLOWED);
}

// Arrays that claim values but have no data, as the adopting constructor and Attach can make
// them: they hold no values, and nothing reads through their null pointer.
TEST(GenValsWithoutData, HoldNoValues) {
    ToGenValsOv adopted(TYP_F64, 3, nullptr, true);
    ToGenValsOv attached;
    ASSERT_TRUE(attached.Attach(TYP_F64, 3, nullptr));
    for (ToGenValsOv* each : {&adopted, &attached}) {
        SCOPED_TRACE(each == &adopted ? "adopted" : "attached");
        ToGenValsOv& values = *each;
        ToGenValsOv twin(TYP_F64, 3, nullptr, true);
        // GetCount still reports the claimed 3, so a caller cannot take a positive count as proof
        // that elements exist.
        EXPECT_EQ(values.GetCount(), 3);
        EXPECT_EQ(CodeOf([&] { values.ElementAt_(0); }), ERR_RANGE);
        EXPECT_EQ(CodeOf([&] { values.GetAsDouble(0); }), ERR_NO_DATA);
        ToGenValsBufOv range(TYP_F64, 1, Doubles({9}).GetData());
        // Ranges treat the array as having zero values: start 0 is the end and gives nothing,
        // start 1 is already out of range.
        values.GetRange(0, 2, range);
        EXPECT_EQ(range.GetCount(), 0);
        EXPECT_EQ(CodeOf([&] { values.GetRange(1, 2, range); }), ERR_RANGE);
        // Two arrays without data are equal if type and claimed count agree, but neither order of
        // comparison may match them with real values.
        EXPECT_TRUE(values == twin);
        EXPECT_FALSE(values == Doubles({1, 2, 3}));
        EXPECT_FALSE(Doubles({1, 2, 3}) == values);
        // The write starts from nothing, so the claimed count of 3 is gone and one value remains.
        values.WriteAt(0, Doubles({7}));
        EXPECT_EQ(DoublesOf(values), (std::vector<double>{7}));
    }
}

// One stored value and what each of the ten converting readers must return for it. The table rows
// fill these members by position, so their order here and in the rows has to stay the same.
struct ReadCase {
    const char* what;
    ToGenValsOv values;
    double asDouble;
    float asFloat;
    std::uint8_t asByte;
    std::int16_t asShort;
    std::int32_t asLong;
    std::int64_t asLongLong;
    std::uint64_t asULongLong;
    std::uint32_t asULong;
    std::uint16_t asUShort;
    std::int8_t asSByte;
};

// The type of the argument picks the SetValue overload and with it the element type. One(2.9)
// stores a double, One(1e10f) a float, and narrow integers need an explicit type such as
// std::int16_t{-300}.
template <class T> ToGenValsOv One(T value) {
    ToGenValsOv values;
    values.SetValue(value);
    return values;
}

// Floating values are truncated towards zero and limited to the range of the target, while
// integers keep just their low bits. So -2.9 reads as -2 when signed and as 0 when unsigned, but
// the integer -1 reads as 255 in a byte.
TEST(GenValsReaders, ConvertAsCWithFloatsSaturating) {
    constexpr auto i32max = std::numeric_limits<std::int32_t>::max();
    constexpr auto i64max = std::numeric_limits<std::int64_t>::max();
    constexpr auto u64max = std::numeric_limits<std::uint64_t>::max();
    constexpr auto u32max = std::numeric_limits<std::uint32_t>::max();
    // The wrapped numbers can be checked by hand: 300 - 256 = 44, -300 + 512 = 212 as a byte and
    // 212 - 256 = -44 as a signed byte, 65536 - 300 = 65236. The low 32 bits of 2^40 are zero, so
    // every narrower integer reads 0. The largest unsigned 64-bit value has no exact double and
    // rounds up to 2^64; likewise the largest unsigned 32-bit value becomes 2^32 as a float.
    const ReadCase cases[] = {
        {"double truncated", One(2.9), 2.9, 2.9f, 2, 2, 2, 2, 2, 2, 2, 2},
        {"negative double", One(-2.9), -2.9, -2.9f, 0, -2, -2, -2, 0, 0, 0, -2},
        {"huge double", One(1e30), 1e30, 1e30f, 255, 32767, i32max, i64max, u64max, u32max, 65535,
         127},
        {"huge negative double", One(-1e30), -1e30, -1e30f, 0, -32768,
         std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int64_t>::min(), 0, 0,
         0, -128},
        {"float", One(1e10f), 1e10, 1e10f, 255, 32767, i32max, 10000000000, 10000000000, u32max,
         65535, 127},
        {"long wraps", One(std::int32_t{300}), 300, 300, 44, 300, 300, 300, 300, 300, 300, 44},
        {"minus one", One(std::int32_t{-1}), -1, -1, 255, -1, -1, -1, u64max, u32max, 65535, -1},
        {"largest unsigned 64", One(u64max), 18446744073709551616.0, 18446744073709551616.0f, 255,
         -1, -1, -1, u64max, u32max, 65535, -1},
        {"signed byte", One(std::int8_t{-5}), -5, -5, 251, -5, -5, -5,
         static_cast<std::uint64_t>(-5), static_cast<std::uint32_t>(-5), 65531, -5},
        {"byte", One(std::uint8_t{200}), 200, 200, 200, 200, 200, 200, 200, 200, 200, -56},
        {"short", One(std::int16_t{-300}), -300, -300, 212, -300, -300, -300,
         static_cast<std::uint64_t>(-300), static_cast<std::uint32_t>(-300), 65236, -44},
        {"unsigned short", One(std::uint16_t{65535}), 65535, 65535, 255, -1, 65535, 65535, 65535,
         65535, 65535, -1},
        {"unsigned long", One(u32max), 4294967295.0, 4294967296.0f, 255, -1, -1, u32max, u32max,
         u32max, 65535, -1},
        {"long long", One(std::int64_t{1} << 40), 1099511627776.0, 1099511627776.0f, 0, 0, 0,
         std::int64_t{1} << 40, std::uint64_t{1} << 40, 0, 0, 0},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.what);
        const ToGenValsOv& v = c.values;
        EXPECT_EQ(v.GetAsDouble(), c.asDouble);
        EXPECT_EQ(v.GetAsFloat(), c.asFloat);
        EXPECT_EQ(v.GetAsByte(), c.asByte);
        EXPECT_EQ(v.GetAsShort(), c.asShort);
        EXPECT_EQ(v.GetAsLong(), c.asLong);
        EXPECT_EQ(v.GetAsLongLong(), c.asLongLong);
        EXPECT_EQ(v.GetAsULongLong(), c.asULongLong);
        EXPECT_EQ(v.GetAsULong(), c.asULong);
        EXPECT_EQ(v.GetAsUShort(), c.asUShort);
        EXPECT_EQ(v.GetAsSByte(), c.asSByte);
    }
    // NaN stays outside the table because it never compares equal to itself under EXPECT_EQ. It
    // passes through to float and becomes zero for integers.
    const ToGenValsOv nan = One(std::numeric_limits<double>::quiet_NaN());
    EXPECT_TRUE(std::isnan(nan.GetAsFloat()));
    EXPECT_EQ(nan.GetAsLong(), 0);
    EXPECT_EQ(nan.GetAsULongLong(), 0u);
}

// All ten converting readers must report the same code for the same fault. An index beyond the
// count wins over missing data, and element types that are not numbers give a mismatch.
TEST(GenValsReaders, CheckIndexThenDataThenType) {
    using Reader = std::function<void(const ToGenValsOv&, std::int32_t)>;
    const Reader readers[] = {
        [](const ToGenValsOv& v, std::int32_t i) { v.GetAsDouble(i); },
        [](const ToGenValsOv& v, std::int32_t i) { v.GetAsFloat(i); },
        [](const ToGenValsOv& v, std::int32_t i) { v.GetAsByte(i); },
        [](const ToGenValsOv& v, std::int32_t i) { v.GetAsShort(i); },
        [](const ToGenValsOv& v, std::int32_t i) { v.GetAsLong(i); },
        [](const ToGenValsOv& v, std::int32_t i) { v.GetAsLongLong(i); },
        [](const ToGenValsOv& v, std::int32_t i) { v.GetAsULongLong(i); },
        [](const ToGenValsOv& v, std::int32_t i) { v.GetAsULong(i); },
        [](const ToGenValsOv& v, std::int32_t i) { v.GetAsUShort(i); },
        [](const ToGenValsOv& v, std::int32_t i) { v.GetAsSByte(i); },
    };
    // Real memory stands behind both arrays, so neither a null pointer nor a bad index can be the
    // cause of the expected mismatch.
    double lent[2] = {};
    ToGenValsOv blob;
    blob.Attach(TYP_BLOB, 2, lent);
    ToGenValsOv unknown;
    unknown.Attach(static_cast<cValTypOv>(15), 2, lent);
    struct Case {
        const char* what;
        const ToGenValsOv* values;
        std::int32_t index;
        cErrCodeOv code;
    };
    const ToGenValsOv doubles = Doubles({1, 2});
    const ToGenValsOv withoutData(TYP_F64, 2, nullptr, true);
    const ToGenValsOv times = ThreeSamples(TYP_TIME);
    const ToGenValsOv strings = ThreeSamples(TYP_STRING);
    const ToGenValsOv references = ThreeSamples(TYP_REF);
    const Case cases[] = {
        {"last value", &doubles, 1, ERR_OK},
        {"index at the count", &doubles, 2, ERR_RANGE},
        {"negative index", &doubles, -1, ERR_RANGE},
        {"no data", &withoutData, 0, ERR_NO_DATA},
        {"no data, index beyond", &withoutData, 2, ERR_RANGE},
        {"times", &times, 0, ERR_TYPE_MISMATCH},
        {"strings", &strings, 0, ERR_TYPE_MISMATCH},
        {"references", &references, 0, ERR_TYPE_MISMATCH},
        {"blob", &blob, 0, ERR_TYPE_MISMATCH},
        {"unknown type", &unknown, 0, ERR_TYPE_MISMATCH},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const Reader& read : readers)
            EXPECT_EQ(CodeOf([&] { read(*c.values, c.index); }), c.code);
    }
}

// Here a is the left operand. The order matters, because the tolerance for floating values is
// measured from that side.
struct EqualityCase {
    const char* what;
    ToGenValsOv a;
    ToGenValsOv b;
    bool equal;
};

ToGenValsOv Floats(std::initializer_list<float> list) {
    ToGenValsOv values;
    values.SetValues(static_cast<std::int32_t>(list.size()), list.begin());
    return values;
}

// Makes times that differ in nothing but their lowest word, a difference far too small to set
// through the constructor's double. The word is written straight into the array's own buffer.
ToGenValsOv Time(std::uint32_t lowestWord) {
    ToTimeOv time(63000000000.0);
    ToGenValsOv values;
    values.SetValue(time);
    // The lowest 32-bit word of the fraction is the first word of the object.
    std::uint32_t* words = static_cast<std::uint32_t*>(values.GetData());
    words[0] = lowestWord;
    return values;
}

TEST(GenValsEquality, ComparesTypeCountAndElements) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double signalingNan = std::numeric_limits<double>::signaling_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const double denormal = std::numeric_limits<double>::denorm_min();
    const double smallestNormal = std::numeric_limits<double>::min();
    const float floatNan = std::numeric_limits<float>::quiet_NaN();
    // Handles compare by key and entity name, not by address: the second instance equals the
    // first, while the third differs in name and the fourth in key. They are declared before the
    // table, so they outlive the arrays that hold pointers to them.
    FakePluginInstance first(1, u"Test");
    FakePluginInstance sameKeyAndName(1, u"Test");
    FakePluginInstance sameKeyOtherName(1, u"Unit");
    FakePluginInstance otherKey(2, u"Test");
    // The parameter type converts each argument to the interface pointer first. Without it One
    // would deduce the fake's own pointer type, or std::nullptr_t for a null handle.
    auto refs = [](Orvel::IPluginInstanceOv* handle) { return One(handle); };
    // The tolerance for doubles is 2^-52 times the left value. For 2.0 that is 2^-51, so 2.0 -
    // 2^-51 just matches; with the operands reversed the bound is slightly smaller and the same
    // pair differs. Floats follow the same rule with 2^-23. Zeros of opposite sign differ, and a
    // NaN equals a NaN of its own kind. The integers 2^60 and 2^60 + 1 would be the same number as
    // doubles, so this row fails if integers are ever compared that way.
    const EqualityCase cases[] = {
        {"equal doubles", Doubles({1, 2}), Doubles({1, 2}), true},
        {"different counts", Doubles({1, 2}), Doubles({1}), false},
        {"different types", Doubles({1}), Floats({1}), false},
        {"both empty", ToGenValsOv(), ToGenValsOv(), true},
        {"both typed without values", Doubles({}), Doubles({}), true},
        {"double and next but one", Doubles({1.0}), Doubles({1.0 + 0x1p-51}), false},
        {"double within 2^-52 of the first", Doubles({1.0}), Doubles({1.0 + 0x1p-52}), true},
        {"bound relative to the first", Doubles({2.0}), Doubles({2.0 - 0x1p-51}), true},
        {"bound relative to the first, reversed", Doubles({2.0 - 0x1p-51}), Doubles({2.0}), false},
        {"plus and minus zero", Doubles({0.0}), Doubles({-0.0}), false},
        {"NaN and NaN", Doubles({nan}), Doubles({nan}), true},
        {"quiet and signalling NaN", Doubles({nan}), Doubles({signalingNan}), false},
        {"infinities", Doubles({inf}), Doubles({inf}), true},
        {"opposite infinities", Doubles({inf}), Doubles({-inf}), false},
        {"normal and denormal", Doubles({smallestNormal}), Doubles({smallestNormal - denormal}),
         false},
        {"denormals apart", Doubles({denormal}), Doubles({2 * denormal}), false},
        {"float within 2^-23", Floats({2.0f}), Floats({2.0f - 0x1p-22f}), true},
        {"float bound relative to the first", Floats({2.0f - 0x1p-22f}), Floats({2.0f}), false},
        {"float NaN", Floats({floatNan}), Floats({floatNan}), true},
        {"float zeros", Floats({0.0f}), Floats({-0.0f}), false},
        {"integers exactly", One(std::int64_t{1} << 60), One((std::int64_t{1} << 60) + 1), false},
        {"strings by code units", One(u"Name"), One(u"NAME"), false},
        {"equal strings", One(u"Name"), One(u"Name"), true},
        {"times in all words", Time(0), Time(1), false},
        {"equal times", Time(5), Time(5), true},
        {"same handle", refs(&first), refs(&first), true},
        {"handles of one instance", refs(&first), refs(&sameKeyAndName), true},
        {"same key, other entity", refs(&first), refs(&sameKeyOtherName), false},
        {"other key", refs(&first), refs(&otherKey), false},
        {"null and handle", refs(nullptr), refs(&first), false},
        {"null and null", refs(nullptr), refs(nullptr), true},
    };
    for (const EqualityCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.a == c.b, c.equal);
        EXPECT_EQ(c.a != c.b, !c.equal);
    }
}

// Both arrays share type number, count and even the buffer, yet without a known type their
// elements cannot be compared. Only an array compared with itself is equal.
TEST(GenValsEquality, UnknownTypesNeverMatch) {
    double lent[1] = {};
    ToGenValsOv a;
    ToGenValsOv b;
    a.Attach(static_cast<cValTypOv>(15), 1, lent);
    b.Attach(static_cast<cValTypOv>(15), 1, lent);
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(a == a);
}

// Arrays hold handles as plain pointers: copying, assigning, taking ranges, writing and clearing
// leave the reference counts alone. Only ReleaseAndClear gives references back, one for each
// handle that is not null. When several arrays share handles, it may be called on just one of
// them, or the same references are released twice.
TEST(GenValsReferences, CopiesAddNoReferenceAndReleaseAndClearReleasesOnce) {
    FakePluginInstance a(10, u"Test");
    FakePluginInstance b(11, u"Test");
    Orvel::IPluginInstanceOv* const handles[] = {&a, nullptr, &b, &a};
    {
        ToGenValsOv values;
        values.SetValues(4, handles);
        ToGenValsOv copy(values);
        ToGenValsOv assigned;
        assigned = values;
        ToGenValsBufOv range;
        values.GetRange(1, 3, range);
        ToGenValsOv written = ThreeSamples(TYP_REF);
        written.WriteAt(3, values);
        copy.Clear();
        // The sum covers all four counters, so a single AddRef or Release from any of the steps
        // above would show.
        EXPECT_EQ(a.addRefCalls + a.releaseCalls + b.addRefCalls + b.releaseCalls, 0u);

        values.ReleaseAndClear();
        EXPECT_EQ(values.GetType(), TYP_NONE);
        EXPECT_EQ(values.GetCount(), 0);
    }
    // a is held twice, b once; destroying the copies released nothing more.
    EXPECT_EQ(a.releaseCalls, 2u);
    EXPECT_EQ(b.releaseCalls, 1u);
    EXPECT_EQ(a.addRefCalls + b.addRefCalls, 0u);
}

TEST(GenValsReferences, ReleaseAndClearLeavesOtherTypesAlone) {
    ToGenValsOv values = Doubles({1, 2});
    // Without handles to release this acts as a plain Clear.
    values.ReleaseAndClear();
    EXPECT_EQ(values.GetType(), TYP_NONE);
    ToGenValsOv filling;
    ASSERT_NE(filling.BeginFill(TYP_REF, 2), nullptr);
    // During a fill the call is ignored, so the reserved slots are neither released nor freed and
    // EndFill can still commit both.
    filling.ReleaseAndClear();
    filling.EndFill(2);
    EXPECT_EQ(filling.GetCount(), 2);
}

// Ownership can be handed over once; the second call finds nothing left to give. The array still
// points to the buffer until Clear, which then only forgets the pointer.
TEST(GenValsOwnership, ReleasedBufferGoesToTheCaller) {
    ToGenValsOv values = ThreeSamples(TYP_STRING);
    void* buffer = values.GetData();
    EXPECT_TRUE(values.ReleaseOwnership());
    EXPECT_FALSE(values.ReleaseOwnership());
    values.Clear();
    EXPECT_EQ(values.GetData(), nullptr);
    // The strings are still alive until the caller frees them.
    EXPECT_TRUE(static_cast<ko::xel::StringBase*>(buffer)[1] == ko::xel::StringBase(u"Name"));
    // The caller has to free with the same element type, since the strings must be destroyed
    // before their memory goes.
    OvDelete(TYP_STRING, buffer);
}

} // namespace
