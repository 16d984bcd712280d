#include "model/ToIModelImpOv.h"

#include "model/BaseModel.h"
#include "model/IAttributeOv.h"
#include "model/IEntityOv.h"
#include "model/IKernelSettingsImpOv.h"
#include "model/IModelNamespaceOv.h"
#include "model/IModelUtilImpOv.h"
#include "model/ToEntityOv.h"
#include "model/ToIEnumImpOv.h"
#include "model/ToIModelNamespaceImpOv.h"
#include "model/ToNameMapOv.h"
#include "model/ToStructureOv.h"
#include "values/ErrCodeOv.h"
#include "values/IEnumOv.h"

#include <algorithm>
#include <limits>
#include <new>
#include <utility>

namespace Orvel {

using ko::xel::StringBase;

namespace {

// The process-wide folders, made on first use so no other library object's construction order
// matters; they last until the library is unloaded.
struct KroDirectories {
    StringBase kroDir;
    StringBase kroBinDir;
};

KroDirectories& Directories() {
    static KroDirectories directories;
    return directories;
}

// What a throwing twin answers: the object its NoThrow form found, or the code when it found none.
template <class T> T* FoundOrThrow(T* found, cErrCodeOv code) {
    if (found == nullptr)
        throw code;
    return found;
}

// The first entry in list order whose field equals text exactly, or null.
template <class Entry>
const Entry* FirstWith(const ko::xel::Vector<Entry>& list, StringBase Entry::*field,
                       const StringBase& text) {
    for (const Entry* entry = list.Begin(); entry != list.End(); ++entry) {
        if (entry->*field == text)
            return entry;
    }
    return nullptr;
}

// Takes the entry that holds object out of the list; false when none does. The model's reference
// on the object is the caller's to release.
template <class Entry, class Object>
bool Unlist(ko::xel::Vector<Entry>& list, Object* Entry::*field, Object* object) noexcept {
    for (std::uint32_t i = 0; i < list.Size(); ++i) {
        if (list.At(i)->*field == object) {
            list.Erase(i);
            return true;
        }
    }
    return false;
}

// The version number of a version text: blanks, then decimal digits up to the first other
// character (0 when there are none). A number beyond the 32-bit range saturates rather than
// wrapping round to some small version.
std::int32_t VersionOfText(const StringBase& text) {
    const char16_t* at = text.CStr();
    while (*at == u' ')
        ++at;
    constexpr std::int32_t kMost = std::numeric_limits<std::int32_t>::max();
    std::int32_t version = 0;
    for (; *at >= u'0' && *at <= u'9'; ++at) {
        const std::int32_t digit = *at - u'0';
        version = version > (kMost - digit) / 10 ? kMost : version * 10 + digit;
    }
    return version;
}

// The attribute a new element below a base element takes over.
const StringBase kInstanceAttributes(u"instance_attributes");
// The entity qualifier that answers the internal name.
const StringBase kOldName(u"<oldname/>");

// An index of the interface (from 0) as a position in a list of count items; code thrown for any
// other index.
std::uint32_t ListIndex(std::int32_t index, std::int32_t count, cErrCodeOv code) {
    if (index < 0 || index >= count)
        throw code;
    return static_cast<std::uint32_t>(index);
}

// A new self-releasing object, entered in one of the model's lists by keep. When either runs out
// of memory, the object is released again (which destroys it) and 81 thrown.
template <class Object, class Keep, class... Arguments>
Object* NewKept(Keep keep, Arguments&&... arguments) {
    Object* object = nullptr;
    try {
        object = new Object(std::forward<Arguments>(arguments)...);
        keep(object);
    } catch (const std::bad_alloc&) {
        if (object)
            object->Release();
        throw ERR_NO_MEMORY;
    }
    return object;
}

} // namespace

void SetKroDirectories(const StringBase& kroDir, const StringBase& kroBinDir) {
    StringBase newKroDir(kroDir);
    StringBase newKroBinDir(kroBinDir);
    Directories().kroDir.Swap(newKroDir);
    Directories().kroBinDir.Swap(newKroBinDir);
}

ToIModelImpOv::ToIModelImpOv() = default;

ToIModelImpOv::~ToIModelImpOv() {
    // Views a host still holds must not reach the model once it is gone.
    for (NamespaceEntry_* entry = namespaces_.Begin(); entry != namespaces_.End(); ++entry)
        DetachView_(entry->nameSpace);
    while (madeEnums_) {
        ToIEnumImpOv* made = madeEnums_;
        madeEnums_ = made->nextMade_;
        made->Detach_();
    }
    // Taken out of the members first, so that whatever a Release sets off finds empty lists.
    ko::xel::Vector<EnumEntry_> enumerations;
    enumerations.Swap(enumerations_);
    for (EnumEntry_* entry = enumerations.Begin(); entry != enumerations.End(); ++entry)
        entry->enumeration->Release();
    ko::xel::Vector<NamespaceEntry_> namespaces;
    namespaces.Swap(namespaces_);
    for (NamespaceEntry_* entry = namespaces.Begin(); entry != namespaces.End(); ++entry)
        entry->nameSpace->Release();
}

ko::com::HRESULT ToIModelImpOv::QueryInterface(const ko::com::Guid& iid, void** object) {
    if (object == nullptr)
        return ko::com::E_POINTER;
    *object = nullptr;
    // IID_IAttributeOv is IID_IModelOv, so an attribute request answers the model too.
    if (iid == IID_IModelOv || iid == ko::com::IID_IUnknown)
        *object = static_cast<IModelOv*>(this);
    else if (iid == IID_IKroInfoOv)
        *object = static_cast<IKroInfoOv*>(this);
    else if (iid == IID_IModelUtilOv || iid == IID_IKernelSettingsOv)
        return NewAuxiliary_(iid, object);
    else
        return ko::com::E_NOINTERFACE;
    AddRef();
    return ko::com::S_OK;
}

// The counter wraps through unsigned arithmetic: it is allowed to run below zero.
std::uint32_t ToIModelImpOv::AddRef() {
    count_ = static_cast<std::int32_t>(static_cast<std::uint32_t>(count_) + 1u);
    return static_cast<std::uint32_t>(count_);
}

ko::com::HRESULT ToIModelImpOv::NewAuxiliary_(const ko::com::Guid& iid, void** object) {
    ToStructureOv* store = GetDastru();
    try {
        if (iid == IID_IModelUtilOv)
            *object = static_cast<IModelUtilOv*>(new IModelUtilImpOv);
        else if (store)
            *object =
                static_cast<IKernelSettingsOv*>(new IKernelSettingsImpOv(store->GetConverter()));
    } catch (const std::bad_alloc&) {
        return ko::com::E_NOINTERFACE;
    }
    // Each new object holds its own count of 1; the model gains no reference.
    return *object ? ko::com::S_OK : ko::com::E_NOINTERFACE;
}

std::uint32_t ToIModelImpOv::Release() {
    count_ = static_cast<std::int32_t>(static_cast<std::uint32_t>(count_) - 1u);
    if (deleteOnRelease_ && count_ == 0) {
        // Off first, so a Release made during the teardown cannot destroy the model again.
        deleteOnRelease_ = false;
        delete this;
        return 0;
    }
    return static_cast<std::uint32_t>(count_);
}

void ToIModelImpOv::SetModelWriteProtection(bool writeProtected) noexcept {
    writeProtected_ = writeProtected;
}

void ToIModelImpOv::CheckProtection() const {
    if (writeProtected_)
        throw ERR_WRITE_PROTECTED;
}

void ToIModelImpOv::DeleteOnRelease(const bool& deleteOnRelease) noexcept {
    deleteOnRelease_ = deleteOnRelease;
}

std::int32_t ToIModelImpOv::CountEntityItems() const {
    return CountEntities();
}

IEntityOv* ToIModelImpOv::GetEntityItem(std::int32_t index) const {
    // Compared before adding 1, so the largest index cannot overflow.
    ToEntityOv* entity =
        index >= 0 && index < CountEntities() ? GetEntityByIndex(index + 1) : nullptr;
    return FoundOrThrow<IEntityOv>(entity, ERR_ENTITY);
}

IEntityOv* ToIModelImpOv::GetEntity(const StringBase& name) const {
    return FoundOrThrow(GetEntityNoThrow(name), ERR_ENTITY);
}

IEntityOv* ToIModelImpOv::GetEntityNoThrow(const StringBase& name) const {
    return GetEntityByNameNoThrow_(name);
}

ToEntityOv* ToIModelImpOv::GetEntityByNameNoThrow_(const StringBase& name) const {
    return GetEntityByName(GetNameMap().ConvertEntityNameEx(name, ToNameMapOv::TO_NAME));
}

IEntityOv* ToIModelImpOv::CreateEntity(const StringBase& name, const StringBase& baseEntityName,
                                       cDerivationType derivation) {
    return CreateEntity(name, baseEntityName, derivation, nullptr);
}

IEntityOv* ToIModelImpOv::CreateEntity(const StringBase& name, IEntityOv* baseEntity,
                                       cDerivationType derivation) {
    return CreateEntity(name, baseEntity, derivation, nullptr);
}

IEntityOv* ToIModelImpOv::CreateEntity(const StringBase& name, const StringBase& baseEntityName,
                                       cDerivationType derivation, IModelNamespaceOv* nameSpace) {
    CheckProtection();
    return CreateEntity_(name, GetEntityByNameNoThrow_(baseEntityName), derivation, nameSpace);
}

IEntityOv* ToIModelImpOv::CreateEntity(const StringBase& name, IEntityOv* baseEntity,
                                       cDerivationType derivation, IModelNamespaceOv* nameSpace) {
    CheckProtection();
    if (baseEntity == nullptr)
        return nullptr;
    // By its internal name: its application name could be another entity's alias.
    return CreateEntity_(name, GetEntityByName(baseEntity->GetQualifier(kOldName)), derivation,
                         nameSpace);
}

ToEntityOv* ToIModelImpOv::CreateEntity_(const StringBase& name, ToEntityOv* base,
                                         cDerivationType derivation, IModelNamespaceOv* nameSpace) {
    if (base == nullptr)
        throw ERR_SUPERTYPE_LIST;
    ToEntityOv* entity = nullptr;
    if (derivation == FULL_SUB_ENTITY) {
        entity = FoundOrThrow(CreateSubEntity(name, base, 0), ERR_ENTITY);
    } else if (derivation == DERIVED_FROM_BASE_ELEMENT) {
        if (base->GetBaseEntity() != base)
            throw ERR_SUPERTYPE_LIST;
        const ToAttributeOv* instanceAttributes =
            base->GetAttributInfo(base->GetAttributeIndex(kInstanceAttributes));
        if (!instanceAttributes)
            throw ERR_WRITE_PROTECTED;
        entity = FoundOrThrow(CreateSubEntityWithoutAttributes(name, base, 0), ERR_ENTITY);
        const cErrCodeOv added = entity->AddAttribute(*instanceAttributes);
        if (added != ERR_OK)
            throw added;
    } else {
        throw ERR_ENTITY;
    }
    entity->SetNamespace(nameSpace);
    return entity;
}

void ToIModelImpOv::RemoveEntity(const StringBase& name) {
    CheckProtection();
    const cErrCodeOv result = DeleteEntityByName(name);
    if (result != ERR_OK)
        throw result;
}

std::int32_t ToIModelImpOv::CountEnumItems() const {
    return static_cast<std::int32_t>(enumerations_.Size());
}

IEnumOv* ToIModelImpOv::GetEnumItem(std::int32_t index) const {
    return enumerations_.At(ListIndex(index, CountEnumItems(), ERR_ENUMERATION))->enumeration;
}

IEnumOv* ToIModelImpOv::GetEnum(const StringBase& name) const {
    return FoundOrThrow(GetEnumIfExists(name), ERR_ENUMERATION);
}

IEnumOv* ToIModelImpOv::GetEnumIfExists(const StringBase& name) const {
    const EnumEntry_* entry = GetEnum_(name);
    return entry == enumerations_.End() ? nullptr : entry->enumeration;
}

IEnumOv* ToIModelImpOv::CreateEnum(const StringBase& name) {
    return CreateEnum(name, nullptr);
}

IEnumOv* ToIModelImpOv::CreateEnum(const StringBase& name, IModelNamespaceOv* nameSpace) {
    CheckProtection();
    if (GetEnum_(name) != enumerations_.End())
        throw ERR_ENUMERATION;
    return NewKept<ToIEnumImpOv>([&](ToIEnumImpOv* made) { InsertEnum_(made); }, this, name,
                                 nameSpace);
}

void ToIModelImpOv::DeleteEnum(const StringBase& name) {
    CheckProtection();
    EnumEntry_* entry = GetEnum_(name);
    if (entry == enumerations_.End())
        throw ERR_ENUMERATION;
    IEnumOv* enumeration = entry->enumeration;
    // Out of the list before the release, which may destroy the enumeration.
    enumerations_.Erase(static_cast<std::uint32_t>(entry - enumerations_.Begin()));
    enumeration->Release();
}

void ToIModelImpOv::CreateBaseModel(const StringBase& name, const StringBase& version) {
    CheckProtection();
    if (name.EqualsNoCase(u"ASAM"))
        BuildBaseModel(GetDastru(), VersionOfText(version));
    else if (name.EqualsNoCase(basemodel::kNamespaceUri))
        BuildBaseModel(GetDastru(), VersionOfText(version) == 64 ? 1064 : 26);
    else if (name.EqualsNoCase(u"EXP"))
        throw ERR_NOT_SUPPORTED;
    else
        CreateKROModel_(name);
}

// The serialising plugin is driven once plugin libraries can be loaded.
void ToIModelImpOv::CreateKROModel_(const StringBase&) {
    throw ERR_NOT_SUPPORTED;
}

StringBase ToIModelImpOv::MapAttributeName(const StringBase& entityName,
                                           const StringBase& attributeName) const {
    auto* entity = static_cast<ToEntityOv*>(GetEntity(entityName));
    return GetNameMap().ConvertAttributeName(entity, attributeName, ToNameMapOv::TO_NAME);
}

StringBase ToIModelImpOv::MapAttributeBaseName(const StringBase& entityName,
                                               const StringBase& attributeName) const {
    auto* entity = static_cast<ToEntityOv*>(GetEntity(entityName));
    return GetNameMap().ConvertAttributeName(entity, attributeName, ToNameMapOv::TO_ALIAS);
}

IModelNamespaceOv* ToIModelImpOv::CreateNamespace(const StringBase& prefix, const StringBase& uri) {
    return FoundOrThrow(CreateNamespaceNoThrow(prefix, uri), ERR_WRITE_PROTECTED);
}

IModelNamespaceOv* ToIModelImpOv::CreateNamespaceNoThrow(const StringBase& prefix,
                                                         const StringBase& uri) {
    CheckProtection();
    if (GetNamespaceByUriNoThrow_(uri))
        return nullptr;
    return NewKept<ToIModelNamespaceImpOv>(
        [&](ToIModelNamespaceImpOv* made) { AppendNamespace_(made); }, this, prefix, uri);
}

IModelNamespaceOv* ToIModelImpOv::GetNamespaceByPrefix(const StringBase& prefix) const {
    return FoundOrThrow(GetNamespaceByPrefixNoThrow(prefix), ERR_WRITE_PROTECTED);
}

IModelNamespaceOv* ToIModelImpOv::GetNamespaceByUri(const StringBase& uri) const {
    return FoundOrThrow(GetNamespaceByUriNoThrow(uri), ERR_WRITE_PROTECTED);
}

IModelNamespaceOv* ToIModelImpOv::GetNamespaceByPrefixNoThrow(const StringBase& prefix) const {
    return GetNamespaceByPrefixNoThrow_(prefix);
}

IModelNamespaceOv* ToIModelImpOv::GetNamespaceByUriNoThrow(const StringBase& uri) const {
    return GetNamespaceByUriNoThrow_(uri);
}

std::int32_t ToIModelImpOv::CountNamespaceItems() const {
    return static_cast<std::int32_t>(namespaces_.Size());
}

IModelNamespaceOv* ToIModelImpOv::GetNamespaceItem(std::int32_t index) const {
    return namespaces_.At(ListIndex(index, CountNamespaceItems(), ERR_RANGE))->nameSpace;
}

StringBase ToIModelImpOv::GetKroBinDir() {
    return Directories().kroBinDir;
}

StringBase ToIModelImpOv::GetKroDir() {
    return Directories().kroDir;
}

void ToIModelImpOv::InsertEnum_(IEnumOv* enumeration) {
    EnumEntry_ entry{enumeration->GetName(), enumeration};
    // Behind the names equal without regard to case, so such names keep their creation order.
    const EnumEntry_* bound =
        std::upper_bound(enumerations_.Begin(), enumerations_.End(), entry.name,
                         [](const StringBase& name, const EnumEntry_& listed) {
                             return name.LessNoCase(listed.name);
                         });
    enumerations_.Insert(static_cast<std::uint32_t>(bound - enumerations_.Begin()), entry);
}

void ToIModelImpOv::AppendNamespace_(IModelNamespaceOv* nameSpace) {
    namespaces_.PushBack(NamespaceEntry_{nameSpace->GetPrefix(), nameSpace->GetUri(), nameSpace});
}

void ToIModelImpOv::RemoveEnum_(IEnumOv* enumeration) noexcept {
    if (Unlist(enumerations_, &EnumEntry_::enumeration, enumeration))
        enumeration->Release();
}

void ToIModelImpOv::RemoveNamespace_(IModelNamespaceOv* nameSpace) noexcept {
    if (Unlist(namespaces_, &NamespaceEntry_::nameSpace, nameSpace)) {
        DetachView_(nameSpace);
        nameSpace->Release();
    }
}

void ToIModelImpOv::DetachView_(IModelNamespaceOv* nameSpace) noexcept {
    if (auto* view = dynamic_cast<ToIModelNamespaceImpOv*>(nameSpace))
        view->Detach_();
}

ToIModelImpOv::EnumEntry_* ToIModelImpOv::GetEnum_(const StringBase& name) {
    return const_cast<EnumEntry_*>(static_cast<const ToIModelImpOv*>(this)->GetEnum_(name));
}

const ToIModelImpOv::EnumEntry_* ToIModelImpOv::GetEnum_(const StringBase& name) const {
    const EnumEntry_* end = enumerations_.End();
    const EnumEntry_* entry = std::lower_bound(
        enumerations_.Begin(), end, name, [](const EnumEntry_& listed, const StringBase& asked) {
            return listed.name.LessNoCase(asked);
        });
    for (; entry != end && !name.LessNoCase(entry->name); ++entry) {
        if (entry->name == name)
            return entry;
    }
    return end;
}

IModelNamespaceOv* ToIModelImpOv::GetNamespaceByPrefixNoThrow_(const StringBase& prefix) const {
    const NamespaceEntry_* entry = FirstWith(namespaces_, &NamespaceEntry_::prefix, prefix);
    return entry == nullptr ? nullptr : entry->nameSpace;
}

IModelNamespaceOv* ToIModelImpOv::GetNamespaceByUriNoThrow_(const StringBase& uri) const {
    const NamespaceEntry_* entry = FirstWith(namespaces_, &NamespaceEntry_::uri, uri);
    return entry == nullptr ? nullptr : entry->nameSpace;
}

void ToIModelImpOv::CopyModelImpElements(ToIModelImpOv* target) {
    CopyNamespaces(target);
    CopyEnumerations(target);
}

void ToIModelImpOv::CopyNamespaces(ToIModelImpOv* target) {
    try {
        for (NamespaceEntry_* entry = namespaces_.Begin(); entry != namespaces_.End(); ++entry) {
            target->CheckProtection();
            // A target that has the URI already (the base model's namespace) keeps its own;
            // stopping there would lose every later namespace.
            if (!target->GetNamespaceByUriNoThrow_(entry->uri))
                target->CreateNamespace(entry->prefix, entry->uri);
        }
    } catch (cErrCodeOv) {
        // The copy ends; the namespaces copied so far stay.
    }
}

void ToIModelImpOv::CopyEnumerations(ToIModelImpOv* target) {
    ToStructureOv* store = target->GetDastru();
    const StringBase saved = store->GetSchema();
    try {
        for (std::uint32_t i = 0; i < enumerations_.Size(); ++i) {
            IEnumOv* source = enumerations_.At(i)->enumeration;
            try {
                CopyEnumeration_(*source, *target);
            } catch (cErrCodeOv) {
                // This one is abandoned; what was made of it stays in the target.
            }
        }
    } catch (...) {
        store->SetSchema(saved);
        throw;
    }
    store->SetSchema(saved);
}

void ToIModelImpOv::CopyEnumeration_(IEnumOv& source, ToIModelImpOv& target) {
    ToStructureOv& store = *target.GetDastru();
    if (const auto* made = dynamic_cast<const ToIEnumImpOv*>(&source))
        store.SetSchema(made->GetSchema());
    IModelNamespaceOv* nameSpace = source.GetNamespace();
    IEnumOv* copy = nameSpace ? target.CreateEnum(source.GetName(),
                                                  target.GetNamespaceByUri(nameSpace->GetUri()))
                              : target.CreateEnum(source.GetName());
    for (std::int32_t k = 0; k < source.CountItems(); ++k) {
        const std::int32_t value = source.GetItemValue(k);
        copy->AddItem(source.GetItemName(k), &value);
    }
}

} // namespace Orvel
