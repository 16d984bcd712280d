/*
 * Tests the in-memory side of an instance: its channels of values, its instance attributes, and
 * the undo actions that changes to them record. The fixture builds one store with undo on and an
 * entity holding one attribute of each shape that behaves differently. Tests change an instance
 * through its public calls, then look at codes, modified marks, action counts or a text snapshot
 * of the whole state. A table of undo cases compares such snapshots before a change and after
 * undoing it. Other tests use the cache interface, which passes values in records, and the typed
 * pointer calls.
 */
#include "model/ToInstInOv.h"

#include "foundation/osdep/TaskAllocator.h"
#include "model/IAttributeOv.h"
#include "model/ToChannelOv.h"
#include "model/ToEntityOv.h"
#include "model/ToFlagsOv.h"
#include "model/ToInstOv.h"
#include "model/ToStructureOv.h"
#include "tests/TestFolder.h"
#include "tests/VirtualSlot.h"
#include "tests/model/StoreTestSupport.h"
#include "values/IEnumOv.h"
#include "values/ToAttrValsOv.h"
#include "values/ToGenValsOv.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

using ko::xel::StringBase;
using ko::xel::osdep::ScopedAllocationFailure;
using namespace Orvel;

// The attribute numbers of the test entity.
enum : std::int32_t {
    // The numbers follow the order of the AddAttribute calls in the fixture's constructor, counted
    // from 1, so the two must change together. A further attribute also shifts the numbers 9, 48
    // and 49 used by the test that adds attributes later.
    kVec = 1,   // double sequence without bound (vector)
    kBnd = 2,   // short sequence of at most 5 values (vector)
    kOpen = 3,  // double sequence of open length (block)
    kOne = 4,   // one long value
    kRef = 5,   // references to "T" without bound
    kRefO = 6,  // references to "T" of open length
    kText = 7,  // one text
    kColor = 8, // one enumeration value
};

// A store with undo on, a target entity "T", an unrelated entity "U" and the test entity "E".
class InMemoryInstanceTest : public ::testing::Test {
public:
    // The members below are initialised before this body runs, so the entities and the three
    // target instances already exist. Undo is turned on last, after the entities have their
    // attributes.
    InMemoryInstanceTest() {
        colors->CreateItem(u"Red", 3);
        targetEntity->AddAttribute(u"x", TYP_I32);
        entity->AddAttribute(u"vec", TYP_F64, AGGR_SEQUENCE, 0, 0);
        entity->AddAttribute(u"bnd", TYP_I16, AGGR_SEQUENCE, 1, 5);
        entity->AddAttribute(u"open", TYP_F64, AGGR_SEQUENCE, 1, -1);
        entity->AddAttribute(u"one", TYP_I32);
        entity->AddAttribute(u"ref", targetEntity, AGGR_SEQUENCE, 0, 0);
        entity->AddAttribute(u"refo", targetEntity, AGGR_SEQUENCE, 1, -1);
        entity->AddAttribute(u"text", TYP_STRING);
        entity->AddAttribute(u"color", colors);
        store->InitUndo(0, 0);
    }

    // The code starts as a failure, so success counts only if CreateInstance reports it. Callers
    // do not free the instance.
    static ToInstOv* New(ToEntityOv* of) {
        cErrCodeOv code = ERR_NO_MEMORY;
        ToInstOv* instance = of->CreateInstance(&code);
        EXPECT_EQ(code, ERR_OK);
        return instance;
    }

    // Writes values from position 1 and then unsets the positions listed, recording nothing.
    static void Doubles(ToInstOv* instance, std::int32_t index, std::vector<double> values,
                        std::vector<std::int32_t> unset = {}) {
        // The write comes before the unsetting because writing sets the flag of each position it
        // covers. {1, 2, 3} with {2} leaves 1, unset, 3. A failed assertion here returns from this
        // helper alone; the calling test goes on.
        ASSERT_EQ(instance->SetVal(index, 1, std::int32_t(values.size()), values.data(), TYP_F64),
                  ERR_OK);
        for (std::int32_t pos : unset)
            instance->UnSetValue(index, pos);
    }

    // Every channel's length, set values and unset positions, and the instance attributes.
    std::string Snapshot(ToInstOv* instance) {
        // Builds one text per state so that two states compare as strings. A channel of length 3
        // with position 2 unset reads "1:3[1 - 3 ] ". Modified marks are not included, so a
        // comparison of snapshots says nothing about them.
        std::ostringstream out;
        for (std::int32_t index = 1; index <= entity->CountAttributes(); ++index) {
            ToChannelOv* channel = instance->GetChannelByIndex(index);
            out << index << ":" << channel->GetChannelLength() << "[";
            for (std::int32_t pos = 1; pos <= channel->GetChannelLength(); ++pos) {
                if (channel->IsSet(pos) == 0) {
                    // An unset position is shown without reading it, so whatever bytes it still
                    // holds cannot make two equal states differ.
                    out << "- ";
                } else if (channel->GetValueType() == TYP_REF) {
                    // References are shown by instance number, with 0 for a null one. A set null
                    // reference therefore differs from an unset position, which shows "-".
                    ToInstOv* reference = nullptr;
                    instance->GetVal(index, pos, 1, &reference, TYP_REF);
                    out << (reference != nullptr ? reference->GetInstNum() : 0) << " ";
                } else {
                    StringBase text;
                    EXPECT_EQ(instance->GetVal(index, pos, 1, &text, TYP_STRING), ERR_OK);
                    out << mivosr_test::Ascii(text) << " ";
                }
            }
            out << "] ";
        }
        ko::xel::Vector<StringBase> names;
        instance->ListInstanceAttributes(names);
        for (const StringBase* name = names.Begin(); name != names.End(); ++name) {
            // An unset attribute is listed with its type and "-", so undoing an added, deleted or
            // unset attribute is visible as well as a changed value.
            std::uint8_t isSet = 0;
            instance->IsSetInstanceAttribute(*name, isSet);
            StringBase text;
            instance->GetInstanceAttribute(*name, &text, TYP_STRING);
            out << mivosr_test::Ascii(*name) << "/" << instance->GetInstanceAttributeType(*name)
                << "=" << (isSet ? mivosr_test::Ascii(text) : "-") << " ";
        }
        return out.str();
    }

