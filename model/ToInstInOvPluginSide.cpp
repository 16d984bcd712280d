// The in-memory instance's instance attributes and its plugin side (Orvel::IInstCacheOv): the
// attribute store, made on first need, and the operations through which a plugin fills the
// channels and reads them back in typed records.
#include "model/IAttributeOv.h"
#include "model/ToEntityOv.h"
#include "model/ToFlagsOv.h"
#include "model/ToInstAttrStoreOv.h"
#include "model/ToInstInOv.h"
#include "model/ToInstOv.h"
#include "model/ToStructureOv.h"
#include "values/ToAttrValsOv.h"
#include "values/ToGenValsOv.h"

#include <algorithm>
#include <new>

using ko::xel::StringBase;
using Orvel::cErrCodeOv;
using Orvel::cValTypOv;

// Instance attributes.

ToInstAttrStoreOv* ToInstInOv::AttributeStore_() {
    // A failed allocation leaves attrStore_ null and the exception goes no further, so a caller
    // has to test the result. The next call tries again.
    if (attrStore_ == nullptr) {
        try {
            attrStore_ = new ToInstAttrStoreOv();
        } catch (const std::bad_alloc&) {
        }
    }
    return attrStore_;
}

cErrCodeOv ToInstInOv::AddInstanceAttribute(const StringBase& name, cValTypOv type) {
    // Adding creates the store if need be. The operations below that read, change or delete an
    // attribute test attrStore_ instead and take null as an instance without attributes, so a mere
    // question does not allocate a store.
    ToInstAttrStoreOv* store = AttributeStore_();
    return store != nullptr ? store->AddAttribute(type, name) : Orvel::ERR_NO_MEMORY;
}

cErrCodeOv ToInstInOv::DeleteInstanceAttribute(const StringBase& name) {
    if (attrStore_ == nullptr)
        return Orvel::ERR_ATTR_NOT_FOUND;
    // A bound instance remembers the name, so that the plugin side deletes it there too.
    return attrStore_->DeleteAttribute(name, Owner_()->WhichInstance() == INST_INTERNAL_BOUND);
}

cValTypOv ToInstInOv::GetInstanceAttributeType(const StringBase& name) {
    return attrStore_ != nullptr ? attrStore_->GetType(name) : Orvel::TYP_NONE;
}

std::int32_t ToInstInOv::CountInstanceAttributes() {
    return attrStore_ != nullptr ? attrStore_->Count() : 0;
}

cErrCodeOv ToInstInOv::ListInstanceAttributes(ko::xel::Vector<StringBase>& names) {
    // Having no attributes is a success, not an error. Without a store the vector is left as the
    // caller passed it.
    return attrStore_ != nullptr ? attrStore_->List(names) : Orvel::ERR_OK;
}

cErrCodeOv ToInstInOv::ListInstanceAttributes(StringBase* names, std::int32_t capacity,
                                              std::int32_t& count) {
    // Cleared before the store is asked, so that a caller reads 0 beside ERR_OK when there is no
    // store.
    count = 0;
    return attrStore_ != nullptr ? attrStore_->List(names, capacity, count) : Orvel::ERR_OK;
}

cErrCodeOv ToInstInOv::SetInstanceAttribute(const StringBase& name, const void* value,
                                            cValTypOv type) {
    // The structure's converter goes along with the caller's type, because that type may differ
    // from the one the attribute was added with.
    return attrStore_ != nullptr
               ? attrStore_->SetValue(name, value, type, GetDastru()->GetConverter())
               : Orvel::ERR_ATTR_NOT_FOUND;
}

cErrCodeOv ToInstInOv::GetInstanceAttribute(const StringBase& name, void* value, cValTypOv type) {
    return attrStore_ != nullptr
               ? attrStore_->GetValue(name, value, type, GetDastru()->GetConverter())
               : Orvel::ERR_ATTR_NOT_FOUND;
}

cErrCodeOv ToInstInOv::IsSetInstanceAttribute(const StringBase& name, std::uint8_t& isSet) {
    return attrStore_ != nullptr ? attrStore_->IsSet(name, isSet) : Orvel::ERR_ATTR_NOT_FOUND;
}

cErrCodeOv ToInstInOv::UnSetInstanceAttribute(const StringBase& name) {
    return attrStore_ != nullptr ? attrStore_->UnSet(name) : Orvel::ERR_ATTR_NOT_FOUND;
}

cErrCodeOv ToInstInOv::ListModifiedInstanceAttributes(ko::xel::Vector<StringBase>& names) {
    return attrStore_ != nullptr ? attrStore_->ListModified(names) : Orvel::ERR_OK;
}

