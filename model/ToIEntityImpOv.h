// The entity interface over an entity: application names through the store's name map,
// numbering from 0, thrown result codes, the model's write protection before every change, and
// the creation of attributes through the interface (value, enumeration, reference and derived
// attributes, each copied into the sub-entities). The one derived class, ToEntityOv, supplies
// the entity's data through the operations declared after the destructor. The count is
// bookkeeping only: entities belong to their store.
#pragma once

#include "foundation/Com.h"
#include "foundation/MivosrApi.h"
#include "foundation/StringBase.h"
#include "model/IEntityOv.h"
#include "values/ErrCodeOv.h"
#include "values/ValTypOv.h"

#include <cstdint>
#include <unordered_set>

class ToAttributeOv;
class ToEntityOv;
class ToStructureOv;

namespace Orvel {

class IEnumOv;
class ToGenValsOv;

class MIVOSR_API ToIEntityImpOv : public ko::com::CountedObject<IEntityOv, IID_IEntityOv> {
public:
    ko::xel::StringBase MIVOSR_CALL GetName() override;
    std::int32_t MIVOSR_CALL CountAttributeItems() override;
    IAttributeOv* MIVOSR_CALL GetAttributeItem(std::int32_t index) override;
    IAttributeOv* MIVOSR_CALL GetAttribute(const ko::xel::StringBase& appName) override;
    IAttributeOv* MIVOSR_CALL GetAttributeByBaseName(const ko::xel::StringBase& name) override;
    IAttributeOv* MIVOSR_CALL GetAttributeNoThrow(const ko::xel::StringBase& appName) override;
    IAttributeOv* MIVOSR_CALL
    GetAttributeByBaseNameNoThrow(const ko::xel::StringBase& name) override;
    IAttributeOv* MIVOSR_CALL CreateAttribute(const ko::xel::StringBase& name,
                                              const ko::xel::StringBase& baseName) override;
    IAttributeOv* MIVOSR_CALL CreateAttribute(const ko::xel::StringBase& name,
                                              IAttributeOv* baseAttribute) override;
    IAttributeOv* MIVOSR_CALL CreateAttribute(const ko::xel::StringBase& name,
                                              const ko::xel::StringBase& baseName,
                                              IEntityOv* referencedEntity) override;
    IAttributeOv* MIVOSR_CALL
    CreateAttribute(const ko::xel::StringBase& name, const ko::xel::StringBase& baseName,
                    const ko::xel::StringBase& referencedEntityName) override;
    IAttributeOv* MIVOSR_CALL CreateAttribute(const ko::xel::StringBase& name,
                                              const ko::xel::StringBase& referencedEntityName,
                                              std::int64_t min, std::int64_t max,
                                              IAttributeOv::cRefTypeOv kind) override;
    IAttributeOv* MIVOSR_CALL CreateAttribute(const ko::xel::StringBase& name,
                                              IEntityOv* referencedEntity, std::int64_t min,
                                              std::int64_t max,
                                              IAttributeOv::cRefTypeOv kind) override;
    IAttributeOv* MIVOSR_CALL CreateAttribute(const ko::xel::StringBase& name, IEnumOv* enumeration,
                                              std::int64_t min, std::int64_t max) override;
    IAttributeOv* MIVOSR_CALL CreateAttribute(const ko::xel::StringBase& name, cValTypOv type,
                                              std::int64_t min, std::int64_t max) override;
    void MIVOSR_CALL RemoveAttribute(const ko::xel::StringBase& name) override;
    std::int32_t MIVOSR_CALL CountSubEntities() override;
    IEntityOv* MIVOSR_CALL GetSubEntity(std::int32_t index) override;
    IEntityOv* MIVOSR_CALL GetSuperEntity() override;
    // Along the last supertypes from this entity, the first whose schema differs from the
    // store's current one; null when the chain ends first or comes back on itself.
    IEntityOv* MIVOSR_CALL GetBaseEntity() override;
    IModelOv* MIVOSR_CALL GetModel() override;
    // "<oldname/>" gives the internal name, "abstract" "true" or "false"; others throw 21.
    ko::xel::StringBase MIVOSR_CALL GetQualifier(const ko::xel::StringBase& name) override;
    void MIVOSR_CALL SetQualifier(const ko::xel::StringBase& name,
                                  const ko::xel::StringBase& value) override;
    ko::xel::StringBase MIVOSR_CALL MapAttributeName(const ko::xel::StringBase& name) override;
    ko::xel::StringBase MIVOSR_CALL MapAttributeBaseName(const ko::xel::StringBase& name) override;
    IAttributeOv* MIVOSR_CALL CreateAttributeWithValue(const ko::xel::StringBase& name,
                                                       const ko::xel::StringBase& baseName,
                                                       const ToGenValsOv* defaults) override;
    IAttributeOv* MIVOSR_CALL CreateAttributeWithValue(const ko::xel::StringBase& name,
                                                       IAttributeOv* baseAttribute,
                                                       const ToGenValsOv* defaults) override;
    IAttributeOv* MIVOSR_CALL CreateAttributeWithValue(const ko::xel::StringBase& name,
                                                       IEnumOv* enumeration, std::int64_t min,
                                                       std::int64_t max,
                                                       const ToGenValsOv* defaults) override;
    IAttributeOv* MIVOSR_CALL CreateAttributeWithValue(const ko::xel::StringBase& name,
                                                       cValTypOv type, std::int64_t min,
                                                       std::int64_t max,
                                                       const ToGenValsOv* defaults) override;

