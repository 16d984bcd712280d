/*
 * Checks the two record types that pair a start position and a count with a set of values, one
 * bound to an attribute and the other to a name. Both copy their values deeply and exchange them
 * by Swap, but an attribute record without an attribute refuses to be copied. The last test puts
 * both into a growing Vector, where each insertion depends on those copy rules. Refusals are
 * compared as error codes obtained through CodeOf.
 */
#include "foundation/Vector.h"
#include "values/ToAttrValsOv.h"
#include "values/ToNamedValsOv.h"

#include "GenValsTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace Orvel;

// Records only carry the attribute pointer; any address stands for one.
IAttributeOv* SomeAttribute() {
    // Being static, the variable gives the same address on every call, so pointers from separate
    // calls compare equal. The result must never be dereferenced, as no attribute object lies
    // behind it.
    static int attribute;
    return reinterpret_cast<IAttributeOv*>(&attribute);
}

TEST(AttrVals, DefaultsAndConstructors) {
    const ToAttrValsOv empty;
    EXPECT_EQ(empty.GetFirst(), 1);
    EXPECT_EQ(empty.GetCount(), 0);
    EXPECT_EQ(empty.GetValues().GetType(), TYP_NONE);
    EXPECT_EQ(CodeOf([&] { empty.GetAttribute(); }), ERR_NO_DATA);

    // With values given, the count is taken from them: three doubles starting at position 4 give a
    // count of 3. The record holds its own copy, hence equal contents at a different address.
    const ToGenValsOv values = Doubles({1, 2, 3});
    const ToAttrValsOv withValues(SomeAttribute(), 4, values);
    EXPECT_EQ(withValues.GetAttribute(), SomeAttribute());
    EXPECT_EQ(withValues.GetFirst(), 4);
    EXPECT_EQ(withValues.GetCount(), 3);
    EXPECT_TRUE(withValues.GetValues() == values);
    EXPECT_NE(withValues.GetValues().GetData(), values.GetData());

    // An integer as third argument is the count itself, so a record can cover 7 positions while
    // holding no values yet.
    const ToAttrValsOv positions(SomeAttribute(), 2, 7);
    EXPECT_EQ(positions.GetCount(), 7);
    EXPECT_EQ(positions.GetValues().GetCount(), 0);
}

TEST(AttrVals, CopyingNeedsAnAttribute) {
    const ToAttrValsOv source(SomeAttribute(), 3, Doubles({5, 6}));
    const ToAttrValsOv copy(source);
    EXPECT_EQ(copy.GetAttribute(), SomeAttribute());
    EXPECT_EQ(copy.GetFirst(), 3);
    EXPECT_TRUE(copy.GetValues() == source.GetValues());
    EXPECT_NE(copy.GetValues().GetData(), source.GetValues().GetData());

    ToAttrValsOv assigned;
    assigned = source;
    EXPECT_EQ(assigned.GetCount(), 2);

    // The record is given a value first, which shows that the refusal depends on the missing
    // attribute and not on empty values.
    ToAttrValsOv withoutAttribute;
    withoutAttribute.GetValues() = Doubles({1});
    EXPECT_EQ(CodeOf([&] { ToAttrValsOv{withoutAttribute}; }), ERR_NO_DATA);
    EXPECT_EQ(CodeOf([&] { assigned = withoutAttribute; }), ERR_NO_DATA);
    // A refused assignment leaves the target as it was.
    EXPECT_EQ(assigned.GetAttribute(), SomeAttribute());
    // The target still holds 5 and 6, so the attribute has to be checked before any member is
    // overwritten.
    EXPECT_TRUE(assigned.GetValues() == source.GetValues());
    // Assigning a record to itself is no copy and needs no attribute.
    const ToAttrValsOv& itself = withoutAttribute;
    EXPECT_EQ(CodeOf([&] { withoutAttribute = itself; }), ERR_OK);
}

// The start position counts from 1 and the index from 0, so 7 becomes 6. Positions below 1 are
// held at index 0, as with -3.
TEST(AttrVals, FirstIndex0) {
    struct Case {
        std::int32_t first;
        std::int32_t index0;
    };
    for (const Case c : {Case{1, 0}, Case{0, 0}, Case{7, 6}, Case{-3, 0}}) {
        SCOPED_TRACE(c.first);
        EXPECT_EQ(ToAttrValsOv(SomeAttribute(), c.first, 1).GetFirstIndex0(), c.index0);
    }
}

