/*
 * Answers the interface's questions about an attribute by translating what the derived class's
 * getters return, and reports failures by throwing result codes. Changes pass the owning model's
 * write protection before they touch anything. Lookups between entities use the stored name, while
 * GetAppName gives the alias that the store's name map makes of it. Pairing inverses is the
 * operation that reaches furthest, since it walks down the parent entity's subtypes.
 */
#include "model/ToIAttributeImp.h"

#include "model/ToAttributeOv.h"
#include "model/ToEntityOv.h"
#include "model/ToNameMapOv.h"
#include "model/ToStructureOv.h"
#include "values/ToGenValsOv.h"

#include <algorithm>

namespace Orvel {

using ko::xel::StringBase;

ToIAttributeImp::~ToIAttributeImp() = default;

ToAttributeOv& ToIAttributeImp::Self_() {
    return static_cast<ToAttributeOv&>(*this);
}

void ToIAttributeImp::CheckProtection_() {
    GetMyParentEntity()->GetDastru()->CheckProtection();
}

StringBase ToIAttributeImp::GetAppName() {
    ToEntityOv* parent = GetMyParentEntity();
    return parent->GetDastru()->GetNameMap().ConvertAttributeNameEx(parent, GetName(),
                                                                    ToNameMapOv::TO_ALIAS);
}

StringBase ToIAttributeImp::GetBaseName() {
    return GetName();
}

cValTypOv ToIAttributeImp::GetType() {
    return GetAttrDataType();
}

void ToIAttributeImp::GetCardinality(std::int64_t& min, std::int64_t& max) {
    std::int32_t lower = 0, upper = 0;
    GetSize(&lower, &upper);
    min = lower;
    // An upper size of 0 means no limit and becomes -1: sizes 1 and 0 give the cardinality 1 to
    // -1.
    max = upper == 0 ? -1 : upper;
}

bool ToIAttributeImp::IsOptional() {
    std::int64_t min = 0, max = 0;
    GetCardinality(min, max);
    return min == 0;
}

bool ToIAttributeImp::IsScalar() {
    // Only the upper bound decides, so an optional single value, 0 to 1, is scalar too.
    std::int64_t min = 0, max = 0;
    GetCardinality(min, max);
    return max == 1;
}

IAttributeOv* ToIAttributeImp::GetBaseAttribute() {
    // The copies handed down to subtypes are marked 1, so they give null here although a base
    // entity may exist.
    if (Self_().GetAttrBez(ATTR_INHERITED) != 2)
        return nullptr;
    // Null covers only a missing base entity; one that lacks the name makes the lookup throw
    // ERR_ATTR_NOT_FOUND.
    IEntityOv* base = GetMyParentEntity()->GetBaseEntity();
    // The own name is an internal one: an alias lookup could find another attribute.
    return base ? base->GetAttributeByBaseName(GetName()) : nullptr;
}

IEntityOv* ToIAttributeImp::GetReference(cRefTypeOv& kind) {
    if (GetAttrDataType() != TYP_REF)
        throw ERR_TYPE_NOT_ALLOWED;
    kind = static_cast<cRefTypeOv>(GetReferenceType());
    ToEntityOv* first = GetSelectType(1);
    if (!first)
        throw ERR_ENTITY;
    return first;
}

IAttributeOv* ToIAttributeImp::GetInverseReference() {
    if (GetAttrDataType() != TYP_REF)
        throw ERR_TYPE_NOT_ALLOWED;
    // The inverse is sought in the first select type only, and a stored inverse name unknown there
    // makes the last lookup throw.
    ToEntityOv* first = GetSelectType(1);
    const StringBase inverse = GetInverseName();
    if (!first || inverse.IsEmpty())
        return nullptr;
    return first->GetAttributeByBaseName(inverse);
}

void ToIAttributeImp::SetInverseReference(const StringBase& entityName,
                                          const StringBase& attributeName) {
    CheckProtection_();
    IEntityOv* entity = GetMyParentEntity()->GetModel()->GetEntity(entityName);
    SetInverseReference(entity->GetAttribute(attributeName));
}

void ToIAttributeImp::SetInverseReference(IAttributeOv* other) {
    CheckProtection_();
    // The cast gives null for a null pointer and for an attribute of another implementation, so
    // one test covers both.
    auto* partner = dynamic_cast<ToAttributeOv*>(other);
    if (!partner)
        throw ERR_ATTR_NOT_FOUND;
    std::vector<const ToEntityOv*> visited;
    PairInverse_(*partner, visited);
}

void ToIAttributeImp::PairInverse_(ToAttributeOv& other, std::vector<const ToEntityOv*>& visited) {
    SetInverseName(other.GetName());
    SetAttrBez(ATTR_INVERSE, 1);
    other.SetInverseName(GetName());
    other.SetAttrBez(ATTR_INVERSE, 1);
    ToEntityOv* parent = GetMyParentEntity();
    visited.push_back(parent);
    for (std::int32_t n = 1; n <= parent->CountSubtypes(); ++n) {
        ToEntityOv* sub = parent->GetSubtype(n);
        // A diamond reaches an entity twice, a cycle comes back to one: each is paired once.
        if (std::find(visited.begin(), visited.end(), sub) != visited.end())
            continue;
        auto* own = static_cast<ToIAttributeImp*>(
            static_cast<ToAttributeOv*>(sub->GetAttributeByBaseNameNoThrow(GetName())));
        // A subtype without the attribute ends this branch: its own subtypes are not visited from
        // here.
        if (!own)
            continue;
        // The same partner: looked up again by its application names, it could be another
        // entity's attribute whose alias is that name.
        own->PairInverse_(other, visited);
    }
}

IEntityOv* ToIAttributeImp::GetParentEntity() {
    return GetMyParentEntity();
}

StringBase ToIAttributeImp::GetQualifier(const StringBase&) {
    throw ERR_NOT_SUPPORTED;
}

void ToIAttributeImp::SetQualifier(const StringBase&, const StringBase&) {
    // Comes first, so a protected model reports its protection and not ERR_NOT_SUPPORTED.
    CheckProtection_();
    throw ERR_NOT_SUPPORTED;
}

void ToIAttributeImp::MarkAsBulk() {
    CheckProtection_();
    SetBulk(1);
}

bool ToIAttributeImp::IsBulk() {
    return GetBulk() != 0;
}

bool ToIAttributeImp::HasDefaultValues() {
    return GetDefaults() != nullptr;
}

const ToGenValsOv& ToIAttributeImp::GetDefaultValues() {
    // Callers ask HasDefaultValues first, because missing defaults throw here and do not come back
    // as an empty array.
    const ToGenValsOv* defaults = GetDefaults();
    if (!defaults)
        throw ERR_NOT_SET;
    return *defaults;
}

} // namespace Orvel