    // Members are initialised in the order they are declared: the store comes first because the
    // entities are made from it, and the instances follow their entity. Do not reorder them.
    mivosr_test::StorePtr store = mivosr_test::NewStore();
    IEnumOv* colors = store->CreateEnum(u"colors");
    ToEntityOv* targetEntity = store->CreateEntity(u"T", 1);
    ToEntityOv* otherEntity = store->CreateEntity(u"U", 2);
    ToEntityOv* entity = store->CreateEntity(u"E", 3);
    ToInstOv* a = New(targetEntity);
    ToInstOv* b = New(targetEntity);
    ToInstOv* t = New(targetEntity);

    // The instance's in-memory implementation and its plugin side.
    static ToInstInOv* Impl(ToInstOv* instance) {
        // The cast is unchecked, so the instance must be one with an in-memory implementation, as
        // those made by New are.
        return static_cast<ToInstInOv*>(instance->impl_);
    }
    // Converts to the interface, so tests reach the implementation through its virtual calls.
    static IInstCacheOv* InstCache(ToInstOv* instance) { return Impl(instance); }
};

namespace {

// One row of the undo table: setup runs before the undo record is cleared, change runs inside a
// single step. The trailing members have defaults, so a row names them only when it departs from
// these.
struct UndoCase {
    const char* what;
    std::function<void(InMemoryInstanceTest&, ToInstOv*)> setup;
    std::function<void(InMemoryInstanceTest&, ToInstOv*)> change;
    std::int32_t actions = -1; // recorded actions, -1: not checked
    // Applied to the state before, it gives the state undo leaves (none: the state before).
    std::function<void(InMemoryInstanceTest&, ToInstOv*)> leaves = nullptr;
    // Value given to GLOB_COMPARE_ON_UNDO for this row. Two rows write the same stored values with
    // it on and off and expect 2 and 3 actions.
    std::int32_t compareOnUndo = 1;
};

} // namespace

