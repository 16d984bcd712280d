/*
 * Checks the arguments of calls on an instance and passes them on to the implementation object
 * impl_, while entity_ answers questions about names, types and aggregates. Calls by name are
 * first turned into an attribute index, where 0 means that the name is unknown. Changes to
 * instance attributes also leave the parameters of their reversal with the undo object while an
 * undo step is open. A plugin instance can be attached, which holds a counted reference and alters
 * the kind that the instance reports. The constructor tells of failure through its code argument,
 * and the forwarding methods use impl_ without a test, so they may be called only after ERR_OK.
 */
#include "model/ToInstOv.h"

#include "model/EntityLinks.h"
#include "model/ToEntityOv.h"
#include "model/ToInstAbstractOv.h"
#include "model/ToInstInOv.h"
#include "model/ToStructureOv.h"
#include "model/ToUndoOv.h"
#include "model/UndoAction.h"
#include "values/IPluginInstanceOv.h"
#include "values/ToTypedBufferOv.h"

#include <algorithm>
#include <limits>
#include <new>
#include <unordered_set>
#include <vector>

using ko::xel::StringBase;
using Orvel::cErrCodeOv;
using Orvel::cValTypOv;

namespace {

// Largest 32-bit count or position. Wider counts are capped to it, so a count equal to it may
// stand for more.
constexpr std::int32_t kLongMost = std::numeric_limits<std::int32_t>::max();

} // namespace

// Construction and identity.

ToInstOv::ToInstOv(ToEntityOv* entity, cErrCodeOv& code)
    : ToInstOv(entity, &ToInstInOv::Make, code) {}

ToInstOv::ToInstOv(ToEntityOv* entity, ImplementationMaker make, cErrCodeOv& code)
    : entity_(entity) {
    // Set to an error before the maker runs, so that a maker which returns an object without
    // reporting success is not taken to have succeeded.
    code = Orvel::ERR_NULL_OBJECT;
    try {
        impl_ = make(this, code);
    } catch (const std::bad_alloc&) {
        impl_ = nullptr;
    }
    if (impl_ == nullptr) {
        // Having no object outranks whatever code the maker left behind, also when the exception
        // cut it short.
        code = Orvel::ERR_NO_MEMORY;
    } else if (code != Orvel::ERR_OK) {
        delete impl_;
        impl_ = nullptr;
    }
    // The instance is entered with its entity even when the implementation failed, so the object
    // is known there in either case. Number 0 means that the entry failed, and an earlier error
    // code is kept in preference to that one.
    instNum_ = entity_->AddInstance(this);
    if (instNum_ == 0 && code == Orvel::ERR_OK)
        code = Orvel::ERR_NO_MEMORY;
    flags_.Set(ToFlagsOv::NEW_INSTANCE);
}

ToInstOv::~ToInstOv() {
    // Undo hears of the end first, while impl_ and the plugin are still in place. The structure is
    // reached through entity_, so the entity has to outlive its instances.
    if (ToUndoOv* undo = GetDastru()->GetUndo())
        undo->InstanceDestroyed(this);
    delete impl_;
    impl_ = nullptr;
    // Releases the plugin reference and, if there was one, tells the entity that the instance is
    // no longer bound. impl_ is already null here, so WhichInstance reports INST_INTERNAL by then.
    AttachPluginInstance(nullptr);
}

cInstTypOv ToInstOv::WhichInstance() const {
    // The plugin-backed implementation is the only external one; none exists yet.
    return impl_ != nullptr && plugin_ != nullptr ? INST_INTERNAL_BOUND : INST_INTERNAL;
}

ToStructureOv* ToInstOv::GetDastru() const {
    return entity_->GetDastru();
}

ToStructureOv* ToInstOv::GetMyDastru() const {
    return GetDastru();
}

std::int32_t ToInstOv::IsInstanceOf(const ToEntityOv* entity) const {
    return entity == entity_ ? 1 : 0;
}

