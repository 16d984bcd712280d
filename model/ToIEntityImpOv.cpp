/*
 * Puts the entity interface on top of the entity's own operations, which count from 1 and return
 * result codes: indexes from 0 are shifted, failures are thrown, and application names go through
 * the store's name map. Most of the code creates attributes. The creating forms check write
 * protection and the entity first, then add the attribute, read it back by its stored name,
 * complete it and hand copies to the subtypes below. An attribute derived from the base entity is
 * stored under the base attribute's name, and the requested name becomes its alias in the name
 * map.
 */
#include "model/ToIEntityImpOv.h"

#include "model/ToAttributeOv.h"
#include "model/ToEntityOv.h"
#include "model/ToNameMapOv.h"
#include "model/ToStructureOv.h"
#include "values/IEnumOv.h"
#include "values/ToGenValsOv.h"

#include <climits>
#include <vector>

namespace Orvel {

using ko::xel::StringBase;

namespace {

constexpr char16_t kOldName[] = u"<oldname/>";
constexpr char16_t kAbstract[] = u"abstract";

void ThrowIfFailed(cErrCodeOv result) {
    if (result != ERR_OK)
        throw result;
}

// How an interface cardinality becomes an attribute's aggregate kind, sizes and OPTIONAL.
struct Cardinality {
    cAggregateDimOv aggregate;
    std::int32_t lower;
    std::int32_t upper;
    std::int32_t optional;
};

// The range is checked first, so both values fit.
Cardinality MapCardinality(std::int64_t min, std::int64_t max) {
    // A range of 0 to 1 gives a single value with sizes 0 and 1 and OPTIONAL 1. A range of 0 to -1
    // gives a sequence with sizes 0 and 0, the upper 0 meaning no limit, and OPTIONAL 0, because
    // OPTIONAL is kept for single values.
    return {max != 1 ? AGGR_SEQUENCE : AGGR_VALUE, static_cast<std::int32_t>(min),
            max == -1 ? 0 : static_cast<std::int32_t>(max), min == 0 && max == 1 ? 1 : 0};
}

} // namespace

ToIEntityImpOv::~ToIEntityImpOv() = default;

ToEntityOv& ToIEntityImpOv::Self_() {
    return static_cast<ToEntityOv&>(*this);
}

void ToIEntityImpOv::CheckProtection_() {
    GetDastru()->CheckProtection();
}

StringBase ToIEntityImpOv::GetName() {
    // An entity of this special kind answers with its internal name, without consulting the name
    // map.
    if (IsSpecialEntity() == SPECIAL_NAME_MAP)
        return GetEntityName();
    return GetDastru()->GetNameMap().ConvertEntityNameEx(Self_().Name_(), ToNameMapOv::TO_ALIAS);
}

std::int32_t ToIEntityImpOv::CountAttributeItems() {
    return CountAttributes();
}

IAttributeOv* ToIEntityImpOv::GetAttributeItem(std::int32_t index) {
    // Compared before adding 1, so the largest index cannot overflow.
    if (index < 0 || index >= CountAttributes())
        throw ERR_ATTR_NOT_FOUND;
    return GetAttributInfo(index + 1);
}

// Gives null when the entity has no such attribute; GetAttribute turns that into a throw and
// GetAttributeNoThrow passes it on.
ToAttributeOv* ToIEntityImpOv::FindByAppName_(const StringBase& appName) {
    const StringBase& name =
        GetDastru()->GetNameMap().ConvertAttributeNameEx(&Self_(), appName, ToNameMapOv::TO_NAME);
    return GetAttributInfo(GetAttributeIndex(name));
}

IAttributeOv* ToIEntityImpOv::GetAttribute(const StringBase& appName) {
    ToAttributeOv* attribute = FindByAppName_(appName);
    if (!attribute)
        throw ERR_ATTR_NOT_FOUND;
    return attribute;
}

IAttributeOv* ToIEntityImpOv::GetAttributeByBaseName(const StringBase& name) {
    return OwnAttribute_(name);
}

IAttributeOv* ToIEntityImpOv::GetAttributeNoThrow(const StringBase& appName) {
    return FindByAppName_(appName);
}

IAttributeOv* ToIEntityImpOv::GetAttributeByBaseNameNoThrow(const StringBase& name) {
    return GetAttributInfo(GetAttributeIndex(name));
}

// Takes the stored name, with no translation by the name map. The creating operations use it to
// get hold of the attribute they just added, since AddAttribute gives them only a result code.
ToAttributeOv* ToIEntityImpOv::OwnAttribute_(const StringBase& name) {
    ToAttributeOv* attribute = GetAttributInfo(GetAttributeIndex(name));
    if (!attribute)
        throw ERR_ATTR_NOT_FOUND;
    return attribute;
}

void ToIEntityImpOv::RemoveAttribute(const StringBase& name) {
    CheckProtection_();
    ThrowIfFailed(DeleteAttribute(name));
}

std::int32_t ToIEntityImpOv::CountSubEntities() {
    return CountSubtypes();
}

IEntityOv* ToIEntityImpOv::GetSubEntity(std::int32_t index) {
    if (index < 0 || index >= CountSubtypes())
        throw ERR_ENTITY;
    return GetSubtype(index + 1);
}

IEntityOv* ToIEntityImpOv::GetSuperEntity() {
    return GetSupertype();
}

IEntityOv* ToIEntityImpOv::GetBaseEntity() {
    return BaseEntity_();
}

// Walks up from this entity, itself included, to the nearest one whose schema name differs from
// the store's. An entity of another schema is therefore its own base, which is what CheckBaseType_
// tests for.
ToEntityOv* ToIEntityImpOv::BaseEntity_() {
    ToStructureOv* store = GetDastru();
    const StringBase& schema = store->SchemaName_();
    ToEntityOv* at = &Self_();
    // A chain longer than the store's entities has come back on itself.
    for (std::int32_t steps = store->CountEntities(); at && steps >= 0; --steps) {
        if (at->SchemaName_() != schema)
            return at;
        at = at->GetSupertype();
    }
    // Reached when the supertypes run out or the step limit ends a cycle. With 3 entities, steps
    // runs from 3 to 0 and allows four looks, one more than a chain without repeats can need.
    return nullptr;
}

IModelOv* ToIEntityImpOv::GetModel() {
    return GetDastru();
}

StringBase ToIEntityImpOv::GetQualifier(const StringBase& name) {
    // The CreateAttribute forms that take an entity pointer rely on this qualifier to get the
    // referenced entity's internal name.
    if (name == kOldName)
        return GetEntityName();
    if (name == kAbstract)
        return StringBase(GetAbstract() ? u"true" : u"false");
    throw ERR_NO_DATA;
}

void ToIEntityImpOv::SetQualifier(const StringBase& name, const StringBase& value) {
    CheckProtection_();
    // Only the abstract qualifier can be changed, and only with these two exact spellings; other
    // names, the old name included, and other values throw ERR_NO_DATA.
    if (name == kAbstract && (value == u"true" || value == u"false")) {
        SetAbstract(value == u"true" ? 1 : 0);
        return;
    }
    throw ERR_NO_DATA;
}

StringBase ToIEntityImpOv::MapAttributeName(const StringBase& name) {
    // Leads from the alias to the stored name; MapAttributeBaseName goes the opposite way.
    return GetDastru()->GetNameMap().ConvertAttributeName(&Self_(), name, ToNameMapOv::TO_NAME);
}

StringBase ToIEntityImpOv::MapAttributeBaseName(const StringBase& name) {
    return GetDastru()->GetNameMap().ConvertAttributeName(&Self_(), name, ToNameMapOv::TO_ALIAS);
}

// Checks shared by the creating operations.

void ToIEntityImpOv::CheckRange_(std::int64_t min, std::int64_t max) {
    // A max of -1 means no limit. 0 to 1, 2 to 5 and 1 to -1 pass, while 5 to 2 and 0 to 0 throw.
    // The INT32_MAX bounds keep the casts in MapCardinality from losing digits.
    const bool fits = min >= 0 && min <= INT32_MAX && max >= -1 && max <= INT32_MAX;
    if (!fits || (max < min && max != -1) || (min == 0 && max == 0))
        throw ERR_RANGE;
}

void ToIEntityImpOv::CheckBaseType_() {
    // True for an entity of a schema other than the store's, which may not be given attributes
    // here. An entity with no base at all passes.
    if (BaseEntity_() == &Self_())
        throw ERR_ENTITY_NOT_ALLOWED;
}

ToEntityOv* ToIEntityImpOv::DerivationBase_() {
    // The direct supertype itself has to be the base entity. If A is below B and B is below C, and
    // only C has another schema, B can derive attributes from C, but A cannot, because its
    // supertype B is not the base.
    ToEntityOv* super = GetSupertype();
    if (!super || super != BaseEntity_())
        throw ERR_SUPERTYPE_LIST;
    return super;
}

void ToIEntityImpOv::SetDefaultValues_(ToAttributeOv* attribute, const ToGenValsOv* defaults) {
    // Null leaves the attribute's defaults as they are, whereas an array with no values, handled
    // further down, removes them.
    if (!defaults)
        return;
    std::int32_t lower = 0, upper = 0;
    attribute->GetSize(&lower, &upper);
    // Both sizes must be 1, so a lower size of 0 is refused like a sequence is, and an empty array
    // does not get round the test.
    if (lower != 1 || upper != 1)
        throw ERR_AGGREGATE;
    const std::int32_t count = defaults->GetCount();
    if (count == 0) {
        attribute->SetDefaults(nullptr);
        return;
    }
    IEnumOv* enumeration = attribute->GetEnumeration();
    if (!enumeration) {
        ThrowIfFailed(attribute->SetDefaults(defaults));
        return;
    }
    // Values of an enumerated attribute arrive as strings, and what is stored is the name the
    // enumeration returns for each, not the caller's own spelling.
    if (defaults->GetType() != TYP_STRING)
        throw ERR_TYPE_MISMATCH;
    std::vector<StringBase> spelled;
    spelled.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i)
        spelled.push_back(enumeration->GetEnumName(defaults->GetString(i)));
    const ToGenValsOv converted(TYP_STRING, count, spelled.data());
    ThrowIfFailed(attribute->SetDefaults(&converted));
}