TEST_F(InMemoryInstanceTest, UndoOfEachChangeGivesBackTheStateBefore) {
    const auto none = [](InMemoryInstanceTest&, ToInstOv*) {};
    // Builds a setup for the given attribute that leaves 1, 2, unset, 4, unset, 6, so a change
    // across the middle meets both set and unset positions.
    const auto mixed = [](std::int32_t index) {
        return [index](InMemoryInstanceTest&, ToInstOv* i) {
            Doubles(i, index, {1, 2, 3, 4, 5, 6}, {3, 5});
        };
    };
    // Fills the bounded sequence to its limit of 5 and leaves 1, unset, 3, unset, 5.
    const auto shorts = [](InMemoryInstanceTest&, ToInstOv* i) {
        const std::int16_t values[] = {1, 2, 3, 4, 5};
        i->SetVal(kBnd, 1, 5, values, TYP_I16);
        i->UnSetValue(kBnd, 2);
        i->UnSetValue(kBnd, 4);
    };
    // Leaves a, t, unset, b, t: the target t occurs twice, with an unset position and another
    // reference between.
    const auto references = [](InMemoryInstanceTest& f, ToInstOv* i) {
        ToInstOv* const values[] = {f.a, f.t, nullptr, f.b, f.t};
        i->SetVal(kRef, 1, 5, values, TYP_REF);
        i->UnSetValue(kRef, 3);
    };
    const auto attribute = [](InMemoryInstanceTest&, ToInstOv* i) {
        const std::int32_t five = 5;
        i->AddInstanceAttribute(u"ia", TYP_I32);
        i->SetInstanceAttribute(u"ia", &five, TYP_I32);
    };
    const std::vector<UndoCase> cases = {
        {"SetVal on a fresh channel", none,
         [](InMemoryInstanceTest&, ToInstOv* i) {
             // Undo takes the values back but not the growth of the channel. The state expected is
             // therefore that of a fresh instance whose channel was set to length 3.
             const double v[] = {7, 8, 9};
             i->SetVal(kVec, 1, 3, v, TYP_F64);
         },
         4, [](InMemoryInstanceTest&, ToInstOv* i) { i->SetChannelLength(kVec, 3); }},
        {"SetVal on a partly set channel", mixed(kVec),
         [](InMemoryInstanceTest&, ToInstOv* i) {
             // Covers positions 2 to 5, of which 2 and 4 were set and 3 and 5 were not. Undo has
             // to bring back the old values and the unset flags.
             const double v[] = {10, 11, 12, 13};
             i->SetVal(kVec, 2, 4, v, TYP_F64);
         },
         3},
        {"SetVal of the stored values, compare on undo", mixed(kVec),
         [](InMemoryInstanceTest&, ToInstOv* i) {
             // The numbers equal those written by the setup, but positions 3 and 5 were unset
             // since. The write sets them again, so there is still a change to undo.
             const double v[] = {1, 2, 3, 4, 5, 6};
             i->SetVal(kVec, 1, 6, v, TYP_F64);
         },
         2},
        {"SetVal of the stored values, compare off", mixed(kVec),
         [](InMemoryInstanceTest&, ToInstOv* i) {
             const double v[] = {1, 2, 3, 4, 5, 6};
             i->SetVal(kVec, 1, 6, v, TYP_F64);
         },
         3, nullptr, 0},
        {"SetVal beyond the end keeps the length",
         [](InMemoryInstanceTest&, ToInstOv* i) {
             Doubles(i, kVec, {1, 2});
         },
         [](InMemoryInstanceTest&, ToInstOv* i) {
             // Writing two values from position 5 into a channel of length 2 makes it 6 long.
             // After undo the values are gone and the length of 6 stays.
             const double v[] = {8, 9};
             i->SetVal(kVec, 5, 2, v, TYP_F64);
         },
         3, [](InMemoryInstanceTest&, ToInstOv* i) { i->SetChannelLength(kVec, 6); }},
        {"SetVal of longs into doubles", mixed(kVec),
         [](InMemoryInstanceTest&, ToInstOv* i) {
             const std::int32_t v[] = {50, 60, 70};
             i->SetVal(kVec, 2, 3, v, TYP_I32);
         }},
        {"SetVal of a text differing in case alone",
         [](InMemoryInstanceTest&, ToInstOv* i) {
             const StringBase text(u"abc");
             i->SetVal(kText, 1, 1, &text, TYP_STRING);
         },
         [](InMemoryInstanceTest&, ToInstOv* i) {
             // Comparing is on for this row, so the difference in case has to count as a change;
             // if the texts were taken as equal, the old one would not come back.
             const StringBase text(u"ABC");
             i->SetVal(kText, 1, 1, &text, TYP_STRING);
         },
         1},
        {"SetVal of an unset value", none,
         [](InMemoryInstanceTest&, ToInstOv* i) {
             const std::int32_t v = 4;
             i->SetVal(kOne, 1, 1, &v, TYP_I32);
         },
         2},
        {"shortening with mixed flags", mixed(kVec),
         [](InMemoryInstanceTest&, ToInstOv* i) { i->SetChannelLength(kVec, 2); }},
        {"shortening a bounded sequence", shorts,
         [](InMemoryInstanceTest&, ToInstOv* i) { i->SetChannelLength(kBnd, 1); }},
        {"delete inside an unbounded sequence", mixed(kVec),
         [](InMemoryInstanceTest&, ToInstOv* i) { i->DeleteInChannel(kVec, 2, 3); }},
        {"delete to the end", mixed(kVec),
         [](InMemoryInstanceTest&, ToInstOv* i) { i->DeleteInChannel(kVec, 3, -1); }},
        {"delete inside a bounded sequence", shorts,
         [](InMemoryInstanceTest&, ToInstOv* i) { i->DeleteInChannel(kBnd, 2, 2); }},
        {"delete inside an open sequence", mixed(kOpen),
         [](InMemoryInstanceTest&, ToInstOv* i) { i->DeleteInChannel(kOpen, 2, 3); }},
        {"insert", mixed(kVec),
         [](InMemoryInstanceTest&, ToInstOv* i) { i->InsertInChannel(kVec, 2, 2); }, 1},
        {"UnSetValue", mixed(kVec),
         [](InMemoryInstanceTest&, ToInstOv* i) { i->UnSetValue(kVec, 2); }, 1},
        {"UnSetValue of an unset position, then of a set one", mixed(kVec),
         [](InMemoryInstanceTest&, ToInstOv* i) {
             // Position 3 is already unset, yet unsetting it records an action as well: two calls,
             // two actions.
             i->UnSetValue(kVec, 3);
             i->UnSetValue(kVec, 4);
         },
         2},
        {"UnSetValuesBehind, all set",
         [](InMemoryInstanceTest&, ToInstOv* i) {
             Doubles(i, kVec, {1, 2, 3, 4});
         },
         [](InMemoryInstanceTest&, ToInstOv* i) { i->UnSetValuesBehind(kVec, 2); }, 1},
        {"UnSetValuesBehind, mixed", mixed(kVec),
         [](InMemoryInstanceTest&, ToInstOv* i) { i->UnSetValuesBehind(kVec, 1); }, 3},
        {"UnSetValuesBehind an unset position, all behind set",
         [](InMemoryInstanceTest&, ToInstOv* i) {
             // Position 2 is unset while 3 and 4 behind it are set. Two actions are expected,
             // against one when the position itself is set too.
             Doubles(i, kVec, {1, 2, 3, 4}, {2});
         },
         [](InMemoryInstanceTest&, ToInstOv* i) { i->UnSetValuesBehind(kVec, 2); }, 2},
        {"ClearReference of a twice-present target", references,
         [](InMemoryInstanceTest& f, ToInstOv* i) {
             // Takes out both occurrences of t, at positions 2 and 5, and the remaining references
             // close up. Undo has to put them back at their old places, not at the end.
             EXPECT_EQ(i->ClearReference(f.t, kRef), ERR_OK);
         }},
        {"ClearReference of every value of an open channel",
         [](InMemoryInstanceTest& f, ToInstOv* i) {
             ToInstOv* const values[] = {f.t, f.t};
             i->SetVal(kRefO, 1, 2, values, TYP_REF);
         },
         [](InMemoryInstanceTest& f, ToInstOv* i) {
             // An open channel cannot become empty, so the call answers ERR_RANGE. The references
             // are removed all the same, and undo must restore them.
             EXPECT_EQ(i->ClearReference(f.t, kRefO), ERR_RANGE);
         }},
        {"instance attribute added", none,
         [](InMemoryInstanceTest&, ToInstOv* i) { i->AddInstanceAttribute(u"ia", TYP_I32); }, 1},
        {"instance attribute deleted", attribute,
         [](InMemoryInstanceTest&, ToInstOv* i) { i->DeleteInstanceAttribute(u"ia"); }, 2},
        {"instance attribute set", attribute,
         [](InMemoryInstanceTest&, ToInstOv* i) {
             // The attribute holds a long and is given a double, so the value is converted on the
             // way in; undo must bring back the 5 of the setup.
             const double seven = 7;
             i->SetInstanceAttribute(u"ia", &seven, TYP_F64);
         },
         1},
        {"instance attribute unset", attribute,
         [](InMemoryInstanceTest&, ToInstOv* i) { i->UnSetInstanceAttribute(u"ia"); }, 1},
    };
    for (const UndoCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The rows share one store, so the setting is written for each of them and does not carry
        // over from the row before.
        store->SetGlobals(GLOB_COMPARE_ON_UNDO, c.compareOnUndo, 0, StringBase());
        ToInstOv* instance = New(entity);
        c.setup(*this, instance);
        const std::string before = Snapshot(instance);
        // Drops whatever creation and setup left in the undo record, so that the count and the
        // Undo below concern the change alone.
        store->ClearUndo();
        store->BeginUndoStep();
        c.change(*this, instance);
        if (c.actions >= 0) {
            EXPECT_EQ(store->CountUndoActions(), c.actions);
        }
        store->EndUndoStep();
        const std::string changed = Snapshot(instance);
        EXPECT_EQ(store->Undo(), 1);
        std::string expected = before;
        if (c.leaves) {
            // The expected state is built on a second instance by the same setup, followed by what
            // undo is known to leave. Nothing in a snapshot depends on the instance it was taken
            // from.
            ToInstOv* twin = New(entity);
            c.setup(*this, twin);
            c.leaves(*this, twin);
            expected = Snapshot(twin);
        }
        EXPECT_EQ(Snapshot(instance), expected) << "changed: " << changed;
        // Guards the row itself: a change without effect would pass the undo comparison trivially.
        EXPECT_NE(changed, before);
    }
}

