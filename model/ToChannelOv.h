// The values of one attribute of one in-memory instance: a front of two pointers, the attribute
// it belongs to and the storage object chosen once, when the channel is bound, from the
// attribute's value type and aggregate kind. Value operations pass to the storage slots; the
// front adds the type gates, the range loops over the set flags, the copy of a whole channel and
// the raw value array for the fast accessors. A channel without storage (a type without
// storage, or a bind that failed) answers 20 to value and length operations, 0 to its length and
// flags and null to the pointer operations; an unbound one answers empty, 0 and null to the
// attribute queries. Positions are 1-based.
#pragma once

#include "foundation/MivosrApi.h"
#include "foundation/StringBase.h"
#include "model/ToAttributeOv.h"
#include "values/ErrCodeOv.h"
#include "values/ToChaAbsOv.h"
#include "values/ValElementType.h"
#include "values/ValTypOv.h"

#include <cstdint>
#include <type_traits>
#include <utility>

class ToEntityOv;

class MIVOSR_API ToChannelOv {
    // Binds channels to the attributes of an entity while no instance exists to bind through.
    friend class ToChannelOvTest;

public:
    ToChannelOv() noexcept = default;
    ~ToChannelOv();
    ToChannelOv(const ToChannelOv&) = delete;
    ToChannelOv& operator=(const ToChannelOv&) = delete;

    // Binds the channel to attribute number of the instance's entity and creates its storage;
    // the result as Initialize_ gives it.
    void Initialize(ToInstOv* instance, std::int32_t number, Orvel::cErrCodeOv& result);
    // Deletes the storage and forgets the attribute.
    void Deinitialize();
    // 1 when a storage object exists, else 0.
    std::int32_t IsInitialized() const { return storage_ != nullptr ? 1 : 0; }

    // The attribute's name (a copy), value type and aggregate kind, and the attribute itself.
    ko::xel::StringBase GetName();
    Orvel::cValTypOv GetValueType();
    cAggregateDimOv GetAggregateType();
    const ToAttributeOv* GetAttributeInfo() const { return attribute_; }

    // The storage slots of the same names.
    std::int32_t GetChannelLength();
    Orvel::cErrCodeOv SetChannelLength(std::int32_t length, std::int32_t keepAddedFlags);
    std::int32_t IsSet(std::int32_t position);
    void UnSet(std::int32_t position);
    void SetBit(std::int32_t position);
    // Range writes and reads. Only codes 1 to 9 and 11 reach the slot, any other answers 0; the
    // code is not compared with the channel's type: buffer always holds elements of the
    // channel's own type.
    Orvel::cErrCodeOv Setvalues(Orvel::cValTypOv type, std::int32_t first, std::int32_t count,
                                void* buffer);
    Orvel::cErrCodeOv Getvalues(Orvel::cValTypOv type, std::int32_t first, std::int32_t count,
                                void* buffer);

    // Unsets every position behind position (from position + 1) up to the length.
    void UnSetBehind(std::int32_t position);
    // Sets every position from position itself up to the length.
    void SetBitsAsSet(std::int32_t position);
    // Gives count positions from first the value *value (a 16-bit integer, a double or a
    // string, type the channel's own): with first 1 the channel becomes exactly count positions
    // long, else positions first to first + count - 1 of the length are filled. 20 for another
    // type; 24 from single-value and block storage.
    Orvel::cErrCodeOv InitChannelValues(void* value, Orvel::cValTypOv type, std::int32_t first,
                                        std::int32_t count);
    // Copies the length, values and set flags of this channel into target, of the same type
    // (else 20). An empty source leaves target one unset position long.
    Orvel::cErrCodeOv CopyChannel(ToChannelOv* target);

    // The stored values for the fast accessors, for channels of type 6, 5, 3 and 2: kind 0 and
    // the address of the contiguous values (null when there are none), or kind 1 and the swap
    // record in place of the address. Null for another type, kind then untouched.
    double* GetDoublePointer(std::int32_t& kind) { return DataPointer_<double>(kind); }
    float* GetFloatPointer(std::int32_t& kind) { return DataPointer_<float>(kind); }
    std::int32_t* GetLongPointer(std::int32_t& kind) { return DataPointer_<std::int32_t>(kind); }
    std::int16_t* GetShortPointer(std::int32_t& kind) { return DataPointer_<std::int16_t>(kind); }

