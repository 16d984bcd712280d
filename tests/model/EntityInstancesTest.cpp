// The entity's instance lists: numbering, swap removal, deletion with and without undo, the
// host's callback (also when it changes the lists itself), final deletion, counting and listing
// by kind, the modified state, the guards that instances put on entity changes, and the value
// fill guard. Instances run over the recording fake, so only the lists are under test here.
#include "model/ToEntityOv.h"
#include "model/ToGenValsFillGuardOv.h"
#include "model/ToInstOv.h"
#include "model/ToStructureOv.h"
#include "model/ToUndoOv.h"

#include "foundation/osdep/TaskAllocator.h"
#include "tests/model/RecordingInstImpl.h"
#include "tests/model/StoreTestSupport.h"
#include "tests/values/FakePluginInstance.h"
#include "values/ToGenValsOv.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <new>
#include <string>
#include <vector>

using ko::xel::StringBase;
using ko::xel::osdep::ScopedAllocationFailure;
using namespace Orvel;

// One call of the host's callback.
struct Notice {
    // Kept for comparison by address only. By the time a test looks at the notice, the instance
    // may already be destroyed, so it must not be read through this pointer.
    ToInstOv* instance;
    cInstDelCodeOv code;
    bool operator==(const Notice&) const = default;
};

// Gives each test a store with one entity "E" of two attributes and a callback that records what
// it is told. A test can hang further behaviour on onNotice, and the static helpers look straight
// at the entity's live and deleted lists.
class EntityInstancesTest : public ::testing::Test {
protected:
    EntityInstancesTest() {
        entity->AddAttribute(u"a", TYP_F64);
        entity->AddAttribute(u"b", TYP_I32);
        store->SetInstDelNotifierFunction(&Notify, this);
    }
    // The store goes first: its teardown still tells the callback.
    ~EntityInstancesTest() override { store.reset(); }

    // The constructor handed to CreateInstance_. The nothrow form returns null when memory runs
    // out, and the instance's own constructor reports through code, so the entity has to look at
    // both.
    static ToInstOv* Construct(ToEntityOv* entity, cErrCodeOv& code) {
        return new (std::nothrow) ToInstOv(entity, &RecordingInstImpl::Make, code);
    }
    // Here the object exists but its construction reports an error, which makes the entity take
    // back an instance it already has.
    static ToInstOv* ConstructFailing(ToEntityOv* entity, cErrCodeOv& code) {
        return new (std::nothrow) ToInstOv(entity, &RecordingInstImpl::MakeFailing, code);
    }
    // Null together with ERR_OK: the entity may not pass this code on and has to find its own
    // answer, ERR_NULL_OBJECT.
    static ToInstOv* ConstructNothing(ToEntityOv*, cErrCodeOv& code) {
        code = ERR_OK;
        return nullptr;
    }
    static ToInstOv* Create(ToEntityOv* on, cErrCodeOv* code = nullptr,
                            ToEntityOv::InstanceConstructor construct = &Construct) {
        return on->CreateInstance_(construct, code);
    }
    ToInstOv* Create() {
        // Starts as an error so that a CreateInstance_ that succeeds without writing the code is
        // noticed.
        cErrCodeOv code = ERR_NO_MEMORY;
        ToInstOv* instance = Create(entity, &code);
        EXPECT_EQ(code, ERR_OK);
        return instance;
    }
    // The tests rely on the order: made[i] stands at position i + 1 of the live list, and in a
    // fresh entity it has the number i + 2.
    std::vector<ToInstOv*> CreateSome(int n) {
        std::vector<ToInstOv*> made;
        for (int i = 0; i < n; ++i)
            made.push_back(Create());
        return made;
    }
    // Reads the list itself, since instances held for undo are not part of what CountInstances
    // reports.
    static std::int32_t DeletedCount(const ToEntityOv* of) { return of->deleted_.Count(); }
    static std::vector<ToInstOv*> Live(const ToEntityOv* of) {
        return {of->live_.Begin(), of->live_.End()};
    }

    // The notice is recorded before onNotice runs. When a test changes the lists from inside the
    // callback, the nested notices follow the one that caused them.
    static void Notify(ToInstOv* instance, cInstDelCodeOv code, void* self) {
        auto* test = static_cast<EntityInstancesTest*>(self);
        test->notices.push_back({instance, code});
        // Calling an empty std::function would throw, and most tests leave onNotice unset.
        if (test->onNotice)
            test->onNotice(instance, code);
    }

    // The order of these members matters. The entity is created from the store, so the store must
    // come first; in the reverse order of destruction notices and onNotice would go before the
    // store, whose teardown still calls Notify. The destructor resets the store early for that
    // reason.
    mivosr_test::StorePtr store = mivosr_test::NewStore();
    ToEntityOv* entity = store->CreateEntity(u"E", 0);
    std::vector<Notice> notices;
    std::function<void(ToInstOv*, cInstDelCodeOv)> onNotice;
};

