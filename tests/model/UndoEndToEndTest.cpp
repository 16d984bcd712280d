// Undo over the whole store with real in-memory instances: steps that create, change and delete
// instances are taken back to a snapshot of every entity's instances (their numbers, channel
// values, set flags and references), and held instances are finally deleted when the log ends.
#include "model/ToChannelOv.h"
#include "model/ToEntityOv.h"
#include "model/ToInstOv.h"
#include "model/ToStructureOv.h"

#include "foundation/osdep/TaskAllocator.h"
#include "tests/TestFolder.h"
#include "tests/model/StoreTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

using ko::xel::StringBase;
using ko::xel::osdep::ScopedAllocationFailure;
using namespace Orvel;

namespace {

// The numbers follow the order in which the attributes are added, so the AddAttribute calls here
// and in the test below must keep vec, one, ref. Snapshot also uses them as channel indexes.
enum : std::int32_t {
    kVec = 1, // double sequence without bound
    kOne = 2, // one long value
    kRef = 3, // references to "E" without bound
};

// A store with undo on and two entities "E" and "F" of the same attributes.
class UndoEndToEnd : public ::testing::Test {
public:
    UndoEndToEnd() {
        for (ToEntityOv* of : {e, f}) {
            of->AddAttribute(u"vec", TYP_F64, AGGR_SEQUENCE, 0, 0);
            of->AddAttribute(u"one", TYP_I32);
            of->AddAttribute(u"ref", e, AGGR_SEQUENCE, 0, 0);
        }
        store->SetInstDelNotifierFunction(&Notify, this);
        EXPECT_EQ(store->InitUndo(0, 0), 1);
    }
    // Ends the store while notices still exists. Members are destroyed in reverse order, so
    // notices, declared last, would otherwise go first and a notification sent during the store's
    // teardown would reach a dead vector.
    ~UndoEndToEnd() override { store.reset(); }

    // Sets only what is given: an empty list leaves vec untouched and a one of 0 leaves that value
    // untouched, so a test that wants a written 0 must call SetVal itself.
    ToInstOv* New(ToEntityOv* of, std::vector<double> values = {}, std::int32_t one = 0) {
        cErrCodeOv code = ERR_NO_MEMORY;
        ToInstOv* instance = of->CreateInstance(&code);
        EXPECT_EQ(code, ERR_OK);
        if (!values.empty()) {
            EXPECT_EQ(
                instance->SetVal(kVec, 1, std::int32_t(values.size()), values.data(), TYP_F64),
                ERR_OK);
        }
        if (one != 0) {
            EXPECT_EQ(instance->SetVal(kOne, 1, 1, &one, TYP_I32), ERR_OK);
        }
        return instance;
    }

    // Each entity's live instances by number: every channel's length, values and unset
    // positions (references by the target's number).
    std::string Snapshot() const {
        std::ostringstream out;
        for (ToEntityOv* of : {e, f}) {
            out << mivosr_test::Ascii(of->GetEntityName()) << ": ";
            std::vector<ToInstOv*> live;
            for (std::int32_t n = 1; n <= of->CountInstances(WHICH_ALL); ++n)
                live.push_back(of->GetInstanceByIndex(n));
            // Ordering by number makes the text independent of the index order, so an instance
            // that undo brings back at another index still compares equal.
            std::sort(live.begin(), live.end(),
                      [](ToInstOv* a, ToInstOv* b) { return a->GetInstNum() < b->GetInstNum(); });
            for (ToInstOv* instance : live) {
                out << "#" << instance->GetInstNum() << "{";
                for (std::int32_t index = 1; index <= of->CountAttributes(); ++index) {
                    ToChannelOv* channel = instance->GetChannelByIndex(index);
                    out << index << ":[";
                    for (std::int32_t pos = 1; pos <= channel->GetChannelLength(); ++pos) {
                        // An unset position prints a dash, which keeps it apart from a position
                        // set to 0.
                        if (channel->IsSet(pos) == 0) {
                            out << "- ";
                        } else if (index == kRef) {
                            ToInstOv* target = nullptr;
                            instance->GetVal(index, pos, 1, &target, TYP_REF);
                            out << "#" << (target != nullptr ? target->GetInstNum() : 0) << " ";
                        } else {
                            StringBase text;
                            instance->GetVal(index, pos, 1, &text, TYP_STRING);
                            out << mivosr_test::Ascii(text) << " ";
                        }
                    }
                    out << "]";
                }
                out << "} ";
            }
        }
        return out.str();
    }
    // The instance may be destroyed once the callback returns, so its pointer serves for
    // comparison and must not be followed later. The entity is looked up while the instance still
    // exists.
    struct Notice {
        ToInstOv* instance;
        const ToEntityOv* entity;
        cInstDelCodeOv code;
    };
    static void Notify(ToInstOv* instance, cInstDelCodeOv code, void* self) {
        static_cast<UndoEndToEnd*>(self)->notices.push_back(
            {instance, instance->GetMyEntity(), code});
    }
    std::vector<cInstDelCodeOv> Codes() const {
        std::vector<cInstDelCodeOv> codes;
        for (const Notice& notice : notices)
            codes.push_back(notice.code);
        return codes;
    }

