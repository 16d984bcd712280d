/*
 * Keeps named, typed values in an ordered map and, beside it, a set of deleted names that the
 * caller asked to have remembered. A value goes straight to its record when the caller's type
 * equals the record's, and through the converter otherwise, so a converter is needed only for
 * differing types. Steps here that allocate run inside WithoutMemoryAs81, while the records report
 * their own shortage as a code. Steps that can fail come before those that change the store, so
 * that a failure leaves it as it was.
 */
#include "model/ToInstAttrStoreOv.h"

#include "values/ToConvertOv.h"

#include <algorithm>
#include <new>
#include <tuple>
#include <utility>

using ko::xel::StringBase;
using Orvel::cErrCodeOv;
using Orvel::cValTypOv;

namespace {

// Runs a step that may run out of memory; a failure answers 81.
template <class Step> cErrCodeOv WithoutMemoryAs81(Step step) {
    // Only std::bad_alloc is caught. The step's own code is handed back unchanged, and other
    // exceptions pass on to the caller.
    try {
        return step();
    } catch (const std::bad_alloc&) {
        return Orvel::ERR_NO_MEMORY;
    }
}

// One value in a temporary of a given type: a text, a time or an 8-byte cell for the others.
class ValueCell {
public:
    // Placement new starts the life of the text or time, which a union does not do by itself. For
    // other types the eight bytes are indeterminate until Convert fills them, so the cell may be
    // read only after a successful conversion.
    explicit ValueCell(cValTypOv type) : type_(type) {
        if (type == Orvel::TYP_STRING)
            new (&text_) StringBase();
        else if (type == Orvel::TYP_TIME)
            new (&time_) Orvel::ToTimeOv();
    }
    ValueCell(const ValueCell&) = delete;
    ValueCell& operator=(const ValueCell&) = delete;
    ~ValueCell() {
        // A union does not run its members' destructors, so the text is destroyed by hand, chosen
        // by the same type_ that constructed it.
        if (type_ == Orvel::TYP_STRING)
            text_.~StringBase();
    }
    // The members of a union share one address, so this pointer fits whichever member is in use.
    void* Data() noexcept { return &cell_; }

private:
    cValTypOv type_;
    union {
        StringBase text_;
        Orvel::ToTimeOv time_;
        std::uint64_t cell_;
    };
};

} // namespace

cErrCodeOv ToInstAttrStoreOv::AddAttribute(cValTypOv type, const StringBase& name) {
    if (!ToInstAttrValueOv::IsTypeAccepted(type))
        return Orvel::ERR_TYPE_MISMATCH;
    // lower_bound finds the first name that is not less than the new one; if the new name is not
    // less than it either, the two are equal. With "SPEED" stored, adding "Speed" lands on it and
    // answers 51. Otherwise the position serves as the insertion hint.
    const auto at = values_.lower_bound(name);
    if (at != values_.end() && !name.LessNoCase(at->first))
        return Orvel::ERR_NAME_EXISTS;
    return WithoutMemoryAs81([&] {
        // The record can be neither copied nor moved, so name and record are built in place inside
        // the map node.
        values_.emplace_hint(at, std::piecewise_construct, std::forward_as_tuple(name),
                             std::forward_as_tuple(type));
        return Orvel::ERR_OK;
    });
}

cValTypOv ToInstAttrStoreOv::GetType(const StringBase& name) const {
    const ToInstAttrValueOv* record = Find(name);
    // AddAttribute refuses TYP_NONE, so no record has that type and the answer for an unknown name
    // is unambiguous.
    return record != nullptr ? record->GetType() : Orvel::TYP_NONE;
}

cErrCodeOv ToInstAttrStoreOv::DeleteAttribute(const StringBase& name, bool remember) {
    const auto at = values_.find(name);
    if (at == values_.end())
        return Orvel::ERR_ATTR_NOT_FOUND;
    if (remember) {
        // The name is remembered before the record goes: the insert may run out of memory, and
        // then nothing has been deleted yet. at->first must also be read before erase ends its
        // life. A name already remembered in another case keeps its earlier spelling.
        const cErrCodeOv code = WithoutMemoryAs81([&] {
            deleted_.insert(at->first);
            return Orvel::ERR_OK;
        });
        if (code != Orvel::ERR_OK)
            return code;
    }
    values_.erase(at);
    return Orvel::ERR_OK;
}

std::int32_t ToInstAttrStoreOv::Count() const noexcept {
    return static_cast<std::int32_t>(values_.size());
}

cErrCodeOv ToInstAttrStoreOv::List(StringBase* names, std::int32_t capacity,
                                   std::int32_t& count) const {
    // Set before the copying starts, so the count is right even when a name cannot be copied.
    // Names copied before the failing one stay assigned.
    count = Count();
    const std::int32_t copied = std::min(std::max(capacity, 0), count);
    return WithoutMemoryAs81([&] {
        auto at = values_.begin();
        for (std::int32_t i = 0; i < copied; ++i, ++at)
            names[i] = at->first;
        return Orvel::ERR_OK;
    });
}

template <class Keep>
cErrCodeOv ToInstAttrStoreOv::ListWhere_(ko::xel::Vector<StringBase>& list, Keep keep) const {
    return WithoutMemoryAs81([&] {
        // The names are gathered in a local list and swapped in at the end, so running out of
        // memory halfway leaves the caller's list untouched.
        ko::xel::Vector<StringBase> names(static_cast<std::uint32_t>(values_.size()));
        for (const auto& [name, record] : values_)
            if (keep(record))
                names.PushBack(name);
        list.Swap(names);
        return Orvel::ERR_OK;
    });
}