TEST_F(EntityInstancesTest, NumbersFromTwoAreNeverReusedAndTheLastTakesADeletedPlace) {
    const std::vector<ToInstOv*> made = CreateSome(5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(made[i]->GetInstNum(), i + 2);
        EXPECT_EQ(entity->GetInstanceIndex(made[i]), i + 1);
    }
    // The callback sees code 3 while the instance is still in its place.
    onNotice = [&](ToInstOv* instance, cInstDelCodeOv) {
        EXPECT_EQ(entity->GetInstanceIndex(instance), 2);
        EXPECT_EQ(instance->GetInstNum(), 3);
    };
    // Position 2 is made[1]. The last instance moves into the gap, so the list 0 1 2 3 4 becomes 0
    // 4 2 3 and the others keep their places.
    EXPECT_EQ(entity->DeleteInstanceByIndex(2), ERR_OK);
    EXPECT_EQ(notices, (std::vector<Notice>{{made[1], INSTDEL_DELETED_AT_ONCE}}));
    EXPECT_EQ(Live(entity), (std::vector<ToInstOv*>{made[0], made[4], made[2], made[3]}));
    EXPECT_EQ(entity->GetInstanceIndex(made[4]), 2);
    // With no undo log there is nothing to hold the instance for, so it is destroyed at once and
    // the deleted list stays empty.
    EXPECT_EQ(DeletedCount(entity), 0);
    EXPECT_EQ(entity->GetModified(), 1);

    // The destroyed pointer is answered from the index alone (the sanitizer would see a read).
    EXPECT_EQ(entity->GetInstanceIndex(made[1]), 0);
    EXPECT_EQ(entity->DeleteInstance(made[1]), ERR_NULL_OBJECT);
    EXPECT_EQ(entity->FinallyDeleteInstance(made[1], 1), ERR_NULL_OBJECT);
    EXPECT_EQ(entity->UndeleteInstance(made[1]), ERR_NULL_OBJECT);
    EXPECT_EQ(entity->ClearExternalInstance(made[1]), ERR_NULL_OBJECT);
    EXPECT_EQ(entity->ClearExternalInstance(nullptr), ERR_NULL_OBJECT);
    EXPECT_EQ(entity->ClearExternalInstance(made[0]), ERR_INST_NOT_FOUND);

    // The five instances used the numbers 2 to 6. Number 3 is free again, yet the next one is 7,
    // so a number a host has kept can never come to mean another instance.
    EXPECT_EQ(Create()->GetInstNum(), 7);
    EXPECT_EQ(entity->GetInstanceByInstNum(6), made[4]);
    EXPECT_EQ(entity->GetInstanceByInstNum(3), nullptr);
    // Five instances are live again, so 6 is one past the end; 0 and -1 lie below the first
    // position.
    for (std::int32_t n : {0, -1, 6})
        EXPECT_EQ(entity->DeleteInstanceByIndex(n), ERR_RANGE) << n;
    EXPECT_EQ(entity->GetInstanceByIndex(0), nullptr);
    EXPECT_EQ(entity->GetInstanceByIndex(6), nullptr);

    ToInstOv** list = entity->GetInstanceList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(std::vector<ToInstOv*>(list, list + 5), Live(entity));
    // The array is the caller's to give back. The call takes the pointer by reference and clears
    // it, which the next check relies on.
    ToStructureOv::DeleteInstanceList(list);
    EXPECT_EQ(list, nullptr);
}

TEST_F(EntityInstancesTest, UnderUndoADeletedInstanceIsHeldAndComesBackAtTheEnd) {
    const std::vector<ToInstOv*> made = CreateSome(5);
    // Creation has already marked the entity as modified. The state is cleared here so that what
    // is seen later comes from the deletion.
    entity->ResetModified();
    ASSERT_EQ(store->InitUndo(10, 100), 1);
    store->BeginUndoStep();
    EXPECT_EQ(entity->DeleteInstanceByIndex(2), ERR_OK);
    EXPECT_EQ(notices, (std::vector<Notice>{{made[1], INSTDEL_DELETED_WITH_UNDO}}));
    EXPECT_EQ(entity->CountInstances(WHICH_ALL), 4);
    EXPECT_EQ(DeletedCount(entity), 1);
    // Clearing the flag does not help while an instance is held, because the held one itself
    // counts as a change. The store reports it as well.
    entity->ResetModifiedFlag();
    EXPECT_EQ(entity->GetModified(), 1); // while it is held
    EXPECT_EQ(store->GetModified(), 1);
    EXPECT_EQ(entity->GetInstanceIndex(made[1]), 0);

    notices.clear();
    EXPECT_EQ(store->Undo(), 1);
    EXPECT_EQ(notices, (std::vector<Notice>{{made[1], INSTDEL_UNDELETED}}));
    // Undo appends and does not restore the old place: 0 1 2 3 4 became 0 4 2 3 with the deletion
    // and is now 0 4 2 3 1. The number 3 stays with the instance.
    EXPECT_EQ(Live(entity), (std::vector<ToInstOv*>{made[0], made[4], made[2], made[3], made[1]}));
    EXPECT_EQ(made[1]->GetInstNum(), 3);
    EXPECT_EQ(DeletedCount(entity), 0);
}

