/*
 * Looks up and changes the items of one enumeration and ties its lifetime to the model's list of
 * live enumerations. Reads go through two binary searches, one by value and one by name, whose
 * bounds also serve as insertion positions. Changes first pass the write protection, then the
 * duplicate checks, and end in one insertion step that keeps both lists holding the same items.
 * Construction links the object into the model's list; after that either the destructor unlinks it
 * or the model detaches it, whichever comes first.
 */
#include "model/ToIEnumImpOv.h"

#include "model/ToIModelImpOv.h"
#include "model/ToStructureOv.h"
#include "values/ErrCodeOv.h"

#include <algorithm>
#include <climits>
#include <new>

using ko::xel::StringBase;

namespace Orvel {

namespace {

// The schema name of the model's store now; empty for a model without a store.
StringBase CurrentSchema(ToIModelImpOv* model) {
    ToStructureOv* store = model->GetDastru();
    return store ? store->GetSchema() : StringBase();
}

} // namespace

ToIEnumImpOv::ToIEnumImpOv(IModelOv* model, const StringBase& name, IModelNamespaceOv* nameSpace)
    : name_(name), model_(dynamic_cast<ToIModelImpOv*>(model)), namespace_(nameSpace) {
    if (!model_)
        throw ERR_ENUMERATION;
    // Taken from the store at this moment, which is why the model's copy routine sets the target
    // store's schema before it creates each enumeration.
    schema_ = CurrentSchema(model_);
    nextMade_ = model_->madeEnums_;
    if (nextMade_)
        nextMade_->previousMade_ = this;
    // Becomes the new head only after everything that can throw, since a constructor that throws
    // runs no destructor to unlink the object.
    model_->madeEnums_ = this;
}

ToIEnumImpOv::~ToIEnumImpOv() {
    // Once detached, the model and the neighbours may be gone, so none of them may be touched.
    if (!model_)
        return;
    (previousMade_ ? previousMade_->nextMade_ : model_->madeEnums_) = nextMade_;
    if (nextMade_)
        nextMade_->previousMade_ = previousMade_;
}

// Clears this object's own links only; the model's destructor reads nextMade_ before calling this.
void ToIEnumImpOv::Detach_() noexcept {
    model_ = nullptr;
    namespace_ = nullptr; // the model's namespaces go with it
    previousMade_ = nextMade_ = nullptr;
}

StringBase ToIEnumImpOv::GetName() {
    return name_;
}

StringBase ToIEnumImpOv::GetEnumName(const StringBase& itemName) {
    const ItemByName_* item = FindName_(itemName);
    if (!item)
        throw ERR_ENUMERATION;
    // Answers the stored spelling: asking for "RED" gives "Red" if the item was added that way.
    return item->name;
}

StringBase ToIEnumImpOv::GetEnumName(std::int32_t value) {
    const ItemByValue_* item = FindValue_(value);
    if (!item)
        throw ERR_ENUMERATION;
    return item->name;
}

std::int32_t ToIEnumImpOv::GetEnumValue(const StringBase& itemName) {
    const ItemByName_* item = FindName_(itemName);
    if (!item)
        throw ERR_ENUMERATION;
    return item->value;
}

std::int32_t ToIEnumImpOv::CountItems() {
    return static_cast<std::int32_t>(byValue_.Size());
}

StringBase ToIEnumImpOv::GetItemName(std::int32_t index) {
    if (index < 0 || index >= CountItems())
        throw ERR_ENUMERATION;
    // Indexes follow ascending values, so adding a smaller value later shifts the items behind it.
    return byValue_.At(static_cast<std::uint32_t>(index))->name;
}

std::int32_t ToIEnumImpOv::GetItemValue(std::int32_t index) {
    if (index < 0 || index >= CountItems())
        throw ERR_ENUMERATION;
    return byValue_.At(static_cast<std::uint32_t>(index))->value;
}

void ToIEnumImpOv::AppendItem(const StringBase& itemName) {
    CheckProtection_();
    if (FindName_(itemName))
        throw ERR_ENUMERATION;
    if (byValue_.IsEmpty()) {
        Insert_(itemName, 0);
        return;
    }
    // The list ascends by value, so its last item has the largest. Gaps are not filled: after -5
    // and 3 the next value is 4.
    const std::int32_t largest = (byValue_.End() - 1)->value;
    if (largest == INT32_MAX)
        throw ERR_RANGE;
    Insert_(itemName, largest + 1);
}

void ToIEnumImpOv::CreateItem(const StringBase& itemName, std::int32_t value) {
    CheckProtection_();
    if (FindName_(itemName))
        throw ERR_ENUMERATION;
    if (FindValue_(value))
        throw ERR_RANGE;
    Insert_(itemName, value);
}

void ToIEnumImpOv::AddItem(const StringBase& itemName, const std::int32_t* value) {
    if (value)
        CreateItem(itemName, *value);
    else
        AppendItem(itemName);
}

IModelOv* ToIEnumImpOv::GetModel() {
    return model_;
}

bool ToIEnumImpOv::IsBaseElement() {
    // The null test comes first because CurrentSchema dereferences the model.
    return !model_ || schema_.Compare(CurrentSchema(model_)) != 0;
}

IModelNamespaceOv* ToIEnumImpOv::GetNamespace() {
    return namespace_;
}

bool ToIEnumImpOv::IsValidEnumName(const StringBase& itemName) {
    return FindName_(itemName) != nullptr;
}

bool ToIEnumImpOv::IsValidEnumValue(std::int32_t value) {
    return FindValue_(value) != nullptr;
}

void ToIEnumImpOv::CheckProtection_() const {
    if (!model_)
        throw ERR_WRITE_PROTECTED;
    model_->CheckProtection();
}

std::uint32_t ToIEnumImpOv::ValueBound_(std::int32_t value) const noexcept {
    const auto* at =
        std::lower_bound(byValue_.Begin(), byValue_.End(), value,
                         [](const ItemByValue_& item, std::int32_t v) { return item.value < v; });
    return static_cast<std::uint32_t>(at - byValue_.Begin());
}

std::uint32_t ToIEnumImpOv::NameBound_(const StringBase& name) const {
    const auto* at = std::lower_bound(
        byName_.Begin(), byName_.End(), name,
        [](const ItemByName_& item, const StringBase& n) { return item.name.LessNoCase(n); });
    return static_cast<std::uint32_t>(at - byName_.Begin());
}

const ToIEnumImpOv::ItemByValue_* ToIEnumImpOv::FindValue_(std::int32_t value) const noexcept {
    const std::uint32_t at = ValueBound_(value);
    // The bound equals the size when all values are smaller: among 1, 3 and 7, searching 9 gives
    // 3, which must not be read.
    return at < byValue_.Size() && byValue_.At(at)->value == value ? byValue_.At(at) : nullptr;
}

const ToIEnumImpOv::ItemByName_* ToIEnumImpOv::FindName_(const StringBase& name) const {
    const std::uint32_t at = NameBound_(name);
    // The bound is already not below the name, so if the name is not below it either, the two are
    // equal apart from case.
    return at < byName_.Size() && !name.LessNoCase(byName_.At(at)->name) ? byName_.At(at) : nullptr;
}

void ToIEnumImpOv::Insert_(const StringBase& name, std::int32_t value) {
    try {
        const std::uint32_t byValue = ValueBound_(value);
        byValue_.Insert(byValue, ItemByValue_{value, name});
        try {
            byName_.Insert(NameBound_(name), ItemByName_{name, value});
        } catch (...) {
            // Takes the first insertion back, or the item would be found by value but not by name.
            byValue_.Erase(byValue);
            throw;
        }
    } catch (const std::bad_alloc&) {
        throw ERR_NO_MEMORY;
    }
}

} // namespace Orvel
