/*
 * Exercises ToStructureOv with GoogleTest, from creation through its settings, callback, equality
 * tests and value conversion to its destruction. The settings tests turn a store's readable state
 * into one text, apply SetGlobals calls and compare whole texts, so an unwanted side effect shows
 * up as well as a missing change. The lifecycle tests make allocations fail one after another and
 * follow the reference count. The teardown tests write real swap files below a scratch folder and
 * check which of them survive the store. Most tests hold the store in a StorePtr; those that
 * destroy it themselves work on a raw pointer, so that it is not destroyed twice.
 */
#include "model/ToStructureOv.h"

#include "foundation/StringBase.h"
#include "foundation/osdep/TaskAllocator.h"
#include "model/ToEntityOv.h"
#include "tests/SwapTestSupport.h"
#include "tests/TestFolder.h"
#include "values/ErrCodeOv.h"
#include "values/IEnumOv.h"
#include "values/ToChaSwapOv.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using ko::xel::StringBase;
using mivosr_test::Ascii;
using mivosr_test::Utf16;
using mivosr_test::Utf8;

// Stores come from CreateDastru and go back through DeleteDastru, so a StorePtr needs this deleter
// in place of the default delete. unique_ptr does not call it for a null pointer.
struct StoreDeleter {
    void operator()(ToStructureOv* store) const { ToStructureOv::DeleteDastru(store); }
};
using StorePtr = std::unique_ptr<ToStructureOv, StoreDeleter>;

// A fatal ASSERT needs a function returning void, so a failed creation is only recorded here and
// the null pointer still reaches the caller.
StorePtr MakeStore() {
    StorePtr store(ToStructureOv::CreateDastru());
    EXPECT_NE(store, nullptr);
    return store;
}

// Gives a time as 23 digits: 14 from year to second, then 9 for the fraction. The buffer has one
// more place for the terminator. Midnight on 1 January 2000 gives 20000101000000000000000.
std::string TimeText(const Orvel::ToTimeOv& time) {
    char digits[24];
    time.FormatDigits(23, digits);
    return digits;
}

// Every setting of a store as one text, so that a difference shows which setting moved.
std::string Settings(ToStructureOv& store) {
    const ToSwapStateOv& swap = store.GetSwapState();
    // Each field is written as a space, its name, an equals sign and its value, the form WithField
    // searches for. Nine significant digits tell any two floats apart and seventeen any two
    // doubles, so even the smallest change alters the text.
    char numbers[1024];
    std::snprintf(numbers, sizeof numbers,
                  " B=%u S=%d L=%" PRId32 " N=%" PRId64 " U=%" PRIu64 " F=%.9g D=%.17g T=%s "
                  "INST=%p mode=%" PRId32 " reserve=%" PRId64 " share=%" PRId32 " chunk=%" PRId32
                  " id=%" PRId64 " datasets=%" PRId32 " pooling=%" PRId32
                  " pool=%u compare=%" PRId32 " case=%" PRId32 " filter=%" PRId32 " kept31=%" PRId32
                  " kept39=%" PRId32,
                  store.NOVALUE_B(), store.NOVALUE_S(), store.NOVALUE_L(), store.NOVALUE_N(),
                  store.NOVALUE_U(), static_cast<double>(store.NOVALUE_F()), store.NOVALUE_D(),
                  TimeText(store.NOVALUE_T()).c_str(), static_cast<void*>(store.NOVALUE_INST()),
                  swap.swapMode, swap.reserveBytes, swap.sharePercent, swap.chunkSetting,
                  swap.swapFileId, swap.datasetCounter, swap.poolingFlag, swap.pool.Size(),
                  store.CompareOnUndo(), store.GetCaseSensitivity(), store.IsFilterActive(),
                  store.GetKeptGlobal(GLOB_KEPT_31), store.GetKeptGlobal(GLOB_KEPT_39));
    // The texts are appended outside the fixed buffer, so their length cannot cut off the numeric
    // fields.
    return std::string(numbers) + " CS=" + Ascii(store.NOVALUE_CS()) +
           " fmtF=" + Ascii(store.GetFormatString(Orvel::TYP_F32)) +
           " fmtD=" + Ascii(store.GetFormatString(Orvel::TYP_F64)) +
           " fmtT=" + Ascii(store.GetFormatString(Orvel::TYP_TIME)) +
           " folder=" + Ascii(swap.folder) + " pattern=" + Ascii(swap.pattern);
}

// The swap folder and journal of each test are its own; selector 36 consumes the journal.
using StoreSettingsTest = mivosr_test::SwapFolderTest;

