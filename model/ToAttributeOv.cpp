/*
 * Keeps the schema description of one attribute and manages the two resources it must give back: a
 * counted reference to its enumeration and its own copy of the defaults. The reference and
 * enumeration constructors delegate to the plain-value one; the copying constructor sets its
 * members itself and so has to clean up on failure. SetEnumeration_ and DestroyDefaults_ are the
 * release steps shared by that path, the destructor and PresetAttrInfo. The parent and the
 * select-type entities are plain pointers, neither counted nor deleted here.
 */
#include "model/ToAttributeOv.h"

#include "model/GrowInSteps.h"
#include "model/ToEntityOv.h"
#include "model/ToNameMapOv.h"
#include "model/ToStructureOv.h"
#include "values/IEnumOv.h"
#include "values/ToGenValsOv.h"

using ko::xel::StringBase;
using Orvel::cErrCodeOv;

ToAttributeOv::ToAttributeOv(const StringBase& name, Orvel::cValTypOv type,
                             cAggregateDimOv aggregate, std::int32_t lower, std::int32_t upper,
                             ToEntityOv* parent)
    : parent_(parent), valueType_(type), aggregate_(aggregate), lower_(lower), upper_(upper),
      name_(name) {}

ToAttributeOv::ToAttributeOv(const StringBase& name, ToEntityOv* referenced,
                             cAggregateDimOv aggregate, std::int32_t lower, std::int32_t upper,
                             ToEntityOv* parent)
    : ToAttributeOv(name, Orvel::TYP_REF, aggregate, lower, upper, parent) {
    // The delegated constructor has finished by now, so if this append throws, the destructor
    // still runs and releases the members.
    AddSelectType(referenced);
}

ToAttributeOv::ToAttributeOv(const StringBase& name, Orvel::IEnumOv* enumeration,
                             cAggregateDimOv aggregate, std::int32_t lower, std::int32_t upper,
                             ToEntityOv* parent)
    : ToAttributeOv(name, Orvel::TYP_STRING, aggregate, lower, upper, parent) {
    specifiers_[ATTR_DEFTYPE] = 1;
    SetEnumeration_(enumeration);
}

ToAttributeOv::ToAttributeOv(const ToAttributeOv* source, ToEntityOv* parent)
    : parent_(parent), valueType_(source->valueType_), aggregate_(source->aggregate_),
      lower_(source->lower_), upper_(source->upper_), bulk_(source->bulk_), name_(source->name_),
      inverseName_(source->inverseName_) {
    for (std::int32_t i = 0; i < ANZBEZ; ++i)
        specifiers_[i] = source->specifiers_[i];
    constexpr std::uint32_t kStep = 20;
    const std::uint32_t count = source->selectTypes_.Size();
    // Rounds the room up to a multiple of 20: 21 entries reserve 40, 20 reserve 20, none reserve
    // 0.
    selectTypes_.Reserve((count + kStep - 1) / kStep * kStep);
    for (ToEntityOv* const* p = source->selectTypes_.Begin(); p != source->selectTypes_.End(); ++p)
        selectTypes_.PushBack(*p);
    // Stands before the try block: if this copy throws, defaults_ is still null and no enumeration
    // is held, so nothing needs releasing.
    if (source->defaults_)
        defaults_ = new Orvel::ToGenValsOv(*source->defaults_);
    try {
        if (source->enumeration_) {
            try {
                // A cErrCodeOv thrown by the lookup is absorbed just below; an exception of
                // another type reaches the outer handler and ends the construction.
                SetEnumeration_(parent->GetDastru()->GetEnum(source->enumeration_->GetName()));
            } catch (const cErrCodeOv&) {
                // The new parent's store lacks the enumeration: the copy has none.
            }
        }
        RecordAlias_(*source);
    } catch (...) {
        // No destructor runs for a constructor that throws.
        SetEnumeration_(nullptr);
        DestroyDefaults_();
        throw;
    }
}

void ToAttributeOv::RecordAlias_(const ToAttributeOv& source) {
    ToEntityOv* sourceParent = source.parent_;
    // The lookup runs in the source's store, while the entry goes into the new parent's name map.
    // Equal names mean there is no separate alias to carry over.
    const StringBase appName = sourceParent->GetDastru()->GetNameMap().ConvertAttributeNameEx(
        sourceParent, source.name_, Orvel::ToNameMapOv::TO_ALIAS);
    if (appName != name_)
        parent_->GetDastru()->GetNameMap().AddAttribute(parent_, appName, name_);
}

ToAttributeOv::~ToAttributeOv() {
    SetEnumeration_(nullptr);
    DestroyDefaults_();
}

// The pointer is lent without an added reference, so a caller that keeps it longer than the
// attribute does must take its own.
Orvel::IEnumOv* ToAttributeOv::GetEnumeration() {
    return enumeration_;
}

