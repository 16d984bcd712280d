/*
 * Checks an instance front that validates its arguments and hands the work to an implementation
 * object, here a fake that writes down the calls it gets. The fixture gives each test its own
 * store and entity; registered instances sit in the entity's live list and are destroyed with it.
 * A table test compares answers and recorded calls, so a refused request must leave the fake
 * untouched. Later tests cover what the front adds itself: clamping, the new mark, numbering,
 * failed construction, plugin references and undo actions. Stack objects that the store or an
 * instance points to must be let go before the test body returns.
 */
#include "model/ToInstOv.h"
#include "model/ToChannelOv.h"
#include "model/ToEntityOv.h"
#include "model/ToStructureOv.h"
#include "model/ToUndoOv.h"

#include "foundation/osdep/TaskAllocator.h"
#include "tests/model/RecordingInstImpl.h"
#include "tests/model/RecordingUndoPerformer.h"
#include "tests/model/StoreTestSupport.h"
#include "tests/values/FakePluginInstance.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using ko::xel::StringBase;
using ko::xel::osdep::ScopedAllocationFailure;
using namespace Orvel;

// Instances of an entity with three attributes: 1 "a" open double sequence, 2 "b" one long
// value, 3 "c" short sequence of at most 3 values. Each instance runs over a recording fake.
class ToInstOvTest : public ::testing::Test {
protected:
    // The order of these calls fixes the attribute numbers 1 to 3 that the tests use as plain
    // literals. An attribute inserted before the end would shift them, while a test may append its
    // own as number 4.
    ToInstOvTest() {
        entity->AddAttribute(u"a", TYP_F64, AGGR_SEQUENCE, 0, 0);
        entity->AddAttribute(u"b", TYP_I32);
        entity->AddAttribute(u"c", TYP_I16, AGGR_SEQUENCE, 1, 3);
    }

    // Passes the constructor's result code through, so a test can look at a failed construction as
    // well; the maker can be swapped for one that fails. The returned pointer is owned by the
    // entity's live list once registration succeeded. If it did not, the caller has to call
    // Destroy.
    static ToInstOv* New(ToEntityOv* entity, cErrCodeOv& code,
                         ToInstOv::ImplementationMaker make = &RecordingInstImpl::Make) {
        return new ToInstOv(entity, make, code);
    }
    // The code starts as an error so that the check proves the constructor wrote ERR_OK itself,
    // rather than leaving the variable as it was.
    ToInstOv* New() {
        cErrCodeOv code = ERR_NO_MEMORY;
        ToInstOv* instance = New(entity, code);
        EXPECT_EQ(code, ERR_OK);
        return instance;
    }
    // For instances that did not get into the live list. Deleting a registered one is left to
    // RemoveAllInstances or the store's teardown.
    static void Destroy(ToInstOv* instance) { delete instance; }
    // The cast holds because both makers used here belong to RecordingInstImpl. It dereferences
    // impl_ without a check, so after a failed construction HasImpl has to be asked first.
    static RecordingInstImpl& Impl(ToInstOv* instance) {
        return *static_cast<RecordingInstImpl*>(instance->impl_);
    }
    static bool HasImpl(ToInstOv* instance) { return instance->impl_ != nullptr; }
    static ToFlagsOv& Flags(ToInstOv* instance) { return instance->GetInternalFlags_(); }
    // Gives the tests the internal position check with its two results: the code as return value
    // and the chosen position through the reference.
    static cErrCodeOv CheckAddPosition(ToInstOv* instance, std::int32_t index,
                                       std::int32_t& position) {
        return instance->CheckAddPosition_(index, position);
    }
    static std::uint32_t LiveCount(const ToEntityOv* entity) {
        return static_cast<std::uint32_t>(entity->live_.Count());
    }
    static std::uint32_t LiveCapacity(const ToEntityOv* entity) { return entity->live_.Capacity(); }
    // Sets the last number given out, not the next one: after n the next instance gets n + 1.
    static void SetRunningNumber(ToEntityOv* entity, std::int32_t n) { entity->runningNumber_ = n; }

    // Must stay declared before entity, since members are initialized in declaration order and
    // entity is created from this store. Resetting the store destroys the entity too, so the
    // entity pointer must not be used afterwards.
    mivosr_test::StorePtr store = mivosr_test::NewStore();
    ToEntityOv* entity = store->CreateEntity(u"E", 0);
};

namespace {

// One front operation: what it answers and the one implementation call it makes ("" for none).
struct Row {
    const char* what;
    // One 64-bit return type lets flags, counts and error codes share the table. Operations that
    // return nothing use the comma operator to answer 0, and pointer results are turned into 0 or
    // 1 first.
    std::function<std::int64_t(ToInstOv&)> run;
    std::int64_t answer;
    const char* call;
};

} // namespace