// Pins the state that the other settings tests start from. The real values are compared exactly,
// so the float marker must come from the same single precision literal.
TEST_F(StoreSettingsTest, NewStoreHasTheDocumentedDefaults) {
    StorePtr store = MakeStore();
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->NOVALUE_B(), 0);
    EXPECT_EQ(store->NOVALUE_S(), -32767);
    EXPECT_EQ(store->NOVALUE_L(), -1234567890);
    EXPECT_EQ(store->NOVALUE_N(), -1234567890);
    EXPECT_EQ(store->NOVALUE_U(), 1234567890u);
    EXPECT_EQ(store->NOVALUE_F(), 1.111111e30f);
    EXPECT_EQ(store->NOVALUE_D(), 1.1111111e300);
    // The time marker reads as year 9999, then 09 for month, day, hour, minute and second, then
    // nine zeros for the fraction.
    EXPECT_EQ(TimeText(store->NOVALUE_T()), "99990909090909000000000");
    EXPECT_EQ(store->NOVALUE_CS(), StringBase(u"NoValue"));
    EXPECT_EQ(store->NOVALUE_INST(), nullptr);
    EXPECT_EQ(store->GetFormatString(Orvel::TYP_F32), StringBase(u"%g"));
    EXPECT_EQ(store->GetFormatString(Orvel::TYP_F64), StringBase(u"%g"));
    EXPECT_EQ(store->GetFormatString(Orvel::TYP_TIME), StringBase(u"yyyymmddhhnnss"));
    EXPECT_EQ(store->CompareOnUndo(), 1);
    EXPECT_EQ(store->GetCaseSensitivity(), 0);
    EXPECT_EQ(store->IsFilterActive(), 0);
    EXPECT_EQ(store->DestructorMode(), 0);
    EXPECT_EQ(store->GetKeptGlobal(GLOB_KEPT_31), 1);
    EXPECT_EQ(store->GetKeptGlobal(GLOB_KEPT_39), 524288);
    EXPECT_EQ(store->GetWildcards()[0], u'?');
    EXPECT_EQ(store->GetWildcards()[1], u'*');
    EXPECT_EQ(store->GetWildcards()[2], u'\x1B');
    EXPECT_EQ(store->GetDastru(), store.get());
    EXPECT_NE(store->GetConverter(), nullptr);

    // The swap file id of -1 goes with a store that has made no swap record yet; the teardown test
    // checks that the id has moved away from -1 once records exist.
    const ToSwapStateOv& swap = store->GetSwapState();
    EXPECT_EQ(swap.swapMode, -1);
    EXPECT_EQ(swap.reserveBytes, 50000000);
    EXPECT_EQ(swap.sharePercent, 20);
    EXPECT_EQ(swap.chunkSetting, 4096);
    EXPECT_EQ(swap.swapFileId, -1);
    EXPECT_EQ(swap.datasetCounter, 0);
    EXPECT_TRUE(swap.folder.IsEmpty());
    EXPECT_TRUE(swap.pattern.IsEmpty());
    EXPECT_EQ(swap.poolingFlag, 1);
    EXPECT_TRUE(swap.pool.IsEmpty());
}

// The arguments of one SetGlobals call. The selector decides which of the other three counts: 11
// takes the number, 15 the real and 18 the text, for example. The tables fill the rest with zero
// or an empty text.
struct GlobalsCall {
    std::int32_t selector;
    std::intptr_t number;
    double real;
    std::u16string text;
};

void Apply(ToStructureOv& store, const GlobalsCall& call) {
    store.SetGlobals(call.selector, call.number, call.real, StringBase(call.text.c_str()));
}

// A store whose every setting that SetGlobals reaches differs from its default.
const std::vector<GlobalsCall> kEverySettingChanged = {
    {11, 5, 0, u""},           {12, 5, 0, u""},      {13, 5, 0, u""},       {14, 5, 0, u""},
    {41, 5, 0, u""},           {15, 0, 2.5, u""},    {16, 0, 3.5, u""},     {17, 0, 3600.0, u""},
    {18, 0, 0, u"nv"},         {19, 0x1000, 0, u""}, {25, 0, 0, u"%.3f"},   {26, 0, 0, u"%e"},
    {27, 0, 0, u"dd.mm.yyyy"}, {31, 3, 0, u""},      {39, 4, 0, u""},       {33, 1, 0, u""},
    {34, 7, 0, u""},           {35, 9, 0, u""},      {36, 0, 0, u"/tmp/x"}, {37, 100, 0, u""},
    {38, 0, 0, u""},
};

// The settings text with the value of one field (" name=value") replaced.
std::string WithField(std::string settings, const std::string& field, const std::string& value) {
    // The leading space and the equals sign belong to the key so that one name cannot match the
    // tail of another: the key for S is not found inside " CS=".
    const std::string key = " " + field + "=";
    const std::size_t start = settings.find(key);
    EXPECT_NE(start, std::string::npos) << field;
    const std::size_t first = start + key.size();
    // A value ends at the next space or at the end of the text, so a field's value must not
    // contain a space. With an empty value, as in " folder= pattern=", the end equals the start
    // and the replacement is simply inserted.
    const std::size_t end = settings.find(' ', first);
    return settings.replace(first, end == std::string::npos ? end : end - first, value);
}