const StringBase& ToAttributeOv::GetName() const {
    return name_;
}

const Orvel::cValTypOv& ToAttributeOv::GetAttrDataType() const {
    return valueType_;
}

void ToAttributeOv::GetSize(std::int32_t* lower, std::int32_t* upper) const {
    *lower = lower_;
    *upper = upper_;
}

ToEntityOv* ToAttributeOv::GetMyParentEntity() const {
    return parent_;
}

std::int32_t ToAttributeOv::CountSelectTypes() const {
    return static_cast<std::int32_t>(selectTypes_.Size());
}

ToEntityOv* ToAttributeOv::GetSelectType(std::int32_t n) const {
    // n counts from 1 and the list from 0: with three entries, n = 3 reads index 2, while 0 and 4
    // give null.
    if (n < 1 || n > CountSelectTypes())
        return nullptr;
    return *selectTypes_.At(n - 1);
}

StringBase ToAttributeOv::GetInverseName() const {
    return inverseName_;
}

void ToAttributeOv::SetInverseName(const StringBase& name) {
    inverseName_ = name;
}

cErrCodeOv ToAttributeOv::SetAttrBez(std::int32_t index, std::int32_t value) {
    if (index < 0 || index >= ANZBEZ)
        return Orvel::ERR_TYPE_MISMATCH;
    specifiers_[index] = value;
    return Orvel::ERR_OK;
}

void ToAttributeOv::SetBulk(std::int32_t bulk) {
    // Folded to 0 or 1 before it is stored in one byte, so that a value such as 256 still marks
    // the attribute.
    bulk_ = bulk != 0;
}

std::int32_t ToAttributeOv::GetBulk() const {
    return bulk_;
}

std::int32_t ToAttributeOv::GetReferenceType() const {
    return specifiers_[ATTR_REFTYPE] == 1 ? 1 : 2;
}

const Orvel::ToGenValsOv* ToAttributeOv::GetDefaults() const {
    return defaults_;
}

void ToAttributeOv::SetSize(std::int32_t lower, std::int32_t upper) noexcept {
    lower_ = lower;
    upper_ = upper;
}

// Duplicates are not filtered out: adding the same entity twice raises the count by two.
std::int32_t ToAttributeOv::AddSelectType(ToEntityOv* entity) {
    ReserveOneMore(selectTypes_);
    selectTypes_.PushBack(entity);
    return CountSelectTypes();
}

cErrCodeOv ToAttributeOv::SetDefaults(const Orvel::ToGenValsOv* values) {
    if (!values) {
        DestroyDefaults_();
        return Orvel::ERR_OK;
    }
    if (values->GetType() != valueType_)
        return Orvel::ERR_TYPE_NOT_ALLOWED;
    // Copied before the old defaults are destroyed: a copy that throws leaves them in place, and
    // passing the attribute's own defaults works too.
    auto* copy = new Orvel::ToGenValsOv(*values);
    DestroyDefaults_();
    defaults_ = copy;
    return Orvel::ERR_OK;
}

// The name and the parent stay as they are; the attribute keeps its identity and loses the rest of
// its description.
void ToAttributeOv::PresetAttrInfo() {
    valueType_ = Orvel::TYP_NONE;
    aggregate_ = AGGR_VALUE;
    lower_ = upper_ = 1;
    // Swapping with an empty temporary gives back the list's memory as well as its entries.
    ko::xel::Vector<ToEntityOv*>().Swap(selectTypes_);
    inverseName_ = StringBase();
    SetEnumeration_(nullptr);
    for (std::int32_t& specifier : specifiers_)
        specifier = 0;
    bulk_ = 0;
    DestroyDefaults_();
}

void ToAttributeOv::RemoveSelectType_(const ToEntityOv* entity) noexcept {
    // Runs from the back so that an erase moves only entries already checked. The test before the
    // decrement ends the unsigned loop at 0 and skips an empty list.
    for (std::uint32_t i = selectTypes_.Size(); i-- > 0;)
        if (*selectTypes_.At(i) == entity)
            selectTypes_.Erase(i);
}

// The new reference is taken before the old one is released, so setting the same enumeration again
// cannot drop its last reference in between. Null just releases.
void ToAttributeOv::SetEnumeration_(Orvel::IEnumOv* enumeration) noexcept {
    if (enumeration)
        enumeration->AddRef();
    if (enumeration_)
        enumeration_->Release();
    enumeration_ = enumeration;
}

void ToAttributeOv::DestroyDefaults_() noexcept {
    delete defaults_;
    // Cleared so that a later call, such as the destructor's after PresetAttrInfo, deletes null,
    // which does nothing.
    defaults_ = nullptr;
}
