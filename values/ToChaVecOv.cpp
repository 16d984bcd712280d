/*
 * Serves a vector's values and set flags from one of two places: the array values_, or a swap
 * record once record_ is non-null. Nearly every method tests this first and then forwards to the
 * array or works slot by slot through the record, turning 1-based positions into 0-based indices.
 * Construction, SetChannelLength and InitValues are where a vector can gain a record, taken from
 * the shared pool in swap_ or newly made. Both sources need a non-null swap_, so code that already
 * holds a record uses swap_ without testing it, and the swap state must outlive the vector.
 */
#include "values/ToChaVecOv.h"

#include "values/SwapPolicy.h"
#include "values/ToChaSwapOv.h"
#include "values/ToSwapStateOv.h"

#include <utility>

namespace {

// Modes for PutRecordValue_. Storing a value uses kPutValue; the other two are used where the set
// flag is what has to change.
constexpr std::int32_t kPutValue = 0;
constexpr std::int32_t kPutUnset = 1;
constexpr std::int32_t kPutSet = 2;

} // namespace

template <class T>
ToChaVecOv<T>::ToChaVecOv(std::int32_t initialLength, ToSwapStateOv* swapState,
                          Orvel::cErrCodeOv& result)
    : swap_(swapState) {
    if (initialLength < 0) {
        result = Orvel::ERR_RANGE;
    } else if (ShouldSwap_(0, initialLength)) {
        // The array is left empty here, so there is nothing to move and the record can be adopted
        // directly. On failure record_ stays null and the vector is an empty one in memory.
        record_ = ObtainRecord_(initialLength, result);
    } else if (!values_.Resize(initialLength)) {
        result = Orvel::ERR_NO_MEMORY;
    }
}

template <class T> ToChaVecOv<T>::~ToChaVecOv() {
    if (record_ == nullptr) {
        return;
    }
    if (swap_->poolingFlag == 1) {
        // PushBack may throw when the pool has to grow, and an exception leaving a destructor
        // would end the process. It is caught here, and control falls through to closing and
        // deleting the record, so the record is either handed to the pool or destroyed.
        try {
            swap_->pool.PushBack(record_);
            return;
        } catch (...) {
            // No room in the pool: the record is closed like one the store does not pool.
        }
    }
    record_->Close();
    delete record_;
}

template <class T>
bool ToChaVecOv<T>::ShouldSwap_(std::int32_t oldCount, std::int32_t newCount) const {
    if constexpr (std::is_pointer_v<T>) {
        return false; // references never ask
    } else {
        // Without a folder no record can be made: swapping is off until both are set.
        return swap_ != nullptr && !swap_->folder.IsEmpty() &&
               ShouldSwapChannel(oldCount, newCount, Orvel::ValTypOf<T>, swap_->chunkSetting,
                                 swap_->swapMode, swap_->reserveBytes, swap_->sharePercent);
    }
}

template <class T>
ToChaSwapOv* ToChaVecOv<T>::TakePooledRecord(Orvel::cValTypOv valueType, std::int32_t newLength,
                                             Orvel::cErrCodeOv& result) {
    // Null alone does not tell the caller what happened, so the code is reset here: null with
    // ERR_OK means no pooled record matched, null with another code means a match could not be
    // resized. ObtainRecord_ and InitValues make a new record only in the first case.
    result = Orvel::ERR_OK;
    if (swap_ == nullptr) {
        return nullptr;
    }
    ko::xel::Vector<ToChaSwapOv*>& pool = swap_->pool;
    for (std::uint32_t i = 0; i < pool.Size(); ++i) {
        ToChaSwapOv* record = *pool.At(i);
        if (record->GetValueType() != valueType) {
            continue;
        }
        // The length is set while the record is still in the pool, so that a failure can return
        // without having to put it back.
        result = record->SetLength(newLength, true);
        if (result != Orvel::ERR_OK) {
            return nullptr;
        }
        *pool.At(i) = *pool.At(pool.Size() - 1);
        // The last entry has just been copied over the taken one, so removal needs no shifting but
        // changes the order: taking A from A, B, C leaves C, B. If the taken entry was the last,
        // it was copied onto itself.
        pool.PopBack();
        // The previous owner's values and flags must not show.
        record->DiscardContents();
        return record;
    }
    return nullptr;
}

template <class T>
ToChaSwapOv* ToChaVecOv<T>::NewRecord_(std::int32_t length, Orvel::cErrCodeOv& result) {
    if (swap_ == nullptr) {
        result = Orvel::ERR_SWAP_FILE; // no swap folder
        return nullptr;
    }
    auto* record =
        new ToChaSwapOv(swap_->datasetCounter, swap_->pattern, length, Orvel::ValTypOf<T>,
                        swap_->folder, swap_->chunkSetting, swap_->swapFileId, result);
    // The constructor reports failure only through result, so result should be ERR_OK on entry; an
    // older error left in it could discard a good record. The callers here start from ERR_OK.
    if (result != Orvel::ERR_OK) {
        record->Close();
        delete record;
        return nullptr;
    }
    return record;
}