// Runs every case on a store of its own and compares the complete settings text before and after
// the call. The expected text is the earlier one with at most one field replaced, so a selector
// that also touched another setting would fail.
TEST_F(StoreSettingsTest, EverySelectorChangesItsOwnSettingOnly) {
    // Only the address of this variable matters. It is printed with the same %p format that
    // Settings uses, so both texts agree on any platform.
    static int referenced = 0;
    char pointerText[32];
    std::snprintf(pointerText, sizeof pointerText, "%p", static_cast<void*>(&referenced));
    // Selector 17 takes the time as seconds in a double, so the calendar function supplies the
    // number that must come back as the first day of 2000.
    const double seconds2000 =
        static_cast<double>(Orvel::ToTimeOv::ComposeCalendarSeconds(2000, 1, 1, 0, 0, 0));

    struct Case {
        const char* name;
        std::vector<GlobalsCall> before; // brings the store into the starting state
        GlobalsCall call;
        std::string field; // the one setting that changes; empty: none
        std::string value;
    };
    // Numbers beyond 32 bits show which selectors narrow their argument. 2^32 - 7 has the low half
    // 0xFFFFFFF9, which is -7 as a signed 32-bit value, while 2^32 shifted by 8 must arrive whole
    // as 1099511627776. Likewise 0x1FF keeps 255 in 8 bits and 70000 keeps 70000 - 65536 = 4464 in
    // 16 bits.
    const std::intptr_t bit32 = std::intptr_t(1) << 32;
    const std::vector<Case> cases = {
        {"11 keeps the low 8 bits", {}, {11, 0x1FF, 0, u""}, "B", "255"},
        {"12 keeps the low 16 bits", {}, {12, 70000, 0, u""}, "S", "4464"},
        {"13 keeps the low 32 bits", {}, {13, bit32 - 7, 0, u""}, "L", "-7"},
        {"14 with a negative number", {}, {14, -5, 0, u""}, "N", "-5"},
        {"14 takes the whole number", {}, {14, bit32 << 8, 0, u""}, "N", "1099511627776"},
        {"41 sign-extends", {}, {41, -1, 0, u""}, "U", "18446744073709551615"},
        {"15 rounds to single precision", {}, {15, 0, 0.1, u""}, "F", "0.100000001"},
        {"16", {}, {16, 0, -0.25, u""}, "D", "-0.25"},
        {"17 counts seconds from year 0",
         {},
         {17, 0, seconds2000, u""},
         "T",
         "20000101000000000000000"},
        {"18", {}, {18, 0, 0, u"leer"}, "CS", "leer"},
        {"19 gives the pointer back",
         {},
         {19, reinterpret_cast<std::intptr_t>(&referenced), 0, u""},
         "INST",
         pointerText},
        {"21", {}, {21, 0, 0, u"%x"}, "", ""},
        {"22", {}, {22, 0, 0, u"%x"}, "", ""},
        {"23", {}, {23, 0, 0, u"%x"}, "", ""},
        {"24", {}, {24, 0, 0, u"%x"}, "", ""},
        {"25", {}, {25, 0, 0, u"%.3f"}, "fmtF", "%.3f"},
        {"25 without a per-cent sign", {{25, 0, 0, u"%.3f"}}, {25, 0, 0, u"abc"}, "fmtF", "%g"},
        {"26", {}, {26, 0, 0, u"%e"}, "fmtD", "%e"},
        {"27", {}, {27, 0, 0, u"dd.mm.yyyy"}, "fmtT", "dd.mm.yyyy"},
        {"28", {}, {28, 0, 0, u"%x"}, "", ""},
        {"42", {}, {42, 0, 0, u"%x"}, "", ""},
        {"31 is kept", {}, {31, 7, 0, u""}, "kept31", "7"},
        {"33", {}, {33, 1, 0, u""}, "mode", "1"},
        {"34 sign-extends", {}, {34, -1, 0, u""}, "reserve", "-1"},
        {"34 takes the whole number", {}, {34, bit32 * 5, 0, u""}, "reserve", "21474836480"},
        {"35", {}, {35, 50, 0, u""}, "share", "50"},
        {"36 adds the separator", {}, {36, 0, 0, u"/tmp/x"}, "folder", "/tmp/x/"},
        {"36 keeps a separator", {}, {36, 0, 0, u"/tmp/x/"}, "folder", "/tmp/x/"},
        {"36 with an empty text", {{36, 0, 0, u"/tmp/x"}}, {36, 0, 0, u""}, "folder", ""},
        {"37", {}, {37, 100, 0, u""}, "chunk", "100"},
        {"37 with 0 changes nothing", {{37, 100, 0, u""}}, {37, 0, 0, u""}, "", ""},
        {"37 below 0 changes nothing", {}, {37, -8, 0, u""}, "", ""},
        {"38", {}, {38, 0, 0, u""}, "compare", "0"},
        {"39 is kept", {}, {39, 1000, 0, u""}, "kept39", "1000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StorePtr store = MakeStore();
        // Some cases need a state other than the default to prove anything. Format %.3f is set
        // first so that the fall back to %g for a text without a per-cent sign can be told from a
        // call that did nothing.
        for (const GlobalsCall& call : c.before) {
            Apply(*store, call);
        }
        const std::string before = Settings(*store);
        Apply(*store, c.call);
        EXPECT_EQ(Settings(*store), c.field.empty() ? before : WithField(before, c.field, c.value));
    }
}

// Compares two stores: one with everything changed and then reset, the other with only those
// changes made that the reset must leave alone. Equal texts prove both halves at once, what is
// restored and what is kept.
TEST_F(StoreSettingsTest, DefaultsSelectorRestoresMarkersFormatsAndKeptSettingsOnly) {
    StorePtr restored = MakeStore();
    for (const GlobalsCall& call : kEverySettingChanged) {
        Apply(*restored, call);
    }
    Apply(*restored, {GLOB_DEFAULTS, 0, 0, u""});
    // The swap settings and compare on undo stay as they were set.
    StorePtr expected = MakeStore();
    for (const GlobalsCall& call : kEverySettingChanged) {
        // The range test relies on the swap selectors and compare on undo having consecutive
        // numbers. A new selector placed between them would be expected to survive the reset too.
        if (call.selector >= GLOB_SWAP_MODE && call.selector <= GLOB_COMPARE_ON_UNDO) {
            Apply(*expected, call);
        }
    }
    EXPECT_EQ(Settings(*restored), Settings(*expected));
}

// Starts from changed settings rather than defaults, so that a selector that wrongly restored a
// default would be noticed as well.
TEST_F(StoreSettingsTest, SelectorsThatNameNoSettingChangeNothing) {
    StorePtr store = MakeStore();
    for (const GlobalsCall& call : kEverySettingChanged) {
        Apply(*store, call);
    }
    const std::string before = Settings(*store);
    // The list takes the gaps between the selectors in use, the numbers just outside them and
    // extreme values. The store is not renewed between them, because each one must leave the text
    // as it was.
    for (const std::int32_t selector :
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 20, 29, 30, 32, 40, 43, -1, 1000, INT32_MIN}) {
        SCOPED_TRACE(selector);
        // All three arguments carry values that differ from those set above, so a stray write
        // would show whichever argument it used.
        store->SetGlobals(selector, -1, -1.0, StringBase(u"/elsewhere"));
        EXPECT_EQ(Settings(*store), before);
    }
}

