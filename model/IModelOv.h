// The reference-counted model interface: entities, enumerations and namespaces of one data model,
// named by their application names. Every store is a model; a namespace view is one too.
// Returned pointers are borrowed (no reference added). Failures are thrown as cErrCodeOv values;
// the changing operations throw 42 while the model is write-protected.
#pragma once

#include "foundation/Com.h"
#include "foundation/MivosrApi.h"
#include "foundation/StringBase.h"

#include <cstdint>

namespace Orvel {

class IEntityOv;
class IEnumOv;
class IModelNamespaceOv;

// {43580CD3-EFFF-43BA-BB8F-D0B6B26874DA}
inline constexpr ko::com::Guid IID_IModelOv = {
    0x43580CD3, 0xEFFF, 0x43BA, {0xBB, 0x8F, 0xD0, 0xB6, 0xB2, 0x68, 0x74, 0xDA}};

// Slots 0 to 2 come from IUnknown; slots 3 to 25 follow in this order. Items are numbered from 0.
class MIVOSR_API IModelOv : public ko::com::IUnknown {
public:
    // How CreateEntity derives the new entity from its base entity.
    enum cDerivationType : std::int32_t {
        DERIVED_FROM_BASE_ELEMENT = 0, // a new element below a base element, own attributes only
        FULL_SUB_ENTITY = 1,           // a sub-entity with copies of all the base's attributes
    };

    virtual std::int32_t MIVOSR_CALL CountEntityItems() const = 0;
    virtual IEntityOv* MIVOSR_CALL GetEntityItem(std::int32_t index) const = 0;
    virtual IEntityOv* MIVOSR_CALL GetEntity(const ko::xel::StringBase& name) const = 0;
    virtual IEntityOv* MIVOSR_CALL GetEntityNoThrow(const ko::xel::StringBase& name) const = 0;
    virtual IEntityOv* MIVOSR_CALL CreateEntity(const ko::xel::StringBase& name,
                                                const ko::xel::StringBase& baseEntityName,
                                                cDerivationType derivation) = 0;
    virtual IEntityOv* MIVOSR_CALL CreateEntity(const ko::xel::StringBase& name,
                                                IEntityOv* baseEntity,
                                                cDerivationType derivation) = 0;
    virtual void MIVOSR_CALL RemoveEntity(const ko::xel::StringBase& name) = 0;
    virtual std::int32_t MIVOSR_CALL CountEnumItems() const = 0;
    // In name order, without regard to case.
    virtual IEnumOv* MIVOSR_CALL GetEnumItem(std::int32_t index) const = 0;
    virtual IEnumOv* MIVOSR_CALL GetEnum(const ko::xel::StringBase& name) const = 0;
    virtual IEnumOv* MIVOSR_CALL CreateEnum(const ko::xel::StringBase& name) = 0;
    virtual void MIVOSR_CALL DeleteEnum(const ko::xel::StringBase& name) = 0;
    virtual void MIVOSR_CALL CreateBaseModel(const ko::xel::StringBase& name,
                                             const ko::xel::StringBase& version) = 0;
    // Alias to internal attribute name of an entity's attribute, and back.
    virtual ko::xel::StringBase MIVOSR_CALL MapAttributeName(
        const ko::xel::StringBase& entityName, const ko::xel::StringBase& attributeName) const = 0;
    virtual ko::xel::StringBase MIVOSR_CALL MapAttributeBaseName(
        const ko::xel::StringBase& entityName, const ko::xel::StringBase& attributeName) const = 0;
    virtual IModelNamespaceOv* MIVOSR_CALL CreateNamespace(const ko::xel::StringBase& prefix,
                                                           const ko::xel::StringBase& uri) = 0;
    virtual IModelNamespaceOv* MIVOSR_CALL
    CreateNamespaceNoThrow(const ko::xel::StringBase& prefix, const ko::xel::StringBase& uri) = 0;
    virtual IModelNamespaceOv* MIVOSR_CALL
    GetNamespaceByPrefix(const ko::xel::StringBase& prefix) const = 0;
    virtual IModelNamespaceOv* MIVOSR_CALL
    GetNamespaceByUri(const ko::xel::StringBase& uri) const = 0;
    virtual IModelNamespaceOv* MIVOSR_CALL
    GetNamespaceByPrefixNoThrow(const ko::xel::StringBase& prefix) const = 0;
    virtual IModelNamespaceOv* MIVOSR_CALL
    GetNamespaceByUriNoThrow(const ko::xel::StringBase& uri) const = 0;
    virtual std::int32_t MIVOSR_CALL CountNamespaceItems() const = 0;
    // In creation order.
    virtual IModelNamespaceOv* MIVOSR_CALL GetNamespaceItem(std::int32_t index) const = 0;

protected:
    ~IModelOv() = default;
};

} // namespace Orvel