// The search starts at the given entity and goes down its subtypes until it meets the entity of
// this instance. IsLinkedBeyond hands out link numbers from 0 while GetSubtype counts from 1,
// hence the i + 1.
std::int32_t ToInstOv::IsKindOf(const ToEntityOv* entity) const {
    if (entity == nullptr)
        return 0;
    if (entity == entity_)
        return 1;
    // Below the entity, every entity is visited once.
    return Orvel::IsLinkedBeyond(
               entity, entity_, [](const ToEntityOv* e) { return e->CountSubtypes(); },
               [](const ToEntityOv* e, std::int32_t i) { return e->GetSubtype(i + 1); })
               ? 1
               : 0;
}

std::int32_t ToInstOv::IsAttributeValid(const StringBase& name, cValTypOv type,
                                        cAggregateDimOv aggregate) const {
    const std::int32_t index = GetChannelIndex(name);
    if (index == 0)
        return 0;
    // Only single value against aggregate is compared: an aggregate of any kind matches a request
    // for any kind other than AGGR_VALUE. The data type has to be equal, and convertible types do
    // not count.
    const bool sequence = entity_->GetAttributeAggrType(index) != AGGR_VALUE;
    return sequence == (aggregate != AGGR_VALUE) && entity_->GetAttributeDataType(index) == type
               ? 1
               : 0;
}

const Orvel::IAttributeOv* ToInstOv::GetAttributeInfo(std::int32_t index) const {
    return entity_->GetAttributInfo(index);
}

StringBase ToInstOv::GetChannelName(std::int32_t index) const {
    return GetChannelName_(index);
}

StringBase ToInstOv::GetChannelName_(std::int32_t index) const {
    return entity_->GetAttributeName(index);
}

std::int32_t ToInstOv::GetChannelIndex(const StringBase& name) const {
    return entity_->GetAttributeIndex(name);
}

cValTypOv ToInstOv::GetValueTypeE(std::int32_t index) const {
    return IsChecked_(index) ? entity_->GetAttributeDataType(index) : Orvel::TYP_NONE;
}

cValTypOv ToInstOv::GetValueTypeE(const StringBase& name) const {
    return GetValueTypeE(GetChannelIndex(name));
}

// Indexes run from 1 to the attribute count. The 0 that GetChannelIndex gives for an unknown name
// therefore fails here, which lets several calls by name pass it straight on.
bool ToInstOv::IsChecked_(std::int32_t index) const {
    return index >= 1 && index <= entity_->CountAttributes();
}

// Channel length and structure.

std::int32_t ToInstOv::IsThereAChannel(std::int32_t index) {
    return IsChecked_(index) ? impl_->IsThereAChannel(index) : 0;
}

cErrCodeOv ToInstOv::CountValues64(std::int32_t index, std::int64_t& count) {
    count = 0;
    return IsChecked_(index) ? impl_->CountValues64(index, count) : Orvel::ERR_ATTR_NUMBER;
}

// Narrows the 64-bit count by capping it: 3000000000 values are reported as 2147483647. The code
// stays that of the 64-bit call, so capping is not reported as an error.
cErrCodeOv ToInstOv::CountValues(std::int32_t index, std::int32_t& count) {
    std::int64_t wide = 0;
    const cErrCodeOv code = CountValues64(index, wide);
    count = wide < 0 || wide > kLongMost ? kLongMost : static_cast<std::int32_t>(wide);
    return code;
}

// The error code is dropped, so 0 can mean an empty channel as well as an invalid index.
std::int32_t ToInstOv::CountValues(std::int32_t index) {
    std::int32_t count = 0;
    CountValues(index, count);
    return count;
}

std::int32_t ToInstOv::CountValues(const StringBase& name) {
    return CountValues(GetChannelIndex(name));
}

cErrCodeOv ToInstOv::SetChannelLength(std::int32_t index, std::int32_t length) {
    if (!IsChecked_(index))
        return Orvel::ERR_ATTR_NUMBER;
    if (length < 0)
        return Orvel::ERR_RANGE;
    return impl_->SetChannelLength(index, length);
}

// An unknown name is reported as ERR_ATTR_NOT_FOUND, whereas an index out of range gives
// ERR_ATTR_NUMBER. Testing for 0 here keeps the two apart.
cErrCodeOv ToInstOv::SetChannelLength(const StringBase& name, std::int32_t length) {
    const std::int32_t index = GetChannelIndex(name);
    return index != 0 ? SetChannelLength(index, length) : Orvel::ERR_ATTR_NOT_FOUND;
}