// Plays the part of an earlier run that left files behind. The journal holds a printf pattern, in
// which %3.3d turns member 0 into 000, so it names the file zpkDEAD01000. Choosing a swap folder
// must delete that member and the journal, although the member lies in a different folder from the
// one being set.
TEST_F(StoreSettingsTest, SwapFolderSelectorFirstConsumesAStaleJournal) {
    const std::string stale = scratch_.MakeFolder("stale");
    scratch_.WriteFile("stale/zpkDEAD01000", "left behind");
    scratch_.WriteFile("journal/hdf5file.nam", stale + "zpkDEAD01%3.3d\n");
    StorePtr store = MakeStore();
    store->SetGlobals(GLOB_SWAP_FOLDER, 0, 0, Utf16(folder_));
    EXPECT_FALSE(fs::exists(stale + "zpkDEAD01000"));
    EXPECT_FALSE(fs::exists(folder_ + "journal/hdf5file.nam"));
    // The folder comes back unchanged because it already ends with a separator; otherwise the
    // selector would have added one.
    EXPECT_EQ(Utf8(store->GetSwapState().folder), folder_);
}

TEST(StoreCallbackTest, TheRegisteredCallbackHearsOfDeletionsWithItsUserData) {
    struct Heard {
        ToInstOv* instance = nullptr;
        std::vector<cInstDelCodeOv> reasons;
    };
    Heard heard;
    StorePtr store = MakeStore();
    // Stands in for an instance by address only and must not be dereferenced. It points at the
    // second member of Heard, so it differs from the user data pointer and mixed up arguments
    // would be caught.
    auto* instance = reinterpret_cast<ToInstOv*>(&heard.reasons);
    store->NotifyInstanceDeletion(instance, INSTDEL_DELETED_AT_ONCE); // no one registered
    // The lambda captures nothing because it has to serve as a plain function pointer; what it
    // records travels through the user pointer.
    store->SetInstDelNotifierFunction(
        [](ToInstOv* inst, cInstDelCodeOv reason, void* user) {
            auto* h = static_cast<Heard*>(user);
            h->instance = inst;
            h->reasons.push_back(reason);
        },
        &heard);
    store->NotifyInstanceDeletion(instance, INSTDEL_DELETED_WITH_UNDO);
    store->NotifyInstanceDeletion(instance, INSTDEL_FINALLY_DELETED);
    // A null function ends the registration even though user data is still passed. The deletion
    // code sent next must therefore be absent from the recorded reasons, as must the one sent
    // before registering.
    store->SetInstDelNotifierFunction(nullptr, &heard);
    store->NotifyInstanceDeletion(instance, INSTDEL_UNDELETED);
    EXPECT_EQ(heard.instance, instance);
    EXPECT_EQ(heard.reasons,
              (std::vector<cInstDelCodeOv>{INSTDEL_DELETED_WITH_UNDO, INSTDEL_FINALLY_DELETED}));
}