    // Must stay declared before e and f, whose initializers call into it.
    mivosr_test::StorePtr store = mivosr_test::NewStore();
    ToEntityOv* e = store->CreateEntity(u"E", 1);
    ToEntityOv* f = store->CreateEntity(u"F", 2);
    std::vector<Notice> notices;
};

} // namespace

// Each case gets a fresh store, fills it outside any undo step, runs its changes as one step and
// undoes that step. The snapshot after the undo must equal the one taken before the step.
TEST_F(UndoEndToEnd, EachStepIsTakenBackToTheStateBefore) {
    struct Case {
        const char* what;
        std::function<void(UndoEndToEnd&)> setup;
        std::function<void(UndoEndToEnd&)> step;
    };
    const Case cases[] = {
        {"create, then change it: the value goes back first, the instance second",
         [](UndoEndToEnd& t) {
             t.New(t.e, {1, 2});
         },
         [](UndoEndToEnd& t) {
             ToInstOv* made = t.New(t.f, {5}, 7);
             const double changed = 6;
             made->SetVal(kVec, 1, 1, &changed, TYP_F64);
             made->SetVal(kVec, 2, 1, &changed, TYP_F64);
         }},
        {"delete several, change a survivor",
         [](UndoEndToEnd& t) {
             for (int i = 1; i <= 5; ++i)
                 t.New(t.e, {double(i), double(i) / 2}, i);
         },
         [](UndoEndToEnd& t) {
             // Indexes refer to the instances left at that moment: of five, two deletions leave
             // three, so index 3 is the last one, and after its deletion index 1 names one of the
             // two survivors.
             t.e->DeleteInstanceByIndex(2);
             t.e->DeleteInstanceByIndex(1);
             t.e->DeleteInstance(t.e->GetInstanceByIndex(3));
             ToInstOv* survivor = t.e->GetInstanceByIndex(1);
             const double changed[] = {9, 9};
             survivor->SetVal(kVec, 1, 2, changed, TYP_F64);
             const std::int32_t one = 0;
             survivor->SetVal(kOne, 1, 1, &one, TYP_I32);
         }},
        {"references cleared from an instance, then their target deleted",
         [](UndoEndToEnd& t) {
             ToInstOv* target = t.New(t.e, {1});
             ToInstOv* other = t.New(t.e, {2});
             ToInstOv* holder = t.New(t.f);
             // The target stands at positions 1 and 3 with another reference between, so undo must
             // put both back in their places.
             ToInstOv* refs[] = {target, other, target};
             holder->SetVal(kRef, 1, 3, refs, TYP_REF);
         },
         [](UndoEndToEnd& t) {
             ToInstOv* target = t.e->GetInstanceByIndex(1);
             t.f->GetInstanceByIndex(1)->ClearReference(target, kRef);
             t.e->DeleteInstance(target);
         }},
        {"changes and deletions of two entities between application actions",
         [](UndoEndToEnd& t) {
             t.New(t.e, {1}, 1);
             t.New(t.f, {2}, 2);
         },
         [](UndoEndToEnd& t) {
             t.store->AddUndoApplicationAction(u"A");
             ToInstOv* made = t.New(t.e, {3});
             const double changed = 8;
             t.e->GetInstanceByIndex(1)->SetVal(kVec, 1, 1, &changed, TYP_F64);
             t.store->AddUndoApplicationAction(u"B");
             t.f->DeleteInstanceByIndex(1);
             // made is created and deleted within the same step, so undo passes through both and
             // must leave no trace of it.
             t.e->DeleteInstance(made);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Replacing the store ends the old one together with its entities, so e and f must be set
        // anew before use; attributes, notifier and undo are set up again as in the constructor.
        store = mivosr_test::NewStore();
        e = store->CreateEntity(u"E", 1);
        f = store->CreateEntity(u"F", 2);
        for (ToEntityOv* of : {e, f}) {
            of->AddAttribute(u"vec", TYP_F64, AGGR_SEQUENCE, 0, 0);
            of->AddAttribute(u"one", TYP_I32);
            of->AddAttribute(u"ref", e, AGGR_SEQUENCE, 0, 0);
        }
        store->SetInstDelNotifierFunction(&Notify, this);
        ASSERT_EQ(store->InitUndo(0, 0), 1);
        notices.clear();
        c.setup(*this);
        const std::string before = Snapshot();
        store->BeginUndoStep();
        c.step(*this);
        store->EndUndoStep();
        // Guards against a step that changes nothing, with which the comparison after the undo
        // would pass without testing anything.
        EXPECT_NE(Snapshot(), before);
        EXPECT_EQ(store->Undo(), 1);
        EXPECT_EQ(Snapshot(), before);
    }
    // The last case's application actions come back newest first.
    EXPECT_EQ(store->CountUndoApplicationActions(), 2);
    EXPECT_EQ(mivosr_test::Ascii(store->GetUndoApplicationAction(1)), "B");
    EXPECT_EQ(mivosr_test::Ascii(store->GetUndoApplicationAction(2)), "A");
}

TEST_F(UndoEndToEnd, UndoOfACreationRestoresTheValueBeforeItDeletesTheInstance) {
    store->BeginUndoStep();
    ToInstOv* made = New(e, {1});
    const double changed = 2;
    made->SetVal(kVec, 1, 1, &changed, TYP_F64);
    // The callback meets the instance about to be destroyed with its writes already undone.
    std::int32_t setBefore = -1;
    // Replaces the fixture's Notify. The lambda captures nothing because it must convert to a
    // plain function pointer, so it reaches setBefore through the user pointer; a setBefore still
    // at -1 would mean it was never called.
    store->SetInstDelNotifierFunction(
        [](ToInstOv* instance, cInstDelCodeOv code, void* out) {
            EXPECT_EQ(code, INSTDEL_DELETED_AT_ONCE);
            *static_cast<std::int32_t*>(out) = instance->IsValueSet(kVec, 1);
        },
        &setBefore);
    EXPECT_EQ(store->Undo(), 1);
    EXPECT_EQ(setBefore, 0);
    EXPECT_EQ(e->CountInstances(WHICH_ALL), 0);
}

TEST_F(UndoEndToEnd, AnInstanceDestroyedOutsideTheLogVoidsTheActionsNamingIt) {
    ToInstOv* instance = New(e, {1, 2});
    store->BeginUndoStep();
    const double changed = 5;
    instance->SetVal(kVec, 2, 1, &changed, TYP_F64);
    store->EndUndoStep();
    // No step open: the instance is destroyed at once.
    EXPECT_EQ(e->DeleteInstance(instance), ERR_OK);
    // The step's sole action wrote to the destroyed instance; once that action is void, no step is
    // left to undo, hence 0.
    EXPECT_EQ(store->Undo(), 0); // the sanitizer sees any use of the destroyed instance
    EXPECT_EQ(store->CountUndoSteps(), 0);
}

TEST_F(UndoEndToEnd, EndingTheLogFinallyDeletesTheHeldInstances) {
    for (bool clear : {true, false}) {
        SCOPED_TRACE(clear ? "ClearUndo" : "DeInitUndo");
        // On the first pass the constructor has already started undo, and a second InitUndo must
        // still answer 1; the second pass calls it after ClearUndo.
        ASSERT_EQ(store->InitUndo(0, 0), 1);
        ToInstOv* a = New(e, {1});
        ToInstOv* b = New(f, {2});
        store->BeginUndoStep();
        e->DeleteInstance(a);
        store->BeginUndoStep();
        f->DeleteInstance(b);
        // Drops what the two deletions themselves may have reported, so that Codes shows just the
        // notices sent by ending the log.
        notices.clear();
        EXPECT_EQ(clear ? store->ClearUndo() : store->DeInitUndo(), 1);
        EXPECT_EQ(Codes(),
                  (std::vector<cInstDelCodeOv>{INSTDEL_FINALLY_DELETED, INSTDEL_FINALLY_DELETED}));
        EXPECT_EQ(e->GetModified(), 1); // the flag: the entity changed
        // With both entities' flags reset, an instance still held would be what keeps the store
        // modified.
        e->ResetModified();
        f->ResetModified();
        EXPECT_EQ(store->GetModified(), 0); // nothing held any more
        EXPECT_EQ(store->Undo(), 0);
    }
}

TEST_F(UndoEndToEnd, ACreationThatRunsOutOfMemoryLeavesNoInstance) {
    store->BeginUndoStep();
    cErrCodeOv code = ERR_OK;
    {
        ScopedAllocationFailure failing(1); // the instance object itself
        EXPECT_EQ(e->CreateInstance(&code), nullptr);
    }
    EXPECT_EQ(code, ERR_NULL_OBJECT);
    {
        // The first allocation, the object itself, succeeds and the failures begin with the
        // second, which gives another code than a failure of the object.
        ScopedAllocationFailure failing(2, 1000); // its data
        EXPECT_EQ(e->CreateInstance(&code), nullptr);
    }
    EXPECT_EQ(code, ERR_NO_MEMORY);
    EXPECT_EQ(e->CountInstances(WHICH_ALL), 0);
    // A failed creation logs nothing even though a step is open, so undo has nothing to take back
    // for it.
    EXPECT_EQ(store->CountUndoActions(), 0);
    EXPECT_NE(New(e), nullptr);
}