template <class T>
ToChaSwapOv* ToChaVecOv<T>::ObtainRecord_(std::int32_t length, Orvel::cErrCodeOv& result) {
    ToChaSwapOv* record = TakePooledRecord(Orvel::ValTypOf<T>, length, result);
    if (record != nullptr || result != Orvel::ERR_OK) {
        return record;
    }
    return NewRecord_(length, result);
}

template <class T> Orvel::cErrCodeOv ToChaVecOv<T>::MoveInto_(ToChaSwapOv* record) {
    const T* values = values_.Data();
    for (std::int32_t i = 0; i < values_.Length(); ++i) {
        Orvel::cErrCodeOv written = PutRecordValue_(*record, kPutValue, values[i], i);
        // Storing the value comes first, and a slot whose flag is clear then gets a second write
        // to unset it. In the reverse order the value write would come last and decide the flag.
        if (written == Orvel::ERR_OK && !values_.Flag(i)) {
            written = PutRecordValue_(*record, kPutUnset, values[i], i);
        }
        if (written != Orvel::ERR_OK) {
            record->Close();
            delete record;
            return written;
        }
    }
    // The array is released only after every slot has been written, which is what lets a failed
    // write above return with the vector still intact in memory.
    values_.Release();
    record_ = record;
    return Orvel::ERR_OK;
}

template <class T> void ToChaVecOv<T>::ExchangeForBestFit_(std::int32_t count) {
    // The search starts from the vector's own misfit and accepts only a strictly smaller one, so a
    // tie keeps the current record. With an own distance of 40 and pooled distances 40, 10 and 25,
    // the second is chosen; a distance of 0 ends the loop early.
    std::uint64_t best = record_->ExtentDistance(count);
    ToChaSwapOv** found = nullptr;
    ko::xel::Vector<ToChaSwapOv*>& pool = swap_->pool;
    for (ToChaSwapOv** slot = pool.Begin(); slot != pool.End() && best != 0; ++slot) {
        if ((*slot)->GetValueType() != Orvel::ValTypOf<T>) {
            continue;
        }
        const std::uint64_t misfit = (*slot)->ExtentDistance(count);
        if (misfit < best) {
            best = misfit;
            found = slot;
        }
    }
    if (found != nullptr) {
        // The records trade places inside the pool slot, so the pool keeps its size and cannot run
        // out of room. The record given up keeps its contents there until someone takes it and
        // discards them, as the next line does for the one gained.
        std::swap(*found, record_);
        record_->DiscardContents();
    }
}

template <class T> Orvel::cErrCodeOv ToChaVecOv<T>::GrowRecord_(std::int32_t position) {
    // Never shortens: with length 10, position 12 extends the record to 12, while position 8
    // leaves it alone.
    return position > record_->GetLength() ? record_->SetLength(position, false) : Orvel::ERR_OK;
}

template <class T>
Orvel::cErrCodeOv ToChaVecOv<T>::PutRecordValue_(ToChaSwapOv& record, std::int32_t mode,
                                                 const T& value, std::int32_t index) {
    if constexpr (std::is_same_v<T, std::int16_t>) {
        return record.PutShort(mode, value, index);
    } else if constexpr (std::is_same_v<T, std::int32_t>) {
        return record.PutLong(mode, value, index);
    } else if constexpr (std::is_same_v<T, float>) {
        return record.PutFloat(mode, value, index);
    } else if constexpr (std::is_same_v<T, double>) {
        return record.PutDouble(mode, value, index);
    } else {
        // This branch lets the template compile for element types that have no record access.
        return Orvel::ERR_TYPE_NOT_ALLOWED;
    }
}

template <class T>
Orvel::cErrCodeOv ToChaVecOv<T>::GetRecordValue_(ToChaSwapOv& record, std::int32_t index,
                                                 T& value) {
    if constexpr (std::is_same_v<T, std::int16_t>) {
        return record.GetShort(index, value);
    } else if constexpr (std::is_same_v<T, std::int32_t>) {
        return record.GetLong(index, value);
    } else if constexpr (std::is_same_v<T, float>) {
        return record.GetFloat(index, value);
    } else if constexpr (std::is_same_v<T, double>) {
        return record.GetDouble(index, value);
    } else {
        return Orvel::ERR_TYPE_NOT_ALLOWED;
    }
}