// Checks both buffer comparisons over one table. They part only over the case of strings: ABC
// equals abc for AreBuffersEqual but not for AreBuffersEqualExact.
TEST(StoreEqualityTest, BuffersCompareByTheRulesOfTheirType) {
    const StringBase upper[] = {StringBase(u"ABC"), StringBase(u"x")};
    const StringBase lower[] = {StringBase(u"abc"), StringBase(u"x")};
    const StringBase other[] = {StringBase(u"abc"), StringBase(u"y")};
    const std::int16_t shortsA[] = {1, 2, 3};
    const std::int16_t shortsB[] = {1, 2, 4};
    const std::int32_t longs[] = {1, 2, 3};
    // Positive and negative zero have different bits but equal values, and a NaN differs even from
    // itself. Together they rule out both a bytewise comparison and a shortcut for two identical
    // pointers.
    const double zeros[] = {0.0, 1.5};
    const double negativeZeros[] = {-0.0, 1.5};
    const float floatZeros[] = {0.0f};
    const float floatNegativeZeros[] = {-0.0f};
    const double nan[] = {std::nan("")};
    Orvel::ToTimeOv times[2];
    times[1].SetParts(2000, 1, 1, 0, 0, 0, 0, 0, 0);
    Orvel::ToTimeOv sameTimes[2] = {times[0], times[1]};
    // Differs from times only in the last part of its second element, so the comparison has to
    // reach the finest part and go past the first element.
    Orvel::ToTimeOv laterTimes[2] = {times[0], times[1]};
    laterTimes[1].SetParts(2000, 1, 1, 0, 0, 0, 0, 0, 1);
    // Only the addresses are used. References are equal when they point to the same target,
    // whatever the target contains.
    int targets[2];
    void* references[] = {&targets[0]};
    void* sameReferences[] = {&targets[0]};
    void* otherReferences[] = {&targets[1]};
    const std::uint8_t bytes[] = {7};

    struct Case {
        const char* name;
        const void* a;
        Orvel::cValTypOv typeA;
        const void* b;
        Orvel::cValTypOv typeB;
        std::int32_t n;
        std::int32_t caseBlind; // AreBuffersEqual
        std::int32_t exact;     // AreBuffersEqualExact
    };
    using namespace Orvel;
    // The rows also fix which rule wins. Different types are unequal, a count of zero or less
    // makes the buffers equal even when both are null, and a null buffer with a positive count is
    // unequal. For TYP_BLOB and TYP_U16 the contents are not looked at, so 1, 2, 3 and 1, 2, 4
    // count as equal.
    const Case cases[] = {
        {"ABC against abc", upper, TYP_STRING, lower, TYP_STRING, 2, 1, 0},
        {"strings that differ", lower, TYP_STRING, other, TYP_STRING, 2, 0, 0},
        {"only the first n count", lower, TYP_STRING, other, TYP_STRING, 1, 1, 1},
        {"type 2 against 3", shortsA, TYP_I16, longs, TYP_I32, 3, 0, 0},
        {"n = 0", shortsA, TYP_I16, shortsB, TYP_I16, 0, 1, 1},
        {"n below 0", shortsA, TYP_I16, shortsB, TYP_I16, -1, 1, 1},
        {"shorts differ in the last", shortsA, TYP_I16, shortsB, TYP_I16, 3, 0, 0},
        {"shorts before the difference", shortsA, TYP_I16, shortsB, TYP_I16, 2, 1, 1},
        {"bytes", bytes, TYP_U8, bytes, TYP_U8, 1, 1, 1},
        {"+0 against -0", zeros, TYP_F64, negativeZeros, TYP_F64, 2, 1, 1},
        {"float +0 against -0", floatZeros, TYP_F32, floatNegativeZeros, TYP_F32, 1, 1, 1},
        {"NaN against itself", nan, TYP_F64, nan, TYP_F64, 1, 0, 0},
        {"equal times", times, TYP_TIME, sameTimes, TYP_TIME, 2, 1, 1},
        {"times a millisecond apart", times, TYP_TIME, laterTimes, TYP_TIME, 2, 0, 0},
        {"references to one target", references, TYP_REF, sameReferences, TYP_REF, 1, 1, 1},
        {"references to two targets", references, TYP_REF, otherReferences, TYP_REF, 1, 0, 0},
        {"a type without elements", shortsA, TYP_BLOB, shortsB, TYP_BLOB, 3, 1, 1},
        {"a transfer-only type", shortsA, TYP_U16, shortsB, TYP_U16, 3, 1, 1},
        {"a null buffer", nullptr, TYP_I16, shortsB, TYP_I16, 1, 0, 0},
        {"a null string buffer", upper, TYP_STRING, nullptr, TYP_STRING, 1, 0, 0},
        {"null buffers with n = 0", nullptr, TYP_F64, nullptr, TYP_F64, 0, 1, 1},
    };
    for (const std::int32_t caseSensitive : {0, 1}) {
        StorePtr store = MakeStore();
        store->SetCaseSensitivity(caseSensitive); // the buffer test ignores it
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(store->AreBuffersEqual(c.a, c.typeA, c.b, c.typeB, c.n), c.caseBlind);
            EXPECT_EQ(store->AreBuffersEqualExact(c.a, c.typeA, c.b, c.typeB, c.n), c.exact);
        }
    }
}

