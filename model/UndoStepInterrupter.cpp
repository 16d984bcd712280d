/*
 * Pauses a store's undo step on construction and resumes it on destruction.
 */
#include "model/UndoStepInterrupter.h"

#include "model/ToStructureOv.h"

UndoStepInterrupter::UndoStepInterrupter(ToStructureOv* store) : store_(store) {
    if (store_ != nullptr && store_->GetUndo() != nullptr && store_->IsUndoStepOpen() != 0) {
        store_->InterruptUndoStep();
        interrupted_ = true;
    }
}

UndoStepInterrupter::~UndoStepInterrupter() {
    // interrupted_ is set only after store_ proved non-null, so no second test is needed.
    if (interrupted_)
        store_->ContinueUndoStep();
}