cErrCodeOv ToInstOv::InitChannelValues(std::int32_t index, std::int32_t start, std::int32_t count,
                                       const void* value, cValTypOv type) {
    if (!IsChecked_(index))
        return Orvel::ERR_ATTR_NUMBER;
    if (count < 0)
        return Orvel::ERR_RANGE;
    return impl_->InitChannelValues(index, start, count, value, type);
}

cErrCodeOv ToInstOv::InitChannelValues(std::int32_t index, std::int32_t count, const void* value,
                                       cValTypOv type) {
    return InitChannelValues(index, 1, count, value, type);
}

cErrCodeOv ToInstOv::InsertInChannel(std::int32_t index, std::int32_t pos, std::int32_t count) {
    if (!IsChecked_(index))
        return Orvel::ERR_ATTR_NUMBER;
    if (count < 0)
        return Orvel::ERR_RANGE;
    // Insertion is called on ToInstInOv itself rather than on the common implementation type, so
    // another implementation gets ERR_NOT_SUPPORTED. The position is passed on as given.
    auto* inMemory = dynamic_cast<ToInstInOv*>(impl_);
    return inMemory != nullptr ? inMemory->InsertInChannel(index, pos, count)
                               : Orvel::ERR_NOT_SUPPORTED;
}

cErrCodeOv ToInstOv::InsertInChannel(const StringBase& name, std::int32_t pos, std::int32_t count) {
    const std::int32_t index = GetChannelIndex(name);
    return index != 0 ? InsertInChannel(index, pos, count) : Orvel::ERR_ATTR_NOT_FOUND;
}

cErrCodeOv ToInstOv::DeleteInChannel(std::int32_t index, std::int32_t pos, std::int32_t count) {
    // Unlike its neighbours, this reports a bad index as ERR_ATTR_NOT_FOUND, so the overload by
    // name can pass on index 0 and still give the code for an unknown name.
    if (!IsChecked_(index))
        return Orvel::ERR_ATTR_NOT_FOUND;
    // A count of -1 is let through for the implementation to interpret; anything lower is refused.
    if (count < -1)
        return Orvel::ERR_RANGE;
    return impl_->DeleteInChannel(index, pos, count);
}

cErrCodeOv ToInstOv::DeleteInChannel(const StringBase& name, std::int32_t pos, std::int32_t count) {
    return DeleteInChannel(GetChannelIndex(name), pos, count);
}

cErrCodeOv ToInstOv::ClearReference(ToInstOv* target, std::int32_t index) {
    // The index is not checked here; it reaches the implementation as given.
    return impl_->ClearReference(target, index);
}

ToChannelOv* ToInstOv::GetChannelByIndex(std::int32_t index) {
    if (!IsChecked_(index))
        return nullptr;
    ToChannelOv* channel = nullptr;
    return impl_->GetChannel(index, channel) == Orvel::ERR_OK ? channel : nullptr;
}

// Values.

cErrCodeOv ToInstOv::GetVal64_(std::int32_t index, std::int64_t start, std::int32_t count,
                               void* buffer, cValTypOv type) {
    // Shared by the calls by index and by name. The index must already be valid: GetVal64 checks
    // its range, and GetValByName relies on a nonzero index coming from the entity. Positions
    // start at 1, and a count of 0 is allowed.
    if (start < 1 || count < 0)
        return Orvel::ERR_RANGE;
    return impl_->GetVal64(index, start, count, buffer, type);
}

cErrCodeOv ToInstOv::GetVal64(std::int32_t index, std::int64_t start, std::int32_t count,
                              void* buffer, cValTypOv type) {
    return IsChecked_(index) ? GetVal64_(index, start, count, buffer, type)
                             : Orvel::ERR_ATTR_NUMBER;
}

cErrCodeOv ToInstOv::GetVal(std::int32_t index, std::int32_t start, std::int32_t count,
                            void* buffer, cValTypOv type) {
    return GetVal64(index, start, count, buffer, type);
}

cErrCodeOv ToInstOv::GetVal(const StringBase& name, std::int32_t start, std::int32_t count,
                            void* buffer, cValTypOv type) {
    return GetValByName(name, start, count, buffer, type);
}