// Unlike copying, swapping also works when one side has no attribute: the empty state, with its
// first position 1, simply moves over to the other record.
TEST(AttrVals, SwapExchangesEverything) {
    ToAttrValsOv a(SomeAttribute(), 3, Doubles({5}));
    ToAttrValsOv b;
    a.Swap(b);
    EXPECT_EQ(CodeOf([&] { a.GetAttribute(); }), ERR_NO_DATA);
    EXPECT_EQ(a.GetFirst(), 1);
    EXPECT_EQ(b.GetFirst(), 3);
    EXPECT_EQ(b.GetCount(), 1);
    EXPECT_EQ(b.GetValues().GetAsDouble(), 5);
}

// A named record starts at position 0 by default, whereas an attribute record starts at 1. Passing
// a type sets only the type of the values; no data is allocated, even with a count of 1.
TEST(NamedVals, DefaultsAndConstructors) {
    const ToNamedValsOv empty;
    EXPECT_EQ(empty.GetFirst(), 0);
    EXPECT_EQ(empty.GetCount(), 0);
    EXPECT_TRUE(empty.GetName().IsEmpty());

    const ToNamedValsOv typed(u"NOVALUE", 1, 1, TYP_F64);
    EXPECT_TRUE(typed.GetName() == ko::xel::StringBase(u"NOVALUE"));
    EXPECT_EQ(typed.GetFirst(), 1);
    EXPECT_EQ(typed.GetCount(), 1);
    EXPECT_EQ(typed.GetValues().GetType(), TYP_F64);
    EXPECT_EQ(typed.GetValues().GetData(), nullptr);

    // Also a type without elements is kept.
    EXPECT_EQ(ToNamedValsOv(u"blob", 1, 1, TYP_BLOB).GetValues().GetType(), TYP_BLOB);

    const ToNamedValsOv untyped(u"name", 2, 5);
    EXPECT_EQ(untyped.GetValues().GetType(), TYP_NONE);
    EXPECT_EQ(untyped.GetCount(), 5);
}

TEST(NamedVals, CopiesAreDeepAndSwapMovesTheNames) {
    ToNamedValsOv source(u"name", 2, 3);
    source.GetValues() = ThreeSamples(TYP_STRING);
    ToNamedValsOv copy(source);
    EXPECT_TRUE(copy.GetValues() == source.GetValues());
    EXPECT_NE(copy.GetValues().GetData(), source.GetValues().GetData());
    ToNamedValsOv assigned;
    assigned = source;
    const ToNamedValsOv& itself = assigned;
    assigned = itself;
    EXPECT_TRUE(assigned.GetName() == ko::xel::StringBase(u"name"));
    EXPECT_EQ(assigned.GetFirst(), 2);
    EXPECT_TRUE(assigned.GetValues() == source.GetValues());

    ToNamedValsOv other(u"other", 9, 1, TYP_I32);
    // The address is taken before the swap, so finding it in the other record afterwards proves
    // that the buffer changed hands and was not copied.
    const void* sourceData = source.GetValues().GetData();
    source.Swap(other);
    EXPECT_TRUE(source.GetName() == ko::xel::StringBase(u"other"));
    EXPECT_EQ(source.GetFirst(), 9);
    EXPECT_EQ(other.GetValues().GetData(), sourceData);
    EXPECT_TRUE(other.GetName() == ko::xel::StringBase(u"name"));
}

// The lists of the plugin transfer copy their records with the records' own rules.
TEST(RecordLists, GrowByCopyingRecords) {
    ko::xel::Vector<ToNamedValsOv> named;
    for (std::int32_t i = 1; i <= 5; ++i) {
        ToNamedValsOv record(u"NOVALUE", i, 1);
        // Each record gets its own number as value, so a mix-up of elements while the list grows
        // would show in the checks below.
        record.GetValues().SetValue(static_cast<double>(i));
        named.PushBack(record);
    }
    ASSERT_EQ(named.Size(), 5u);
    EXPECT_EQ(named.At(4)->GetFirst(), 5);
    EXPECT_EQ(named.At(0)->GetValues().GetAsDouble(), 1);

    ko::xel::Vector<ToAttrValsOv> records;
    records.PushBack(ToAttrValsOv(SomeAttribute(), 1, Doubles({1})));
    // The refused copy must not leave a half-made element behind: the size stays 1 and the first
    // record is still readable.
    EXPECT_EQ(CodeOf([&] { records.PushBack(ToAttrValsOv()); }), ERR_NO_DATA);
    ASSERT_EQ(records.Size(), 1u);
    EXPECT_EQ(records.At(0)->GetValues().GetAsDouble(), 1);
}

} // namespace