void ToIEntityImpOv::AddAttributeToSubtypes_(const ToAttributeOv& attribute) {
    // Starts with this entity, so a cycle leading back here does not add the attribute a second
    // time.
    std::unordered_set<const ToEntityOv*> visited{&Self_()};
    CopyIntoSubtypes_(Self_(), attribute, visited);
}

void ToIEntityImpOv::CopyIntoSubtypes_(ToEntityOv& entity, const ToAttributeOv& attribute,
                                       std::unordered_set<const ToEntityOv*>& visited) {
    for (std::int32_t n = 1; n <= entity.CountSubtypes(); ++n) {
        ToEntityOv* sub = entity.GetSubtype(n);
        // A diamond reaches an entity twice and a cycle comes back: one copy each.
        if (!visited.insert(sub).second)
            continue;
        ThrowIfFailed(sub->AddAttribute(attribute));
        // Set whatever mark the source carries: below an attribute marked 2 the copies hold 1, so
        // GetBaseAttribute does not take them for derived ones.
        sub->OwnAttribute_(attribute.GetName())->SetAttrBez(ATTR_INHERITED, 1);
        CopyIntoSubtypes_(*sub, attribute, visited);
    }
}

// Creating attributes.

IAttributeOv* ToIEntityImpOv::CreateValueAttribute_(const StringBase& name, cValTypOv type,
                                                    IEnumOv* enumeration, std::int64_t min,
                                                    std::int64_t max, const ToGenValsOv* defaults) {
    const Cardinality c = MapCardinality(min, max);
    // Callers pass either a plain type with a null enumeration or TYP_STRING with an enumeration
    // they have checked.
    if (type == TYP_STRING && enumeration)
        ThrowIfFailed(AddAttribute(name, enumeration, c.aggregate, c.lower, c.upper));
    else
        ThrowIfFailed(AddAttribute(name, type, c.aggregate, c.lower, c.upper));
    ThrowIfFailed(AttachAttrSpecifier(name, u"OPTIONAL", c.optional));
    ToAttributeOv* attribute = OwnAttribute_(name);
    SetDefaultValues_(attribute, defaults);
    // Comes last, so the subtypes are given the attribute with its specifier and defaults already
    // in place.
    AddAttributeToSubtypes_(*attribute);
    return attribute;
}