cErrCodeOv ToInstAttrStoreOv::List(ko::xel::Vector<StringBase>& names) const {
    return ListWhere_(names, [](const ToInstAttrValueOv&) { return true; });
}

cErrCodeOv ToInstAttrStoreOv::ListModified(ko::xel::Vector<StringBase>& names) const {
    return ListWhere_(names, [](const ToInstAttrValueOv& record) { return record.IsModified(); });
}

cErrCodeOv ToInstAttrStoreOv::ListDeleted(ko::xel::Vector<StringBase>& names) const {
    // This list is appended to in place, so a failure has to be taken back: with 3 names before
    // and 2 appended when memory runs out, the size is 5 and two PopBack calls restore 3.
    const std::uint32_t before = names.Size();
    const cErrCodeOv code = WithoutMemoryAs81([&] {
        for (const StringBase& name : deleted_)
            names.PushBack(name);
        return Orvel::ERR_OK;
    });
    if (code != Orvel::ERR_OK)
        while (names.Size() > before)
            names.PopBack();
    return code;
}

bool ToInstAttrStoreOv::AreModified() const noexcept {
    // A remembered deleted name alone counts as a modification, so UnsetModifiedAll does not make
    // this false until ClearDeleted has run as well.
    return !deleted_.empty() || std::any_of(values_.begin(), values_.end(), [](const auto& entry) {
        return entry.second.IsModified();
    });
}

cErrCodeOv ToInstAttrStoreOv::SetValue(const StringBase& name, const void* data, cValTypOv type,
                                       const Orvel::ToConvertOv* converter) {
    ToInstAttrValueOv* record = Find(name);
    if (record == nullptr)
        return Orvel::ERR_ATTR_NOT_FOUND;
    if (type == record->GetType())
        return record->Set(data);
    if (converter == nullptr)
        return Orvel::ERR_NO_CONVERTER;
    // The conversion goes into a temporary and reaches the record only when it succeeded, so a
    // value that cannot be converted leaves the old value and both flags alone.
    return WithoutMemoryAs81([&] {
        ValueCell converted(record->GetType());
        const cErrCodeOv code =
            converter->Convert(converted.Data(), record->GetType(), data, type, 1, nullptr);
        return code != Orvel::ERR_OK ? code : record->Set(converted.Data());
    });
}

cErrCodeOv ToInstAttrStoreOv::GetValue(const StringBase& name, void* out, cValTypOv type,
                                       const Orvel::ToConvertOv* converter) const {
    const ToInstAttrValueOv* record = Find(name);
    if (record == nullptr)
        return Orvel::ERR_ATTR_NOT_FOUND;
    // Tested before the types are compared, so an unset value answers 26 even when a converter
    // would be missing. It also rules out the null that ValuePointer gives for an unset record.
    if (!record->IsSet())
        return Orvel::ERR_NOT_SET;
    if (type == record->GetType())
        return record->Get(out);
    if (converter == nullptr)
        return Orvel::ERR_NO_CONVERTER;
    // The stored value is read in place: copying a text first would only cost an allocation.
    return WithoutMemoryAs81([&] {
        return converter->Convert(out, type, record->ValuePointer(), record->GetType(), 1, nullptr);
    });
}

template <class Record, class Step>
cErrCodeOv ToInstAttrStoreOv::OnRecord_(Record* record, Step step) {
    // Record is deduced as const or not from the Find that was used, so reading and changing steps
    // share this one null test. The step does not run for an unknown name, so IsSet then leaves
    // out untouched.
    if (record == nullptr)
        return Orvel::ERR_ATTR_NOT_FOUND;
    step(*record);
    return Orvel::ERR_OK;
}

cErrCodeOv ToInstAttrStoreOv::IsSet(const StringBase& name, std::uint8_t& out) const {
    return OnRecord_(Find(name), [&out](const ToInstAttrValueOv& r) { out = r.IsSet() ? 1 : 0; });
}

cErrCodeOv ToInstAttrStoreOv::UnSet(const StringBase& name) {
    return OnRecord_(Find(name), [](ToInstAttrValueOv& r) { r.UnSet(); });
}

cErrCodeOv ToInstAttrStoreOv::UnsetModified(const StringBase& name) {
    return OnRecord_(Find(name), [](ToInstAttrValueOv& r) { r.UnsetModified(); });
}

void ToInstAttrStoreOv::SetModifiedAll() noexcept {
    for (auto& entry : values_)
        entry.second.SetModified();
}

void ToInstAttrStoreOv::UnsetModifiedAll() noexcept {
    for (auto& entry : values_)
        entry.second.UnsetModified();
}

ToInstAttrValueOv* ToInstAttrStoreOv::Find(const StringBase& name) {
    // Casting const away is valid because this overload runs only on a store that is not const.
    return const_cast<ToInstAttrValueOv*>(std::as_const(*this).Find(name));
}

const ToInstAttrValueOv* ToInstAttrStoreOv::Find(const StringBase& name) const {
    const auto at = values_.find(name);
    // Map nodes do not move, so the pointer stays valid while other names are added or deleted,
    // and ends with the deletion of its own name.
    return at != values_.end() ? &at->second : nullptr;
}