template <class T> std::int32_t ToChaVecOv<T>::CountSetValues() {
    if (!Swapped_()) {
        return values_.CountSetValues();
    }
    std::int32_t count = 0;
    for (std::int32_t position = 1; position <= record_->GetLength(); ++position) {
        // IsSet answers 1 or 0, so the sum is the count. Each step reads a value from the record,
        // making this far costlier than a length query.
        count += IsSet(position);
    }
    return count;
}

template <class T> std::int32_t ToChaVecOv<T>::GetChannelLength() {
    return Swapped_() ? record_->GetLength() : values_.Length();
}

template <class T>
Orvel::cErrCodeOv ToChaVecOv<T>::SetChannelLength(std::int32_t length,
                                                  std::int32_t keepAddedFlags) {
    if (length < 0) {
        return Orvel::ERR_RANGE;
    }
    if (Swapped_()) {
        // keepAddedFlags has an effect only here; the in-memory path below does not use it.
        return record_->SetLength(length, keepAddedFlags != 0);
    }
    if (length == values_.Length()) {
        return Orvel::ERR_OK;
    }
    Orvel::cErrCodeOv result = Orvel::ERR_OK;
    ToChaSwapOv* record = nullptr;
    // Only growth past the capacity asks for a decision. With capacity 100, a length of 90 is
    // resized in memory, while 150 may swap. If swapping is chosen but no record can be had, the
    // call fails without trying memory.
    if (length > values_.Capacity() && ShouldSwap_(0, length)) {
        record = ObtainRecord_(length, result);
    } else if (values_.Resize(length)) {
        return Orvel::ERR_OK;
    } else {
        // Out of memory: the values go to the swap file, whatever the decision would say.
        record = NewRecord_(length, result);
    }
    return record != nullptr ? MoveInto_(record) : result;
}

template <class T> std::int32_t ToChaVecOv<T>::IsSet(std::int32_t position) {
    if (!Swapped_()) {
        return values_.IsSet(position);
    }
    T value{};
    // The flag is learned by reading the value: any code other than ERR_OK, whether the slot is
    // unset or the read failed, counts as not set.
    return position >= 1 && position <= record_->GetLength() &&
                   GetRecordValue_(*record_, position - 1, value) == Orvel::ERR_OK
               ? 1
               : 0;
}

template <class T> void ToChaVecOv<T>::UnSet(std::int32_t position) {
    if (!Swapped_()) {
        values_.UnSet(position);
    } else if (position >= 1 && position <= record_->GetLength()) {
        PutRecordValue_(*record_, kPutUnset, T{}, position - 1);
    }
}

template <class T> void ToChaVecOv<T>::SetBit(std::int32_t position) {
    if (!Swapped_()) {
        values_.SetBit(position);
    } else if (position >= 1 && position <= record_->GetLength()) {
        PutRecordValue_(*record_, kPutSet, T{}, position - 1);
    }
}

template <class T> Orvel::cErrCodeOv ToChaVecOv<T>::InitValues(T value, std::int32_t count) {
    if (count < 0) {
        return Orvel::ERR_RANGE;
    }
    if (!Swapped_()) {
        Orvel::cErrCodeOv result = Orvel::ERR_OK;
        ToChaSwapOv* record = nullptr;
        if (ShouldSwap_(values_.Length(), count)) {
            record = TakePooledRecord(Orvel::ValTypOf<T>, count, result);
            if (record == nullptr && result == Orvel::ERR_OK) {
                // Length 1 is a placeholder that the test for a length of 1 below recognises; the
                // real length is given after a possible exchange. This lets the out-of-memory
                // path, which has not looked in the pool, still pick up a pooled record.
                record = NewRecord_(1, result);
            }
        } else if (values_.Assign(value, count)) {
            return Orvel::ERR_OK;
        } else {
            record = NewRecord_(1, result); // out of memory
        }
        if (record == nullptr) {
            return result;
        }
        // The old values are dropped rather than moved, since the call replaces the whole
        // contents. This waits until a record exists, so a failure to get one leaves them
        // untouched.
        values_.Release();
        record_ = record;
    }
    if (!swap_->pool.IsEmpty() && record_->GetLength() == 1) {
        ExchangeForBestFit_(count);
    }
    // Only shorts and doubles are filled next; for the others, positions an earlier shrink cut
    // off must not come back with their old flags.
    constexpr bool kFilled = std::is_same_v<T, std::int16_t> || std::is_same_v<T, double>;
    const Orvel::cErrCodeOv grown = record_->SetLength(count, kFilled);
    if (grown != Orvel::ERR_OK) {
        return grown;
    }
    if constexpr (std::is_same_v<T, std::int16_t>) {
        return record_->FillShort(value, count);
    } else if constexpr (std::is_same_v<T, double>) {
        return record_->FillDouble(value, count);
    } else {
        return Orvel::ERR_TYPE_NOT_ALLOWED;
    }
}

