// The model base of every store: implements IModelOv and IKroInfoOv, counts references, holds the
// write protection and the model's enumerations (sorted by name without regard to case) and
// namespaces (in creation order), each with the model's reference. The store supplies the entity
// operations through the abstract members after the destructor.
#pragma once

#include "foundation/Com.h"
#include "foundation/MivosrApi.h"
#include "foundation/StringBase.h"
#include "foundation/Vector.h"
#include "model/IKroInfoOv.h"
#include "model/IModelOv.h"
#include "values/ErrCodeOv.h"

#include <cstdint>

class ToBaseModelBuilderOv;
class ToEntityOv;
class ToStructureOv;

namespace Orvel {

class IEntityOv;
class IEnumOv;
class IModelNamespaceOv;
class ToIEnumImpOv;
class ToNameMapOv;

class MIVOSR_API ToIModelImpOv : public IModelOv, public IKroInfoOv {
public:
    // Count 1, no write protection, delete on release off, no enumerations or namespaces.
    ToIModelImpOv();
    ToIModelImpOv(const ToIModelImpOv&) = delete;
    ToIModelImpOv& operator=(const ToIModelImpOv&) = delete;

    // Both interfaces count on the model's one counter. The count may fall below zero; only with
    // delete on release set does the Release to zero destroy the model.
    ko::com::HRESULT MIVOSR_CALL QueryInterface(const ko::com::Guid& iid, void** object) override;
    std::uint32_t MIVOSR_CALL AddRef() override;
    std::uint32_t MIVOSR_CALL Release() override;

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

    // Sets or clears the write protection that the changing interface operations check.
    void SetModelWriteProtection(bool writeProtected) noexcept;
    // Throws 42 while the model is write-protected.
    void CheckProtection() const;
    // Whether the Release that brings the count to zero destroys the model.
    void DeleteOnRelease(const bool& deleteOnRelease) noexcept;

    // The full forms behind slots 7 and 8 and the namespace views: the new entity is tagged with
    // the namespace (null: none).
    IEntityOv* CreateEntity(const ko::xel::StringBase& name,
                            const ko::xel::StringBase& baseEntityName, cDerivationType derivation,
                            IModelNamespaceOv* nameSpace);
    IEntityOv* CreateEntity(const ko::xel::StringBase& name, IEntityOv* baseEntity,
                            cDerivationType derivation, IModelNamespaceOv* nameSpace);

    // The enumeration of that exact name, or null.
    IEnumOv* GetEnumIfExists(const ko::xel::StringBase& name) const;

protected:
    // Releases the model's reference on every enumeration and namespace.
    virtual ~ToIModelImpOv();

public:
    // Supplied by the store (entity numbers from 1).
    virtual std::int32_t CountEntities() const = 0;
    virtual ToEntityOv* GetEntityByIndex(std::int32_t n) const = 0;
    virtual ToEntityOv* GetEntityByName(const ko::xel::StringBase& name) const = 0;
    virtual ToEntityOv* CreateSubEntity(const ko::xel::StringBase& name, ToEntityOv* baseEntity,
                                        std::int32_t identifier) = 0;

protected:
    virtual ToEntityOv* CreateSubEntityWithoutAttributes(const ko::xel::StringBase& name,
                                                         ToEntityOv* baseEntity,
                                                         std::int32_t identifier) = 0;

public:
    virtual ToStructureOv* GetDastru() = 0;
    virtual const ToNameMapOv& GetNameMap() const = 0;
    virtual cErrCodeOv DeleteEntityByName(const ko::xel::StringBase& name) = 0;

    // Declared after the store's operations, because under the Itanium ABI an override of a
    // second base's function also takes an entry in the first table, in declaration order.
    ko::xel::StringBase MIVOSR_CALL GetKroBinDir() override;
    ko::xel::StringBase MIVOSR_CALL GetKroDir() override;

    // Each namespace by prefix and URI, in creation order, into a target store; one whose URI
    // the target has is skipped, and a write-protected target ends the copy.
    void CopyNamespaces(ToIModelImpOv* target);
    // Each enumeration in name order with its items and values into a target store, under its
    // own schema name and in the target's namespace of the same URI; one that fails (an
    // existing name) is skipped. The target's schema name is restored on every way out.
    void CopyEnumerations(ToIModelImpOv* target);
    // Namespaces, then enumerations into the target store's model (a store copy).
    void CopyModelImpElements(ToIModelImpOv* target);

