// The store's undo front: every operation forwards to the store's undo log, or gives 0 (an
// empty text) while undo is off.
#include "model/ToStructureOv.h"

#include "model/ToUndoOv.h"

#include <new>

// Manages the undo log through one pointer, undo_, whose null value means undo is off. InitUndo
// and DeInitUndo refuse a busy log before they destroy it, and ClearUndo relies on InitUndo for
// that test. The remaining operations check the pointer and forward.
void ToStructureOv::DestroyUndo_() noexcept {
    delete undo_;
    undo_ = nullptr;
}

std::int32_t ToStructureOv::InitUndo(std::int32_t maxSteps, std::int32_t maxActions) {
    if (undo_ != nullptr && undo_->IsBusy())
        return 0;
    // The old log goes first, so when the allocation below fails its history is lost and undo_
    // stays null.
    DestroyUndo_();
    try {
        undo_ = new ToUndoOv(this, maxSteps, maxActions);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    // Each new log needs the performer again, or one set through SetUndoPerformer_ would be lost
    // at the next InitUndo or ClearUndo.
    undo_->SetPerformer(undoPerformer_);
    return 1;
}

std::int32_t ToStructureOv::DeInitUndo() {
    if (undo_ == nullptr || undo_->IsBusy())
        return 0;
    DestroyUndo_();
    return 1;
}

std::int32_t ToStructureOv::ClearUndo() {
    if (undo_ == nullptr)
        return 0;
    // Both limits are copied into the arguments before InitUndo destroys the log they come from.
    return InitUndo(undo_->GetMaxSteps(), undo_->GetMaxActions());
}

std::int32_t ToStructureOv::BeginUndoStep() {
    return undo_ == nullptr ? 0 : undo_->BeginUndoStep();
}

std::int32_t ToStructureOv::EndUndoStep() {
    return undo_ == nullptr ? 0 : undo_->EndUndoStep();
}

std::int32_t ToStructureOv::InterruptUndoStep() {
    return undo_ == nullptr ? 0 : undo_->PauseUndoStep(1);
}

std::int32_t ToStructureOv::ContinueUndoStep() {
    return undo_ == nullptr ? 0 : undo_->PauseUndoStep(0);
}

std::int32_t ToStructureOv::CountUndoSteps() const {
    return undo_ == nullptr ? 0 : undo_->CountUndoSteps();
}

std::int32_t ToStructureOv::CountUndoActions() const {
    return undo_ == nullptr ? 0 : undo_->CountUndoActions();
}

std::int32_t ToStructureOv::Undo() {
    return undo_ == nullptr ? 0 : undo_->Undo();
}

std::int32_t ToStructureOv::IsUndoStepOpen() const {
    return undo_ == nullptr ? 0 : undo_->IsRecording();
}

std::int32_t ToStructureOv::GetUndoCounter() const {
    return undo_ == nullptr ? 0 : undo_->GetStepCounter();
}

std::int32_t ToStructureOv::AddUndoApplicationAction(const ko::xel::StringBase& text) {
    if (undo_ == nullptr)
        return 0;
    // The text must be handed over before the record call that uses it. Neither outcome is
    // checked, so 1 does not prove that a step was open.
    undo_->AddPar(text);
    undo_->UndoRecord(UndoApplicationAction);
    return 1;
}

std::int32_t ToStructureOv::CountUndoApplicationActions() const {
    return undo_ == nullptr ? 0 : undo_->CountUndoApplicationActions();
}

ko::xel::StringBase ToStructureOv::GetUndoApplicationAction(std::int32_t n) const {
    return undo_ == nullptr ? ko::xel::StringBase() : undo_->GetUndoApplicationAction(n);
}

void ToStructureOv::SetUndoPerformer_(IUndoPerformerOv* performer) {
    // Kept even while undo is off, for the next InitUndo to pass on.
    undoPerformer_ = performer;
    if (undo_ != nullptr)
        undo_->SetPerformer(performer);
}
