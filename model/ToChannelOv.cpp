/*
 * Binds a channel to an attribute and turns calls with untyped buffers into calls on storage of
 * the right element type. Initialize_ sets the attribute before it creates the storage, and
 * Deinitialize clears both, so whenever storage_ exists attribute_ does too; the typed paths rely
 * on this. WithStorage_ derives the element type from the attribute, while Typed_ compares a
 * requested type with it. Without storage the calls fall back to fixed answers, so an unbound
 * channel can still be queried.
 */
#include "model/ToChannelOv.h"

#include "model/ToEntityOv.h"
#include "model/ToInstOv.h"
#include "model/ToStructureOv.h"
#include "values/MakeChannelStorage.h"

#include <algorithm>
#include <climits>

namespace {

// The codes whose range operations reach the storage.
bool IsChannelCode(Orvel::cValTypOv type) {
    // TYP_U64 is tested apart because its code, 11, lies outside the run from 1 to 9; code 10 is
    // left out.
    return (type >= Orvel::TYP_U8 && type <= Orvel::TYP_REF) || type == Orvel::TYP_U64;
}

// Copies positions 1 to n of source into target, then unsets in target what source lacks. The
// result is the code that ended the copy, an unset last value counting as success.
template <class T>
Orvel::cErrCodeOv CopyValues(ToChaAbsOv<T>& source, ToChaAbsOv<T>& target, std::int32_t n) {
    Orvel::cErrCodeOv result = Orvel::ERR_OK;
    T value{};
    // An unset position does not end the loop. With n = 3 and position 2 unset, 1 and 3 are copied
    // and 2 is left to the second loop; any other failure stops the copying.
    for (std::int32_t position = 1; position <= n; ++position) {
        result = source.GetValue(position, &value);
        if (result == Orvel::ERR_OK) {
            result = target.SetValue(position, value);
        }
        if (result != Orvel::ERR_OK && result != Orvel::ERR_NOT_SET) {
            break;
        }
    }
    // Runs even after a failed copy, so positions the source lacks do not stay set in the target.
    for (std::int32_t position = 1; position <= n; ++position) {
        if (source.IsSet(position) == 0) {
            target.UnSet(position);
        }
    }
    return result == Orvel::ERR_NOT_SET ? Orvel::ERR_OK : result;
}

// Gives positions first to first + count - 1 the value, or, from position 1, makes them the
// whole channel; 20 without storage of T.
template <class T>
Orvel::cErrCodeOv InitValues(ToChaAbsOv<T>* storage, const void* value, std::int32_t first,
                             std::int32_t count) {
    if (storage == nullptr) {
        return Orvel::ERR_TYPE_NOT_ALLOWED;
    }
    // The caller must pass a value of type T: the pointer is cast without a check, and T comes
    // from the storage argument.
    const T& initial = *static_cast<const T*>(value);
    if (first == 1) {
        return storage->InitValues(initial, count);
    }
    // Computed in 64 bits because the sum can leave the 32-bit range: first 2147483647 with count
    // 2 gives 2147483648 and so ERR_RANGE. First 3 with count 4 fills positions 3 to 6.
    const std::int64_t last = std::int64_t(first) + count - 1;
    if (last < INT32_MIN || last > INT32_MAX) {
        return Orvel::ERR_RANGE; // beyond every length
    }
    return storage->FillValues(initial, first, static_cast<std::int32_t>(last));
}

} // namespace

ToChannelOv::~ToChannelOv() {
    delete storage_;
}

void ToChannelOv::Initialize(ToInstOv* instance, std::int32_t number, Orvel::cErrCodeOv& result) {
    Initialize_(instance->GetMyEntity(), number, result);
}

void ToChannelOv::Initialize_(ToEntityOv* entity, std::int32_t number, Orvel::cErrCodeOv& result) {
    result = Orvel::ERR_OK;
    // Looked up before the storage test, so a wrong number is reported even for a channel that is
    // already bound.
    ToAttributeOv* attribute = entity->GetAttributInfo(number);
    if (attribute == nullptr) {
        result = Orvel::ERR_ATTR_NUMBER;
        return;
    }
    if (storage_ != nullptr) {
        return; // the storage kind never changes, and a second one would leak
    }
    attribute_ = attribute;
    const cAggregateDimOv aggregate = entity->GetAttributeAggrType(number);
    std::int32_t lower = 0;
    std::int32_t upper = 0;
    // The bounds are read only for a sequence; for another aggregate kind the storage choice
    // receives 0 and 0.
    if (aggregate == AGGR_SEQUENCE) {
        entity->GetAttributeAggrSize(number, &lower, &upper);
    }
    ToStructureOv* store = entity->GetDastru();
    // If this yields no storage, attribute_ stays set: name and type queries still answer, value
    // operations give 20, and a later call may try again.
    storage_ = MakeChannelStorage(attribute->GetAttrDataType(), aggregate, lower, upper,
                                  store != nullptr ? &store->GetSwapState() : nullptr, result);
}

// Resetting both pointers lets a later Initialize bind the channel to a different attribute.
void ToChannelOv::Deinitialize() {
    delete storage_;
    storage_ = nullptr;
    attribute_ = nullptr;
}

ko::xel::StringBase ToChannelOv::GetName() {
    return attribute_ != nullptr ? attribute_->GetName() : ko::xel::StringBase();
}

Orvel::cValTypOv ToChannelOv::GetValueType() {
    return attribute_ != nullptr ? attribute_->GetValueType_() : Orvel::TYP_NONE;
}