TEST_F(InMemoryInstanceTest, DefaultsAreShownOnANewInstanceWhoseChannelsAreUnmodified) {
    ToGenValsOv defaults;
    const double values[] = {1.5, 2.5};
    defaults.SetValues(2, values);
    // The defaults are set before the instance is created.
    ASSERT_EQ(entity->SetDefaults(kVec, &defaults), ERR_OK);
    ToInstOv* instance = New(entity);
    double read[2] = {};
    EXPECT_EQ(instance->GetVal(kVec, 1, 2, read, TYP_F64), ERR_OK);
    EXPECT_EQ(read[0], 1.5);
    EXPECT_EQ(read[1], 2.5);
    EXPECT_EQ(instance->CountValues(kVec), 2);
    for (std::int32_t index = 1; index <= entity->CountAttributes(); ++index)
        EXPECT_EQ(instance->GetModified(index), 0) << index;
    EXPECT_EQ(instance->IsNewInstance(), 1);
    // The attribute with defaults has a channel, while one that was not touched has none.
    EXPECT_EQ(instance->IsThereAChannel(kVec), 1);
    EXPECT_EQ(instance->IsThereAChannel(kOne), 0);
}

TEST_F(InMemoryInstanceTest, CountValuesEndsAtTheLastSetValue) {
    ToInstOv* instance = New(entity);
    std::int64_t count = -1;
    EXPECT_EQ(instance->CountValues64(kVec, count), ERR_OK);
    EXPECT_EQ(count, 0);
    // The channel is 4 long, but positions 3 and 4 are unset, so the count ends at 2.
    Doubles(instance, kVec, {1, 2, 3, 4}, {3, 4});
    EXPECT_EQ(instance->CountValues64(kVec, count), ERR_OK);
    EXPECT_EQ(count, 2);
    // Position 0 stands before the first value, so the whole channel is unset and the count falls
    // to 0.
    instance->UnSetValuesBehind(kVec, 0);
    EXPECT_EQ(instance->CountValues64(kVec, count), ERR_OK);
    EXPECT_EQ(count, 0);
}

