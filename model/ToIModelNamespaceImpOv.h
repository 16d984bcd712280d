// A namespace view of a model: a prefix and a URI. Entities and enumerations made through the
// view are named prefix:name in the model and tagged with the view; its lookups add the prefix
// the same way, and its lists show only what carries its tag. The model holds the first
// reference and releases it in its destructor, after detaching the view: a detached view keeps
// its prefix and URI, has no model, lists nothing, finds nothing and takes no changes (42).
#pragma once

#include "foundation/MivosrApi.h"
#include "foundation/StringBase.h"
#include "model/IModelNamespaceOv.h"
#include "values/ErrCodeOv.h"

#include <cstdint>

namespace Orvel {

class ToIModelImpOv;

class MIVOSR_API ToIModelNamespaceImpOv final
    : public ko::com::SelfReleasingObject<ToIModelNamespaceImpOv, IModelNamespaceOv,
                                          IID_IModelNamespaceOv> {
    // Release destroys it through the private destructor.
    friend SelfReleasingObject;
    friend class ToIModelImpOv;

public:
    // Copies the texts; count 1, the model's reference. Made by the model's
    // CreateNamespaceNoThrow.
    ToIModelNamespaceImpOv(ToIModelImpOv* model, const ko::xel::StringBase& prefix,
                           const ko::xel::StringBase& uri);

    // The entities and enumerations tagged with this view, in the model's order.
    std::int32_t MIVOSR_CALL CountEntityItems() const override;
    IEntityOv* MIVOSR_CALL GetEntityItem(std::int32_t index) const override;
    IEntityOv* MIVOSR_CALL GetEntity(const ko::xel::StringBase& name) const override;
    IEntityOv* MIVOSR_CALL GetEntityNoThrow(const ko::xel::StringBase& name) const override;
    IEntityOv* MIVOSR_CALL CreateEntity(const ko::xel::StringBase& name,
                                        const ko::xel::StringBase& baseEntityName,
                                        cDerivationType derivation) override;
    IEntityOv* MIVOSR_CALL CreateEntity(const ko::xel::StringBase& name, IEntityOv* baseEntity,
                                        cDerivationType derivation) override;
    void MIVOSR_CALL RemoveEntity(const ko::xel::StringBase& name) override;
    std::int32_t MIVOSR_CALL CountEnumItems() const override;
    IEnumOv* MIVOSR_CALL GetEnumItem(std::int32_t index) const override;
    IEnumOv* MIVOSR_CALL GetEnum(const ko::xel::StringBase& name) const override;
    IEnumOv* MIVOSR_CALL CreateEnum(const ko::xel::StringBase& name) override;
    void MIVOSR_CALL DeleteEnum(const ko::xel::StringBase& name) override;
    void MIVOSR_CALL CreateBaseModel(const ko::xel::StringBase& name,
                                     const ko::xel::StringBase& version) override;
    ko::xel::StringBase MIVOSR_CALL
    MapAttributeName(const ko::xel::StringBase& entityName,
                     const ko::xel::StringBase& attributeName) const override;
    ko::xel::StringBase MIVOSR_CALL
    MapAttributeBaseName(const ko::xel::StringBase& entityName,
                         const ko::xel::StringBase& attributeName) const override;
    IModelNamespaceOv* MIVOSR_CALL CreateNamespace(const ko::xel::StringBase& prefix,
                                                   const ko::xel::StringBase& uri) override;
    IModelNamespaceOv* MIVOSR_CALL CreateNamespaceNoThrow(const ko::xel::StringBase& prefix,
                                                          const ko::xel::StringBase& uri) override;
    IModelNamespaceOv* MIVOSR_CALL
    GetNamespaceByPrefix(const ko::xel::StringBase& prefix) const override;
    IModelNamespaceOv* MIVOSR_CALL GetNamespaceByUri(const ko::xel::StringBase& uri) const override;
    IModelNamespaceOv* MIVOSR_CALL
    GetNamespaceByPrefixNoThrow(const ko::xel::StringBase& prefix) const override;
    IModelNamespaceOv* MIVOSR_CALL
    GetNamespaceByUriNoThrow(const ko::xel::StringBase& uri) const override;
    std::int32_t MIVOSR_CALL CountNamespaceItems() const override;
    IModelNamespaceOv* MIVOSR_CALL GetNamespaceItem(std::int32_t index) const override;
    ko::xel::StringBase MIVOSR_CALL GetPrefix() override;
    ko::xel::StringBase MIVOSR_CALL GetUri() override;
    IModelOv* MIVOSR_CALL GetModel() const override;

private:
    // After the slots above; reached through Release only.
    virtual ~ToIModelNamespaceImpOv();

    // The model's write protection (42); a detached view takes no changes either.
    void CheckProtection_() const;
    // The name as the model knows it: prefix:name, or name for an empty prefix.
    ko::xel::StringBase AddPrefix_(const ko::xel::StringBase& name) const;
    // The model, or the code thrown when the view is detached.
    ToIModelImpOv& Model_(cErrCodeOv detachedCode) const;
    // Called by the model's destructor.
    void Detach_() noexcept { model_ = nullptr; }

    ToIModelImpOv* model_;
    ko::xel::StringBase prefix_;
    ko::xel::StringBase uri_;
};

} // namespace Orvel