cErrCodeOv ToInstOv::GetValByName(const StringBase& name, std::int32_t start, std::int32_t count,
                                  void* buffer, cValTypOv type) {
    const std::int32_t index = GetChannelIndex(name);
    return index != 0 ? GetVal64_(index, start, count, buffer, type) : Orvel::ERR_ATTR_NOT_FOUND;
}

cErrCodeOv ToInstOv::SetVal_(std::int32_t index, std::int32_t start, std::int32_t count,
                             const void* data, cValTypOv type) {
    // Only the count is checked. The start position is left to the implementation, whereas
    // GetVal64_ refuses one below 1 itself.
    return count < 0 ? Orvel::ERR_RANGE : impl_->SetVal(index, start, count, data, type);
}

cErrCodeOv ToInstOv::SetVal(std::int32_t index, std::int32_t start, std::int32_t count,
                            const void* data, cValTypOv type) {
    return IsChecked_(index) ? SetVal_(index, start, count, data, type) : Orvel::ERR_ATTR_NUMBER;
}

cErrCodeOv ToInstOv::SetVal(const StringBase& name, std::int32_t start, std::int32_t count,
                            const void* data, cValTypOv type) {
    const std::int32_t index = GetChannelIndex(name);
    return index != 0 ? SetVal_(index, start, count, data, type) : Orvel::ERR_ATTR_NOT_FOUND;
}

// Set flags.

std::int32_t ToInstOv::IsValueSet(std::int32_t index, std::int32_t pos) {
    return IsChecked_(index) ? impl_->IsValueSet(index, pos) : 0;
}

std::int32_t ToInstOv::IsValueSet(const StringBase& name, std::int32_t pos) {
    return IsValueSet(GetChannelIndex(name), pos);
}

std::int32_t ToInstOv::IsValueSet64(std::int32_t index, const std::int64_t& pos) {
    // Positions beyond the 32-bit range are reported as set without asking the implementation, and
    // before the index is checked.
    if (pos > kLongMost)
        return 1;
    // Positions below the 32-bit range are not wrapped into it.
    const std::int64_t least = std::numeric_limits<std::int32_t>::min();
    // Position -4294967295 would wrap to 1 in a plain cast and be answered for the first value.
    // Raised to the lowest 32-bit number, it stays negative.
    return IsValueSet(index, static_cast<std::int32_t>(std::max(pos, least)));
}

// There is no result to report through, so an invalid index or unknown name is silently ignored,
// here and in the other methods below that change set flags.
void ToInstOv::UnSetValue(std::int32_t index, std::int32_t pos) {
    if (IsChecked_(index))
        impl_->UnSetValue(index, pos);
}

void ToInstOv::UnSetValue(const StringBase& name, std::int32_t pos) {
    UnSetValue(GetChannelIndex(name), pos);
}

void ToInstOv::UnSetValuesBehind(std::int32_t index, std::int32_t pos) {
    if (IsChecked_(index))
        impl_->UnSetValuesBehind(index, pos);
}

void ToInstOv::UnSetValuesBehind(const StringBase& name, std::int32_t pos) {
    UnSetValuesBehind(GetChannelIndex(name), pos);
}

void ToInstOv::SetValueBit(std::int32_t index, std::int32_t pos) {
    if (IsChecked_(index))
        impl_->SetValueBit(index, pos);
}

void ToInstOv::SetValueBitsBehind(std::int32_t index, std::int32_t pos) {
    if (IsChecked_(index))
        impl_->SetValueBitsBehind(index, pos);
}