IAttributeOv* ToIEntityImpOv::CreateAttribute(const StringBase& name, cValTypOv type,
                                              std::int64_t min, std::int64_t max) {
    return CreateAttributeWithValue(name, type, min, max, nullptr);
}

IAttributeOv* ToIEntityImpOv::CreateAttributeWithValue(const StringBase& name, cValTypOv type,
                                                       std::int64_t min, std::int64_t max,
                                                       const ToGenValsOv* defaults) {
    CheckProtection_();
    CheckBaseType_();
    CheckRange_(min, max);
    // A reference needs an entity to point to, which this form has no parameter for; the overloads
    // taking an entity or its name create those.
    if (type == TYP_NONE || type == TYP_REF || type == TYP_BLOB)
        throw ERR_TYPE_MISMATCH;
    return CreateValueAttribute_(name, type, nullptr, min, max, defaults);
}

IAttributeOv* ToIEntityImpOv::CreateAttribute(const StringBase& name, IEnumOv* enumeration,
                                              std::int64_t min, std::int64_t max) {
    return CreateAttributeWithValue(name, enumeration, min, max, nullptr);
}

IAttributeOv* ToIEntityImpOv::CreateAttributeWithValue(const StringBase& name, IEnumOv* enumeration,
                                                       std::int64_t min, std::int64_t max,
                                                       const ToGenValsOv* defaults) {
    CheckProtection_();
    CheckBaseType_();
    CheckRange_(min, max);
    // Has to be caught here: CreateValueAttribute_ would take a null enumeration as a request for
    // a plain string attribute.
    if (!enumeration)
        throw ERR_ENUMERATION;
    return CreateValueAttribute_(name, TYP_STRING, enumeration, min, max, defaults);
}