TEST_F(EntityInstancesTest, DroppedStepsFinallyDeleteWhatTheyHeld) {
    const std::vector<ToInstOv*> made = CreateSome(3);
    // A ring of one step: the next step drops the first.
    ASSERT_EQ(store->InitUndo(1, 100), 1);
    store->BeginUndoStep();
    entity->DeleteInstance(made[0]);
    // Drops the notice of the deletion itself, so that the next comparison sees what the new step
    // causes and nothing else.
    notices.clear();
    store->BeginUndoStep();
    EXPECT_EQ(notices, (std::vector<Notice>{{made[0], INSTDEL_FINALLY_DELETED}}));
    EXPECT_EQ(DeletedCount(entity), 0);

    // A bound instance survives a drop (force 0) until the log itself goes.
    FakePluginInstance plugin(1, u"E");
    made[1]->AttachPluginInstance(&plugin);
    entity->DeleteInstance(made[1]);
    // With force 0 a bound instance is refused. Dropping a step behaves the same way, so the
    // instance stays in the deleted list without a notice until DeInitUndo removes it.
    EXPECT_EQ(entity->FinallyDeleteInstance(made[1], 0), ERR_INST_ATTR_NOT_ALLOWED);
    notices.clear();
    store->BeginUndoStep();
    EXPECT_EQ(notices, std::vector<Notice>{});
    EXPECT_EQ(DeletedCount(entity), 1);
    EXPECT_EQ(store->DeInitUndo(), 1);
    EXPECT_EQ(notices, (std::vector<Notice>{{made[1], INSTDEL_FINALLY_DELETED}}));
    EXPECT_EQ(DeletedCount(entity), 0);
    // Each reference taken on the plugin instance must have been given back by the final deletion,
    // also after the refused attempt.
    EXPECT_EQ(plugin.addRefCalls, plugin.releaseCalls);
}

TEST_F(EntityInstancesTest, AnActionLimitOfOneDropsTheOnlyStepWhileItsDeletionRuns) {
    // The second action of a step passes the limit and drops the step itself: a deletion's
    // action finally deletes the instance at once, while the deletion is still on its stack.
    ASSERT_EQ(store->InitUndo(10, 1), 1);
    for (int round = 0; round < 3; ++round) {
        store->BeginUndoStep();
        // Two creations in one step: the second is one action more than the limit allows, so the
        // step is dropped and no step is left to undo. The instances themselves stay.
        Create();
        ToInstOv* victim = Create();
        EXPECT_EQ(store->CountUndoSteps(), 0);
        store->BeginUndoStep();
        // Uses up the one action the step may have, so that the deletion below is the action that
        // passes the limit.
        Create();
        notices.clear();
        EXPECT_EQ(entity->DeleteInstance(victim), ERR_OK);
        // Both notices come out of the one DeleteInstance call, which must still answer ERR_OK
        // although its instance is already gone when it returns.
        EXPECT_EQ(notices, (std::vector<Notice>{{victim, INSTDEL_DELETED_WITH_UNDO},
                                                {victim, INSTDEL_FINALLY_DELETED}}));
        EXPECT_EQ(DeletedCount(entity), 0);
        EXPECT_EQ(store->CountUndoSteps(), 0);
    }
    // Three rounds that each create three instances and delete one leave 3 * 2 = 6.
    EXPECT_EQ(entity->CountInstances(WHICH_ALL), 6);
}

TEST_F(EntityInstancesTest, FinallyDeletingAllLeavesNothingForTheTeardown) {
    const std::vector<ToInstOv*> made = CreateSome(4);
    ASSERT_EQ(store->InitUndo(10, 100), 1);
    store->BeginUndoStep();
    ASSERT_EQ(entity->DeleteAllInstances(WHICH_ALL), ERR_OK);
    EXPECT_EQ(DeletedCount(entity), 4);
    notices.clear();
    EXPECT_EQ(entity->FinallyDeleteAllInstances(), ERR_OK);
    // In the order of the deleted list: the last live one went first.
    EXPECT_EQ(notices, (std::vector<Notice>{{made[3], INSTDEL_FINALLY_DELETED},
                                            {made[2], INSTDEL_FINALLY_DELETED},
                                            {made[1], INSTDEL_FINALLY_DELETED},
                                            {made[0], INSTDEL_FINALLY_DELETED}}));
    EXPECT_EQ(DeletedCount(entity), 0);
    notices.clear();
    // The step still names them: undoing it finds nothing to bring back and says so.
    EXPECT_EQ(store->Undo(), 0);
    EXPECT_EQ(notices, std::vector<Notice>{});
    store.reset(); // the sanitizer reports anything destroyed twice
}