TEST_F(InMemoryInstanceTest, ValuesAreWrittenAndReadByTheirStoredType) {
    ToInstOv* instance = New(entity);
    // A reference to an instance of another entity is refused and nothing is written.
    ToInstOv* wrong = New(otherEntity);
    // The allowed reference comes first and the wrong one second. The length of 0 checked below
    // shows that the first was not written before the second was refused.
    ToInstOv* const mixedRefs[] = {a, wrong};
    store->BeginUndoStep();
    EXPECT_EQ(instance->SetVal(kRef, 2, 2, mixedRefs, TYP_REF), ERR_ENTITY_NOT_ALLOWED);
    const std::int32_t one = 1;
    EXPECT_EQ(instance->SetVal(kRef, 1, 1, &one, TYP_I32), ERR_TYPE_NOT_ALLOWED);
    EXPECT_EQ(store->CountUndoActions(), 0);
    store->EndUndoStep();
    EXPECT_EQ(instance->GetChannelByIndex(kRef)->GetChannelLength(), 0);
    EXPECT_EQ(instance->GetModified(kRef), 0);
    // A null reference is a permitted value, unlike one to an instance of another entity.
    ToInstOv* const refs[] = {a, nullptr};
    EXPECT_EQ(instance->SetVal(kRef, 1, 2, refs, TYP_REF), ERR_OK);
    double asDouble = 0;
    EXPECT_EQ(instance->GetVal(kRef, 1, 1, &asDouble, TYP_F64), ERR_TYPE_NOT_ALLOWED);
    EXPECT_EQ(instance->GetModified(kRef), 1);

    // One-value attributes take position 1 and one value only.
    const std::int32_t two[] = {2, 2};
    EXPECT_EQ(instance->SetVal(kOne, 2, 1, two, TYP_I32), ERR_RANGE);
    EXPECT_EQ(instance->SetVal(kOne, 1, 2, two, TYP_I32), ERR_RANGE);
    // An unset value read as another type converts a zero, not stale bytes.
    EXPECT_EQ(instance->GetVal(kOne, 1, 1, &asDouble, TYP_F64), ERR_OK);
    EXPECT_EQ(asDouble, 0.0);

    // Texts through the attribute's enumeration, numbers into their items.
    const std::int32_t three = 3;
    // 3 is the number under which the fixture created "Red", so reading as text has to go through
    // the enumeration and must not give the digits.
    EXPECT_EQ(instance->SetVal(kColor, 1, 1, &three, TYP_I32), ERR_OK);
    StringBase text;
    EXPECT_EQ(instance->GetVal(kColor, 1, 1, &text, TYP_STRING), ERR_OK);
    EXPECT_EQ(text, StringBase(u"Red"));
    std::int32_t value = 0;
    EXPECT_EQ(instance->GetVal(kColor, 1, 1, &value, TYP_I32), ERR_OK);
    EXPECT_EQ(value, 3);

    // Positions beyond 32 bits are refused.
    EXPECT_EQ(instance->GetVal64(kVec, std::int64_t{1} << 31, 1, &asDouble, TYP_F64), ERR_RANGE);
    Doubles(instance, kVec, {1, 2});
    // Starting at 2 with the largest count, the last position would be 2 + 2147483647 - 1 =
    // 2147483648. The end must be worked out without wrapping, and both calls must refuse before
    // touching the buffer, which holds a single double.
    EXPECT_EQ(
        instance->GetVal64(kVec, 2, std::numeric_limits<std::int32_t>::max(), &asDouble, TYP_F64),
        ERR_RANGE);
    EXPECT_EQ(
        instance->SetVal(kVec, 2, std::numeric_limits<std::int32_t>::max(), &asDouble, TYP_F64),
        ERR_RANGE);
    EXPECT_EQ(instance->CountValues(kVec), 2);
}

TEST_F(InMemoryInstanceTest, OnlyWritesAndClearedReferencesMarkAChannelModified) {
    ToInstOv* instance = New(entity);
    Doubles(instance, kVec, {1, 2, 3});
    EXPECT_EQ(instance->GetModified(kVec), 1);
    instance->ResetModified();
    // None of the next calls marks the channel, although they change its length, order or flags;
    // code that relies on GetModified does not learn of them.
    instance->SetChannelLength(kVec, 5);
    instance->InsertInChannel(kVec, 1, 1);
    instance->DeleteInChannel(kVec, 1, 1);
    instance->UnSetValue(kVec, 1);
    const double zero = 0;
    instance->InitChannelValues(kVec, 1, 2, &zero, TYP_F64);
    EXPECT_EQ(instance->GetModified(kVec), 0);
    ToInstOv* const refs[] = {a};
    instance->SetVal(kRef, 1, 1, refs, TYP_REF);
    instance->ResetModified();
    // A target that does not occur changes nothing, yet the references read are recorded.
    store->ClearUndo();
    store->BeginUndoStep();
    EXPECT_EQ(instance->ClearReference(b, kRef), ERR_OK);
    // The one action is recorded although b does not occur in the channel.
    EXPECT_EQ(store->CountUndoActions(), 1);
    store->EndUndoStep();
    EXPECT_EQ(instance->GetModified(kRef), 0);
    EXPECT_EQ(instance->ClearReference(a, kRef), ERR_OK);
    EXPECT_EQ(instance->GetModified(kRef), 1);
    EXPECT_EQ(instance->CountValues(kRef), 0);

    // The references kept close up with their set flags.
    ToInstOv* const three[] = {t, b, nullptr, a};
    instance->SetVal(kRef, 1, 4, three, TYP_REF);
    instance->UnSetValue(kRef, 3);
    EXPECT_EQ(instance->ClearReference(t, kRef), ERR_OK);
    // Before the call the channel held t, b, unset, a. Without t the unset flag moves from
    // position 3 to 2 together with its value, giving b, unset, a, where b has number 3 and a
    // number 2.
    EXPECT_EQ(Snapshot(instance).substr(Snapshot(instance).find("5:"), 14), "5:3[3 - 2 ] 6:");
}

TEST_F(InMemoryInstanceTest, InsertMovesTheValuesBehindAndKeepsTheOpenedOnes) {
    ToInstOv* instance = New(entity);
    Doubles(instance, kVec, {1, 2, 3, 4, 5}, {4});
    EXPECT_EQ(instance->InsertInChannel(kVec, 2, 2), ERR_OK);
    // The channel was 1, 2, 3, unset, 5. The four entries from position 2 on move to 4 to 7 with
    // their flags, and the opened positions 2 and 3 still show 2 and 3. The bounded sequence after
    // it has length 1 on a new instance.
    EXPECT_EQ(Snapshot(instance).substr(0, 24), "1:7[1 2 3 2 3 - 5 ] 2:1[");
    // The length is 7, so 8 is the furthest position accepted, just behind the last value; 9 would
    // leave a gap.
    EXPECT_EQ(instance->InsertInChannel(kVec, 9, 1), ERR_RANGE);
    EXPECT_EQ(instance->InsertInChannel(kVec, 8, 0), ERR_OK);
    EXPECT_EQ(instance->GetChannelByIndex(kVec)->GetChannelLength(), 7);
    // -1 is the count that means up to the end; another negative count is refused.
    EXPECT_EQ(instance->DeleteInChannel(kVec, 1, -2), ERR_RANGE);
    EXPECT_EQ(instance->DeleteInChannel(kVec, 8, 1), ERR_RANGE);
    // A count reaching past the end deletes up to the end.
    EXPECT_EQ(instance->DeleteInChannel(kVec, 6, 100), ERR_OK);
    EXPECT_EQ(Snapshot(instance).substr(0, 16), "1:5[1 2 3 2 3 ] ");
}

