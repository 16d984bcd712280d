/*
 * Releases the pooled records before closing the swap file they may still use.
 */
#include "values/ToSwapStateOv.h"

#include "values/SwapFiles.h"
#include "values/ToChaSwapOv.h"

void CloseSwapState(ToSwapStateOv& state) {
    for (ToChaSwapOv** record = state.pool.Begin(); record != state.pool.End(); ++record) {
        (*record)->Close();
        delete *record;
    }
    // Drops the pointers just freed, so none can be reused.
    state.pool.Clear();
    if (state.swapFileId != -1) {
        ToChaSwapOv::CloseSwapFile(state.swapFileId);
        DeleteSwapFiles(state.pattern);
    }
}