TEST(StoreEqualityTest, StringsCompareByTheStoresCaseSetting) {
    struct Case {
        const char16_t* a;
        const char16_t* b;
        std::int32_t caseBlind;
        std::int32_t exact;
    };
    // The pair with the umlaut shows that folding goes beyond ASCII, and the last pair that a
    // common beginning is not enough.
    const Case cases[] = {
        {u"Abc", u"aBC", 1, 0}, {u"abc", u"abc", 1, 1},
        {u"abc", u"abd", 0, 0}, {u"\u00C4rger", u"\u00E4rger", 1, 0},
        {u"", u"", 1, 1},       {u"abc", u"ab", 0, 0},
    };
    StorePtr store = MakeStore();
    for (const Case& c : cases) {
        SCOPED_TRACE(Ascii(StringBase(c.a)) + " / " + Ascii(StringBase(c.b)));
        store->SetCaseSensitivity(0);
        EXPECT_EQ(store->AreStringsEqual(StringBase(c.a), StringBase(c.b)), c.caseBlind);
        // Any value other than 0 is meant to ask for exact comparison, so the test uses 7 instead
        // of 1.
        store->SetCaseSensitivity(7);
        EXPECT_EQ(store->AreStringsEqual(StringBase(c.a), StringBase(c.b)), c.exact);
    }
}

TEST(StoreLifecycleTest, AllocationFailuresGiveNullOrNoMemoryAndLeakNothing) {
    {
        // When the first allocation fails, CreateDastru returns null; when a later one fails, it
        // throws ERR_NO_MEMORY. Callers have to be ready for both.
        ko::xel::osdep::ScopedAllocationFailure failure(1);
        EXPECT_EQ(ToStructureOv::CreateDastru(), nullptr);
        EXPECT_TRUE(failure.Fired());
    }
    // Every later allocation belongs to a member: the converter and what it holds.
    std::uint32_t failures = 0;
    // Fails the second allocation, then the third, and so on until a creation succeeds without the
    // failure having fired, which means that n has passed the last allocation. If creation makes k
    // allocations, the loop catches k - 1 errors and ends at n = k + 1, so it adapts when members
    // are added.
    for (std::uint32_t n = 2;; ++n) {
        SCOPED_TRACE(n);
        ko::xel::osdep::ScopedAllocationFailure failure(n);
        try {
            StorePtr store(ToStructureOv::CreateDastru());
            ASSERT_NE(store, nullptr);
            EXPECT_FALSE(failure.Fired());
            break;
        } catch (const Orvel::cErrCodeOv& code) {
            EXPECT_EQ(code, Orvel::ERR_NO_MEMORY);
            EXPECT_TRUE(failure.Fired());
            ++failures;
        }
    }
    // Without this check the test would also pass if the loop succeeded at its first attempt and
    // no later failure had been tried.
    EXPECT_GT(failures, 0u);
    ToStructureOv::DeleteDastru(nullptr);
}

// A new store starts with a count of 1. By default Release only counts: the second call wraps the
// unsigned count from 0 to 0xFFFFFFFF and the store lives on until DeleteDastru. After
// DeleteOnRelease(true) the call that reaches 0 destroys it.
TEST(StoreLifecycleTest, ReleaseDestroysAStoreOnlyWhenAskedTo) {
    ToStructureOv* plain = ToStructureOv::CreateDastru();
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->Release(), 0u);
    EXPECT_EQ(plain->Release(), 0xFFFFFFFFu);
    EXPECT_EQ(plain->GetDastru(), plain); // still alive
    ToStructureOv::DeleteDastru(plain);

    // The sanitizer reports a store destroyed twice or not at all.
    ToStructureOv* hosted = ToStructureOv::CreateDastru();
    ASSERT_NE(hosted, nullptr);
    hosted->DeleteOnRelease(true);
    EXPECT_EQ(hosted->AddRef(), 2u);
    EXPECT_EQ(hosted->Release(), 1u);
    EXPECT_EQ(hosted->GetDastru(), hosted);
    // This call destroys the store, so the pointer must not be used or deleted after it.
    EXPECT_EQ(hosted->Release(), 0u);
}