cErrCodeOv ToInstInOv::ListDeletedInstanceAttributes(ko::xel::Vector<StringBase>& names) {
    return attrStore_ != nullptr ? attrStore_->ListDeleted(names) : Orvel::ERR_OK;
}

void ToInstInOv::ClearDeletedInstanceAttributes() {
    if (attrStore_ != nullptr)
        attrStore_->ClearDeleted();
}

cErrCodeOv ToInstInOv::UnsetModifiedInstanceAttribute(const StringBase& name) {
    return attrStore_ != nullptr ? attrStore_->UnsetModified(name) : Orvel::ERR_ATTR_NOT_FOUND;
}

std::int32_t ToInstInOv::AreModifiedInstanceAttributes() {
    return attrStore_ != nullptr && attrStore_->AreModified() ? 1 : 0;
}

void ToInstInOv::SetModifiedInstanceAttributes() {
    if (attrStore_ != nullptr)
        attrStore_->SetModifiedAll();
}

void ToInstInOv::UnsetModifiedInstanceAttributes() {
    if (attrStore_ != nullptr)
        attrStore_->UnsetModifiedAll();
}

// The plugin side.

ToEntityOv* ToInstInOv::GetMyEntity() {
    return ToInstAbstractOv::GetMyEntity();
}

// The flag is kept on the owning ToInstOv, not here. The result refers to the owner's live flags,
// so a change made through it takes effect on the instance.
ToFlagsOv& ToInstInOv::SetInstanceAttributesLoaded(const bool& loaded) {
    ToFlagsOv& flags = Owner_()->GetInternalFlags_();
    if (loaded)
        flags.Set(ToFlagsOv::INST_ATTRS_LOADED);
    else
        flags.Reset(ToFlagsOv::INST_ATTRS_LOADED);
    return flags;
}

std::int32_t ToInstInOv::NumberOf_(const Orvel::IAttributeOv* attribute) const {
    // Attribute numbers start at 1, and the callers take 0 as an attribute that the entity does
    // not have. The base version of GetMyEntity is named because the one above is not const and
    // cannot be called from here.
    return ToInstAbstractOv::GetMyEntity()->GetAttributeIndex(attribute);
}

// Shared first step of SetValues and GetValues: it turns the record's attribute into its number,
// fetches the channel length and checks the record's first position. The outputs are to be used
// only after ERR_OK.
cErrCodeOv ToInstInOv::RecordChannel_(const ToAttrValsOv& record, std::int32_t& index,
                                      std::int64_t& length) {
    index = NumberOf_(record.GetAttribute());
    if (index == 0)
        return Orvel::ERR_ATTR_NOT_FOUND;
    if (const cErrCodeOv code = QueryChannelLength(index, length); code != Orvel::ERR_OK)
        return code;
    // A record may start at most one place behind the last value, so that it can append. With
    // length 5, first 6 passes (5 < 5 is false) and first 7 gives ERR_RANGE (5 < 6). The
    // subtraction is done in 64 bits and cannot overflow.
    return length < std::int64_t(record.GetFirst()) - 1 ? Orvel::ERR_RANGE : Orvel::ERR_OK;
}

cErrCodeOv ToInstInOv::SetValues(const ToAttrValsOv& record) {
    std::int32_t index = 0;
    std::int64_t length = 0;
    if (const cErrCodeOv code = RecordChannel_(record, index, length); code != Orvel::ERR_OK)
        return code;
    const Orvel::ToGenValsOv& values = record.GetValues();
    // A record without values changes nothing and does not shorten the channel, unlike empty
    // values in SetAllValues.
    if (values.GetCount() <= 0 || values.GetData() == nullptr)
        return Orvel::ERR_OK;
    return SetVal(index, record.GetFirst(), values.GetCount(), values.GetData(), values.GetType());
}

// Replaces the whole content of a channel: a longer channel is first cut to the new count, then
// the values are written from position 1. With length 5 and 3 values, the channel is cut to 3 and
// positions 1 to 3 are written. With length 2 nothing is cut, and SetVal gets all 3 values.
cErrCodeOv ToInstInOv::SetAllValues(Orvel::IAttributeOv* attribute, Orvel::ToGenValsOv* values) {
    if (attribute == nullptr)
        return Orvel::ERR_NO_DATA;
    const std::int32_t index = NumberOf_(attribute);
    if (index == 0)
        return Orvel::ERR_ATTR_NOT_FOUND;
    // Null values, a count of 0 and missing data are all treated alike. Later lines may use the
    // values pointer only when this is false.
    const bool empty = values == nullptr || values->GetCount() <= 0 || values->GetData() == nullptr;
    const std::int32_t count = empty ? 0 : values->GetCount();
    std::int64_t length = 0;
    if (const cErrCodeOv code = QueryChannelLength(index, length); code != Orvel::ERR_OK)
        return code;
    // Empty values leave the defaults of an attribute that has them.
    if (length > count && !(empty && attribute->HasDefaultValues()))
        if (const cErrCodeOv code = SetChannelLength(index, count); code != Orvel::ERR_OK)
            return code;
    if (empty)
        return Orvel::ERR_OK;
    return SetVal(index, 1, count, values->GetData(), values->GetType());
}