TEST_F(EntityInstancesTest, CreationRefusalsAndFailures) {
    // The counter is shared by all tests of the program, so the check at the end compares with
    // this starting value and not with zero.
    const int alive = RecordingInstImpl::alive;
    cErrCodeOv code = ERR_OK;
    ToEntityOv* special = store->CreateEntity(u"S", 0);
    special->MarkAsSpecialEntity(SPECIAL_INSTANCE_ATTRIBUTE);
    EXPECT_EQ(Create(special, &code), nullptr);
    EXPECT_EQ(code, ERR_ENTITY_NOT_ALLOWED);
    ToEntityOv* abstract = store->CreateEntity(u"A", 0);
    // An abstract entity is refused with another code than a special one, ERR_NULL_OBJECT, the
    // same as when the constructor returns nothing.
    abstract->SetAbstract(1);
    EXPECT_EQ(Create(abstract, &code), nullptr);
    EXPECT_EQ(code, ERR_NULL_OBJECT);
    EXPECT_EQ(Create(entity, &code, &ConstructNothing), nullptr);
    EXPECT_EQ(code, ERR_NULL_OBJECT);
    // A construction error takes the instance out again; its number stays used.
    EXPECT_EQ(Create(entity, &code, &ConstructFailing), nullptr);
    EXPECT_EQ(code, ERR_TYPE_NOT_ALLOWED);
    EXPECT_EQ(entity->CountInstances(WHICH_ALL), 0);
    // Traced by number: the refusals and the constructor that returned null used none, the failed
    // construction used 2, so the next two instances get 3 and 4.
    EXPECT_EQ(Create()->GetInstNum(), 3);
    // The place for the code may be left out.
    EXPECT_EQ(Create(entity, nullptr)->GetInstNum(), 4);
    EXPECT_EQ(RecordingInstImpl::alive, alive + 2);
}

TEST_F(EntityInstancesTest, CreatingUnderUndoIsTakenBackByDeletion) {
    ASSERT_EQ(store->InitUndo(10, 100), 1);
    store->BeginUndoStep();
    ToInstOv* instance = Create();
    EXPECT_EQ(store->CountUndoActions(), 1);
    EXPECT_EQ(store->Undo(), 1);
    // Undoing a creation deletes at once and not into the deleted list, so the instance cannot be
    // brought back from there.
    EXPECT_EQ(notices, (std::vector<Notice>{{instance, INSTDEL_DELETED_AT_ONCE}}));
    EXPECT_EQ(entity->CountInstances(WHICH_ALL), 0);
}

TEST_F(EntityInstancesTest, InternalAndBoundCountsAddUpThroughEveryMove) {
    const std::vector<ToInstOv*> made = CreateSome(4);
    FakePluginInstance a(1, u"E"), b(2, u"E");
    // Checks the kinds against each other after every step: all is internal plus bound, and as no
    // instance counts as plugin here, internal and plugin together equal internal alone.
    auto expectCounts = [&](std::int32_t internal, std::int32_t bound, const char* when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(entity->CountInstances(WHICH_INTERNAL), internal);
        EXPECT_EQ(entity->CountInstances(WHICH_BOUND), bound);
        EXPECT_EQ(entity->CountInstances(WHICH_ALL), internal + bound);
        EXPECT_EQ(entity->CountInstances(WHICH_INTERNAL_AND_PLUGIN), internal);
        EXPECT_EQ(entity->CountInstances(WHICH_PLUGIN), 0);
    };
    made[0]->AttachPluginInstance(&a);
    made[1]->AttachPluginInstance(&b);
    expectCounts(2, 2, "attached");
    // Swapping one bound object for another must not count the instance twice. Both made[0] and
    // made[1] are now bound to b.
    made[0]->AttachPluginInstance(&b);
    expectCounts(2, 2, "swapped");
    made[1]->AttachPluginInstance(nullptr);
    expectCounts(3, 1, "detached");

    ASSERT_EQ(store->InitUndo(10, 100), 1);
    store->BeginUndoStep();
    entity->DeleteInstance(made[0]);
    expectCounts(3, 0, "bound one deleted under undo");
    // The binding changes while the instance is outside the live list, so no count may move. The
    // change shows when undo brings it back: it returns as a bound one.
    made[0]->AttachPluginInstance(&a); // while deleted: not live, not counted
    expectCounts(3, 0, "swapped while deleted");
    EXPECT_EQ(store->Undo(), 1);
    expectCounts(3, 1, "undone");
    store->BeginUndoStep();
    entity->DeleteInstance(made[0]);
    EXPECT_EQ(entity->FinallyDeleteInstance(made[0], 1), ERR_OK);
    expectCounts(3, 0, "finally deleted");
    // Covers the attached, swapped, detached and finally deleted cases together: whichever way a
    // binding ended, its reference was returned.
    EXPECT_EQ(a.addRefCalls, a.releaseCalls);
    EXPECT_EQ(b.addRefCalls, b.releaseCalls);
}

