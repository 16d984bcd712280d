// The undo log of one store. While a step is open, every change records an action that
// describes its inverse; Undo performs the newest step's actions from the last to the first.
// Steps live in a ring of fixed size; the oldest step is dropped when the ring is full or when
// the recorded actions pass a limit, and the instances it held for undelete are then finally
// deleted.
//
// Recording: a recorder adds the parameters of the inverse action with AddPar, makes its change
// and closes them into an action with UndoRecord (code 0 when the change failed). The log
// performs and finally deletes through an IUndoPerformerOv; without one it performs only the
// application actions (code 12).
//
// The log holds no instance directly: every instance destructor calls InstanceDestroyed, which
// voids the actions naming the instance, so the log never touches a destroyed instance.
//
// Performing and final deletion call host code (deletion callbacks). A step leaves the ring
// before its actions or final deletions run, and while they run the log is busy: Undo and
// BeginUndoStep answer 0 and change nothing (the store refuses to replace or end the log).
#pragma once

#include "foundation/MivosrApi.h"
#include "foundation/StringBase.h"
#include "foundation/Vector.h"
#include "model/ToUndoAnchorsOv.h"
#include "model/ToUndoStepOv.h"
#include "model/UndoParameter.h"
#include "values/ToTimeOv.h"
#include "values/ValTypOv.h"

#include <cstddef>
#include <cstdint>

class IUndoPerformerOv;
class ToInstOv;
class ToStructureOv;

class MIVOSR_API ToUndoOv {
public:
    static constexpr std::int32_t kDefaultMaxSteps = 1000;
    static constexpr std::int32_t kDefaultMaxActions = 100000;
    static constexpr std::int32_t kMaxPendingParameters = 10;

    // Limits below 1 give 1000 steps and 100000 actions. The ring of maxSteps slots is
    // allocated here, once; BadAlloc when it cannot be.
    ToUndoOv(ToStructureOv* store, std::int32_t maxSteps, std::int32_t maxActions);
    // Copying is refused: two logs would finally delete the same held instances.
    ToUndoOv(const ToUndoOv&) = delete;
    ToUndoOv& operator=(const ToUndoOv&) = delete;
    // Deletes every step with DeleteStep (force 1) in slot order, then asks the performer to
    // finally delete the deleted instances of every entity.
    virtual ~ToUndoOv();

    // Opens a new step (ending an open one) and answers the step counter; 0 while busy or when
    // the step cannot be allocated.
    std::int32_t BeginUndoStep();
    // Closes the open (recording or paused) step and answers the step counter; 0 without one.
    std::int32_t EndUndoStep();
    // Pauses (flag not 0) or resumes (flag 0) the open step and answers the step counter; 0
    // and no change without an open step, so a closed step is never reopened.
    std::int32_t PauseUndoStep(std::int32_t flag);
    // Occupied ring slots.
    std::int32_t CountUndoSteps() const noexcept { return occupied_; }
    // Recorded actions of all steps.
    std::int32_t CountUndoActions() const noexcept { return totalActions_; }

    // Closes the pending parameters (the first six) into an action of code 1 to 18 of the
    // recording step; any other code, or no recording step, discards them. When the actions
    // then pass the limit, the oldest step is dropped.
    void UndoRecord(std::int32_t code);
    // UndoRecord with the code of a named action (exact comparison); other names give -1.
    void UndoRecord(const ko::xel::StringBase& name);