template <class T>
Orvel::cErrCodeOv ToChaVecOv<T>::FillValues(T value, std::int32_t first, std::int32_t last) {
    if (!Swapped_()) {
        return values_.FillValues(value, first, last);
    }
    if constexpr (std::is_same_v<T, std::int16_t> || std::is_same_v<T, double>) {
        if (!Orvel::ChaFillRangeValid(first, last, record_->GetLength())) {
            return Orvel::ERR_RANGE;
        }
        // Slots are written one at a time, so a failure partway leaves the earlier ones already
        // filled.
        for (std::int32_t position = first; position <= last; ++position) {
            const Orvel::cErrCodeOv written =
                PutRecordValue_(*record_, kPutValue, value, position - 1);
            if (written != Orvel::ERR_OK) {
                return written;
            }
        }
        return Orvel::ERR_OK;
    } else {
        return Orvel::ERR_TYPE_NOT_ALLOWED;
    }
}

template <class T> Orvel::cErrCodeOv ToChaVecOv<T>::SetValue(std::int32_t position, T value) {
    if (!Swapped_()) {
        return values_.SetValue(position, std::move(value));
    }
    if (position < 1) {
        return Orvel::ERR_RANGE;
    }
    // Writing past the end extends the record first: position 6 on a length of 4 grows it to 6,
    // leaves position 5 unset and writes index 5.
    const Orvel::cErrCodeOv grown = GrowRecord_(position);
    return grown != Orvel::ERR_OK ? grown
                                  : PutRecordValue_(*record_, kPutValue, value, position - 1);
}

template <class T> Orvel::cErrCodeOv ToChaVecOv<T>::GetValue(std::int32_t position, T* out) {
    if (!Swapped_()) {
        return values_.GetValue(position, out);
    }
    if (position < 1 || position > record_->GetLength()) {
        return Orvel::ERR_RANGE;
    }
    return GetRecordValue_(*record_, position - 1, *out);
}

template <class T>
Orvel::cErrCodeOv ToChaVecOv<T>::SetValues(std::int32_t first, std::int32_t count,
                                           const T* values) {
    if (!Swapped_()) {
        return values_.SetValues(first, count, values);
    }
    std::int32_t last = 0;
    if (!Orvel::ChaWriteEnd(first, count, last)) {
        return Orvel::ERR_RANGE;
    }
    // The record grows once to the end of the range before any write. A later failed write
    // therefore leaves the new length and the slots already written in place.
    const Orvel::cErrCodeOv grown = GrowRecord_(last);
    if (grown != Orvel::ERR_OK) {
        return grown;
    }
    for (std::int32_t i = 0; i < count; ++i) {
        const Orvel::cErrCodeOv written =
            PutRecordValue_(*record_, kPutValue, values[i], first - 1 + i);
        if (written != Orvel::ERR_OK) {
            return written;
        }
    }
    return Orvel::ERR_OK;
}

template <class T>
Orvel::cErrCodeOv ToChaVecOv<T>::GetValues(std::int32_t first, std::int32_t count, T* out) {
    if (!Swapped_()) {
        return values_.GetValues(first, count, out);
    }
    if (!Orvel::ChaReadRangeValid(first, count, record_->GetLength())) {
        return Orvel::ERR_RANGE;
    }
    for (std::int32_t i = 0; i < count; ++i) {
        const Orvel::cErrCodeOv read = GetRecordValue_(*record_, first - 1 + i, out[i]);
        // An unset slot does not stop the block read, whereas GetValue passes ERR_NOT_SET on to
        // its caller.
        if (read != Orvel::ERR_OK && read != Orvel::ERR_NOT_SET) {
            return read;
        }
    }
    return Orvel::ERR_OK;
}

template <class T> T* ToChaVecOv<T>::GetDataPointer(std::int32_t& kind) {
    if (Swapped_()) {
        kind = 1;
        // This address is not that of a T: a caller must check kind and cast back to ToChaSwapOv
        // before use. A pointer obtained with kind 0 stops being valid once the vector moves into
        // a record, because the array is then released.
        return reinterpret_cast<T*>(record_);
    }
    kind = 0;
    return values_.Data();
}

// The member bodies are in this source file, so other sources can link only against the types
// instantiated here. The header declares the same list extern; a new element type belongs in that
// shared list.
#define MIVOSR_DEFINE_CHA_VEC(T) template class ToChaVecOv<T>;
MIVOSR_CHANNEL_ELEMENT_TYPES(MIVOSR_DEFINE_CHA_VEC)