    // A new enumeration of that name and namespace (null: none), listed with the model's
    // reference; 27 when the name exists, 81 without memory, 42 while write-protected.
    IEnumOv* CreateEnum(const ko::xel::StringBase& name, IModelNamespaceOv* nameSpace);

protected:
    // Puts an enumeration into the list at its place in name order and takes over the reference
    // the caller holds. No enumeration of exactly that name may be listed. On a throw the list is
    // unchanged and the reference stays with the caller.
    void InsertEnum_(IEnumOv* enumeration);
    // Appends a namespace to the list and takes over the caller's reference; on a throw the list
    // is unchanged and the reference stays with the caller.
    void AppendNamespace_(IModelNamespaceOv* nameSpace);
    // Take a listed enumeration or namespace out of its list and release the model's reference;
    // one that is not listed is left alone. A removed namespace view is detached first, as the
    // destructor detaches them, since a host may still hold it.
    void RemoveEnum_(IEnumOv* enumeration) noexcept;
    void RemoveNamespace_(IModelNamespaceOv* nameSpace) noexcept;

private:
    friend class ToIEnumImpOv;
    // Views create enumerations with their tag.
    friend class ToIModelNamespaceImpOv;

    // A new model utility or kernel settings object for QueryInterface.
    ko::com::HRESULT NewAuxiliary_(const ko::com::Guid& iid, void** object);
    // The entity of that application name: mapped to its internal name, then looked up.
    ToEntityOv* GetEntityByNameNoThrow_(const ko::xel::StringBase& name) const;
    // CreateEntity from its base entity on (32 for null).
    ToEntityOv* CreateEntity_(const ko::xel::StringBase& name, ToEntityOv* base,
                              cDerivationType derivation, IModelNamespaceOv* nameSpace);
    void CopyEnumeration_(IEnumOv& source, ToIModelImpOv& target);
    // A view the model lets go of keeps no pointer to it: a host may still hold the view.
    static void DetachView_(IModelNamespaceOv* nameSpace) noexcept;
    // The base-model builder takes back what a failed build made.
    friend class ::ToBaseModelBuilderOv;

    // The model of another name than the built-in ones, made by the serialising plugin.
    void CreateKROModel_(const ko::xel::StringBase& name);

    // Each name is kept beside its object, because the interfaces answer copies and a lookup
    // would allocate on every comparison.
    struct EnumEntry_ {
        ko::xel::StringBase name;
        IEnumOv* enumeration;
    };
    struct NamespaceEntry_ {
        ko::xel::StringBase prefix;
        ko::xel::StringBase uri;
        IModelNamespaceOv* nameSpace;
    };

    // The entry of the enumeration named exactly name, or the end of the list. Names equal
    // without regard to case sit side by side; the search walks that run for the exact one.
    EnumEntry_* GetEnum_(const ko::xel::StringBase& name);
    const EnumEntry_* GetEnum_(const ko::xel::StringBase& name) const;
    // The first namespace in creation order with exactly that prefix or URI, or null.
    IModelNamespaceOv* GetNamespaceByPrefixNoThrow_(const ko::xel::StringBase& prefix) const;
    IModelNamespaceOv* GetNamespaceByUriNoThrow_(const ko::xel::StringBase& uri) const;

    bool writeProtected_ = false;
    std::int32_t count_ = 1;
    bool deleteOnRelease_ = false;
    ko::xel::Vector<NamespaceEntry_> namespaces_;
    ko::xel::Vector<EnumEntry_> enumerations_;
    // Every live enumeration this model made, listed or not, linked through the enumerations:
    // the model's destructor detaches them, so none that outlives it reaches a model gone.
    ToIEnumImpOv* madeEnums_ = nullptr;
};

// Stores copies of the process-wide installation folder and plugin-library folder, which every
// model answers through IKroInfoOv. Both are empty until the first call.
MIVOSR_API void SetKroDirectories(const ko::xel::StringBase& kroDir,
                                  const ko::xel::StringBase& kroBinDir);

} // namespace Orvel