    // Each appends one parameter to the pending ones (an eleventh is discarded). Arrays are
    // copied; a copy that cannot be allocated is kept as an empty slot.
    void AddPar(std::uint8_t value);
    void AddPar(std::int16_t value);
    void AddPar(std::int32_t value);
    void AddPar(std::int64_t value);
    void AddPar(std::uint64_t value);
    void AddPar(float value);
    void AddPar(double value);
    void AddPar(const ko::xel::StringBase& value);
    void AddPar(const Orvel::ToTimeOv& value);
    void AddPar(ToInstOv* value);
    void AddPar(const std::uint8_t* values, std::int32_t count);
    void AddPar(const std::int16_t* values, std::int32_t count);
    void AddPar(const std::int32_t* values, std::int32_t count);
    void AddPar(const std::int64_t* values, std::int32_t count);
    void AddPar(const std::uint64_t* values, std::int32_t count);
    void AddPar(const float* values, std::int32_t count);
    void AddPar(const double* values, std::int32_t count);
    void AddPar(const ko::xel::StringBase* values, std::int32_t count);
    void AddPar(const Orvel::ToTimeOv* values, std::int32_t count);
    void AddPar(ToInstOv* const* values, std::int32_t count);
    // The array overload of the buffer's value type (1 to 9 and 11); other types add nothing.
    void AddPar(const void* buffer, Orvel::cValTypOv type, std::int32_t count);

    // Undoes the newest step: 1 when every action was performed, 0 when there was nothing to
    // undo, an action had no meaning, or an action had been voided or lost.
    std::int32_t Undo();
    // Application actions collected by the last Undo, newest first.
    std::int32_t CountUndoApplicationActions() const noexcept;
    // A copy of the n-th (1-based) collected text; empty outside 1 to the count.
    ko::xel::StringBase GetUndoApplicationAction(std::int32_t n) const;

    // The instance is being destroyed: every action naming it is voided and its places in saved
    // reference arrays read null from now on. Every instance destructor calls this.
    void InstanceDestroyed(ToInstOv* instance) noexcept;

    // The performer of actions and final deletions; null performs only application actions.
    void SetPerformer(IUndoPerformerOv* performer) noexcept { performer_ = performer; }

    // The store the log belongs to.
    ToStructureOv* GetStore() const noexcept { return store_; }
    std::int32_t GetMaxSteps() const noexcept { return maxSteps_; }
    std::int32_t GetMaxActions() const noexcept { return maxActions_; }
    // Steps begun minus steps undone.
    std::int32_t GetStepCounter() const noexcept { return stepCounter_; }
    // 1 while a step is open and not paused.
    std::int32_t IsRecording() const noexcept { return recording_; }
    // Whether actions or final deletions are running (host code may be calling back).
    bool IsBusy() const noexcept { return busy_ != 0; }
    // The open step, or null.
    const ToUndoStepOv* GetCurrentStep() const noexcept { return current_; }
    std::int32_t CountPendingParameters() const noexcept { return pendingCount_; }

    // Logs live on the library's allocator, so its failure hook reaches them.
    static void* operator new(std::size_t bytes);
    static void operator delete(void* p) noexcept;

protected:
    // Finally deletes the instances the step held for undelete (its actions 2), then destroys
    // the step. The step must have left the ring. Null is ignored.
    void DeleteStep(ToUndoStepOv* step, std::int32_t force);

private:
    class BusyScope;

    void Pend_(UndoParameter&& parameter) noexcept;
    void ClearPending_() noexcept;
    void EndStep_() noexcept;
    void DropOldestStep_();
    // Performs one action; false when it had no meaning.
    bool Perform_(const UndoAction& action);

    ToUndoAnchorsOv anchors_; // first: parameters release their anchors into it
    std::int32_t recording_ = 0;
    std::int32_t stepCounter_ = 0;
    std::int32_t maxSteps_;
    std::int32_t maxActions_;
    ToStructureOv* store_;
    ToUndoStepOv* current_ = nullptr;
    std::int32_t paused_ = 0;
    std::int32_t newestSlot_ = -1;
    std::int32_t totalActions_ = 0;
    std::int32_t pendingCount_ = 0;
    UndoParameter pending_[kMaxPendingParameters];
    ToUndoStepOv** ring_ = nullptr; // maxSteps_ slots, owned
    std::int32_t occupied_ = 0;
    ko::xel::Vector<ko::xel::StringBase> applicationActions_;
    IUndoPerformerOv* performer_ = nullptr;
    std::int32_t busy_ = 0;
};