// Finds the position at which one more value can be added. The index must be valid, since neither
// the entity nor impl_ is guarded here. Position stays 0 on every path that returns an error.
cErrCodeOv ToInstOv::CheckAddPosition_(std::int32_t index, std::int32_t& position) {
    position = 0;
    switch (entity_->GetAttributeAggrType(index)) {
    case AGGR_VALUE:
        // A single value has room only while it is unset.
        if (impl_->IsValueSet(index, 1) != 0)
            return Orvel::ERR_RANGE;
        position = 1;
        return Orvel::ERR_OK;
    case AGGR_SEQUENCE: {
        std::int32_t lower = 0, upper = 0;
        const cErrCodeOv code = entity_->GetAttributeAggrSize(index, &lower, &upper);
        if (code != Orvel::ERR_OK)
            return code;
        // An upper bound below 1 is treated as no bound: the new value goes behind the last one,
        // so a channel of 4 values gives position 5.
        if (upper < 1) {
            const std::int32_t count = CountValues(index);
            // One more would overflow the position. CountValues caps larger counts to this number,
            // so they are refused here as well.
            if (count == kLongMost)
                return Orvel::ERR_RANGE;
            position = count + 1;
            return Orvel::ERR_OK;
        }
        // A bounded sequence is filled at its first gap, not at its end. With upper bound 3 and
        // positions 1 and 3 set, the result is 2. When all are set, the loop runs out and
        // ERR_RANGE follows.
        for (std::int32_t p = 1; p <= upper; ++p)
            if (impl_->IsValueSet(index, p) == 0) {
                position = p;
                return Orvel::ERR_OK;
            }
        return Orvel::ERR_RANGE;
    }
    default:
        return Orvel::ERR_AGGREGATE;
    }
}

// Modified state.

void ToInstOv::MarkAsNewInstance(const bool& isNew) {
    if (isNew)
        flags_.Set(ToFlagsOv::NEW_INSTANCE);
    else
        flags_.Reset(ToFlagsOv::NEW_INSTANCE);
}

std::int32_t ToInstOv::IsNewInstance() const {
    return flags_.Get(ToFlagsOv::NEW_INSTANCE) ? 1 : 0;
}

std::int32_t ToInstOv::GetModified(std::int32_t index) {
    return impl_->GetModified(index);
}

std::int32_t ToInstOv::GetModified(const StringBase& name) {
    const std::int32_t index = GetChannelIndex(name);
    return index != 0 ? impl_->GetModified(index) : 0;
}

std::int32_t ToInstOv::GetModified() {
    // A new instance counts as modified as a whole, whatever its channels say. Otherwise the first
    // nonzero answer of an attribute is returned unchanged, and instance attributes are asked
    // last.
    if (flags_.Get(ToFlagsOv::NEW_INSTANCE))
        return 1;
    for (std::int32_t n = 1, count = entity_->CountAttributes(); n <= count; ++n)
        if (const std::int32_t modified = impl_->GetModified(n); modified != 0)
            return modified;
    return impl_->AreModifiedInstanceAttributes();
}

void ToInstOv::SetModified(std::int32_t index) {
    impl_->SetModified(index);
}

void ToInstOv::SetModified(const StringBase& name) {
    if (const std::int32_t index = GetChannelIndex(name); index != 0)
        impl_->SetModified(index);
}

void ToInstOv::SetModified() {
    // Only an instance without a plugin becomes new again; a bound one just has its content
    // marked. ResetModified clears the flag in both cases.
    if (WhichInstance() == INST_INTERNAL)
        flags_.Set(ToFlagsOv::NEW_INSTANCE);
    impl_->SetModified();
}

void ToInstOv::ResetModified(std::int32_t index) {
    impl_->ResetModified(index);
}

void ToInstOv::ResetModified(const StringBase& name) {
    if (const std::int32_t index = GetChannelIndex(name); index != 0)
        impl_->ResetModified(index);
}

void ToInstOv::ResetModified() {
    flags_.Reset(ToFlagsOv::NEW_INSTANCE);
    impl_->ResetModified();
}

// Instance attributes.

ToUndoOv* ToInstOv::RecordingUndo_() const {
    // Null means that nothing is to be recorded, either because no step is open or because there
    // is no undo object. Callers use the result both as the test and as the object to record with.
    const ToStructureOv* store = GetDastru();
    return store->IsUndoStepOpen() != 0 ? store->GetUndo() : nullptr;
}