// Reads n values into the buffer that the values object hands out for the attribute's own data
// type. Callers pass n above 0 and a range that lies within the channel.
cErrCodeOv ToInstInOv::FillFrom_(std::int32_t index, std::int32_t first, std::int32_t n,
                                 Orvel::ToGenValsOv& values) {
    const cValTypOv type = ToInstAbstractOv::GetMyEntity()->GetAttributeDataType(index);
    void* buffer = values.BeginFill(type, n);
    if (buffer == nullptr)
        return Orvel::ERR_NO_MEMORY;
    // References are written as the store's instances, never as plugin handles.
    const cErrCodeOv code = Read_(index, first, n, buffer, type);
    // Each successful BeginFill is closed by exactly one of these calls, so that a failed read
    // does not leave half-filled values behind as valid ones.
    if (code == Orvel::ERR_OK)
        values.EndFill(n);
    else
        values.CancelFill();
    return code;
}

cErrCodeOv ToInstInOv::GetValues(ToAttrValsOv& record) {
    std::int32_t index = 0;
    std::int64_t length = 0;
    if (const cErrCodeOv code = RecordChannel_(record, index, length); code != Orvel::ERR_OK)
        return code;
    const std::int64_t first = record.GetFirst();
    // The count is cut to what the channel holds from the first position on. With length 5, first
    // 4 and count 10, n is min(10, 2) = 2. With first 6, which RecordChannel_ lets through, n is 0
    // and the record comes back empty with ERR_OK.
    const std::int64_t n = std::min<std::int64_t>(record.GetCount(), length - first + 1);
    if (n <= 0) {
        record.GetValues().Clear();
        return Orvel::ERR_OK;
    }
    return FillFrom_(index, record.GetFirst(), static_cast<std::int32_t>(n), record.GetValues());
}

cErrCodeOv ToInstInOv::GetAllValues(Orvel::IAttributeOv* attribute, Orvel::ToGenValsOv& values) {
    if (attribute == nullptr)
        return Orvel::ERR_NO_DATA;
    const std::int32_t index = NumberOf_(attribute);
    if (index == 0)
        return Orvel::ERR_ATTR_NOT_FOUND;
    std::int64_t length = 0;
    if (const cErrCodeOv code = QueryChannelLength(index, length); code != Orvel::ERR_OK)
        return code;
    // An empty channel is answered here, since FillFrom_ expects at least one value.
    if (length == 0) {
        values.Clear();
        return Orvel::ERR_OK;
    }
    return FillFrom_(index, 1, static_cast<std::int32_t>(length), values);
}

// Creates, sets or unsets an attribute, depending on whether it exists and whether there is a
// value. It works on the store through this class's own methods and so makes none of the undo
// records that ToInstOv adds. No count is passed on, so only one value is stored.
cErrCodeOv ToInstInOv::SetInstanceAttribute(const StringBase& name, Orvel::ToGenValsOv* values) {
    const bool hasValue =
        values != nullptr && values->GetCount() > 0 && values->GetData() != nullptr;
    std::uint8_t isSet = 0;
    // The call serves as the test for existence: an error code is taken to mean that the attribute
    // has still to be added.
    if (IsSetInstanceAttribute(name, isSet) != Orvel::ERR_OK) {
        const cValTypOv type = values != nullptr ? values->GetType() : Orvel::TYP_NONE;
        if (const cErrCodeOv code = AddInstanceAttribute(name, type); code != Orvel::ERR_OK)
            return code;
        // Without a value the new attribute is left unset, having only its name and type.
        return hasValue ? SetInstanceAttribute(name, values->GetData(), type) : Orvel::ERR_OK;
    }
    if (hasValue)
        return SetInstanceAttribute(name, values->GetData(), values->GetType());
    // An existing attribute given no value is kept but loses its value. One that is already unset
    // is not touched.
    return isSet != 0 ? UnSetInstanceAttribute(name) : Orvel::ERR_OK;
}