    // Matrices are not supported; kept for the interface.
    Orvel::cErrCodeOv SetMatrix(std::int32_t, std::int32_t) { return Orvel::ERR_NOT_SUPPORTED; }
    Orvel::cErrCodeOv GetMatrix(std::int32_t*, std::int32_t*) { return Orvel::ERR_NOT_SUPPORTED; }
    Orvel::cErrCodeOv ResetMatrix() { return Orvel::ERR_NOT_SUPPORTED; }
    std::int32_t IsMatrix() { return 0; }

    // The typed slots 9 to 12, one overload per element type and one virtual call: for a type
    // other than the channel's 20. Plain overloads, so that what converts to an element (a text
    // literal, a null reference) finds its form. The string and time values are copies.
#define MIVOSR_CHANNEL_TYPED_FORMS(T)                                                              \
    Orvel::cErrCodeOv SetValue(std::int32_t position, T value) {                                   \
        ToChaAbsOv<T>* storage = Typed_<T>();                                                      \
        return storage != nullptr ? storage->SetValue(position, std::move(value))                  \
                                  : Orvel::ERR_TYPE_NOT_ALLOWED;                                   \
    }                                                                                              \
    Orvel::cErrCodeOv GetValue(std::int32_t position, T* out) {                                    \
        ToChaAbsOv<T>* storage = Typed_<T>();                                                      \
        return storage != nullptr ? storage->GetValue(position, out)                               \
                                  : Orvel::ERR_TYPE_NOT_ALLOWED;                                   \
    }                                                                                              \
    Orvel::cErrCodeOv SetValues(std::int32_t first, std::int32_t count,                            \
                                const std::type_identity_t<T>* values) {                           \
        ToChaAbsOv<T>* storage = Typed_<T>();                                                      \
        return storage != nullptr ? storage->SetValues(first, count, values)                       \
                                  : Orvel::ERR_TYPE_NOT_ALLOWED;                                   \
    }                                                                                              \
    Orvel::cErrCodeOv GetValues(std::int32_t first, std::int32_t count, T* out) {                  \
        ToChaAbsOv<T>* storage = Typed_<T>();                                                      \
        return storage != nullptr ? storage->GetValues(first, count, out)                          \
                                  : Orvel::ERR_TYPE_NOT_ALLOWED;                                   \
    }
    MIVOSR_CHANNEL_ELEMENT_TYPES(MIVOSR_CHANNEL_TYPED_FORMS)
#undef MIVOSR_CHANNEL_TYPED_FORMS

private:
    // Binds the channel to attribute number of entity and creates its storage: result 11 when
    // the entity has no such attribute (nothing changes), else the storage choice's. A channel
    // that has storage keeps it and its attribute.
    void Initialize_(ToEntityOv* entity, std::int32_t number, Orvel::cErrCodeOv& result);

    // The storage as ToChaAbsOv<T> when T is the channel's element type, else null.
    template <class T> ToChaAbsOv<T>* Typed_() const noexcept {
        return storage_ != nullptr && attribute_->GetValueType_() == Orvel::ValTypOf<T>
                   ? static_cast<ToChaAbsOv<T>*>(storage_)
                   : nullptr;
    }
    // work(storage) with the storage as ToChaAbsOv<T> of the channel's element type; 20
    // without storage.
    template <class Work> Orvel::cErrCodeOv WithStorage_(Work&& work);
    template <class T> T* DataPointer_(std::int32_t& kind) {
        ToChaAbsOv<T>* storage = Typed_<T>();
        return storage != nullptr ? storage->GetDataPointer(kind) : nullptr;
    }

    ToChaBaseOv* storage_ = nullptr;     // owned
    ToAttributeOv* attribute_ = nullptr; // owned by its entity
};