    virtual ~ToIEntityImpOv();

    // Supplied by ToEntityOv (attribute, subtype numbers from 1).
    virtual std::int32_t CountAttributes() const = 0;
    virtual ko::xel::StringBase GetEntityName() const = 0;
    virtual ToAttributeOv* GetAttributInfo(std::int32_t n) const = 0;
    virtual std::int32_t GetAttributeIndex(const ko::xel::StringBase& name) const = 0;
    virtual ToStructureOv* GetDastru() const = 0;
    virtual cErrCodeOv AddAttribute(const ToAttributeOv& attribute) = 0;
    virtual cErrCodeOv AddAttribute(const ko::xel::StringBase& name, IEnumOv* enumeration,
                                    cAggregateDimOv aggregate, std::int32_t lower,
                                    std::int32_t upper) = 0;
    virtual cErrCodeOv AddAttribute(const ko::xel::StringBase& name, ToEntityOv* referenced,
                                    cAggregateDimOv aggregate, std::int32_t lower,
                                    std::int32_t upper) = 0;
    virtual cErrCodeOv AddAttribute(const ko::xel::StringBase& name, cValTypOv type,
                                    cAggregateDimOv aggregate, std::int32_t lower,
                                    std::int32_t upper) = 0;
    virtual cErrCodeOv AttachAttrSpecifier(const ko::xel::StringBase& attributeName,
                                           const ko::xel::StringBase& keyword,
                                           std::int32_t value) = 0;
    virtual std::int32_t CountSubtypes() const = 0;
    virtual ToEntityOv* GetSubtype(std::int32_t n) const = 0;
    virtual ToEntityOv* GetSupertype() const = 0;
    virtual cErrCodeOv DeleteAttribute(const ko::xel::StringBase& name) = 0;
    virtual ko::xel::StringBase GetSchema() const = 0;
    virtual void SetAbstract(std::int32_t abstract) = 0;
    virtual std::int32_t GetAbstract() const = 0;

protected:
    ToIEntityImpOv() = default;

    // 14 unless max is at least min or -1, and not both 0; also for a negative min or a value
    // beyond the 32-bit sizes.
    static void CheckRange_(std::int64_t min, std::int64_t max);
    // 22 for a base element: it takes no new attributes through the interface.
    void CheckBaseType_();
    // Applies defaults (null: none) to a new attribute of cardinality 1..1 (24 otherwise); the
    // items of an enumeration attribute are stored in the enumeration's spelling.
    static void SetDefaultValues_(ToAttributeOv* attribute, const ToGenValsOv* defaults);
    // Copies a new attribute into the sub-entities at every depth with INHERITED 1, each
    // entity once.
    void AddAttributeToSubtypes_(const ToAttributeOv& attribute);

private:
    ToEntityOv& Self_();
    void CheckProtection_();
    ToEntityOv* BaseEntity_();
    // The super-entity when it is the base entity, else 32.
    ToEntityOv* DerivationBase_();
    // The attribute of that internal name, 35 when there is none.
    ToAttributeOv* OwnAttribute_(const ko::xel::StringBase& name);
    ToAttributeOv* FindByAppName_(const ko::xel::StringBase& appName);
    IAttributeOv* CreateValueAttribute_(const ko::xel::StringBase& name, cValTypOv type,
                                        IEnumOv* enumeration, std::int64_t min, std::int64_t max,
                                        const ToGenValsOv* defaults);
    IAttributeOv* CreateDerived_(const ko::xel::StringBase& name, ToEntityOv* baseEntity,
                                 IAttributeOv* baseAttribute, const ToGenValsOv* defaults);
    static void CopyIntoSubtypes_(ToEntityOv& entity, const ToAttributeOv& attribute,
                                  std::unordered_set<const ToEntityOv*>& visited);
};

} // namespace Orvel