// Stores that swap into a fresh folder: the free disk space is a fixed large figure.
class StoreTeardownTest : public mivosr_test::SwapFolderTest {
protected:
    // The scratch folder belongs to the base class and so exists before this initializer runs. The
    // path returned ends with a separator.
    StoreTeardownTest() : swapFolder_(scratch_.MakeFolder("swap")) {}

    // A store that always swaps into the swap folder.
    StorePtr SwappingStore() {
        // Only mode and folder are set here. No swap file exists until a record is made, which the
        // test of a store that never swapped depends on.
        StorePtr store = MakeStore();
        store->SetGlobals(GLOB_SWAP_MODE, 1, 0, StringBase());
        store->SetGlobals(GLOB_SWAP_FOLDER, 0, 0, Utf16(swapFolder_));
        return store;
    }

    // A record of the store's swap file holding one set value, as a vector channel makes it.
    static ToChaSwapOv* MakeRecord(ToStructureOv& store) {
        // The counter, the pattern and the file id are handed over from the store's own state, and
        // the constructor updates them there. This is how several records come to share one file,
        // and why the tests can read the results from GetSwapState.
        ToSwapStateOv& s = store.GetSwapState();
        // Starts as an error so that ERR_OK can only come from the constructor.
        Orvel::cErrCodeOv result = Orvel::ERR_SWAP_FILE;
        auto* record = new ToChaSwapOv(s.datasetCounter, s.pattern, 10000, Orvel::TYP_F64, s.folder,
                                       s.chunkSetting, s.swapFileId, result);
        EXPECT_EQ(result, Orvel::ERR_OK);
        EXPECT_EQ(record->PutDouble(0, 1.5, 9000), Orvel::ERR_OK);
        // The caller takes over the record and must either put it into the store's pool, which
        // leaves it to the store's teardown, or close and delete it.
        return record;
    }

    // The first member file of a store's swap file.
    static std::string FirstMember(ToStructureOv& store) {
        return mivosr_test::FirstSwapMember(store.GetSwapState().pattern);
    }

    // Everything below the scratch folder but the journal.
    std::set<std::string> Files() const {
        std::set<std::string> files;
        // The iterator yields folders as well as files, so an empty folder left behind would also
        // be noticed. Folder paths come without a trailing separator.
        for (const auto& entry : fs::recursive_directory_iterator(scratch_.Path())) {
            const std::string path = entry.path().string();
            if (path.find("/journal") == std::string::npos) {
                files.insert(path);
            }
        }
        return files;
    }

    // Keeps the tests independent of how full the real disk is: the reported free space is 2^40.
    mivosr_test::FixedDiskSpace disk_{std::uint64_t(1) << 40};
    std::string swapFolder_;
};

// Two stores share one swap folder, and deleting one must remove its own files and nothing else.
// The unrelated text file and the neighbour's open record are there to show damage from a deletion
// that reaches too far.
TEST_F(StoreTeardownTest, DeletingAStoreClosesItsRecordsAndDeletesOnlyItsOwnFamily) {
    const std::string otherFile = scratch_.WriteFile("swap/notes.txt", "keep");
    StorePtr neighbour = SwappingStore();
    ToChaSwapOv* neighbourRecord = MakeRecord(*neighbour);
    neighbour->GetSwapState().pool.PushBack(neighbourRecord);

    // Ownership leaves the StorePtr here because the test calls DeleteDastru itself and looks at
    // the disk afterwards.
    ToStructureOv* store = SwappingStore().release();
    // Two records go to the pool as destroyed channels leave them; one is closed by its channel.
    for (int i = 0; i < 2; ++i) {
        store->GetSwapState().pool.PushBack(MakeRecord(*store));
    }
    ToChaSwapOv* closed = MakeRecord(*store);
    closed->Close();
    delete closed;
    // The path has to be fetched while the store lives, since it is worked out from the pattern in
    // the store's state.
    const std::string member = FirstMember(*store);
    ASSERT_TRUE(fs::exists(member));
    ASSERT_NE(store->GetSwapState().swapFileId, -1);
    // The counter tells how many records were made, not how many are open: the closed one still
    // counts.
    EXPECT_EQ(store->GetSwapState().datasetCounter, 3);
    // Each store's family has a private folder of its own inside the swap folder.
    const fs::path family = fs::path(member).parent_path();
    const fs::path neighbourFamily = fs::path(FirstMember(*neighbour)).parent_path();
    // The swap folder ends with a separator, so its parent_path merely strips that separator. The
    // family folder must therefore lie directly inside the swap folder.
    EXPECT_EQ(family.parent_path(), fs::path(swapFolder_).parent_path());
    EXPECT_NE(family, neighbourFamily);

    ToStructureOv::DeleteDastru(store);
    EXPECT_FALSE(fs::exists(member));
    EXPECT_FALSE(fs::exists(family));
    EXPECT_TRUE(fs::exists(FirstMember(*neighbour)));
    EXPECT_TRUE(fs::exists(otherFile));

    // The neighbour's records and file are untouched: its record still reads its value.
    double value = 0;
    EXPECT_EQ(neighbourRecord->GetDouble(9000, value), Orvel::ERR_OK);
    EXPECT_EQ(value, 1.5);
    const std::string neighbourMember = FirstMember(*neighbour);
    neighbour.reset();
    EXPECT_FALSE(fs::exists(neighbourMember));
    EXPECT_FALSE(fs::exists(neighbourFamily));
    // After both stores are gone only the swap folder itself and the text file remain. The
    // folder's last character is cut off to match the form in which Files reports it.
    EXPECT_EQ(Files(),
              (std::set<std::string>{swapFolder_.substr(0, swapFolder_.size() - 1), otherFile}));
}