IAttributeOv* ToIEntityImpOv::CreateAttribute(const StringBase& name,
                                              const StringBase& referencedEntityName,
                                              std::int64_t min, std::int64_t max,
                                              IAttributeOv::cRefTypeOv kind) {
    CheckProtection_();
    CheckBaseType_();
    CheckRange_(min, max);
    // Looks up the store's own name for the entity, not an alias.
    ToEntityOv* referenced = GetDastru()->GetEntityByName(referencedEntityName);
    if (!referenced)
        throw ERR_ENTITY;
    const Cardinality c = MapCardinality(min, max);
    ThrowIfFailed(AddAttribute(name, referenced, c.aggregate, c.lower, c.upper));
    ThrowIfFailed(AttachAttrSpecifier(name, u"OPTIONAL", c.optional));
    // Kind 1 is stored as 1 and any other value as 2.
    ThrowIfFailed(AttachAttrSpecifier(name, u"REFTYPE", kind == 1 ? 1 : 2));
    ToAttributeOv* attribute = OwnAttribute_(name);
    AddAttributeToSubtypes_(*attribute);
    return attribute;
}

// The referenced entity is named by its internal name: its application name may be an alias
// that the store's own lookup does not know.
IAttributeOv* ToIEntityImpOv::CreateAttribute(const StringBase& name, IEntityOv* referencedEntity,
                                              std::int64_t min, std::int64_t max,
                                              IAttributeOv::cRefTypeOv kind) {
    // Checked before the pointer, so a protected model reports its protection even for a null
    // entity; the overload called at the end checks again.
    CheckProtection_();
    if (!referencedEntity)
        throw ERR_ENTITY;
    return CreateAttribute(name, referencedEntity->GetQualifier(kOldName), min, max, kind);
}

IAttributeOv* ToIEntityImpOv::CreateAttribute(const StringBase& name, const StringBase& baseName) {
    return CreateAttributeWithValue(name, baseName, nullptr);
}

IAttributeOv* ToIEntityImpOv::CreateAttributeWithValue(const StringBase& name,
                                                       const StringBase& baseName,
                                                       const ToGenValsOv* defaults) {
    CheckProtection_();
    // Runs before the checks in CreateDerived_, so an entity with no supertype gets
    // ERR_SUPERTYPE_LIST first.
    ToEntityOv* baseEntity = DerivationBase_();
    // The base entity looks baseName up as an application name and throws when it has no such
    // attribute.
    return CreateDerived_(name, baseEntity, baseEntity->GetAttribute(baseName), defaults);
}

IAttributeOv* ToIEntityImpOv::CreateAttribute(const StringBase& name, IAttributeOv* baseAttribute) {
    return CreateAttributeWithValue(name, baseAttribute, nullptr);
}