TEST_F(InMemoryInstanceTest, EmptyingAnOpenChannelLeavesOneUnsetPositionWithoutItsValue) {
    ToInstOv* instance = New(entity);
    Doubles(instance, kOpen, {1, 2, 3});
    // ERR_RANGE here does not mean that nothing happened: the values are gone and one unset
    // position remains, since this channel keeps a length of at least 1.
    EXPECT_EQ(instance->DeleteInChannel(kOpen, 1, -1), ERR_RANGE);
    ToChannelOv* channel = instance->GetChannelByIndex(kOpen);
    EXPECT_EQ(channel->GetChannelLength(), 1);
    EXPECT_EQ(channel->IsSet(1), 0);
    double value = 0;
    // Reads the channel directly, past the unset flag. The old 1 must have been replaced by the
    // store's value for no value.
    EXPECT_EQ(channel->GetValues(1, 1, &value), ERR_OK);
    EXPECT_EQ(value, store->NOVALUE_D());

    ToInstOv* const refs[] = {t};
    instance->SetVal(kRefO, 1, 1, refs, TYP_REF);
    EXPECT_EQ(instance->ClearReference(t, kRefO), ERR_RANGE);
    // Starts as t, so the null found below must have been written by the call.
    ToInstOv* left = t;
    EXPECT_EQ(instance->GetChannelByIndex(kRefO)->GetValues(1, 1, &left), ERR_OK);
    EXPECT_EQ(left, nullptr);
    EXPECT_EQ(instance->IsValueSet(kRefO, 1), 0);
}

TEST_F(InMemoryInstanceTest, ANumericConversionReadAllocatesNothing) {
    ToInstOv* instance = New(entity);
    std::vector<double> values(3000);
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = double(i);
    // The channel is filled before the failures are armed, as growing it needs memory.
    Doubles(instance, kVec, values);
    std::vector<float> read(values.size());
    {
        // Every allocation would fail, and none is asked for.
        ScopedAllocationFailure failure(1, UINT32_MAX);
        // The count is compared too, because a call that coped with a failed allocation could
        // still answer ERR_OK.
        const std::uint64_t allocations = ko::xel::osdep::TaskAllocationCount();
        EXPECT_EQ(instance->GetVal(kVec, 1, std::int32_t(read.size()), read.data(), TYP_F32),
                  ERR_OK);
        const float one = 1;
        EXPECT_EQ(instance->SetVal(kVec, 1, 1, &one, TYP_F32), ERR_OK);
        EXPECT_EQ(ko::xel::osdep::TaskAllocationCount(), allocations);
    }
    EXPECT_EQ(read[2999], 2999.0f);
    EXPECT_EQ(read[1], 1.0f);
}

TEST_F(InMemoryInstanceTest, AttributesAddedLaterGetChannelsAndLeaveTheOldOnesInPlace) {
    ToInstOv* instance = New(entity);
    // Kept to show that a channel pointer already handed out stays valid while further channels
    // are added.
    ToChannelOv* first = instance->GetChannelByIndex(kVec);
    // Enough attributes that the channels need more than one further block.
    for (std::int32_t n = 0; n < 40; ++n) {
        // Makes a distinct three-letter name for each number: 23 gives 'l', 'c' (2) and 'd' (3).
        const char16_t name[] = {u'l', char16_t(u'a' + n / 10), char16_t(u'a' + n % 10), 0};
        ASSERT_EQ(entity->AddAttribute(name, TYP_F64, AGGR_SEQUENCE, 0, 0), ERR_OK);
        const std::int32_t index = entity->CountAttributes();
        const double value = n;
        // Writes to the new attribute on an instance made before it existed, so its channel has to
        // come into being here.
        EXPECT_EQ(instance->SetVal(index, 2, 1, &value, TYP_F64), ERR_OK);
        EXPECT_EQ(instance->GetModified(index), 1);
        instance->ResetModified(index);
        EXPECT_EQ(instance->GetModified(index), 0);
        instance->SetModified(index);
        EXPECT_EQ(instance->GetModified(index), 1);
    }
    EXPECT_EQ(instance->GetChannelByIndex(kVec), first);
    // Writes through the old pointer and reads through the instance, which shows that both still
    // reach the same channel.
    EXPECT_EQ(first->SetValue(1, 4.0), ERR_OK);
    double value = 0;
    EXPECT_EQ(instance->GetVal(kVec, 1, 1, &value, TYP_F64), ERR_OK);
    EXPECT_EQ(value, 4.0);
    for (std::int32_t n = 0; n < 40; ++n) {
        // The fixture has 8 attributes, so the added ones are numbered 9 to 48. Reading them back
        // after the loop shows that later growth did not disturb their values.
        EXPECT_EQ(instance->GetVal(9 + n, 2, 1, &value, TYP_F64), ERR_OK);
        EXPECT_EQ(value, double(n));
    }
    instance->ResetModified();
    EXPECT_EQ(instance->GetModified(48), 0);
    // Numbers the entity does not have yet are never marked.
    instance->SetModified(49);
    // This attribute receives number 49, marked above before it existed; the mark must not appear
    // now.
    ASSERT_EQ(entity->AddAttribute(u"last", TYP_F64), ERR_OK);
    EXPECT_EQ(instance->GetModified(49), 0);
}