// The first file is named like a swap member but belongs to no store here. Setting the folder and
// destroying the store must neither delete it nor leave a new folder behind.
TEST_F(StoreTeardownTest, AStoreThatNeverSwappedTouchesNothing) {
    scratch_.WriteFile("swap/zpkAAAAAA000", "someone's member");
    scratch_.WriteFile("swap/notes.txt", "keep");
    const std::set<std::string> before = Files();
    StorePtr store = SwappingStore();
    store.reset();
    EXPECT_EQ(Files(), before);
}

TEST_F(StoreTeardownTest, TheHostsLastReleaseTearsTheStoreDown) {
    // The last Release destroys the store, so the StorePtr has to give it up first or it would be
    // destroyed a second time.
    ToStructureOv* store = SwappingStore().release();
    store->GetSwapState().pool.PushBack(MakeRecord(*store));
    const std::string member = FirstMember(*store);
    ASSERT_TRUE(fs::exists(member));
    store->DeleteOnRelease(true);
    EXPECT_EQ(store->Release(), 0u);
    EXPECT_FALSE(fs::exists(member));
}

// The same number 3 is converted to text with and without an enumeration, which gives Red or the
// digit 3. Attribute numbers count from 1, so plain is 1, color is 2 and 3 lies beyond the end;
// that last case falls back to digits instead of failing.
TEST(StoreConversionTest, ConvertValTypeUsesTheEnumerationOfTheAttributeAsked) {
    StorePtr store = MakeStore();
    Orvel::IEnumOv* colors = store->CreateEnum(u"colors");
    colors->CreateItem(u"Red", 3);
    ToEntityOv* entity = store->CreateEntity(u"e", 1);
    ASSERT_EQ(entity->AddAttribute(u"plain", Orvel::TYP_STRING), Orvel::ERR_OK);
    ASSERT_EQ(entity->AddAttribute(u"color", colors), Orvel::ERR_OK);
    const std::int32_t three = 3;
    struct Case {
        const char* what;
        const ToEntityOv* entity;
        std::int32_t number;
        const char16_t* text;
    };
    const Case cases[] = {
        {"no entity: plain digits", nullptr, 2, u"3"},
        {"attribute without enumeration", entity, 1, u"3"},
        {"enumeration attribute: the item name", entity, 2, u"Red"},
        {"number beyond the attributes", entity, 3, u"3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StringBase text;
        EXPECT_EQ(store->ConvertValType(&text, Orvel::TYP_STRING, &three, Orvel::TYP_I32, 1,
                                        c.entity, c.number),
                  Orvel::ERR_OK);
        EXPECT_EQ(text, StringBase(c.text));
    }
    StringBase text;
    // Here the enumeration is passed directly, without going through an entity and an attribute
    // number.
    EXPECT_EQ(store->ConvertValType(&text, Orvel::TYP_STRING, &three, Orvel::TYP_I32, 1, colors),
              Orvel::ERR_OK);
    EXPECT_EQ(text, StringBase(u"Red"));
    double real = 0;
    EXPECT_EQ(store->ConvertValType(&real, Orvel::TYP_F64, &three, Orvel::TYP_I32, 1),
              Orvel::ERR_OK);
    EXPECT_EQ(real, 3.0);
    // A pair of types the converter does not know touches nothing.
    real = 7;
    // The target was set to 7 beforehand, so a converter that wrote or cleared it before rejecting
    // the pair of types would be found out.
    EXPECT_EQ(store->ConvertValType(&real, Orvel::TYP_F64, &three, Orvel::TYP_BLOB, 1),
              Orvel::ERR_NOT_SUPPORTED);
    EXPECT_EQ(real, 7.0);
}

} // namespace
