/*
 * Exercises the attribute store of an instance through its public calls, and at the end the small
 * flag word. The store is driven from empty: a name is added with a type, then given a value,
 * read, unset, listed or deleted, with two kinds of change tracked beside the values, modified
 * marks and remembered deleted names. One test goes through the accepted types, one through
 * naming, conversion and listing rules. A third makes the allocations of an operation fail in
 * turn. The steps inside a test build on each other, so moving one alters what the later ones
 * expect.
 */
#include "model/ToInstAttrStoreOv.h"
#include "model/ToFlagsOv.h"

#include "foundation/osdep/TaskAllocator.h"
#include "values/ToConvertOv.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

using ko::xel::StringBase;
using ko::xel::Vector;
using ko::xel::osdep::ScopedAllocationFailure;
using namespace Orvel;

// Copies the list into standard strings that gtest can compare and print. The order is kept, so a
// comparison with the result also pins the order in which the store lists its names.
std::vector<std::u16string> Names(const Vector<StringBase>& list) {
    std::vector<std::u16string> names;
    for (const StringBase* name = list.Begin(); name != list.End(); ++name)
        names.emplace_back(name->CStr());
    return names;
}

// Runs each row against a fresh store. A refused type must leave the store empty; an accepted one
// is followed through adding, setting and reading back with source, stored and target type equal,
// which is why no converter is passed.
TEST(InstAttrStore, TypesRefusedAcceptedAndHeld) {
    struct Case {
        std::int32_t type;
        cErrCodeOv added;
        bool holds;
    };
    const Case cases[] = {
        {0, ERR_TYPE_MISMATCH, false},
        {1, ERR_OK, true},
        {2, ERR_OK, true},
        {3, ERR_OK, true},
        {4, ERR_TYPE_MISMATCH, false},
        {5, ERR_OK, true},
        {6, ERR_OK, true},
        {7, ERR_OK, true},
        {8, ERR_OK, true},
        {9, ERR_TYPE_MISMATCH, false},
        {10, ERR_TYPE_MISMATCH, false},
        {11, ERR_TYPE_MISMATCH, false},
        {12, ERR_TYPE_MISMATCH, false},
        {13, ERR_TYPE_MISMATCH, false},
        {14, ERR_OK, false},
        {99, ERR_OK, false},
        {-1, ERR_OK, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        ToInstAttrStoreOv store;
        const auto type = static_cast<cValTypOv>(c.type);
        // The name is added as "a" and asked for as "A" below, so a lookup that minds case fails
        // in this test already.
        ASSERT_EQ(store.AddAttribute(type, u"a"), c.added);
        if (c.added != ERR_OK) {
            EXPECT_EQ(store.Count(), 0);
            continue;
        }
        EXPECT_EQ(store.GetType(u"A"), type);
        EXPECT_EQ(ToInstAttrValueOv::HoldsContent(type), c.holds);
        // A type without content is set by any value and reads back nothing, with 0.
        const std::uint64_t eight = 0x0102030405060708;
        // Holds for the plain number types, whose bytes are taken as they are; strings and times
        // need an object of their own type behind the untyped pointer, hence the two replacements
        // below.
        const void* same = &eight;
        const StringBase text(u"txt");
        const ToTimeOv time(2001, 2, 3, 4, 5, 6);
        if (type == TYP_STRING)
            same = &text;
        if (type == TYP_TIME)
            same = &time;
        ASSERT_EQ(store.SetValue(u"a", same, type, nullptr), ERR_OK);
        std::uint8_t isSet = 0;
        ASSERT_EQ(store.IsSet(u"a", isSet), ERR_OK);
        EXPECT_EQ(isSet, 1);
        if (type == TYP_STRING) {
            StringBase out;
            ASSERT_EQ(store.GetValue(u"a", &out, type, nullptr), ERR_OK);
            EXPECT_EQ(std::u16string(out.CStr()), u"txt");
        } else if (type == TYP_TIME) {
            ToTimeOv out;
            ASSERT_EQ(store.GetValue(u"a", &out, type, nullptr), ERR_OK);
            EXPECT_EQ(out, time);
        } else {
            std::uint64_t out = 0;
            ASSERT_EQ(store.GetValue(u"a", &out, type, nullptr), ERR_OK);
            // Bytes the type should write into out, with 0 for types that have no content. For
            // type 2 the width is 2, the mask is 0xFFFF and out must be 0x0708. The upper bytes
            // stay 0 because out starts at 0, so a read that writes too much shows up.
            const std::size_t width = c.type == 1   ? 1
                                      : c.type == 2 ? 2
                                      : c.type == 3 ? 4
                                      : c.type == 5 ? 4
                                      : c.type == 6 ? 8
                                                    : 0;
            // Width 8 is handled apart because shifting a 64-bit one by 64 is undefined. Width 0
            // gives (1 << 0) - 1 = 0, so out must still be 0.
            const std::uint64_t mask = width == 8 ? ~0ull : (1ull << (8 * width)) - 1;
            EXPECT_EQ(out, eight & mask);
        }
    }
}

TEST(InstAttrStore, EdgeCases) {
    const ToConvertOv converter;
    ToInstAttrStoreOv store;
    // Case variants are one name, spelled as first added.
    ASSERT_EQ(store.AddAttribute(TYP_F64, u"Gain"), ERR_OK);
    // The clash is found by name alone, and the refused call must not replace the type: the lookup
    // that follows still gives TYP_F64.
    EXPECT_EQ(store.AddAttribute(TYP_I32, u"GAIN"), ERR_NAME_EXISTS);
    EXPECT_EQ(store.GetType(u"gAiN"), TYP_F64);
    EXPECT_EQ(store.GetType(u"other"), TYP_NONE);
    Vector<StringBase> list;
    ASSERT_EQ(store.List(list), ERR_OK);
    EXPECT_EQ(Names(list), std::vector<std::u16string>{u"Gain"});

    // Unknown names.
    std::uint8_t flag = 7;
    double d = 0;
    EXPECT_EQ(store.DeleteAttribute(u"x", false), ERR_ATTR_NOT_FOUND);
    EXPECT_EQ(store.SetValue(u"x", &d, TYP_F64, &converter), ERR_ATTR_NOT_FOUND);
    EXPECT_EQ(store.GetValue(u"x", &d, TYP_F64, &converter), ERR_ATTR_NOT_FOUND);
    EXPECT_EQ(store.IsSet(u"x", flag), ERR_ATTR_NOT_FOUND);
    EXPECT_EQ(store.UnSet(u"x"), ERR_ATTR_NOT_FOUND);
    EXPECT_EQ(store.UnsetModified(u"x"), ERR_ATTR_NOT_FOUND);
    EXPECT_EQ(store.Find(u"x"), nullptr);

    // A new name has no value and is modified; UnSet does not make it modified.
    EXPECT_EQ(store.GetValue(u"gain", &d, TYP_F64, &converter), ERR_NOT_SET);
    // The list still holds "Gain" from the call to List. One entry afterwards shows that
    // ListModified replaces the contents, unlike ListDeleted, which appends.
    ASSERT_EQ(store.ListModified(list), ERR_OK);
    EXPECT_EQ(Names(list), std::vector<std::u16string>{u"Gain"});
    ASSERT_EQ(store.UnsetModified(u"GAIN"), ERR_OK);
    EXPECT_FALSE(store.AreModified());
    ASSERT_EQ(store.UnSet(u"Gain"), ERR_OK);
    EXPECT_FALSE(store.AreModified());

    // A long into a double attribute is stored as double; read as text it is the converter's
    // text form. Without a converter differing types answer 85.
    const std::int32_t seven = 7;
    EXPECT_EQ(store.SetValue(u"Gain", &seven, TYP_I32, nullptr), ERR_NO_CONVERTER);
    ASSERT_EQ(store.SetValue(u"Gain", &seven, TYP_I32, &converter), ERR_OK);
    EXPECT_TRUE(store.Find(u"gain")->IsModified());
    // Reading as TYP_F64 with no converter works because the value is already held as a double;
    // had the long been stored unchanged, this would answer ERR_NO_CONVERTER.
    ASSERT_EQ(store.GetValue(u"Gain", &d, TYP_F64, nullptr), ERR_OK);
    EXPECT_EQ(d, 7.0);
    StringBase text;
    EXPECT_EQ(store.GetValue(u"Gain", &text, TYP_STRING, nullptr), ERR_NO_CONVERTER);
    ASSERT_EQ(store.GetValue(u"Gain", &text, TYP_STRING, &converter), ERR_OK);
    StringBase expected;
    const double seven_d = 7.0;
    // The expected text comes from the same converter, so this does not depend on how a double is
    // formatted.
    ASSERT_EQ(converter.Convert(&expected, TYP_STRING, &seven_d, TYP_F64, 1, nullptr), ERR_OK);
    EXPECT_EQ(std::u16string(text.CStr()), expected.CStr());
    // A converter failure is the answer and leaves the value.
    const StringBase notNumber(u"abc");
    EXPECT_NE(store.SetValue(u"Gain", &notNumber, TYP_STRING, &converter), ERR_OK);
    ASSERT_EQ(store.GetValue(u"Gain", &d, TYP_F64, nullptr), ERR_OK);
    EXPECT_EQ(d, 7.0);

    // Listing into an array: the total is reported, at most the capacity copied.
    for (const char16_t* name : {u"e", u"B", u"d", u"c"})
        ASSERT_EQ(store.AddAttribute(TYP_I16, name), ERR_OK);
    StringBase array[3] = {u"-", u"-", u"-"};
    std::int32_t count = 0;
    // The five names are ordered without regard to case: B, c, d, e, Gain. By character code
    // "Gain" would come second, before "c". The third element keeps its "-" because the capacity
    // is 2, not the array's size.
    ASSERT_EQ(store.List(array, 2, count), ERR_OK);
    EXPECT_EQ(count, 5);
    EXPECT_EQ(std::u16string(array[0].CStr()), u"B");
    EXPECT_EQ(std::u16string(array[1].CStr()), u"c");
    EXPECT_EQ(std::u16string(array[2].CStr()), u"-");
    // A negative capacity is no error, and the total is still reported.
    ASSERT_EQ(store.List(array, -1, count), ERR_OK);
    EXPECT_EQ(count, 5);
    EXPECT_EQ(std::u16string(array[0].CStr()), u"B");

    // Deleted names: remembered only when asked, kept when the name comes back, appended to
    // what the list holds.
    store.UnsetModifiedAll();
    ASSERT_EQ(store.DeleteAttribute(u"D", true), ERR_OK);
    ASSERT_EQ(store.DeleteAttribute(u"e", false), ERR_OK);
    // No remaining attribute is marked here, so the answer comes from the remembered "d" alone.
    EXPECT_TRUE(store.AreModified());
    // The new "D" is a separate attribute with another type. The remembered name keeps the
    // spelling of the deleted one, "d", even though the delete was asked for as "D".
    ASSERT_EQ(store.AddAttribute(TYP_U8, u"D"), ERR_OK);
    list.Clear();
    list.PushBack(u"first");
    ASSERT_EQ(store.ListDeleted(list), ERR_OK);
    EXPECT_EQ(Names(list), (std::vector<std::u16string>{u"first", u"d"}));
    store.SetModifiedAll();
    ASSERT_EQ(store.ListModified(list), ERR_OK);
    EXPECT_EQ(Names(list), (std::vector<std::u16string>{u"B", u"c", u"D", u"Gain"}));
    store.UnsetModifiedAll();
    // Taking the marks off the attributes does not forget deleted names; ClearDeleted has to be
    // called as well before the store counts as unmodified.
    EXPECT_TRUE(store.AreModified());
    store.ClearDeleted();
    EXPECT_FALSE(store.AreModified());
    EXPECT_EQ(store.Count(), 4);
}

// Every allocation of an operation fails in turn: each failure answers 81 and leaves the store
// as it was; the next attempt succeeds.
TEST(InstAttrStore, AllocationFailuresLeaveTheStoreUnchanged) {
    const ToConvertOv converter;
    ToInstAttrStoreOv store;
    ASSERT_EQ(store.AddAttribute(TYP_STRING, u"text"), ERR_OK);
    ASSERT_EQ(store.AddAttribute(TYP_TIME, u"time"), ERR_OK);
    const StringBase old(u"old value");
    ASSERT_EQ(store.SetValue(u"text", &old, TYP_STRING, nullptr), ERR_OK);
    store.UnsetModifiedAll();

    // The state each failed operation must leave behind. It matches the set-up above and the
    // restoring at the end of the loop, so the three have to be changed together.
    const auto unchanged = [&] {
        EXPECT_EQ(store.Count(), 2);
        EXPECT_EQ(store.Find(u"added"), nullptr);
        StringBase out;
        ASSERT_EQ(store.GetValue(u"text", &out, TYP_STRING, nullptr), ERR_OK);
        EXPECT_EQ(std::u16string(out.CStr()), u"old value");
        std::uint8_t isSet = 0;
        ASSERT_EQ(store.IsSet(u"time", isSet), ERR_OK);
        EXPECT_EQ(isSet, 0);
        EXPECT_FALSE(store.AreModified());
    };
    const StringBase fresh(u"a new text value");
    const ToTimeOv time(2020, 1, 1, 0, 0, 0);
    const double seconds = 1.5;
    // Names made before the failures are armed: a literal would become a string under them.
    const StringBase added(u"added"), textName(u"text"), timeName(u"time");
    // One operation under test; what names it in the failure trace.
    struct Op {
        const char* what;
        std::function<cErrCodeOv()> run;
    };
    const Op ops[] = {
        {"add", [&] { return store.AddAttribute(TYP_I32, added); }},
        {"set text", [&] { return store.SetValue(textName, &fresh, TYP_STRING, nullptr); }},
        {"set time", [&] { return store.SetValue(timeName, &time, TYP_TIME, nullptr); }},
        {"convert into text",
         [&] { return store.SetValue(textName, &seconds, TYP_F64, &converter); }},
        {"delete remembered", [&] { return store.DeleteAttribute(textName, true); }},
    };
    for (const Op& op : ops) {
        SCOPED_TRACE(op.what);
        // Starts as ERR_NO_MEMORY so that the loop condition lets the first attempt run.
        cErrCodeOv code = ERR_NO_MEMORY;
        // Lets the n-th allocation fail, with n growing until the operation gets through. An
        // operation with two allocations fails at n = 1 and n = 2 and succeeds at n = 3. The bound
        // of 20 stops an operation that keeps failing.
        for (std::uint32_t n = 1; code == ERR_NO_MEMORY && n < 20; ++n) {
            ScopedAllocationFailure fail(n);
            code = op.run();
            // The armed failure was not reached, so the operation ran with its memory intact; its
            // code is checked after the loop.
            if (!fail.Fired())
                break;
            EXPECT_EQ(code, ERR_NO_MEMORY) << n;
            unchanged();
        }
        EXPECT_EQ(code, ERR_OK);
        // Put the store back for the next operation.
        store.DeleteAttribute(u"added", false);
        // The remembered delete is the operation that removes "text", so it has to be added again
        // before its old value can be set.
        if (store.Find(u"text") == nullptr) {
            ASSERT_EQ(store.AddAttribute(TYP_STRING, u"text"), ERR_OK);
        }
        ASSERT_EQ(store.SetValue(u"text", &old, TYP_STRING, nullptr), ERR_OK);
        store.UnSet(u"time");
        // Comes after the writes, which mark attributes as modified. ClearDeleted is needed too,
        // since a remembered name alone makes AreModified true and would fail the next round's
        // check.
        store.UnsetModifiedAll();
        store.ClearDeleted();
    }

    // Lists that cannot be made leave the caller's list as it was.
    ASSERT_EQ(store.DeleteAttribute(u"time", true), ERR_OK);
    Vector<StringBase> list;
    list.PushBack(u"kept");
    // Both calls share one signature, so pointers to them fit one list. List is overloaded for a
    // vector and for an array, which leaves its address ambiguous here; it is tried separately
    // below.
    for (const auto& listing :
         {&ToInstAttrStoreOv::ListDeleted, &ToInstAttrStoreOv::ListModified}) {
        ScopedAllocationFailure fail(1);
        EXPECT_EQ((store.*listing)(list), ERR_NO_MEMORY);
    }
    {
        ScopedAllocationFailure fail(1);
        EXPECT_EQ(store.List(list), ERR_NO_MEMORY);
    }
    EXPECT_EQ(Names(list), std::vector<std::u16string>{u"kept"});
}

// Two flags are set together so that resetting one shows whether the other survives.
TEST(Flags, MasksSetGetResetAndResetAll) {
    ToFlagsOv flags;
    EXPECT_FALSE(flags.Get(ToFlagsOv::NEW_INSTANCE));
    flags.Set(ToFlagsOv::NEW_INSTANCE);
    flags.Set(ToFlagsOv::INST_ATTRS_LOADED);
    EXPECT_TRUE(flags.Get(ToFlagsOv::NEW_INSTANCE));
    flags.Reset(ToFlagsOv::NEW_INSTANCE);
    EXPECT_FALSE(flags.Get(ToFlagsOv::NEW_INSTANCE));
    EXPECT_TRUE(flags.Get(ToFlagsOv::INST_ATTRS_LOADED));
    flags.ResetAll();
    EXPECT_FALSE(flags.Get(ToFlagsOv::INST_ATTRS_LOADED));
    // The two masks are the top bits of a 16-bit word and do not overlap. The values and the size
    // are pinned, so a change to the layout fails here.
    EXPECT_EQ(ToFlagsOv::NEW_INSTANCE, 0x4000);
    EXPECT_EQ(ToFlagsOv::INST_ATTRS_LOADED, 0x8000);
    EXPECT_EQ(sizeof(ToFlagsOv), 2u);
}

} // namespace
