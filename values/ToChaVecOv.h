// Vector storage: the storage of a sequence of bounded length, values with one set flag each.
// A vector of 16-bit or 32-bit integers, floats or doubles may move its values and flags into a
// swap record of the store's swap file (forced, or when physical memory runs short) and serves
// every slot through that record from then on; it never moves back. The store's swap state
// holds the settings, the file and a pool of records left by destroyed vectors, which are
// reused before new ones are made.
#pragma once

#include "values/ToChaAbsOv.h"
#include "values/ToChaArrayOv.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

class ToChaSwapOv;
class ToStructureOv;
struct ToSwapStateOv;

template <class T> class MIVOSR_API ToChaVecOv final : public ToChaAbsOv<T> {
public:
    // initialLength values of T's zero value, all unset, or a swap record of that length when
    // the swap decision says so. swapState is the store's (not owned); null never swaps. A
    // failure is reported through result (set to 0 by the caller): 81 when the values cannot
    // be allocated, or the swap record's code (80, 84, 20); the storage then holds no values.
    ToChaVecOv(std::int32_t initialLength, ToSwapStateOv* swapState, Orvel::cErrCodeOv& result);
    // The same with the swap state of store (null: never swap). Defined beside the store
    // (model/ToChaVecOvOfStore.cpp), which owns the state; values/ only names it.
    ToChaVecOv(std::int32_t initialLength, ToStructureOv* store, Orvel::cErrCodeOv& result);
    // Neither a store nor a swap state: never swaps.
    ToChaVecOv(std::int32_t initialLength, std::nullptr_t, Orvel::cErrCodeOv& result)
        : ToChaVecOv(initialLength, static_cast<ToSwapStateOv*>(nullptr), result) {}
    // A swap record goes to the store's pool while the store pools them, else it is closed.
    ~ToChaVecOv() override;

    std::int32_t CountSetValues() override;
    std::int32_t GetChannelLength() override;
    // Growth beyond the capacity asks the swap decision; growth that runs out of memory moves
    // the vector into a new swap record.
    Orvel::cErrCodeOv SetChannelLength(std::int32_t length, std::int32_t keepAddedFlags) override;
    std::int32_t IsSet(std::int32_t position) override;
    void UnSet(std::int32_t position) override;
    void SetBit(std::int32_t position) override;

    // Asks the swap decision; a swapped vector fills its record (16-bit integers and doubles
    // only, 20 for the others after the length has changed).
    Orvel::cErrCodeOv InitValues(T value, std::int32_t count) override;
    Orvel::cErrCodeOv FillValues(T value, std::int32_t first, std::int32_t last) override;
    Orvel::cErrCodeOv SetValue(std::int32_t position, T value) override;
    Orvel::cErrCodeOv GetValue(std::int32_t position, T* out) override;
    Orvel::cErrCodeOv SetValues(std::int32_t first, std::int32_t count, const T* values) override;
    // Unset values are copied as stored (an unset reference reads as null in memory).
    Orvel::cErrCodeOv GetValues(std::int32_t first, std::int32_t count, T* out) override;
    // Kind 0 and the values in memory, or kind 1 and the swap record in place of the address.
    T* GetDataPointer(std::int32_t& kind) override;

    // Takes the first record of valueType from the store's pool and gives it newLength; it then
    // reads as a new record (every position 0 and unset). Null when the pool has none, or when
    // the length cannot be given: the code is then in result and the record stays pooled.
    ToChaSwapOv* TakePooledRecord(Orvel::cValTypOv valueType, std::int32_t newLength,
                                  Orvel::cErrCodeOv& result);

private:
    // Only these element types have a place in the swap file; for the others no record ever
    // exists, and their record paths are compiled out.
    static constexpr bool kSwappable = std::is_same_v<T, std::int16_t> ||
                                       std::is_same_v<T, std::int32_t> ||
                                       std::is_same_v<T, float> || std::is_same_v<T, double>;

    bool Swapped_() const noexcept { return kSwappable && record_ != nullptr; }
    bool ShouldSwap_(std::int32_t oldCount, std::int32_t newCount) const;
    // A new record of length; null with the constructor's code in result when it fails.
    ToChaSwapOv* NewRecord_(std::int32_t length, Orvel::cErrCodeOv& result);
    // A pooled record, else a new one.
    ToChaSwapOv* ObtainRecord_(std::int32_t length, Orvel::cErrCodeOv& result);
    // Writes the values and flags into record, which becomes the vector's, and frees the
    // arrays. At the first failed write the record is closed and deleted, the vector stays in
    // memory with its values, and the code is returned.
    Orvel::cErrCodeOv MoveInto_(ToChaSwapOv* record);
    // Exchanges the vector's record for the pooled one whose extent fits count values best.
    void ExchangeForBestFit_(std::int32_t count);
    // Makes the record at least position long, the added positions unset.
    Orvel::cErrCodeOv GrowRecord_(std::int32_t position);

    // One value of a record at a 0-based index, by T's own record access.
    static Orvel::cErrCodeOv PutRecordValue_(ToChaSwapOv& record, std::int32_t mode, const T& value,
                                             std::int32_t index);
    static Orvel::cErrCodeOv GetRecordValue_(ToChaSwapOv& record, std::int32_t index, T& value);

    ToChaArrayOv<T> values_;
    ToSwapStateOv* swap_;
    ToChaSwapOv* record_ = nullptr; // owned; null while the values are in memory
};

#define MIVOSR_DECLARE_CHA_VEC(T) extern template class ToChaVecOv<T>;
MIVOSR_CHANNEL_ELEMENT_TYPES(MIVOSR_DECLARE_CHA_VEC)
#undef MIVOSR_DECLARE_CHA_VEC
