// The reference-counted entity interface: one entity of a model under its application name, with
// its attributes, sub- and super-entities. Entities belong to their store; counting destroys
// nothing. Failures are thrown as cErrCodeOv values; the changing operations throw 42 while the
// model is write-protected. Cardinalities are min and max, max -1 meaning unbounded.
#pragma once

#include "foundation/Com.h"
#include "foundation/MivosrApi.h"
#include "foundation/StringBase.h"
#include "model/IAttributeOv.h"
#include "values/ValTypOv.h"

#include <cstdint>

namespace Orvel {

class IEnumOv;
class IModelOv;
class IModelNamespaceOv;
class ToGenValsOv;

// {8117551D-A630-4679-A85F-017014E163A5}
inline constexpr ko::com::Guid IID_IEntityOv = {
    0x8117551D, 0xA630, 0x4679, {0xA8, 0x5F, 0x01, 0x70, 0x14, 0xE1, 0x63, 0xA5}};

// The special-entity kind of an entity: which branch of the base model it roots or belongs to.
// A sub-entity takes over its supertype's kind.
enum tSpecialEntityEnumOv : std::int32_t {
    SPECIAL_NONE = 0,
    SPECIAL_INSTANCE_ATTRIBUTE = 1,   // "instance_attribute" and its sub-entities
    SPECIAL_VALUE_SEQUENCE = 2,       // "value_sequence" and its sub-entities
    SPECIAL_LOCAL_COLUMN = 3,         // "aolocalcolumn"
    SPECIAL_SUBMATRIX = 4,            // "aosubmatrix"
    SPECIAL_MEASUREMENT_QUANTITY = 5, // "aomeasurementquantity"
    SPECIAL_MEASUREMENT = 6,          // "aomeasurement"
    SPECIAL_NAME_MAP = 7,             // "name_map" and "attribute_map"
    SPECIAL_BINARY_OBJECT = 8,        // "aokrobinaryobject"
};

// Slots 0 to 2 come from IUnknown; slots 3 to 33 follow in this order, overloads at their places.
class MIVOSR_API IEntityOv : public ko::com::IUnknown {
public:
    virtual ko::xel::StringBase MIVOSR_CALL GetName() = 0;
    virtual std::int32_t MIVOSR_CALL CountAttributeItems() = 0;
    virtual IAttributeOv* MIVOSR_CALL GetAttributeItem(std::int32_t index) = 0;
    virtual IAttributeOv* MIVOSR_CALL GetAttribute(const ko::xel::StringBase& appName) = 0;
    virtual IAttributeOv* MIVOSR_CALL GetAttributeByBaseName(const ko::xel::StringBase& name) = 0;
    virtual IAttributeOv* MIVOSR_CALL GetAttributeNoThrow(const ko::xel::StringBase& appName) = 0;
    virtual IAttributeOv* MIVOSR_CALL
    GetAttributeByBaseNameNoThrow(const ko::xel::StringBase& name) = 0;
    // Slots 10 to 17: derived from a base attribute, as a reference, of an enumeration, of a type.
    virtual IAttributeOv* MIVOSR_CALL CreateAttribute(const ko::xel::StringBase& name,
                                                      const ko::xel::StringBase& baseName) = 0;
    virtual IAttributeOv* MIVOSR_CALL CreateAttribute(const ko::xel::StringBase& name,
                                                      IAttributeOv* baseAttribute) = 0;
    virtual IAttributeOv* MIVOSR_CALL CreateAttribute(const ko::xel::StringBase& name,
                                                      const ko::xel::StringBase& baseName,
                                                      IEntityOv* referencedEntity) = 0;
    virtual IAttributeOv* MIVOSR_CALL
    CreateAttribute(const ko::xel::StringBase& name, const ko::xel::StringBase& baseName,
                    const ko::xel::StringBase& referencedEntityName) = 0;
    virtual IAttributeOv* MIVOSR_CALL CreateAttribute(
        const ko::xel::StringBase& name, const ko::xel::StringBase& referencedEntityName,
        std::int64_t min, std::int64_t max, IAttributeOv::cRefTypeOv kind) = 0;
    virtual IAttributeOv* MIVOSR_CALL CreateAttribute(const ko::xel::StringBase& name,
                                                      IEntityOv* referencedEntity, std::int64_t min,
                                                      std::int64_t max,
                                                      IAttributeOv::cRefTypeOv kind) = 0;
    virtual IAttributeOv* MIVOSR_CALL CreateAttribute(const ko::xel::StringBase& name,
                                                      IEnumOv* enumeration, std::int64_t min,
                                                      std::int64_t max) = 0;
    virtual IAttributeOv* MIVOSR_CALL CreateAttribute(const ko::xel::StringBase& name,
                                                      cValTypOv type, std::int64_t min,
                                                      std::int64_t max) = 0;
    virtual void MIVOSR_CALL RemoveAttribute(const ko::xel::StringBase& name) = 0;
    virtual std::int32_t MIVOSR_CALL CountSubEntities() = 0;
    virtual IEntityOv* MIVOSR_CALL GetSubEntity(std::int32_t index) = 0;
    virtual IEntityOv* MIVOSR_CALL GetSuperEntity() = 0;
    virtual IEntityOv* MIVOSR_CALL GetBaseEntity() = 0;
    virtual IModelOv* MIVOSR_CALL GetModel() = 0;
    virtual ko::xel::StringBase MIVOSR_CALL GetQualifier(const ko::xel::StringBase& name) = 0;
    virtual void MIVOSR_CALL SetQualifier(const ko::xel::StringBase& name,
                                          const ko::xel::StringBase& value) = 0;
    virtual ko::xel::StringBase MIVOSR_CALL MapAttributeName(const ko::xel::StringBase& name) = 0;
    virtual ko::xel::StringBase MIVOSR_CALL
    MapAttributeBaseName(const ko::xel::StringBase& name) = 0;
    virtual tSpecialEntityEnumOv MIVOSR_CALL IsSpecialEntity() = 0;
    virtual IModelNamespaceOv* MIVOSR_CALL GetNamespace() = 0;
    // Slots 30 to 33: as slots 10, 11, 16 and 17 with default values (null: none).
    virtual IAttributeOv* MIVOSR_CALL CreateAttributeWithValue(const ko::xel::StringBase& name,
                                                               const ko::xel::StringBase& baseName,
                                                               const ToGenValsOv* defaults) = 0;
    virtual IAttributeOv* MIVOSR_CALL CreateAttributeWithValue(const ko::xel::StringBase& name,
                                                               IAttributeOv* baseAttribute,
                                                               const ToGenValsOv* defaults) = 0;
    virtual IAttributeOv* MIVOSR_CALL CreateAttributeWithValue(const ko::xel::StringBase& name,
                                                               IEnumOv* enumeration,
                                                               std::int64_t min, std::int64_t max,
                                                               const ToGenValsOv* defaults) = 0;
    virtual IAttributeOv* MIVOSR_CALL CreateAttributeWithValue(const ko::xel::StringBase& name,
                                                               cValTypOv type, std::int64_t min,
                                                               std::int64_t max,
                                                               const ToGenValsOv* defaults) = 0;

protected:
    ~IEntityOv() = default;
};

} // namespace Orvel