cAggregateDimOv ToChannelOv::GetAggregateType() {
    return attribute_ != nullptr ? attribute_->GetAggrType() : AGGR_VALUE;
}

std::int32_t ToChannelOv::GetChannelLength() {
    return storage_ != nullptr ? storage_->GetChannelLength() : 0;
}

Orvel::cErrCodeOv ToChannelOv::SetChannelLength(std::int32_t length, std::int32_t keepAddedFlags) {
    return storage_ != nullptr ? storage_->SetChannelLength(length, keepAddedFlags)
                               : Orvel::ERR_TYPE_NOT_ALLOWED;
}

std::int32_t ToChannelOv::IsSet(std::int32_t position) {
    return storage_ != nullptr ? storage_->IsSet(position) : 0;
}

void ToChannelOv::UnSet(std::int32_t position) {
    if (storage_ != nullptr) {
        storage_->UnSet(position);
    }
}

void ToChannelOv::SetBit(std::int32_t position) {
    if (storage_ != nullptr) {
        storage_->SetBit(position);
    }
}

template <class Work> Orvel::cErrCodeOv ToChannelOv::WithStorage_(Work&& work) {
    if (storage_ == nullptr) {
        return Orvel::ERR_TYPE_NOT_ALLOWED;
    }
    return Orvel::VisitValType<ToInstOv*>(
        attribute_->GetValueType_(),
        [&]<class T>(std::type_identity<T>) {
            // The cast holds only while the attribute keeps the value type its storage was created
            // for.
            return work(*static_cast<ToChaAbsOv<T>*>(storage_));
        },
        [] { return Orvel::ERR_TYPE_NOT_ALLOWED; });
}

Orvel::cErrCodeOv ToChannelOv::Setvalues(Orvel::cValTypOv type, std::int32_t first,
                                         std::int32_t count, void* buffer) {
    // Tested before the storage, so code 10 answers 0 even on a channel without storage, where
    // code 6 gives 20.
    if (!IsChannelCode(type)) {
        return Orvel::ERR_OK;
    }
    return WithStorage_([&]<class T>(ToChaAbsOv<T>& storage) {
        // T is the channel's own element type, not one chosen by the code passed in: a double
        // channel reads doubles from buffer whichever accepted code is given.
        return storage.SetValues(first, count, static_cast<const T*>(buffer));
    });
}

Orvel::cErrCodeOv ToChannelOv::Getvalues(Orvel::cValTypOv type, std::int32_t first,
                                         std::int32_t count, void* buffer) {
    if (!IsChannelCode(type)) {
        return Orvel::ERR_OK;
    }
    return WithStorage_([&]<class T>(ToChaAbsOv<T>& storage) {
        // As in Setvalues, the channel's type decides the element size, so buffer needs room for
        // count elements of that type.
        return storage.GetValues(first, count, static_cast<T*>(buffer));
    });
}

void ToChannelOv::UnSetBehind(std::int32_t position) {
    const std::int32_t length = GetChannelLength();
    // The 64-bit counter keeps position + 1 from overflowing at the largest position, and a
    // negative position starts at 1. Length 5 and position 2 unset 3, 4 and 5. Without storage the
    // length is 0, so storage_ is not touched.
    for (std::int64_t p = std::max<std::int64_t>(std::int64_t(position) + 1, 1); p <= length; ++p) {
        storage_->UnSet(static_cast<std::int32_t>(p));
    }
}

void ToChannelOv::SetBitsAsSet(std::int32_t position) {
    const std::int32_t length = GetChannelLength();
    // Unlike UnSetBehind this includes position itself: length 5 and position 3 set 3, 4 and 5.
    // Only the flags are addressed; no value is passed.
    for (std::int32_t p = std::max(position, 1); p <= length; ++p) {
        storage_->SetBit(p);
    }
}

Orvel::cErrCodeOv ToChannelOv::InitChannelValues(void* value, Orvel::cValTypOv type,
                                                 std::int32_t first, std::int32_t count) {
    // Typed_ answers null unless type is the channel's own.
    switch (type) {
    case Orvel::TYP_I16:
        return InitValues(Typed_<std::int16_t>(), value, first, count);
    case Orvel::TYP_F64:
        return InitValues(Typed_<double>(), value, first, count);
    case Orvel::TYP_STRING:
        return InitValues(Typed_<ko::xel::StringBase>(), value, first, count);
    default:
        return Orvel::ERR_TYPE_NOT_ALLOWED;
    }
}

Orvel::cErrCodeOv ToChannelOv::CopyChannel(ToChannelOv* target) {
    // Two unbound channels have equal types, so the target's storage is tested as well. A source
    // without storage is caught by WithStorage_. The aggregate kinds are not compared.
    if (target->GetValueType() != GetValueType() || target->storage_ == nullptr) {
        return Orvel::ERR_TYPE_NOT_ALLOWED;
    }
    return WithStorage_([&]<class T>(ToChaAbsOv<T>& source) {
        const std::int32_t n = source.GetChannelLength();
        // Typed_ cannot answer null here: the target has storage and its value type equals the
        // source's.
        ToChaAbsOv<T>& copy = *target->Typed_<T>();
        if (n == 0) {
            // Block storage cannot be emptied: one position it is, and that one unset.
            copy.SetChannelLength(1, 0);
            copy.UnSet(1);
            return Orvel::ERR_OK;
        }
        // The length is set first so that the positions written next exist in the target.
        copy.SetChannelLength(n, 0);
        return CopyValues(source, copy, n);
    });
}