TEST_F(InMemoryInstanceTest, ThePluginSideFillsAndReadsChannelsInRecords) {
    ToInstOv* instance = New(entity);
    Doubles(instance, kVec, {1, 2, 3, 4, 5});
    ToChannelOv* channel = instance->GetChannelByIndex(kVec);
    ASSERT_NE(channel, nullptr);
    IAttributeOv* vec = entity->GetAttributInfo(kVec);
    IInstCacheOv* side = InstCache(instance);
    EXPECT_EQ(side->GetMyEntity(), entity);

    // Asks for 2 values from position 3, giving 3.0 and 4.0. A count reaching past the end is cut
    // down: 9 from position 5 gives one value.
    ToAttrValsOv record(vec, 3, 2);
    EXPECT_EQ(side->GetValues(record), ERR_OK);
    ASSERT_EQ(record.GetValues().GetCount(), 2);
    EXPECT_EQ(record.GetValues().GetType(), TYP_F64);
    EXPECT_EQ(static_cast<const double*>(record.GetValues().GetData())[0], 3.0);
    EXPECT_EQ(static_cast<const double*>(record.GetValues().GetData())[1], 4.0);
    ToAttrValsOv tail(vec, 5, 9);
    EXPECT_EQ(side->GetValues(tail), ERR_OK);
    EXPECT_EQ(tail.GetValues().GetCount(), 1);
    // Position 6 is just behind the last of 5 values and yields an empty record with ERR_OK;
    // position 7 is an error.
    ToAttrValsOv none(vec, 6, 2);
    EXPECT_EQ(side->GetValues(none), ERR_OK);
    EXPECT_EQ(none.GetValues().GetCount(), 0);
    ToAttrValsOv beyond(vec, 7, 1);
    EXPECT_EQ(side->GetValues(beyond), ERR_RANGE);
    // The attribute has number 1 in its own entity, as vec has here. It must be refused by
    // identity, not looked up by number.
    ToAttrValsOv foreign(targetEntity->GetAttributInfo(1), 1, 1);
    EXPECT_EQ(side->GetValues(foreign), ERR_ATTR_NOT_FOUND);

    // Fewer values than the channel holds leave exactly those.
    ToGenValsOv two;
    const double values[] = {8, 9};
    two.SetValues(2, values);
    // The channel shrinks from 5 values to the 2 given, where SetVal would have left positions 3
    // to 5 alone.
    EXPECT_EQ(side->SetAllValues(vec, &two), ERR_OK);
    ToGenValsOv all;
    EXPECT_EQ(side->GetAllValues(vec, all), ERR_OK);
    EXPECT_TRUE(all == two);
    ToGenValsOv empty;
    EXPECT_EQ(side->SetAllValues(vec, &empty), ERR_OK);
    EXPECT_EQ(channel->GetChannelLength(), 0);
    EXPECT_EQ(side->GetAllValues(vec, all), ERR_OK);
    EXPECT_EQ(all.GetCount(), 0);
    EXPECT_EQ(side->SetAllValues(nullptr, &two), ERR_NO_DATA);

    // Empty values keep the defaults of an attribute that has them.
    entity->SetDefaults(kVec, &two);
    ToInstOv* withDefaults = New(entity);
    // The same empty values that cleared the channel above leave the two defaults in place here.
    EXPECT_EQ(InstCache(withDefaults)->SetAllValues(vec, &empty), ERR_OK);
    EXPECT_EQ(withDefaults->CountValues(kVec), 2);

    ToGenValsOv one;
    one.SetValue(7.0);
    ToAttrValsOv write(vec, 1, one);
    EXPECT_EQ(side->SetValues(write), ERR_OK);
    // Writing just behind the last value appends. A start that would leave a gap is refused below,
    // whereas SetVal grows the channel over the gap.
    ToAttrValsOv append(vec, 2, one);
    EXPECT_EQ(side->SetValues(append), ERR_OK);
    EXPECT_EQ(side->GetAllValues(vec, all), ERR_OK);
    EXPECT_EQ(all.GetCount(), 2);
    ToAttrValsOv far(vec, 4, one);
    EXPECT_EQ(side->SetValues(far), ERR_RANGE);

    // Instance attributes: added with the values' type, unset by empty values.
    ToGenValsOv number;
    // The C++ type of the number decides the type of the attribute created from it, here TYP_I32.
    number.SetValue(std::int32_t{5});
    EXPECT_EQ(side->SetInstanceAttribute(u"ia", &number), ERR_OK);
    EXPECT_EQ(instance->GetInstanceAttributeType(u"ia"), TYP_I32);
    EXPECT_EQ(side->SetInstanceAttribute(u"ia", &empty), ERR_OK);
    std::uint8_t isSet = 1;
    instance->IsSetInstanceAttribute(u"ia", isSet);
    EXPECT_EQ(isSet, 0);

    // One call takes off the marks of the channels and those of the instance attributes.
    EXPECT_EQ(side->ResetModified(), ERR_OK);
    EXPECT_EQ(instance->GetModified(kVec), 0);
    EXPECT_EQ(instance->AreModifiedInstanceAttributes(), 0);
    EXPECT_FALSE(side->SetInstanceAttributesLoaded(false).Get(ToFlagsOv::INST_ATTRS_LOADED));
    EXPECT_TRUE(side->SetInstanceAttributesLoaded(true).Get(ToFlagsOv::INST_ATTRS_LOADED));
}