IAttributeOv* ToIEntityImpOv::CreateAttributeWithValue(const StringBase& name,
                                                       IAttributeOv* baseAttribute,
                                                       const ToGenValsOv* defaults) {
    // The null entity leaves it to CreateDerived_ to find the base entity, after its own checks.
    return CreateDerived_(name, nullptr, baseAttribute, defaults);
}

IAttributeOv* ToIEntityImpOv::CreateDerived_(const StringBase& name, ToEntityOv* baseEntity,
                                             IAttributeOv* baseAttribute,
                                             const ToGenValsOv* defaults) {
    CheckProtection_();
    CheckBaseType_();
    if (!baseAttribute)
        throw ERR_ATTR_NOT_FOUND;
    // The requested name will be an alias, so it is tested against the application names, and
    // before anything has been added.
    if (GetAttributeNoThrow(name))
        throw ERR_NAME_EXISTS;
    if (!baseEntity)
        baseEntity = DerivationBase_();
    // Membership by pointer: a foreign attribute is never taken for one of the base entity's.
    const std::int32_t n =
        baseEntity->GetAttributeIndex(static_cast<const IAttributeOv*>(baseAttribute));
    if (n == 0)
        throw ERR_ENTITY;
    // The attribute is taken from the base entity by its position, so the caller's interface
    // pointer need not be cast down.
    const ToAttributeOv& source = *baseEntity->GetAttributInfo(n);
    ThrowIfFailed(AddAttribute(source));
    ToAttributeOv* copy = OwnAttribute_(source.GetName());
    // The mark 2 is what GetBaseAttribute looks for when it leads back to the base entity's
    // attribute.
    copy->SetAttrBez(ATTR_INHERITED, 2);
    // If the base attribute is stored as Width and name is Size, the entity holds an attribute
    // Width and the map leads from Size to it.
    GetDastru()->GetNameMap().AddAttribute(&Self_(), name, source.GetName());
    SetDefaultValues_(copy, defaults);
    AddAttributeToSubtypes_(*copy);
    return copy;
}

IAttributeOv* ToIEntityImpOv::CreateAttribute(const StringBase& name, const StringBase& baseName,
                                              const StringBase& referencedEntityName) {
    CheckProtection_();
    CheckBaseType_();
    ToEntityOv* baseEntity = DerivationBase_();
    // The attribute is built anew and not copied, because it refers to another entity; its stored
    // name, cardinality and reference kind are taken over from the base one by one.
    auto* base = static_cast<ToAttributeOv*>(baseEntity->GetAttribute(baseName));
    if (GetAttributeNoThrow(name))
        throw ERR_NAME_EXISTS;
    ToEntityOv* referenced = GetDastru()->GetEntityByName(referencedEntityName);
    if (!referenced)
        throw ERR_ENTITY;
    std::int64_t min = 0, max = 0;
    base->GetCardinality(min, max);
    // Needs no CheckRange_, since the values come from 32-bit sizes. Sizes 1 and 0 were read as 1
    // to -1 and turn back into a sequence with sizes 1 and 0.
    const Cardinality c = MapCardinality(min, max);
    ThrowIfFailed(AddAttribute(base->GetName(), referenced, c.aggregate, c.lower, c.upper));
    ToAttributeOv* attribute = OwnAttribute_(base->GetName());
    attribute->SetAttrBez(ATTR_INHERITED, 2);
    attribute->SetAttrBez(ATTR_REFTYPE, base->GetAttrBez(ATTR_REFTYPE));
    GetDastru()->GetNameMap().AddAttribute(&Self_(), name, base->GetName());
    // Follows the two marks, so the subtypes' copies are made from an attribute that already has
    // its reference kind.
    AddAttributeToSubtypes_(*attribute);
    return attribute;
}

IAttributeOv* ToIEntityImpOv::CreateAttribute(const StringBase& name, const StringBase& baseName,
                                              IEntityOv* referencedEntity) {
    CheckProtection_();
    // Tested before the call below, which asks the entity for its internal name.
    if (!referencedEntity)
        throw ERR_ENTITY;
    return CreateAttribute(name, baseName, referencedEntity->GetQualifier(kOldName));
}

} // namespace Orvel