TEST_F(EntityInstancesTest, CountsAndListsOfRefusingEntitiesAndKinds) {
    CreateSome(2);
    // A kind outside the known ones counts as nothing. The listing treats such a kind otherwise:
    // kind 7 in the next test delivers from all instances.
    EXPECT_EQ(entity->CountInstances(static_cast<cWhichInstOv>(5)), 0);
    EXPECT_EQ(entity->CountInstances(static_cast<cWhichInstOv>(-1)), 0);
    entity->SetAbstract(1);
    EXPECT_EQ(entity->CountInstances(WHICH_ALL), 0);
    ko::xel::Vector<ToInstOv*> found;
    // The two instances are still there, but an abstract entity answers before it looks at start,
    // so even -1 gives ERR_OK. The special entity below does check the range and refuses -1.
    EXPECT_EQ(entity->GetInstances(WHICH_ALL, -1, 5, found), ERR_OK);
    EXPECT_TRUE(found.IsEmpty());
    entity->SetAbstract(0);
    entity->MarkAsSpecialEntity(SPECIAL_INSTANCE_ATTRIBUTE);
    EXPECT_EQ(entity->CountInstances(WHICH_ALL), 0);
    EXPECT_EQ(entity->GetInstances(WHICH_ALL, 0, 5, found), ERR_OK);
    EXPECT_TRUE(found.IsEmpty());
    EXPECT_EQ(entity->GetInstances(WHICH_ALL, -1, 5, found), ERR_RANGE);
    entity->MarkAsSpecialEntity(SPECIAL_NONE);
    // With no instances the answer is null and not an empty array, so there is nothing to hand to
    // DeleteInstanceList.
    EXPECT_EQ(store->CreateEntity(u"Empty", 0)->GetInstanceList(), nullptr);
}

