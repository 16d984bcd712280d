// Holds a store's open undo step for a scope: operations that copy data between an instance and
// its plugin use it so that the copying records nothing. Nested interrupters leave the step to
// the outermost one; a null store, or a store without an open step, makes it do nothing.
#pragma once

#include "foundation/MivosrApi.h"

class ToStructureOv;

class MIVOSR_API UndoStepInterrupter {
public:
    explicit UndoStepInterrupter(ToStructureOv* store);
    UndoStepInterrupter(const UndoStepInterrupter&) = delete;
    UndoStepInterrupter& operator=(const UndoStepInterrupter&) = delete;
    // Resumes the step only when this interrupter paused it; a step closed meanwhile stays
    // closed.
    ~UndoStepInterrupter();

private:
    ToStructureOv* store_;
    bool interrupted_ = false;
};