// The expected strings show the arguments after checking and conversion, so they also prove that
// name forms arrive as numbers. For example, SetChannelLength with the name B must reach the fake
// as SetChannelLength(2,0).
TEST_F(ToInstOvTest, EveryOperationChecksThenForwardsToOneSlot) {
    // The attribute was added as lower-case b, so finding it under B as number 2 also shows that
    // the lookup ignores case. The name zz matches none of the three, and x is used for instance
    // attributes, which are separate from the entity's.
    const StringBase known(u"B"), unknown(u"zz"), attr(u"x");
    double values[4] = {};
    std::int32_t number = 5;
    std::int32_t n32 = 0;
    std::int64_t n64 = 0;
    std::uint8_t flag = 0;
    ko::xel::Vector<StringBase> list;
    StringBase names[2];
    // This is 8589934592, too large for 32 bits. Cut down to 32 bits it would become 0, so the row
    // using it as a start position shows that GetVal64 passes the full width on.
    const std::int64_t beyond = std::int64_t{1} << 33;
    // Attribute numbers run from 1 to 3, so 0 and 4 probe both ends. A bad number mostly gives 11,
    // but DeleteInChannel gives 35, the answer for unknown names elsewhere, and forms without a
    // code, such as IsThereAChannel, give 0. Negative lengths and counts give 14, as does a start
    // below 1 in GetVal, yet DeleteInChannel takes -1 as up to the end. The number forms of
    // GetModified, SetModified and ResetModified pass 0 or 4 on unchecked. The type shows as a
    // number: 6 for TYP_F64, 3 for TYP_I32, 2 for TYP_I16.
    const Row rows[] = {
        {"IsThereAChannel 1", [](ToInstOv& i) { return i.IsThereAChannel(1); }, 1,
         "IsThereAChannel(1)"},
        {"IsThereAChannel 0", [](ToInstOv& i) { return i.IsThereAChannel(0); }, 0, ""},
        {"IsThereAChannel 4", [](ToInstOv& i) { return i.IsThereAChannel(4); }, 0, ""},
        {"CountValues64 1", [&](ToInstOv& i) { return i.CountValues64(1, n64) * 100 + n64; }, 7,
         "CountValues64(1)"},
        {"CountValues64 0", [&](ToInstOv& i) { return i.CountValues64(0, n64); }, 11, ""},
        {"CountValues64 4", [&](ToInstOv& i) { return i.CountValues64(4, n64); }, 11, ""},
        {"CountValues& 3", [&](ToInstOv& i) { return i.CountValues(3, n32) * 100 + n32; }, 7,
         "CountValues64(3)"},
        {"CountValues& 0", [&](ToInstOv& i) { return i.CountValues(0, n32) * 100 + n32; }, 1100,
         ""},
        {"CountValues 4", [](ToInstOv& i) { return i.CountValues(4); }, 0, ""},
        {"CountValues name", [&](ToInstOv& i) { return i.CountValues(known); }, 7,
         "CountValues64(2)"},
        {"CountValues unknown", [&](ToInstOv& i) { return i.CountValues(unknown); }, 0, ""},
        {"SetChannelLength 1", [](ToInstOv& i) { return i.SetChannelLength(1, 5); }, 0,
         "SetChannelLength(1,5)"},
        {"SetChannelLength 0", [](ToInstOv& i) { return i.SetChannelLength(0, 5); }, 11, ""},
        {"SetChannelLength 4", [](ToInstOv& i) { return i.SetChannelLength(4, 5); }, 11, ""},
        {"SetChannelLength negative", [](ToInstOv& i) { return i.SetChannelLength(1, -1); }, 14,
         ""},
        {"SetChannelLength name", [&](ToInstOv& i) { return i.SetChannelLength(known, 0); }, 0,
         "SetChannelLength(2,0)"},
        {"SetChannelLength unknown", [&](ToInstOv& i) { return i.SetChannelLength(unknown, 0); },
         35, ""},
        {"InitChannelValues",
         [&](ToInstOv& i) { return i.InitChannelValues(1, 2, 3, values, TYP_F64); }, 0,
         "InitChannelValues(1,2,3,6)"},
        {"InitChannelValues from 1",
         [&](ToInstOv& i) { return i.InitChannelValues(3, 4, values, TYP_F64); }, 0,
         "InitChannelValues(3,1,4,6)"},
        {"InitChannelValues 0",
         [&](ToInstOv& i) { return i.InitChannelValues(0, 4, values, TYP_F64); }, 11, ""},
        {"InitChannelValues negative",
         [&](ToInstOv& i) { return i.InitChannelValues(1, 1, -1, values, TYP_F64); }, 14, ""},
        {"InsertInChannel 0", [](ToInstOv& i) { return i.InsertInChannel(0, 1, 1); }, 11, ""},
        {"InsertInChannel 4", [](ToInstOv& i) { return i.InsertInChannel(4, 1, 1); }, 11, ""},
        {"InsertInChannel unknown", [&](ToInstOv& i) { return i.InsertInChannel(unknown, 1, 1); },
         35, ""},
        {"InsertInChannel negative", [](ToInstOv& i) { return i.InsertInChannel(1, 1, -2); }, 14,
         ""},
        {"DeleteInChannel to the end", [](ToInstOv& i) { return i.DeleteInChannel(1, 2, -1); }, 0,
         "DeleteInChannel(1,2,-1)"},
        {"DeleteInChannel 0", [](ToInstOv& i) { return i.DeleteInChannel(0, 1, 1); }, 35, ""},
        {"DeleteInChannel 4", [](ToInstOv& i) { return i.DeleteInChannel(4, 1, 1); }, 35, ""},
        {"DeleteInChannel below -1", [](ToInstOv& i) { return i.DeleteInChannel(1, 1, -2); }, 14,
         ""},
        {"DeleteInChannel name", [&](ToInstOv& i) { return i.DeleteInChannel(known, 1, 1); }, 0,
         "DeleteInChannel(2,1,1)"},
        {"DeleteInChannel unknown", [&](ToInstOv& i) { return i.DeleteInChannel(unknown, 1, 1); },
         35, ""},
        {"ClearReference unchecked", [](ToInstOv& i) { return i.ClearReference(nullptr, 0); }, 0,
         "ClearReference(null,0)"},
        {"GetChannelByIndex 1",
         [](ToInstOv& i) { return static_cast<std::int64_t>(i.GetChannelByIndex(1) != nullptr); },
         0, "GetChannel(1)"},
        {"GetChannelByIndex 0",
         [](ToInstOv& i) { return static_cast<std::int64_t>(i.GetChannelByIndex(0) != nullptr); },
         0, ""},
        {"GetVal64", [&](ToInstOv& i) { return i.GetVal64(1, 3, 2, values, TYP_F64); }, 0,
         "GetVal64(1,3,2,6)"},
        {"GetVal64 wide start",
         [&](ToInstOv& i) { return i.GetVal64(1, beyond, 1, values, TYP_F64); }, 0,
         "GetVal64(1,8589934592,1,6)"},
        {"GetVal64 0", [&](ToInstOv& i) { return i.GetVal64(0, 1, 1, values, TYP_F64); }, 11, ""},
        {"GetVal64 4", [&](ToInstOv& i) { return i.GetVal64(4, 1, 1, values, TYP_F64); }, 11, ""},
        {"GetVal64 start 0", [&](ToInstOv& i) { return i.GetVal64(1, 0, 1, values, TYP_F64); }, 14,
         ""},
        {"GetVal negative count", [&](ToInstOv& i) { return i.GetVal(1, 1, -1, values, TYP_F64); },
         14, ""},
        {"GetVal", [&](ToInstOv& i) { return i.GetVal(3, 2, 1, values, TYP_F64); }, 0,
         "GetVal64(3,2,1,6)"},
        {"GetVal name", [&](ToInstOv& i) { return i.GetVal(known, 1, 1, values, TYP_I32); }, 0,
         "GetVal64(2,1,1,3)"},
        {"GetVal name negative start",
         [&](ToInstOv& i) { return i.GetVal(known, -5, 1, values, TYP_I32); }, 14, ""},
        {"GetValByName unknown",
         [&](ToInstOv& i) { return i.GetValByName(unknown, 1, 1, values, TYP_I32); }, 35, ""},
        {"GetVal typed", [&](ToInstOv& i) { return i.GetVal(StringBase(u"A"), values, 1, 2); }, 0,
         "GetVal64(1,1,2,6)"},
        {"SetVal", [&](ToInstOv& i) { return i.SetVal(1, 1, 2, values, TYP_F64); }, 0,
         "SetVal(1,1,2,6)"},
        {"SetVal 0", [&](ToInstOv& i) { return i.SetVal(0, 1, 2, values, TYP_F64); }, 11, ""},
        {"SetVal 4", [&](ToInstOv& i) { return i.SetVal(4, 1, 2, values, TYP_F64); }, 11, ""},
        {"SetVal negative count", [&](ToInstOv& i) { return i.SetVal(1, 1, -3, values, TYP_F64); },
         14, ""},
        {"SetVal name", [&](ToInstOv& i) { return i.SetVal(known, 1, 1, values, TYP_F64); }, 0,
         "SetVal(2,1,1,6)"},
        {"SetVal unknown", [&](ToInstOv& i) { return i.SetVal(unknown, 1, 1, values, TYP_F64); },
         35, ""},
        {"SetValI long", [&](ToInstOv& i) { return i.SetValI(2, &number, 1, 1); }, 0,
         "SetVal(2,1,1,3)"},
        {"SetValI 0", [&](ToInstOv& i) { return i.SetValI(0, &number, 1, 1); }, 11, ""},
        {"IsValueSet", [](ToInstOv& i) { return i.IsValueSet(1, 2); }, 1, "IsValueSet(1,2)"},
        {"IsValueSet 0", [](ToInstOv& i) { return i.IsValueSet(0, 2); }, 0, ""},
        {"IsValueSet name", [&](ToInstOv& i) { return i.IsValueSet(known, 3); }, 0,
         "IsValueSet(2,3)"},
        {"IsValueSet unknown", [&](ToInstOv& i) { return i.IsValueSet(unknown, 2); }, 0, ""},
        {"IsValueSet64 beyond", [](ToInstOv& i) { return i.IsValueSet64(1, 0x80000000LL); }, 1, ""},
        {"IsValueSet64 inside", [](ToInstOv& i) { return i.IsValueSet64(1, 0x7FFFFFFFLL); }, 0,
         "IsValueSet(1,2147483647)"},
        {"IsValueSet64 below", [](ToInstOv& i) { return i.IsValueSet64(1, -(1LL << 32) + 2); }, 0,
         "IsValueSet(1,-2147483648)"},
        {"UnSetValue", [](ToInstOv& i) { return i.UnSetValue(1, 2), 0; }, 0, "UnSetValue(1,2)"},
        {"UnSetValue 4", [](ToInstOv& i) { return i.UnSetValue(4, 2), 0; }, 0, ""},
        {"UnSetValue unknown", [&](ToInstOv& i) { return i.UnSetValue(unknown, 2), 0; }, 0, ""},
        {"UnSetValuesBehind name", [&](ToInstOv& i) { return i.UnSetValuesBehind(known, 2), 0; }, 0,
         "UnSetValuesBehind(2,2)"},
        {"UnSetValuesBehind 0", [](ToInstOv& i) { return i.UnSetValuesBehind(0, 2), 0; }, 0, ""},
        {"SetValueBit", [](ToInstOv& i) { return i.SetValueBit(3, 1), 0; }, 0, "SetValueBit(3,1)"},
        {"SetValueBit 0", [](ToInstOv& i) { return i.SetValueBit(0, 1), 0; }, 0, ""},
        {"SetValueBitsBehind", [](ToInstOv& i) { return i.SetValueBitsBehind(1, 4), 0; }, 0,
         "SetValueBitsBehind(1,4)"},
        {"SetValueBitsBehind 4", [](ToInstOv& i) { return i.SetValueBitsBehind(4, 4), 0; }, 0, ""},
        {"GetModified unchecked", [](ToInstOv& i) { return i.GetModified(0); }, 0,
         "GetModified(0)"},
        {"GetModified name", [&](ToInstOv& i) { return i.GetModified(known); }, 0,
         "GetModified(2)"},
        {"GetModified unknown", [&](ToInstOv& i) { return i.GetModified(unknown); }, 0, ""},
        {"SetModified unchecked", [](ToInstOv& i) { return i.SetModified(4), 0; }, 0,
         "SetModified(4)"},
        {"SetModified unknown", [&](ToInstOv& i) { return i.SetModified(unknown), 0; }, 0, ""},
        {"ResetModified name", [&](ToInstOv& i) { return i.ResetModified(known), 0; }, 0,
         "ResetModified(2)"},
        {"ResetModified unknown", [&](ToInstOv& i) { return i.ResetModified(unknown), 0; }, 0, ""},
        {"ResetModified unchecked", [](ToInstOv& i) { return i.ResetModified(0), 0; }, 0,
         "ResetModified(0)"},
        {"AddInstanceAttribute", [&](ToInstOv& i) { return i.AddInstanceAttribute(attr, TYP_I16); },
         0, "AddInstanceAttribute(x,2)"},
        {"GetInstanceAttributeType", [&](ToInstOv& i) { return i.GetInstanceAttributeType(attr); },
         0, "GetInstanceAttributeType(x)"},
        {"CountInstanceAttributes", [](ToInstOv& i) { return i.CountInstanceAttributes(); }, 0,
         "CountInstanceAttributes()"},
        {"ListInstanceAttributes list", [&](ToInstOv& i) { return i.ListInstanceAttributes(list); },
         0, "ListInstanceAttributes()"},
        {"ListInstanceAttributes array",
         [&](ToInstOv& i) { return i.ListInstanceAttributes(names, 2, n32); }, 0,
         "ListInstanceAttributes(2)"},
        {"GetInstanceAttribute",
         [&](ToInstOv& i) { return i.GetInstanceAttribute(attr, values, TYP_F64); }, 35,
         "GetInstanceAttribute(x,6)"},
        {"IsSetInstanceAttribute",
         [&](ToInstOv& i) { return i.IsSetInstanceAttribute(attr, flag); }, 35,
         "IsSetInstanceAttribute(x)"},
        {"ListModifiedInstanceAttributes",
         [&](ToInstOv& i) { return i.ListModifiedInstanceAttributes(list); }, 0,
         "ListModifiedInstanceAttributes()"},
        {"ListDeletedInstanceAttributes",
         [&](ToInstOv& i) { return i.ListDeletedInstanceAttributes(list); }, 0,
         "ListDeletedInstanceAttributes()"},
        {"ClearDeletedInstanceAttributes",
         [](ToInstOv& i) { return i.ClearDeletedInstanceAttributes(), 0; }, 0,
         "ClearDeletedInstanceAttributes()"},
        {"UnsetModifiedInstanceAttribute",
         [&](ToInstOv& i) { return i.UnsetModifiedInstanceAttribute(attr); }, 35,
         "UnsetModifiedInstanceAttribute(x)"},
        {"AreModifiedInstanceAttributes",
         [](ToInstOv& i) { return i.AreModifiedInstanceAttributes(); }, 0,
         "AreModifiedInstanceAttributes()"},
        {"SetModifiedInstanceAttributes",
         [](ToInstOv& i) { return i.SetModifiedInstanceAttributes(), 0; }, 0,
         "SetModifiedInstanceAttributes()"},
        {"UnsetModifiedInstanceAttributes",
         [](ToInstOv& i) { return i.UnsetModifiedInstanceAttributes(), 0; }, 0,
         "UnsetModifiedInstanceAttributes()"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // A new instance per row keeps the recorded calls apart, so each row is compared with its
        // own calls alone. The instances pile up in the live list until the store is destroyed.
        ToInstOv* instance = New();
        RecordingInstImpl& impl = Impl(instance);
        // Position 2 counts as set, which makes IsValueSet(1,2) answer 1 and position 3 answer 0.
        // It also guards the 64-bit form: -(1LL << 32) + 2 cut to 32 bits would be 2 and answer 1,
        // whereas the row expects the start clamped to -2147483648 and the answer 0. Positions
        // above 0x7FFFFFFF answer 1 without a call.
        impl.setPositions = {2};
        EXPECT_EQ(row.run(*instance), row.answer);
        // Comparing whole lists catches a second, unexpected call as well as a missing one.
        const std::vector<std::string> expected =
            *row.call ? std::vector<std::string>{row.call} : std::vector<std::string>{};
        EXPECT_EQ(impl.calls, expected);
    }
}

TEST_F(ToInstOvTest, IdentityAndEntityInformation) {
    ToInstOv* instance = New();
    EXPECT_EQ(instance->GetMyEntity(), entity);
    EXPECT_EQ(instance->GetDastru(), store.get());
    EXPECT_EQ(instance->GetMyDastru(), store.get());
    EXPECT_EQ(instance->IsInstanceOf(entity), 1);
    EXPECT_EQ(instance->GetChannelName(2), StringBase(u"b"));
    // A number outside 1 to 3 gives an empty name, 0 as the index of an unknown name, TYP_NONE as
    // type and a null info pointer; no error code is involved in these queries.
    EXPECT_EQ(instance->GetChannelName(4), StringBase());
    EXPECT_EQ(instance->GetChannelIndex(u"C"), 3);
    EXPECT_EQ(instance->GetChannelIndex(u"none"), 0);
    EXPECT_EQ(instance->GetValueTypeE(1), TYP_F64);
    EXPECT_EQ(instance->GetValueTypeE(0), TYP_NONE);
    EXPECT_EQ(instance->GetValueTypeE(u"c"), TYP_I16);
    // Compares with what the entity itself hands out, so the instance must answer from the
    // entity's description and not keep its own.
    EXPECT_EQ(instance->GetAttributeInfo(2), entity->GetAttributInfo(2));
    EXPECT_EQ(instance->GetAttributeInfo(0), nullptr);
    // Type and aggregate kind both have to match the attribute: a is a double sequence, so the
    // same type asked as a single value is not valid, and neither is b asked as a short.
    EXPECT_EQ(instance->IsAttributeValid(u"a", TYP_F64, AGGR_SEQUENCE), 1);
    EXPECT_EQ(instance->IsAttributeValid(u"a", TYP_F64, AGGR_VALUE), 0);
    EXPECT_EQ(instance->IsAttributeValid(u"b", TYP_I32, AGGR_VALUE), 1);
    EXPECT_EQ(instance->IsAttributeValid(u"b", TYP_I16, AGGR_VALUE), 0);
    EXPECT_EQ(instance->IsAttributeValid(u"none", TYP_I32, AGGR_VALUE), 0);
    int user = 0;
    instance->SetUserPar(&user);
    EXPECT_EQ(instance->GetUserPar(), &user);
    // The shared length slot answers the implementation's length, 0 when that fails.
    RecordingInstImpl& impl = Impl(instance);
    EXPECT_EQ(impl.GetChannelLength(1), 7);
    // The fake now returns this code from its operations while its count is still 7, so the 0
    // below comes from the failure and not from an empty channel.
    impl.answer = ERR_RANGE;
    EXPECT_EQ(impl.GetChannelLength(1), 0);
    EXPECT_EQ(impl.GetMyEntity(), entity);
    EXPECT_EQ(impl.GetDastru(), store.get());
    EXPECT_EQ(impl.GetPluginInstance(), nullptr);
}

// A subtype graph read from a file may hold a cycle; shared subtypes are walked once.
TEST_F(ToInstOvTest, IsKindOfEndsOnCyclesAndDiamonds) {
    // The question is whether the instance's entity E can be reached from the asked entity by
    // following subtypes. Top leads to Left and Right, both lead to E, Right also leads to Left,
    // and Left leads back to Top, so a walk that does not remember visited entities could circle
    // between Top and Left.
    ToEntityOv* top = store->CreateEntity(u"Top", 0);
    ToEntityOv* left = store->CreateEntity(u"Left", 0);
    ToEntityOv* right = store->CreateEntity(u"Right", 0);
    ToEntityOv* other = store->CreateEntity(u"Other", 0);
    top->AddSubtype(left);
    top->AddSubtype(right);
    left->AddSubtype(entity);
    right->AddSubtype(entity);
    left->AddSubtype(top); // a cycle
    right->AddSubtype(left);
    ToInstOv* instance = New();
    // An entity counts as a kind of itself, without any subtype link.
    EXPECT_EQ(instance->IsKindOf(entity), 1);
    EXPECT_EQ(instance->IsKindOf(top), 1);
    EXPECT_EQ(instance->IsKindOf(right), 1);
    // Other has no links at this point, so the walk finds nothing; a null entity is answered with
    // 0 as well.
    EXPECT_EQ(instance->IsKindOf(other), 0);
    EXPECT_EQ(instance->IsKindOf(nullptr), 0);
    // From here E is part of the cycle too. Other gets itself as subtype, the shortest possible
    // cycle, and the answer has to be 0 again after a walk that ends.
    entity->AddSubtype(top);
    other->AddSubtype(other);
    EXPECT_EQ(instance->IsKindOf(other), 0);
}

TEST_F(ToInstOvTest, CountValuesClampsTo31Bits) {
    ToInstOv* instance = New();
    // Each count fails differently if merely cut to 32 bits: 2^31 would turn negative, 2^32 + 5
    // would look like 5, -1 would stay -1 and -2^40 would become 0. Negative counts are also
    // answered with 0x7FFFFFFF, so a caller of the 32-bit form never sees a negative length here.
    const std::int64_t counts[] = {std::int64_t{1} << 31, (std::int64_t{1} << 32) + 5, -1,
                                   -(std::int64_t{1} << 40)};
    for (const std::int64_t count : counts) {
        SCOPED_TRACE(count);
        Impl(instance).count = count;
        std::int32_t n = 0;
        EXPECT_EQ(instance->CountValues(1, n), ERR_OK);
        EXPECT_EQ(n, 0x7FFFFFFF);
        EXPECT_EQ(instance->CountValues(1), 0x7FFFFFFF);
        std::int64_t wide = 0;
        // The 64-bit form does no clamping, so it hands out the fake's count unchanged, negative
        // ones included.
        EXPECT_EQ(instance->CountValues64(1, wide), ERR_OK);
        EXPECT_EQ(wide, count);
    }
    // The largest count that fits is answered as it is.
    Impl(instance).count = 0x7FFFFFFF;
    EXPECT_EQ(instance->CountValues(1), 0x7FFFFFFF);
}

TEST_F(ToInstOvTest, ModifiedStateAndNewMark) {
    ToInstOv* instance = New();
    RecordingInstImpl& impl = Impl(instance);
    // A new instance is modified without asking the channels.
    EXPECT_EQ(instance->IsNewInstance(), 1);
    EXPECT_EQ(instance->GetModified(), 1);
    EXPECT_TRUE(impl.calls.empty());
    // Without the new mark the answer has to be collected: attributes 1 to 3 in order, then the
    // instance attributes as the last question.
    instance->MarkAsNewInstance(false);
    EXPECT_EQ(instance->GetModified(), 0);
    EXPECT_EQ(impl.calls,
              (std::vector<std::string>{"GetModified(1)", "GetModified(2)", "GetModified(3)",
                                        "AreModifiedInstanceAttributes()"}));
    impl.calls.clear();
    // The search stops at the first answer other than 0 and returns that value itself, 5 and not
    // 1. Attribute 3 and the instance attributes are therefore not asked.
    impl.modified[2] = 5;
    EXPECT_EQ(instance->GetModified(), 5);
    EXPECT_EQ(impl.calls, (std::vector<std::string>{"GetModified(1)", "GetModified(2)"}));
    // With no attribute modified, the instance attributes alone are enough to make the instance
    // modified.
    impl.modified.clear();
    impl.areModified = 1;
    EXPECT_EQ(instance->GetModified(), 1);

    // SetModified () marks an internal unbound instance new, a bound one not.
    impl.calls.clear();
    instance->SetModified();
    EXPECT_EQ(instance->IsNewInstance(), 1);
    EXPECT_EQ(impl.calls, std::vector<std::string>{"SetModified()"});
    // Resetting takes the new mark away as well, which gives the bound case below a clean start.
    instance->ResetModified();
    EXPECT_EQ(instance->IsNewInstance(), 0);
    FakePluginInstance plugin(1, u"E");
    // Binding comes before SetModified on purpose: the same call that set the mark on the unbound
    // instance must now leave it off.
    instance->AttachPluginInstance(&plugin);
    instance->SetModified();
    EXPECT_EQ(instance->IsNewInstance(), 0);
    // An explicit request sets the mark even on a bound instance. The check reads the stored flag
    // directly instead of going through IsNewInstance.
    instance->MarkAsNewInstance(true);
    EXPECT_TRUE(Flags(instance).Get(ToFlagsOv::NEW_INSTANCE));
    // The fake plugin lives on the stack and is gone when the body returns, while the instance
    // lives until the fixture's store is destroyed. Without this detach the instance would release
    // a dead object.
    instance->AttachPluginInstance(nullptr);
}

TEST_F(ToInstOvTest, CheckAddPositionByAggregateKind) {
    ToInstOv* instance = New();
    RecordingInstImpl& impl = Impl(instance);
    struct Case {
        std::int32_t index;
        // Positions the fake reports as set when the check looks for a free one.
        std::set<std::int32_t> set;
        cErrCodeOv code;
        std::int32_t position;
    };
    // A single value has just position 1 to offer. The bounded sequence takes the first gap, so
    // with 1 and 3 set the answer is 2, and with its three places filled it is ERR_RANGE. The open
    // sequence ignores gaps and appends: the fake's length 7 gives 8.
    const Case cases[] = {
        {2, {}, ERR_OK, 1},        {2, {1}, ERR_RANGE, 0},       // one value
        {3, {1, 3}, ERR_OK, 2},    {3, {1, 2, 3}, ERR_RANGE, 0}, // bounded
        {1, {1, 2, 3}, ERR_OK, 8},                               // open: behind the 7
        {4, {}, ERR_AGGREGATE, 0}, {0, {}, ERR_AGGREGATE, 0},    // no such attribute
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        impl.setPositions = c.set;
        // Starting at -1 shows that the position is written in failing cases too, where 0 is
        // expected.
        std::int32_t position = -1;
        EXPECT_EQ(CheckAddPosition(instance, c.index, position), c.code);
        EXPECT_EQ(position, c.position);
    }
    // An open sequence that is full cannot take one more.
    impl.count = 0x7FFFFFFF;
    std::int32_t position = -1;
    EXPECT_EQ(CheckAddPosition(instance, 1, position), ERR_RANGE);
}

// The name forms look the name up in the entity's index: no allocation.
TEST_F(ToInstOvTest, NameFormsDoNotAllocate) {
    ToInstOv* instance = New();
    // The instance and the name are built before the failure is armed, so that their own
    // allocations do not count.
    const StringBase name(u"B");
    double value = 0;
    // Makes the first allocation inside this scope fail. The calls below could still return
    // plausible answers after that, so the check of Fired at the end is what proves that none was
    // attempted.
    ScopedAllocationFailure fail(1);
    EXPECT_EQ(instance->GetChannelIndex(name), 2);
    EXPECT_EQ(instance->CountValues(name), 7);
    EXPECT_EQ(instance->GetValueTypeE(name), TYP_I32);
    EXPECT_EQ(instance->GetVal(name, 1, 1, &value, TYP_F64), ERR_OK);
    EXPECT_EQ(instance->SetVal(name, 1, 1, &value, TYP_F64), ERR_OK);
    EXPECT_EQ(instance->SetChannelLength(name, 1), ERR_OK);
    EXPECT_EQ(instance->DeleteInChannel(name, 1, 1), ERR_OK);
    EXPECT_EQ(instance->IsValueSet(name, 1), 0);
    EXPECT_EQ(instance->GetModified(name), 0);
    EXPECT_EQ(instance->IsAttributeValid(name, TYP_I32, AGGR_VALUE), 1);
    instance->UnSetValue(name, 1);
    EXPECT_FALSE(fail.Fired());
}

TEST_F(ToInstOvTest, RegistrationNumbersAndRemoval) {
    // The counter is static and shared by the whole test program, so the test compares with its
    // value at the start instead of with 0.
    const int aliveBefore = RecordingInstImpl::alive;
    ToInstOv* first = New();
    ToInstOv* second = New();
    // The first instance of an entity gets number 2, not 1, and the following ones count up from
    // there.
    EXPECT_EQ(first->GetInstNum(), 2);
    EXPECT_EQ(second->GetInstNum(), 3);
    EXPECT_EQ(LiveCount(entity), 2u);
    EXPECT_EQ(LiveCapacity(entity) % 200, 0u);
    // Growth doubles and keeps multiples of 200.
    for (int i = 0; i < 400; ++i)
        New();
    EXPECT_EQ(LiveCount(entity), 402u);
    // With 402 instances the list needs more than 400 places, so doubling from 200 goes over 400
    // to 800. Growth by a fixed 200 would have stopped at 600.
    EXPECT_EQ(LiveCapacity(entity), 800u);
    entity->RemoveAllInstances();
    EXPECT_EQ(LiveCount(entity), 0u);
    EXPECT_EQ(RecordingInstImpl::alive, aliveBefore);
    // Numbers are never given twice.
    EXPECT_EQ(New()->GetInstNum(), 404);
    // The store's teardown destroys the instances of every entity.
    store.reset();
    EXPECT_EQ(RecordingInstImpl::alive, aliveBefore);
}

TEST_F(ToInstOvTest, ConstructionFailures) {
    cErrCodeOv code = ERR_OK;
    // The implementation reports an error: it is deleted, the instance is registered anyway.
    ToInstOv* failed = New(entity, code, &RecordingInstImpl::MakeFailing);
    EXPECT_EQ(code, ERR_TYPE_NOT_ALLOWED);
    EXPECT_FALSE(HasImpl(failed));
    EXPECT_EQ(failed->WhichInstance(), INST_INTERNAL);
    EXPECT_EQ(LiveCount(entity), 1u);
    EXPECT_EQ(failed->IsNewInstance(), 1);
    {
        // No memory for the implementation (the instance itself is the first allocation).
        ScopedAllocationFailure fail(2);
        ToInstOv* instance = New(entity, code);
        EXPECT_EQ(code, ERR_NO_MEMORY);
        EXPECT_FALSE(HasImpl(instance));
    }
    // Also has to give back the list's storage. If the places from the first registration
    // remained, the next instance would fit into them and the third allocation, which the
    // following block lets fail, would not take place.
    entity->RemoveAllInstances();
    // The live list cannot grow: 81, and the instance is not in the list.
    {
        ScopedAllocationFailure fail(3);
        ToInstOv* instance = New(entity, code);
        // Confirms that the construction really reached the third allocation; otherwise the error
        // code could stem from somewhere else.
        EXPECT_TRUE(fail.Fired());
        EXPECT_EQ(code, ERR_NO_MEMORY);
        EXPECT_EQ(LiveCount(entity), 0u);
        // The list does not hold this instance, so nothing else would delete it.
        Destroy(instance);
    }
    // The running numbers are used up: 81 rather than a repeated number.
    SetRunningNumber(entity, std::numeric_limits<std::int32_t>::max() - 1);
    EXPECT_EQ(New()->GetInstNum(), std::numeric_limits<std::int32_t>::max());
    ToInstOv* last = New(entity, code);
    EXPECT_EQ(code, ERR_NO_MEMORY);
    EXPECT_EQ(last->GetInstNum(), 0);
    EXPECT_EQ(LiveCount(entity), 1u);
    // The count above still shows one instance, the last that got a number, so this one has to be
    // deleted by hand.
    Destroy(last);
}

TEST_F(ToInstOvTest, AttachPluginInstanceBalancesReferencesAndBoundCount) {
    // Both fakes count AddRef and Release calls. A binding is balanced when the difference is 1
    // for the attached handle and 0 for a released one.
    FakePluginInstance a(1, u"E"), b(2, u"E");
    ToInstOv* instance = New();
    ToInstOv* unbound = New();
    EXPECT_EQ(instance->WhichInstance(), INST_INTERNAL);
    EXPECT_EQ(instance->AttachPluginInstance(&a), ERR_OK);
    EXPECT_EQ(instance->GetPluginInstance(), &a);
    EXPECT_EQ(Impl(instance).GetPluginInstance(), &a);
    EXPECT_EQ(instance->WhichInstance(), INST_INTERNAL_BOUND);
    // Being bound is a state of the single instance; the entity merely counts how many of its
    // instances are bound.
    EXPECT_EQ(unbound->WhichInstance(), INST_INTERNAL);
    EXPECT_EQ(entity->GetBoundInstanceCount_(), 1);
    // A swap keeps the instance bound: one reference moves from A to B.
    EXPECT_EQ(instance->AttachPluginInstance(&b), ERR_OK);
    // The count must not go up to 2 here, because the same instance remains bound and has just
    // changed its handle.
    EXPECT_EQ(entity->GetBoundInstanceCount_(), 1);
    EXPECT_EQ(a.addRefCalls, a.releaseCalls);
    EXPECT_EQ(b.addRefCalls, 1u);
    // The same handle again: referenced before it is released, so it never drops to zero.
    EXPECT_EQ(instance->AttachPluginInstance(&b), ERR_OK);
    // Compares the difference and not the totals, since attaching the same handle again adds one
    // call on each side.
    EXPECT_EQ(b.addRefCalls - b.releaseCalls, 1u);
    EXPECT_EQ(instance->AttachPluginInstance(nullptr), ERR_OK);
    EXPECT_EQ(instance->WhichInstance(), INST_INTERNAL);
    EXPECT_EQ(entity->GetBoundInstanceCount_(), 0);
    EXPECT_EQ(b.addRefCalls, b.releaseCalls);
    // Destruction lets the handle go.
    unbound->AttachPluginInstance(&a);
    EXPECT_EQ(entity->GetBoundInstanceCount_(), 1);
    // Removing the instances while a and b still exist lets the destructor release its handle on a
    // living object, and it must lower the bound count as well.
    entity->RemoveAllInstances();
    EXPECT_EQ(a.addRefCalls, a.releaseCalls);
    EXPECT_EQ(entity->GetBoundInstanceCount_(), 0);
}

TEST_F(ToInstOvTest, InstanceAttributesNeedTheEntitysFacility) {
    ToInstOv* instance = New();
    // The facility is switched off after the instance was made, so the check has to take place at
    // the call and not at construction. Without this line the request goes through, as the table
    // test shows. The empty call list proves that the refusal comes before the implementation is
    // asked.
    entity->SetInstanceAttributeFacility(0);
    EXPECT_EQ(instance->AddInstanceAttribute(u"x", TYP_I32), ERR_INST_ATTR_NOT_ALLOWED);
    EXPECT_TRUE(Impl(instance).calls.empty());
}

TEST_F(ToInstOvTest, IsReferenceValidValue) {
    ToEntityOv* target = store->CreateEntity(u"T", 0);
    // The fixture already added three attributes, so this reference is number 4 and number 5 does
    // not exist.
    entity->AddAttribute(u"ref", target);
    ToInstOv* instance = New();
    cErrCodeOv code = ERR_OK;
    ToInstOv* referenced = New(target, code);
    // A valid value is an instance of the entity the attribute refers to. An instance of E is
    // refused although E owns the attribute, and so are null and an unknown attribute number.
    EXPECT_EQ(entity->IsReferenceValidValue(4, referenced), 1);
    EXPECT_EQ(entity->IsReferenceValidValue(4, instance), 0);
    EXPECT_EQ(entity->IsReferenceValidValue(4, nullptr), 0);
    EXPECT_EQ(entity->IsReferenceValidValue(5, referenced), 0);
}

namespace {

using Calls = std::vector<std::string>;

} // namespace

// Instance-attribute changes under an open undo step, and what undoing the step performs.
TEST_F(ToInstOvTest, InstanceAttributeUndo) {
    // The store keeps a pointer to this local object. Locals die before the fixture's members,
    // which is why the test resets the store itself at its end.
    RecordingUndoPerformer performer;
    store->SetUndoPerformer_(&performer);
    ASSERT_EQ(store->InitUndo(0, 0), 1);
    // Created before a step is opened, so that its creation cannot show up among the counted
    // actions.
    ToInstOv* instance = New();
    const std::string me = RecordingUndoPerformer::Name(instance);
    const StringBase x(u"x");
    // Runs change inside a step, checks the actions it left and what Undo performs.
    const auto step = [&](const std::function<cErrCodeOv()>& change, cErrCodeOv code,
                          std::int32_t actions, const Calls& performed) {
        performer.calls.clear();
        store->BeginUndoStep();
        EXPECT_EQ(change(), code);
        EXPECT_EQ(store->CountUndoActions(), actions);
        store->EndUndoStep();
        store->Undo();
        EXPECT_EQ(performer.calls, performed);
        store->ClearUndo();
    };
    const std::int32_t five = 5;
    const double half = 1.5;

    {
        SCOPED_TRACE("add");
        step([&] { return instance->AddInstanceAttribute(x, TYP_I32); }, ERR_OK, 1,
             {"DeleteInstanceAttribute x " + me});
    }
    {
        SCOPED_TRACE("delete with a value: re-created first, then its value");
        // Done outside a step, as preparation; the action count expected below covers the deletion
        // alone.
        ASSERT_EQ(instance->SetInstanceAttribute(x, &five, TYP_I32), ERR_OK);
        // A deletion leaves two actions here because type and value are restored separately. The
        // attribute has to exist again before its value can be set, so the order of the two calls
        // matters. The 3 is TYP_I32.
        step([&] { return instance->DeleteInstanceAttribute(x); }, ERR_OK, 2,
             {"AddInstanceAttribute x " + me + " 3", "SetInstanceAttribute x " + me + " 3 = 5"});
    }
    {
        SCOPED_TRACE("delete without a value");
        ASSERT_EQ(instance->AddInstanceAttribute(x, TYP_I32), ERR_OK);
        // With no value set there is nothing more to restore, so one action is enough.
        step([&] { return instance->DeleteInstanceAttribute(x); }, ERR_OK, 1,
             {"AddInstanceAttribute x " + me + " 3"});
    }
    {
        SCOPED_TRACE("set over unset");
        ASSERT_EQ(instance->AddInstanceAttribute(x, TYP_F64), ERR_OK);
        // There was no old value, so taking the change back means unsetting and not writing some
        // default.
        step([&] { return instance->SetInstanceAttribute(x, &half, TYP_F64); }, ERR_OK, 1,
             {"UnSetInstanceAttribute x " + me});
    }
    {
        SCOPED_TRACE("set over set, from another type: the old value in the stored type");
        ASSERT_EQ(instance->SetInstanceAttribute(x, &half, TYP_F64), ERR_OK);
        // The attribute holds a double, so the old value is kept as type 6 with 1.5, even though
        // the new one comes in as a long.
        step([&] { return instance->SetInstanceAttribute(x, &five, TYP_I32); }, ERR_OK, 1,
             {"SetInstanceAttribute x " + me + " 6 = 1.5"});
    }
    {
        SCOPED_TRACE("unset");
        // The 5 written in the block before was converted to the attribute's own type, so it comes
        // back as type 6 and not as 3.
        step([&] { return instance->UnSetInstanceAttribute(x); }, ERR_OK, 1,
             {"SetInstanceAttribute x " + me + " 6 = 5"});
    }
    {
        SCOPED_TRACE("failures leave nothing");
        const StringBase unknown(u"unknown");
        step([&] { return instance->SetInstanceAttribute(unknown, &five, TYP_I32); },
             ERR_ATTR_NOT_FOUND, 0, {});
        step([&] { return instance->DeleteInstanceAttribute(unknown); }, ERR_ATTR_NOT_FOUND, 0, {});
        // After the unset block x still exists, just without a value, so adding it again is a name
        // clash even with a different type.
        step([&] { return instance->AddInstanceAttribute(x, TYP_I32); }, ERR_NAME_EXISTS, 0, {});
        step([&] { return instance->UnSetInstanceAttribute(unknown); }, ERR_ATTR_NOT_FOUND, 0, {});
    }
    {
        SCOPED_TRACE("a failed unset keeps its action, recorded before the change");
        ASSERT_EQ(instance->SetInstanceAttribute(x, &half, TYP_F64), ERR_OK);
        // Makes the fake refuse the unset itself, after the old value has been read. The step then
        // holds an action for a change that failed, and undoing it sets 1.5, the value the
        // attribute had before.
        Impl(instance).failUnset = true;
        step([&] { return instance->UnSetInstanceAttribute(x); }, ERR_NO_MEMORY, 1,
             {"SetInstanceAttribute x " + me + " 6 = 1.5"});
        Impl(instance).failUnset = false;
    }

    // Every type that holds a value comes back after a deletion.
    const std::uint8_t byte = 200;
    const std::int16_t shortValue = -7;
    const float single = 2.5f;
    const ToTimeOv time(ko::util::Time128(0, 42, 0, 0));
    const StringBase text(u"text");
    // The value pointer is untyped and must point to an object that fits the type beside it. The
    // text is how the performer writes the restored value.
    struct Case {
        cValTypOv type;
        const void* value;
        std::string shown;
    };
    const Case cases[] = {
        {TYP_U8, &byte, "200"},          {TYP_I16, &shortValue, "-7"}, {TYP_I32, &five, "5"},
        {TYP_F32, &single, "2.5"},       {TYP_F64, &half, "1.5"},      {TYP_TIME, &time, "t42"},
        {TYP_STRING, &text, "\"text\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const StringBase name(u"typed");
        // The same name can be used for each type because the deletion at the end of the round
        // really removes the attribute; the recorded undo does not bring it back.
        ASSERT_EQ(instance->AddInstanceAttribute(name, c.type), ERR_OK);
        ASSERT_EQ(instance->SetInstanceAttribute(name, c.value, c.type), ERR_OK);
        const std::string type = std::to_string(c.type);
        step([&] { return instance->DeleteInstanceAttribute(name); }, ERR_OK, 2,
             {"AddInstanceAttribute typed " + me + " " + type,
              "SetInstanceAttribute typed " + me + " " + type + " = " + c.shown});
    }
    // Destroys the store while the performer it points to still exists.
    store.reset();
}

// When the old value cannot be read for undo, the change is refused: a change without its undo
// action, or with an empty value in it, could never be taken back.
TEST_F(ToInstOvTest, InstanceAttributeChangesNeedTheirUndoValue) {
    RecordingUndoPerformer performer;
    store->SetUndoPerformer_(&performer);
    ASSERT_EQ(store->InitUndo(0, 0), 1);
    ToInstOv* instance = New();
    const StringBase x(u"x");
    const StringBase old(u"old text");
    const StringBase next(u"next text");
    struct Case {
        const char* what;
        std::function<cErrCodeOv()> change;
    };
    // The three changes share one string attribute, and each must leave the old text in place for
    // the next one. The calls are stored as functions so that they run later, inside an open step
    // with reading made to fail.
    const Case cases[] = {
        {"set", [&] { return instance->SetInstanceAttribute(x, &next, TYP_STRING); }},
        {"unset", [&] { return instance->UnSetInstanceAttribute(x); }},
        {"delete", [&] { return instance->DeleteInstanceAttribute(x); }},
    };
    ASSERT_EQ(instance->AddInstanceAttribute(x, TYP_STRING), ERR_OK);
    ASSERT_EQ(instance->SetInstanceAttribute(x, &old, TYP_STRING), ERR_OK);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        store->BeginUndoStep();
        // Armed for the change alone: the check further down reads the attribute through the same
        // fake and needs it to work again.
        Impl(instance).failRead = true;
        EXPECT_EQ(c.change(), ERR_NO_MEMORY);
        Impl(instance).failRead = false;
        // The change must be refused as a whole, which means no action in the step and, as the
        // read below shows, the old text still stored.
        EXPECT_EQ(store->CountUndoActions(), 0);
        store->EndUndoStep();
        StringBase now;
        EXPECT_EQ(instance->GetInstanceAttribute(x, &now, TYP_STRING), ERR_OK);
        EXPECT_TRUE(now == old);
        store->ClearUndo();
    }
    // As in the test before, the store has to go before the local performer does.
    store.reset();
}

TEST_F(ToInstOvTest, ChannelBindsThroughTheInstancesEntity) {
    ToInstOv* instance = New();
    ToChannelOv channel;
    cErrCodeOv result = ERR_OK;
    // Attribute 4 does not exist. The failed call must leave the channel uninitialized but usable,
    // since the same object is bound to attribute 2 next.
    channel.Initialize(instance, 4, result);
    EXPECT_EQ(result, ERR_ATTR_NUMBER);
    EXPECT_EQ(channel.IsInitialized(), 0);
    channel.Initialize(instance, 2, result);
    // The result still held the earlier error, so ERR_OK must have been written by the second
    // call.
    EXPECT_EQ(result, ERR_OK);
    EXPECT_EQ(channel.IsInitialized(), 1);
    EXPECT_EQ(channel.GetName(), StringBase(u"b"));
    EXPECT_EQ(channel.GetValueType(), TYP_I32);
}
