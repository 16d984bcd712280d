// The store's undo front over its log: undo off, the limits InitUndo and ClearUndo keep, the
// forwarding, interrupters, host code calling back into the store while the log is busy, and
// the log's end in the store's teardown.
#include "foundation/osdep/TaskAllocator.h"
#include "model/ToStructureOv.h"
#include "model/ToUndoOv.h"
#include "model/UndoStepInterrupter.h"
#include "tests/model/RecordingUndoPerformer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using ko::xel::StringBase;
using Strings = std::vector<std::string>;

// unique_ptr skips its deleter for null, so a store that could not be created does not reach
// DeleteDastru.
struct StoreDeleter {
    void operator()(ToStructureOv* store) const { ToStructureOv::DeleteDastru(store); }
};
using StorePtr = std::unique_ptr<ToStructureOv, StoreDeleter>;

// performer is declared before store and so outlives it: the store's teardown still makes calls to
// the performer, which must be there to take them. Swapping the two fields would break that.
class StoreUndo : public ::testing::Test {
protected:
    StoreUndo() { store->SetUndoPerformer_(&performer); }

    // InitUndo, and the fake learns the new log (it voids instances as their destructors do).
    std::int32_t Init(std::int32_t steps, std::int32_t actions) {
        const std::int32_t made = store->InitUndo(steps, actions);
        // InitUndo puts a new log in place, so the old pointer must not be kept; after a failure
        // GetUndo gives null and the performer tells nobody.
        performer.log = store->GetUndo();
        return made;
    }
    void RecordUndelete(std::uintptr_t instance) {
        ToUndoOv& log = *store->GetUndo();
        // Parameters are pushed in the order entity, instance, and UndoRecord then takes them as
        // one action. The log is dereferenced, so undo must be on. When the log later drops such
        // an action it finally deletes the instance, which the last two tests rely on.
        log.AddPar(StringBase(u"E"));
        log.AddPar(Inst(instance));
        log.UndoRecord(UndeleteInstance);
    }

    RecordingUndoPerformer performer;
    StorePtr store{ToStructureOv::CreateDastru()};
};

TEST_F(StoreUndo, WhileUndoIsOffEveryOperationGivesZero) {
    EXPECT_EQ(nullptr, store->GetUndo());
    EXPECT_EQ(0, store->BeginUndoStep());
    EXPECT_EQ(0, store->EndUndoStep());
    EXPECT_EQ(0, store->InterruptUndoStep());
    EXPECT_EQ(0, store->ContinueUndoStep());
    EXPECT_EQ(0, store->IsUndoStepOpen());
    EXPECT_EQ(0, store->AddUndoApplicationAction(StringBase(u"A")));
    EXPECT_EQ(0, store->CountUndoSteps());
    EXPECT_EQ(0, store->CountUndoActions());
    EXPECT_EQ(0, store->Undo());
    EXPECT_EQ(0, store->GetUndoCounter());
    EXPECT_EQ(0, store->CountUndoApplicationActions());
    EXPECT_TRUE(store->GetUndoApplicationAction(1).IsEmpty());
    EXPECT_EQ(0, store->ClearUndo());
    EXPECT_EQ(0, store->DeInitUndo());
    EXPECT_EQ(nullptr, store->GetUndo());
}

TEST_F(StoreUndo, ClearUndoDropsTheHistoryAndKeepsTheLimits) {
    struct Row {
        std::int32_t steps, actions, keptSteps, keptActions;
    };
    // Zero limits turn into the defaults 1000 and 100000, while 3 and 5 are kept as given. The
    // second round starts with the first round's log still in place.
    for (const Row& row : {Row{0, 0, 1000, 100000}, Row{3, 5, 3, 5}}) {
        SCOPED_TRACE(row.steps);
        ASSERT_EQ(1, Init(row.steps, row.actions));
        // Nothing ends this step, so ClearUndo has to close it as well as drop it.
        store->BeginUndoStep();
        store->AddUndoApplicationAction(StringBase(u"A"));
        EXPECT_EQ(1, store->ClearUndo());
        EXPECT_EQ(row.keptSteps, store->GetUndo()->GetMaxSteps());
        EXPECT_EQ(row.keptActions, store->GetUndo()->GetMaxActions());
        EXPECT_EQ(0, store->CountUndoSteps());
        EXPECT_EQ(0, store->GetUndoCounter());
        EXPECT_EQ(0, store->IsUndoStepOpen());
    }
    EXPECT_EQ(1, store->DeInitUndo());
    EXPECT_EQ(nullptr, store->GetUndo());
}

TEST_F(StoreUndo, InitUndoThatCannotAllocateLeavesUndoOff) {
    ASSERT_EQ(1, Init(10, 0));
    for (std::uint32_t n : {1u, 2u}) { // the log object, then its ring
        SCOPED_TRACE(n);
        // Makes allocation number n fail. The log from the successful Init is gone after the first
        // round too, so a failed InitUndo does not fall back to it.
        ko::xel::osdep::ScopedAllocationFailure fail(n);
        EXPECT_EQ(0, store->InitUndo(10, 0));
        EXPECT_EQ(nullptr, store->GetUndo());
    }
}

