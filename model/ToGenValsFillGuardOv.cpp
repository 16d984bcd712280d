/*
 * Pairs each successful BeginFill on a value array with one EndFill, through Commit, or one
 * CancelFill, through the destructor.
 */
#include "model/ToGenValsFillGuardOv.h"

#include "values/ErrCodeOv.h"
#include "values/ToGenValsOv.h"

ToGenValsFillGuardOv::ToGenValsFillGuardOv(Orvel::ToGenValsOv& values, Orvel::cValTypOv type,
                                           std::int32_t count)
    : buffer_(values.BeginFill(type, count)), values_(&values) {
    if (buffer_ == nullptr)
        throw Orvel::ERR_NO_MEMORY;
}

ToGenValsFillGuardOv::~ToGenValsFillGuardOv() {
    if (committed_ == 0)
        values_->CancelFill();
}

void ToGenValsFillGuardOv::Commit(std::int32_t count) {
    if (committed_ != 0)
        throw Orvel::ERR_NO_DATA;
    // Set before EndFill runs, so the destructor does not cancel even when EndFill throws.
    committed_ = 1;
    buffer_ = nullptr;
    values_->EndFill(count);
}