TEST_F(InMemoryInstanceTest, InstanceAttributesNeedTheirStore) {
    ToInstOv* instance = New(entity);
    const std::int32_t five = 5;
    // Before an attribute has been added, changing one answers that it is not found, and counting
    // or listing gives 0 without an error.
    EXPECT_EQ(instance->DeleteInstanceAttribute(u"x"), ERR_ATTR_NOT_FOUND);
    EXPECT_EQ(instance->SetInstanceAttribute(u"x", &five, TYP_I32), ERR_ATTR_NOT_FOUND);
    EXPECT_EQ(instance->UnSetInstanceAttribute(u"x"), ERR_ATTR_NOT_FOUND);
    EXPECT_EQ(instance->CountInstanceAttributes(), 0);
    StringBase names[2];
    // Starts at 7 so that the 0 must come from the call.
    std::int32_t count = 7;
    EXPECT_EQ(instance->ListInstanceAttributes(names, 2, count), ERR_OK);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(instance->AddInstanceAttribute(u"x", TYP_I32), ERR_OK);
    EXPECT_EQ(instance->SetInstanceAttribute(u"x", &five, TYP_I32), ERR_OK);
    double read = 0;
    EXPECT_EQ(instance->GetInstanceAttribute(u"x", &read, TYP_F64), ERR_OK);
    EXPECT_EQ(read, 5.0);
    EXPECT_EQ(instance->AreModifiedInstanceAttributes(), 1);
}

TEST(InstCacheSlotsTest, OperationsStandInTheirSlots) {
    using Cache = Orvel::IInstCacheOv;
    // A virtual call goes through the slot given by the order of declaration. Callers built
    // against the interface depend on these numbers, so its functions must not be reordered, and a
    // new one belongs at the end.
    EXPECT_EQ(VirtualSlot(&Cache::GetMyEntity), 0);
    EXPECT_EQ(VirtualSlot(&Cache::SetValues), 1);
    EXPECT_EQ(VirtualSlot(&Cache::SetAllValues), 2);
    EXPECT_EQ(VirtualSlot(&Cache::GetValues), 3);
    EXPECT_EQ(VirtualSlot(&Cache::GetAllValues), 4);
    EXPECT_EQ(VirtualSlot(&Cache::SetInstanceAttribute), 5);
    EXPECT_EQ(VirtualSlot(&Cache::ResetModified), 6);
    EXPECT_EQ(VirtualSlot(&Cache::SetInstanceAttributesLoaded), 7);
}

TEST_F(InMemoryInstanceTest, EntitiesCreateInMemoryInstancesAndUndoTakesThemBack) {
    cErrCodeOv code = ERR_OK;
    // An abstract entity creates nothing: the pointer is null and the code tells why. It is
    // switched back before the instances are counted.
    entity->SetAbstract(1);
    EXPECT_EQ(entity->CreateInstance(&code), nullptr);
    EXPECT_EQ(code, ERR_NULL_OBJECT);
    entity->SetAbstract(0);
    const std::int32_t before = entity->CountInstances(WHICH_ALL);
    store->BeginUndoStep();
    ToInstOv* instance = entity->CreateInstance(&code);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(code, ERR_OK);
    const std::int32_t four = 4;
    // Creation and write fall into the same step, so a single Undo has to take back both.
    EXPECT_EQ(instance->SetVal(kOne, 1, 1, &four, TYP_I32), ERR_OK);
    store->EndUndoStep();
    EXPECT_EQ(entity->CountInstances(WHICH_ALL), before + 1);
    // The value is restored first, then the instance deleted.
    EXPECT_EQ(store->Undo(), 1);
    EXPECT_EQ(entity->CountInstances(WHICH_ALL), before);
}

TEST_F(InMemoryInstanceTest, PointerSlotsHandOutTheValuesOfTheirTypeOnly) {
    ToInstOv* instance = New(entity);
    Doubles(instance, kVec, {1, 2, 3});
    std::int32_t kind = -1;
    const auto* values = static_cast<const double*>(Impl(instance)->GetDoublePointer(kVec, kind));
    ASSERT_NE(values, nullptr);
    EXPECT_EQ(kind, 0);
    EXPECT_EQ(values[2], 3.0);
    // Reset so that a refused call can be seen to leave it alone; a call that hands out a pointer
    // sets it to 0.
    kind = -1;
    EXPECT_EQ(Impl(instance)->GetFloatPointer(kVec, kind), nullptr);
    EXPECT_EQ(Impl(instance)->GetLongPointer(kVec, kind), nullptr);
    // The attribute holds a long, so asking for shorts gives null and no conversion takes place.
    EXPECT_EQ(Impl(instance)->GetShortPointer(kOne, kind), nullptr);
    EXPECT_EQ(kind, -1);
    EXPECT_EQ(Impl(instance)->GetDoublePointer(entity->CountAttributes() + 1, kind), nullptr);
}

TEST_F(InMemoryInstanceTest, AnInsertThatCannotGrowLeavesNoActionBehind) {
    ToInstOv* instance = New(entity);
    Doubles(instance, kVec, {1, 2});
    store->BeginUndoStep();
    {
        ScopedAllocationFailure failure(1, UINT32_MAX);
        // The count is large enough that the channel must ask for memory, which is refused.
        EXPECT_EQ(instance->InsertInChannel(kVec, 1, 100000), ERR_NO_MEMORY);
    }
    // An action left over from the failed insert would make a later undo remove positions that
    // were not inserted.
    EXPECT_EQ(store->CountUndoActions(), 0);
    EXPECT_EQ(instance->CountValues(kVec), 2);
}