TEST_F(StoreUndo, FrontForwardsToTheLog) {
    ASSERT_EQ(1, Init(0, 0));
    EXPECT_EQ(1, store->BeginUndoStep());
    EXPECT_EQ(1, store->IsUndoStepOpen());
    EXPECT_EQ(1, store->AddUndoApplicationAction(StringBase(u"A")));
    EXPECT_EQ(1, store->InterruptUndoStep());
    EXPECT_EQ(0, store->IsUndoStepOpen());
    // Falls between interrupt and continue, so the count below is 2 and not 3.
    store->AddUndoApplicationAction(StringBase(u"not recorded"));
    EXPECT_EQ(1, store->ContinueUndoStep());
    store->AddUndoApplicationAction(StringBase(u"B"));
    EXPECT_EQ(2, store->CountUndoActions());
    EXPECT_EQ(1, store->EndUndoStep());
    EXPECT_EQ(1, store->CountUndoSteps());
    EXPECT_EQ(1, store->GetUndoCounter());
    EXPECT_EQ(1, store->Undo());
    EXPECT_EQ(2, store->CountUndoApplicationActions());
    EXPECT_EQ(StringBase(u"B"), store->GetUndoApplicationAction(1));
    EXPECT_EQ(StringBase(u"A"), store->GetUndoApplicationAction(2));
    EXPECT_EQ(0, store->Undo());
}

TEST_F(StoreUndo, InterruptersHoldTheOpenStepAndNest) {
    { UndoStepInterrupter none(nullptr); }
    { UndoStepInterrupter off(store.get()); } // undo off: nothing
    ASSERT_EQ(1, Init(0, 0));
    {
        UndoStepInterrupter noStep(store.get());
        EXPECT_EQ(0, store->IsUndoStepOpen());
    }
    EXPECT_EQ(0, store->IsUndoStepOpen()) << "no step is opened at the end";

    store->BeginUndoStep();
    {
        // The outer one closes the step; the inner one finds none open and therefore must not
        // reopen it at its end. The action added in between stays out, which the zero action count
        // below confirms.
        UndoStepInterrupter outer(store.get());
        EXPECT_EQ(0, store->IsUndoStepOpen());
        {
            UndoStepInterrupter inner(store.get());
            store->AddUndoApplicationAction(StringBase(u"copied"));
        }
        EXPECT_EQ(0, store->IsUndoStepOpen()) << "the inner one did not interrupt";
    }
    EXPECT_EQ(1, store->IsUndoStepOpen());
    EXPECT_EQ(0, store->CountUndoActions());

    // A step undone while interrupted is not reopened at the end.
    {
        UndoStepInterrupter interrupter(store.get());
        EXPECT_EQ(1, store->Undo());
    }
    EXPECT_EQ(0, store->IsUndoStepOpen());
}

TEST_F(StoreUndo, HostCodeCallingBackWhileTheLogIsBusyChangesNothing) {
    // Room for one step: a further BeginUndoStep has to drop the oldest, which brings on its final
    // deletion.
    ASSERT_EQ(1, Init(1, 0));
    ToUndoOv* const log = store->GetUndo();
    std::vector<std::int32_t> answers;
    // Adds five answers per performer call, so the length of answers tells how many calls were
    // made, and its zeros that they were refused.
    performer.onCall = [&] {
        answers.push_back(store->Undo());
        answers.push_back(store->BeginUndoStep());
        answers.push_back(store->ClearUndo());
        answers.push_back(store->InitUndo(5, 5));
        answers.push_back(store->DeInitUndo());
    };
    const std::vector<std::int32_t> refused(5, 0);

    // An action performed by Undo.
    store->BeginUndoStep();
    log->AddPar(Inst(1)), log->AddPar(1), log->AddPar(1);
    log->UndoRecord(SetValueBit);
    EXPECT_EQ(1, store->Undo());
    EXPECT_EQ(refused, answers);
    EXPECT_EQ(log, store->GetUndo());

    // The final deletion of a step dropped from the full ring.
    answers.clear();
    store->BeginUndoStep();
    RecordUndelete(2);
    store->BeginUndoStep();
    EXPECT_EQ(refused, answers);
    EXPECT_EQ(log, store->GetUndo());
    EXPECT_EQ(1, store->IsUndoStepOpen());

    // The log's own end: its final deletions and the entities' ones.
    RecordUndelete(3);
    answers.clear();
    EXPECT_EQ(1, store->DeInitUndo());
    // Two performer calls, the deletion of instance 3 and FinallyDeleteAllInstances, times five
    // answers.
    EXPECT_EQ(std::vector<std::int32_t>(10, 0), answers);
    EXPECT_EQ(nullptr, store->GetUndo());
    // The lambda refers to locals of this body, so it must not be left for calls the fixture's
    // teardown may make.
    performer.onCall = nullptr;
    // The deletion from the full ring carries force 0, the one at the log's end force 1.
    EXPECT_EQ((Strings{"SetValueBit #1 1 1", "FinallyDeleteInstance E #2 0",
                       "FinallyDeleteInstance E #3 1", "FinallyDeleteAllInstances null"}),
              performer.calls);
}

TEST_F(StoreUndo, TeardownEndsTheLogFirst) {
    ASSERT_EQ(1, Init(0, 0));
    store->BeginUndoStep();
    RecordUndelete(4);
    RecordUndelete(4); // the same instance twice: finally deleted once
    // Runs the teardown while performer can still be read. After the first deletion the performer
    // tells the log that #4 is gone, so the second record yields no line.
    store.reset();
    EXPECT_EQ((Strings{"FinallyDeleteInstance E #4 1", "FinallyDeleteAllInstances null"}),
              performer.calls);
}

} // namespace