TEST_F(EntityInstancesTest, StartAndMaxOfTheListing) {
    // Instances 1, 3 and 5 are bound: kind 1 has three matches, kind 0 two, kind 3 five.
    const std::vector<ToInstOv*> made = CreateSome(5);
    FakePluginInstance plugin(1, u"E");
    for (int i : {0, 2, 4})
        made[i]->AttachPluginInstance(&plugin);
    struct Case {
        cWhichInstOv kind;
        std::int32_t start, max;
        cErrCodeOv result;
        std::vector<int> delivered; // positions into made
    };
    // start counts matches and not positions. WHICH_BOUND matches 0, 2 and 4, so start 1 skips the
    // first and delivers 2 and 4; start 3 is just past the last and delivers nothing, and start 4
    // is out of range. A max of 0 is answered before start is looked at, which is why start 9
    // passes there.
    const Case cases[] = {
        {WHICH_ALL, 0, 5, ERR_OK, {0, 1, 2, 3, 4}},
        {WHICH_ALL, 1, 2, ERR_OK, {1, 2}},
        {WHICH_ALL, 4, 9, ERR_OK, {4}},
        {WHICH_ALL, 5, 1, ERR_OK, {}},    // start equal to the matches
        {WHICH_ALL, 6, 1, ERR_RANGE, {}}, // one beyond
        {WHICH_ALL, 0, 0, ERR_OK, {}},
        {WHICH_ALL, 9, 0, ERR_OK, {}}, // max 0 first
        {WHICH_ALL, 0, -1, ERR_RANGE, {}},
        {WHICH_ALL, -1, 1, ERR_RANGE, {}},
        {WHICH_BOUND, 1, 5, ERR_OK, {2, 4}},
        {WHICH_BOUND, 3, 5, ERR_OK, {}},
        {WHICH_BOUND, 4, 5, ERR_RANGE, {}},
        {WHICH_INTERNAL, 0, 5, ERR_OK, {1, 3}},
        {WHICH_INTERNAL_AND_PLUGIN, 1, 5, ERR_OK, {3}},
        {WHICH_INTERNAL_AND_PLUGIN, 3, 5, ERR_RANGE, {}},
        {WHICH_PLUGIN, 0, 5, ERR_OK, {}},
        {WHICH_PLUGIN, 1, 5, ERR_RANGE, {}},
        {static_cast<cWhichInstOv>(7), 3, 5, ERR_OK, {3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "kind " << c.kind << " start " << c.start << " max " << c.max);
        std::vector<ToInstOv*> expected;
        for (int i : c.delivered)
            expected.push_back(made[i]);
        ko::xel::Vector<ToInstOv*> found;
        // A leftover entry that must be gone afterwards, also when the call refuses.
        found.PushBack(nullptr); // emptied first
        EXPECT_EQ(entity->GetInstances(c.kind, c.start, c.max, found), c.result);
        EXPECT_EQ(std::vector<ToInstOv*>(found.Begin(), found.End()), expected);
        std::vector<ToInstOv*> array(8, nullptr);
        // A refused call has to write 0 here as well, because the range below is built from count
        // without looking at the result.
        std::int32_t count = -1;
        EXPECT_EQ(entity->GetInstances(c.kind, c.start, c.max, array.data(), &count), c.result);
        EXPECT_EQ(std::vector<ToInstOv*>(array.begin(), array.begin() + count), expected);
    }
    // The plugin object is a local and is destroyed before the fixture lets go of the store. The
    // bindings are released here so that the instances do not reach for it in the teardown.
    for (ToInstOv* instance : made)
        instance->AttachPluginInstance(nullptr);
}

TEST_F(EntityInstancesTest, DeleteAllByKind) {
    const std::vector<ToInstOv*> made = CreateSome(4);
    FakePluginInstance plugin(1, u"E");
    made[1]->AttachPluginInstance(&plugin);
    EXPECT_EQ(entity->DeleteAllInstances(WHICH_PLUGIN), ERR_WHICH_INST);
    EXPECT_EQ(entity->DeleteAllInstances(WHICH_INTERNAL_AND_PLUGIN), ERR_WHICH_INST);
    EXPECT_EQ(entity->DeleteAllInstances(WHICH_BOUND), ERR_OK);
    // Position 2 was freed and the last instance moved in, so 0 1 2 3 became 0 3 2. Deleting while
    // walking the list has to allow for that move.
    EXPECT_EQ(Live(entity), (std::vector<ToInstOv*>{made[0], made[3], made[2]}));
    EXPECT_EQ(entity->CountInstances(WHICH_BOUND), 0);
    EXPECT_EQ(entity->DeleteAllInstances(WHICH_INTERNAL), ERR_OK);
    EXPECT_EQ(entity->CountInstances(WHICH_ALL), 0);
    EXPECT_EQ(notices.size(), 4u);
    EXPECT_EQ(plugin.addRefCalls, plugin.releaseCalls);
}

TEST_F(EntityInstancesTest, ACallbackThatChangesTheListsItself) {
    // One scenario: act runs inside the first callback, run is the operation that triggered it,
    // and the last three fields are what must be true once both have finished.
    struct Case {
        const char* what;
        bool undo;
        // Inside the first callback on target: what the host does.
        std::function<void(ToEntityOv*, std::vector<ToInstOv*>&)> act;
        // The operation under test on made[1] and its answer.
        std::function<cErrCodeOv(ToEntityOv*, std::vector<ToInstOv*>&)> run;
        cErrCodeOv result;
        std::int32_t live, deleted;
    };
    auto del = [](ToEntityOv* e, std::vector<ToInstOv*>& m) { return e->DeleteInstance(m[1]); };
    // With undo, each case starts with four live and one deleted, as made[0] is already gone.
    // Deleting another then ends with 4 - 2 = 2 live and 1 + 2 = 3 deleted. Where the callback
    // takes away the very instance being worked on, the outer call finds it gone and answers
    // ERR_NULL_OBJECT, and the instance is counted once.
    const Case cases[] = {
        {"deletes another at once", false,
         [](ToEntityOv* e, std::vector<ToInstOv*>& m) { e->DeleteInstance(m[3]); }, del, ERR_OK, 3,
         0},
        {"deletes itself at once", false,
         [](ToEntityOv* e, std::vector<ToInstOv*>& m) { e->DeleteInstance(m[1]); }, del,
         ERR_NULL_OBJECT, 4, 0},
        {"deletes another under undo", true,
         [](ToEntityOv* e, std::vector<ToInstOv*>& m) { e->DeleteInstance(m[3]); }, del, ERR_OK, 2,
         3},
        {"deletes itself under undo", true,
         [](ToEntityOv* e, std::vector<ToInstOv*>& m) { e->DeleteInstance(m[1]); }, del,
         ERR_NULL_OBJECT, 3, 2},
        {"ends the log under its own deletion: held without a step, gone with the store", true,
         [this](ToEntityOv*, std::vector<ToInstOv*>&) { store->DeInitUndo(); }, del, ERR_OK, 3, 1},
        {"undeletes another", true,
         [](ToEntityOv* e, std::vector<ToInstOv*>& m) { e->UndeleteInstance(m[0]); }, del, ERR_OK,
         4, 1},
        {"finally deletes another", true,
         [](ToEntityOv* e, std::vector<ToInstOv*>& m) { e->FinallyDeleteInstance(m[0], 1); }, del,
         ERR_OK, 3, 1},
        {"finally deletes itself while being undeleted", true,
         [](ToEntityOv* e, std::vector<ToInstOv*>& m) { e->FinallyDeleteInstance(m[0], 1); },
         [](ToEntityOv* e, std::vector<ToInstOv*>& m) { return e->UndeleteInstance(m[0]); },
         ERR_NULL_OBJECT, 4, 0},
        {"deletes the rest while all are deleted", false,
         [](ToEntityOv* e, std::vector<ToInstOv*>&) { e->DeleteAllInstances(WHICH_ALL); },
         [](ToEntityOv* e, std::vector<ToInstOv*>&) { return e->DeleteAllInstances(WHICH_ALL); },
         ERR_OK, 0, 0},
        {"undeletes while all are finally deleted", true,
         [](ToEntityOv* e, std::vector<ToInstOv*>& m) { e->UndeleteInstance(m[0]); },
         [](ToEntityOv* e, std::vector<ToInstOv*>&) { return e->FinallyDeleteAllInstances(); },
         ERR_OK, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Replacing the store destroys the last case's store and its instances, which still calls
        // Notify. The old entity goes with it, so entity must be set again before anything uses
        // it.
        store = mivosr_test::NewStore();
        entity = store->CreateEntity(u"E", 0);
        store->SetInstDelNotifierFunction(&Notify, this);
        std::vector<ToInstOv*> made = CreateSome(5);
        if (c.undo) {
            ASSERT_EQ(store->InitUndo(10, 100), 1);
            store->BeginUndoStep();
            // made[0] starts out deleted.
            entity->DeleteInstance(made[0]);
        }
        bool first = true;
        onNotice = [&](ToInstOv*, cInstDelCodeOv) {
            if (!first)
                return;
            // Cleared before act is called, since act itself causes further callbacks and would
            // otherwise call itself without end.
            first = false;
            c.act(entity, made);
        };
        EXPECT_EQ(c.run(entity, made), c.result);
        // The function refers to locals of this round. It must be taken away before they end,
        // because the store of this round is destroyed later and still tells the callback.
        onNotice = nullptr;
        EXPECT_EQ(entity->CountInstances(WHICH_ALL), c.live);
        EXPECT_EQ(DeletedCount(entity), c.deleted);
    }
}

TEST_F(EntityInstancesTest, AFullListThatCannotGrowChangesNothingAndTellsNobody) {
    const std::vector<ToInstOv*> made = CreateSome(2);
    ASSERT_EQ(store->InitUndo(10, 100), 1);
    store->BeginUndoStep();
    {
        ScopedAllocationFailure failing(1, 1000);
        // The deletion has to secure its memory before it does anything that shows. The checks
        // below look at all the places it touches: the callback, the live list, the deleted list
        // and the undo log.
        EXPECT_EQ(entity->DeleteInstance(made[0]), ERR_NO_MEMORY);
    }
    EXPECT_EQ(notices, std::vector<Notice>{});
    EXPECT_EQ(Live(entity), made);
    EXPECT_EQ(DeletedCount(entity), 0);
    EXPECT_EQ(store->CountUndoActions(), 0);
}

TEST_F(EntityInstancesTest, InstancesGuardTheEntityAndItsAttributes) {
    ToInstOv* instance = Create();
    // With overwriting on, the second "a" below is refused because of the instance and not because
    // the name is taken.
    entity->OverwriteAttribute(1);
    EXPECT_EQ(entity->DeleteAttribute(StringBase(u"a")), ERR_ENTITY_HAS_INSTANCES);
    EXPECT_EQ(entity->AddAttribute(u"a", TYP_I16), ERR_ENTITY_HAS_INSTANCES);
    EXPECT_EQ(entity->AddAttribute(u"c", TYP_I16), ERR_OK); // appending is allowed
    ToEntityOv* super = store->CreateEntity(u"Super", 0);
    super->AddAttribute(u"s", TYP_F64);
    EXPECT_EQ(entity->CopyAttributesFrom(super, 1), ERR_ENTITY_HAS_INSTANCES);
    // The attributes a, b and the appended c. The refused calls have neither added "s" nor changed
    // the type of the first.
    EXPECT_EQ(entity->CountAttributes(), 3);
    EXPECT_EQ(entity->GetAttributeDataType(1), TYP_F64);

    // The raw live count, whatever makes the entity refuse to count.
    for (Orvel::tSpecialEntityEnumOv kind : {SPECIAL_INSTANCE_ATTRIBUTE, SPECIAL_NONE}) {
        entity->MarkAsSpecialEntity(kind);
        // Gives the two states in turn: first the special kind without abstract, then abstract
        // without the special kind. In both CountInstances answers 0, so a guard that relied on it
        // would let the entity be deleted with its instance.
        entity->SetAbstract(kind == SPECIAL_NONE ? 1 : 0);
        EXPECT_EQ(store->DeleteEntity(entity), ERR_ENTITY_HAS_INSTANCES);
    }
    // The same changes go through once the last instance is gone, although the entity is still
    // abstract from the loop.
    EXPECT_EQ(entity->DeleteInstance(instance), ERR_OK);
    EXPECT_EQ(entity->DeleteAttribute(StringBase(u"a")), ERR_OK);
    EXPECT_EQ(store->DeleteEntity(entity), ERR_OK);
}

TEST_F(EntityInstancesTest, AnEntityDeletedUnderUndoTakesItsHeldInstancesAlong) {
    ToInstOv* instance = Create();
    ASSERT_EQ(store->InitUndo(10, 100), 1);
    store->BeginUndoStep();
    entity->DeleteInstance(instance);
    // The guard looks at live instances. One that is held in the deleted list does not stop the
    // deletion and is destroyed with the entity.
    EXPECT_EQ(store->DeleteEntity(entity), ERR_OK);
    // The step names an entity that is gone: undo performs nothing and says so.
    EXPECT_EQ(store->Undo(), 0);
}

TEST_F(EntityInstancesTest, ModifiedStateOfEntitiesAndStore) {
    const std::vector<ToInstOv*> made = CreateSome(2);
    ToEntityOv* other = store->CreateEntity(u"F", 0);
    store->ResetModified();
    EXPECT_EQ(entity->GetModified(), 0);
    EXPECT_EQ(store->GetModified(), 0);
    // One new instance is enough to make its entity modified, and through it the store.
    made[1]->MarkAsNewInstance(true);
    EXPECT_EQ(entity->GetModified(), 1);
    EXPECT_EQ(store->GetModified(), 1);
    entity->ResetModified();
    EXPECT_EQ(entity->GetModified(), 0);
    // The flag of one entity shows in the store while the other stays unmodified, and clearing
    // that flag is enough to clear the store again.
    other->SetModifiedFlag();
    EXPECT_EQ(store->GetModified(), 1);
    other->ResetModifiedFlag();
    EXPECT_EQ(store->GetModified(), 0);
    // Setting the state on the store goes down to entities and instances: F is modified, and
    // made[0], which was not touched by itself, now counts as new. ResetModified takes the same
    // way back.
    store->SetModified();
    EXPECT_EQ(other->GetModified(), 1);
    EXPECT_EQ(made[0]->IsNewInstance(), 1);
    store->ResetModified();
    EXPECT_EQ(store->GetModified(), 0);
    EXPECT_EQ(made[0]->IsNewInstance(), 0);
}

TEST(GenValsFillGuard, CommitsOnceOrCancels) {
    ToGenValsOv values;
    {
        ToGenValsFillGuardOv guard(values, TYP_F64, 4);
        auto* buffer = static_cast<double*>(guard.GetBuffer());
        ASSERT_NE(buffer, nullptr);
        buffer[0] = 1.5;
        buffer[1] = 2.5;
        // Two of the four reserved places were filled, and the count given here becomes the count
        // of the values. From then on the guard has no buffer.
        guard.Commit(2);
        EXPECT_EQ(guard.GetBuffer(), nullptr);
        EXPECT_THROW(guard.Commit(2), cErrCodeOv);
        try {
            // EXPECT_THROW looks at the type alone, so the second commit is tried again to see its
            // code.
            guard.Commit(1);
        } catch (cErrCodeOv code) {
            EXPECT_EQ(code, ERR_NO_DATA);
        }
    }
    EXPECT_EQ(values.GetType(), TYP_F64);
    EXPECT_EQ(values.GetCount(), 2);
    // Values count from 0, so index 1 is the second one written.
    EXPECT_EQ(values.GetAsDouble(1), 2.5);
    {
        // Starting a fill already empties the values. The guard leaves its scope without a Commit,
        // which cancels the fill; the two values from before do not come back.
        ToGenValsFillGuardOv guard(values, TYP_I32, 3);
        EXPECT_EQ(values.GetCount(), 0); // filling
    }
    EXPECT_EQ(values.GetCount(), 0); // cancelled
    try {
        // The constructor throws, so no guard exists and no destructor runs for it.
        ToGenValsFillGuardOv guard(values, TYP_I32, 0);
        ADD_FAILURE() << "no buffer, no guard";
    } catch (cErrCodeOv code) {
        EXPECT_EQ(code, ERR_NO_MEMORY);
    }
}