// Adds instance, name, type and current value, in that order, as the parameters of a
// SetInstanceAttr record. The caller writes the record itself. A type for which the visitor has no
// value type gets the first three only.
cErrCodeOv ToInstOv::AddValuePars_(ToUndoOv* undo, const StringBase& name, cValTypOv type) {
    try {
        return Orvel::VisitValType<ToInstOv*>(
            type,
            [&](auto tag) {
                using T = typename decltype(tag)::type;
                // The buffer holds one value of the attribute's own type. It is filled before the
                // first parameter is added, so a failed read leaves no parameters behind.
                Orvel::ToTypedBufferOv<T> value(1);
                if (value.Data() == nullptr)
                    return Orvel::ERR_NO_MEMORY;
                // Without the old value the change could not be taken back.
                if (impl_->GetInstanceAttribute(name, value.Data(), type) == Orvel::ERR_NO_MEMORY)
                    return Orvel::ERR_NO_MEMORY;
                undo->AddPar(this);
                undo->AddPar(name);
                undo->AddPar(static_cast<std::int32_t>(type));
                undo->AddPar(value[0]);
                return Orvel::ERR_OK;
            },
            [&] {
                undo->AddPar(this);
                undo->AddPar(name);
                undo->AddPar(static_cast<std::int32_t>(type));
                return Orvel::ERR_OK;
            });
    } catch (const std::bad_alloc&) {
        // Memory can also run out between two AddPar calls. The parameters added so far then
        // remain, and AddOldValuePars_ closes them with a NoAction record.
        return Orvel::ERR_NO_MEMORY;
    }
}

cErrCodeOv ToInstOv::AddInstanceAttribute(const StringBase& name, cValTypOv type) {
    if (entity_->GetInstanceAttributeFacility() == 0)
        return Orvel::ERR_INST_ATTR_NOT_ALLOWED;
    const cErrCodeOv code = impl_->AddInstanceAttribute(name, type);
    // Only a successful addition is recorded, with deletion as its reversal. Instance and name are
    // enough for that, as a new attribute has no earlier value.
    if (code == Orvel::ERR_OK)
        if (ToUndoOv* undo = RecordingUndo_()) {
            undo->AddPar(this);
            undo->AddPar(name);
            undo->UndoRecord(DeleteInstanceAttr);
        }
    return code;
}

cValTypOv ToInstOv::GetInstanceAttributeType(const StringBase& name) {
    return impl_->GetInstanceAttributeType(name);
}

// Has to run before the change, because type and value can no longer be read afterwards. An unset
// attribute adds no parameters, and isSet tells the caller which case it has.
cErrCodeOv ToInstOv::AddOldValuePars_(ToUndoOv* undo, const StringBase& name, cValTypOv& type,
                                      bool& isSet) {
    type = impl_->GetInstanceAttributeType(name);
    std::uint8_t flag = 0;
    // The result code is not needed: flag starts at 0, so an attribute that is not found is
    // treated as unset.
    impl_->IsSetInstanceAttribute(name, flag);
    isSet = flag != 0;
    const cErrCodeOv code = isSet ? AddValuePars_(undo, name, type) : Orvel::ERR_OK;
    // Closes the parameters that were already added, so that they do not end up in the next
    // record. The caller then gives up before changing anything.
    if (code != Orvel::ERR_OK)
        undo->UndoRecord(NoAction);
    return code;
}

cErrCodeOv ToInstOv::DeleteInstanceAttribute(const StringBase& name) {
    ToUndoOv* undo = RecordingUndo_();
    if (undo == nullptr)
        return impl_->DeleteInstanceAttribute(name);
    cValTypOv type = Orvel::TYP_NONE;
    bool isSet = false;
    if (const cErrCodeOv code = AddOldValuePars_(undo, name, type, isSet); code != Orvel::ERR_OK)
        return code;
    const cErrCodeOv code = impl_->DeleteInstanceAttribute(name);
    if (code != Orvel::ERR_OK) {
        // The attribute is still there, so the old value's parameters are closed with a record
        // that does nothing.
        undo->UndoRecord(NoAction);
        return code;
    }
    // Undo re-creates the attribute first, then restores its value.
    if (isSet)
        undo->UndoRecord(SetInstanceAttr);
    undo->AddPar(this);
    undo->AddPar(name);
    undo->AddPar(static_cast<std::int32_t>(type));
    undo->UndoRecord(AddInstanceAttr);
    return code;
}

std::int32_t ToInstOv::CountInstanceAttributes() {
    return impl_->CountInstanceAttributes();
}

cErrCodeOv ToInstOv::ListInstanceAttributes(StringBase* names, std::int32_t capacity,
                                            std::int32_t& count) {
    return impl_->ListInstanceAttributes(names, capacity, count);
}

cErrCodeOv ToInstOv::ListInstanceAttributes(ko::xel::Vector<StringBase>& names) {
    return impl_->ListInstanceAttributes(names);
}

cErrCodeOv ToInstOv::GetInstanceAttribute(const StringBase& name, void* value, cValTypOv type) {
    return impl_->GetInstanceAttribute(name, value, type);
}

cErrCodeOv ToInstOv::SetInstanceAttribute(const StringBase& name, const void* value,
                                          cValTypOv type) {
    ToUndoOv* undo = RecordingUndo_();
    if (undo == nullptr)
        return impl_->SetInstanceAttribute(name, value, type);
    cValTypOv stored = Orvel::TYP_NONE;
    bool isSet = false;
    if (const cErrCodeOv code = AddOldValuePars_(undo, name, stored, isSet); code != Orvel::ERR_OK)
        return code;
    // The reversal of a first value is to unset it, which takes just instance and name. For a set
    // attribute AddOldValuePars_ has already added all the parameters.
    if (!isSet) {
        undo->AddPar(this);
        undo->AddPar(name);
    }
    const cErrCodeOv code = impl_->SetInstanceAttribute(name, value, type);
    // The parameters had to be added before the write, but the kind of record depends on its
    // outcome. A failed write turns them into NoAction.
    undo->UndoRecord(code != Orvel::ERR_OK ? NoAction
                     : isSet               ? SetInstanceAttr
                                           : UnsetInstanceAttr);
    return code;
}

cErrCodeOv ToInstOv::IsSetInstanceAttribute(const StringBase& name, std::uint8_t& isSet) {
    return impl_->IsSetInstanceAttribute(name, isSet);
}

cErrCodeOv ToInstOv::UnSetInstanceAttribute(const StringBase& name) {
    // Here the record is written before the change, as the old value is lost afterwards. An
    // attribute that has no value leaves nothing to restore and gets no record.
    if (ToUndoOv* undo = RecordingUndo_()) {
        cValTypOv type = Orvel::TYP_NONE;
        bool isSet = false;
        if (const cErrCodeOv code = AddOldValuePars_(undo, name, type, isSet);
            code != Orvel::ERR_OK)
            return code;
        if (isSet)
            undo->UndoRecord(SetInstanceAttr);
    }
    return impl_->UnSetInstanceAttribute(name);
}

cErrCodeOv ToInstOv::ListModifiedInstanceAttributes(ko::xel::Vector<StringBase>& names) {
    // This and the calls below for the modified and deleted state go straight to the
    // implementation and leave no undo record.
    return impl_->ListModifiedInstanceAttributes(names);
}

cErrCodeOv ToInstOv::ListDeletedInstanceAttributes(ko::xel::Vector<StringBase>& names) {
    return impl_->ListDeletedInstanceAttributes(names);
}

void ToInstOv::ClearDeletedInstanceAttributes() {
    impl_->ClearDeletedInstanceAttributes();
}

cErrCodeOv ToInstOv::UnsetModifiedInstanceAttribute(const StringBase& name) {
    return impl_->UnsetModifiedInstanceAttribute(name);
}

std::int32_t ToInstOv::AreModifiedInstanceAttributes() {
    return impl_->AreModifiedInstanceAttributes();
}

void ToInstOv::SetModifiedInstanceAttributes() {
    impl_->SetModifiedInstanceAttributes();
}

void ToInstOv::UnsetModifiedInstanceAttributes() {
    impl_->UnsetModifiedInstanceAttributes();
}

// Plugin binding.

cErrCodeOv ToInstOv::AttachPluginInstance(Orvel::IPluginInstanceOv* plugin) {
    Orvel::IPluginInstanceOv* old = plugin_;
    // The new reference is taken before the old one is released. If the same plugin is attached
    // again, its count could otherwise drop to zero in between and the object be destroyed while
    // still in use.
    if (plugin != nullptr)
        plugin->AddRef();
    if (old != nullptr)
        old->Release();
    plugin_ = plugin;
    // The entity is told only when the bound state flips: from none to a plugin, or from a plugin
    // to none. Swapping one plugin for another is not reported. plugin_ is set beforehand, so the
    // entity already sees the new state when it is called.
    if ((old != nullptr) != (plugin != nullptr))
        entity_->BoundInstanceChanged_(this, plugin != nullptr);
    return Orvel::ERR_OK;
}
