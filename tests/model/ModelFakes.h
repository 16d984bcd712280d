// Test doubles for the model base: a small model derived from ToIModelImpOv, and an enumeration
// and a namespace that count their references and destroy themselves at zero, as the real ones
// do, reporting every Release and their destruction to a tally the test owns.
#pragma once

#include "model/IModelNamespaceOv.h"
#include "model/ToIModelImpOv.h"
#include "model/ToNameMapOv.h"
#include "values/ErrCodeOv.h"
#include "values/IEnumOv.h"

#include <cstdint>
#include <functional>

struct ReleaseTally {
    int releases = 0;
    int destroyed = 0;
};

// A model without a store. It opens the protected list members to the tests and can give a
// reference back from its destructor, as the plugin bridge does during a store's teardown.
class TestModel final : public Orvel::ToIModelImpOv {
public:
    explicit TestModel(int* destroyed = nullptr, bool releaseWhileDestroyed = false)
        : destroyed_(destroyed), releaseWhileDestroyed_(releaseWhileDestroyed) {}
    ~TestModel() override {
        if (destroyed_ != nullptr)
            ++*destroyed_;
        if (releaseWhileDestroyed_)
            Release();
    }

    using ToIModelImpOv::AppendNamespace_;
    using ToIModelImpOv::InsertEnum_;
    using ToIModelImpOv::RemoveNamespace_;

    // A model without a store: no entities.
    std::int32_t CountEntities() const override { return 0; }
    ToEntityOv* GetEntityByIndex(std::int32_t) const override { return nullptr; }
    ToEntityOv* GetEntityByName(const ko::xel::StringBase&) const override { return nullptr; }
    ToEntityOv* CreateSubEntity(const ko::xel::StringBase&, ToEntityOv*, std::int32_t) override {
        return nullptr;
    }
    ToEntityOv* CreateSubEntityWithoutAttributes(const ko::xel::StringBase&, ToEntityOv*,
                                                 std::int32_t) override {
        return nullptr;
    }
    ToStructureOv* GetDastru() override { return nullptr; }
    const Orvel::ToNameMapOv& GetNameMap() const override { return nameMap_; }
    Orvel::cErrCodeOv DeleteEntityByName(const ko::xel::StringBase&) override {
        return Orvel::ERR_ENTITY;
    }

private:
    Orvel::ToNameMapOv nameMap_{nullptr};
    int* destroyed_;
    bool releaseWhileDestroyed_;
};

// Runs call and answers the result code it threw (ERR_OK when none).
inline Orvel::cErrCodeOv ThrownCode(const std::function<void()>& call) {
    try {
        call();
    } catch (Orvel::cErrCodeOv code) {
        return code;
    }
    return Orvel::ERR_OK;
}

// The reference count of a model or other object, read without changing it.
template <class Counted> std::uint32_t CountOf(Counted& object) {
    object.AddRef();
    return object.Release();
}

// Common counting of the two fakes: count 1 at creation, destroyed by the Release to zero.
template <class Interface> class SelfDestroying : public Interface {
public:
    explicit SelfDestroying(ReleaseTally& tally) : tally_(tally) {}

    ko::com::HRESULT QueryInterface(const ko::com::Guid&, void** object) override {
        *object = nullptr;
        return ko::com::E_NOINTERFACE;
    }
    std::uint32_t AddRef() override { return static_cast<std::uint32_t>(++count_); }
    std::uint32_t Release() override {
        ++tally_.releases;
        const int count = --count_;
        if (count == 0)
            delete this;
        return static_cast<std::uint32_t>(count);
    }

protected:
    virtual ~SelfDestroying() { ++tally_.destroyed; }

private:
    ReleaseTally& tally_;
    int count_ = 1;
};

class FakeEnum final : public SelfDestroying<Orvel::IEnumOv> {
public:
    FakeEnum(ReleaseTally& tally, const char16_t* name) : SelfDestroying(tally), name_(name) {}

    ko::xel::StringBase GetName() override { return name_; }
    ko::xel::StringBase GetEnumName(const ko::xel::StringBase&) override { Unused(); }
    ko::xel::StringBase GetEnumName(std::int32_t) override { Unused(); }
    std::int32_t GetEnumValue(const ko::xel::StringBase&) override { Unused(); }
    std::int32_t CountItems() override { return 0; }
    ko::xel::StringBase GetItemName(std::int32_t) override { Unused(); }
    std::int32_t GetItemValue(std::int32_t) override { Unused(); }
    void AppendItem(const ko::xel::StringBase&) override { Unused(); }
    void CreateItem(const ko::xel::StringBase&, std::int32_t) override { Unused(); }
    void AddItem(const ko::xel::StringBase&, const std::int32_t*) override { Unused(); }
    Orvel::IModelOv* GetModel() override { return nullptr; }
    bool IsBaseElement() override { return false; }
    Orvel::IModelNamespaceOv* GetNamespace() override { return nullptr; }
    bool IsValidEnumName(const ko::xel::StringBase&) override { return false; }
    bool IsValidEnumValue(std::int32_t) override { return false; }

private:
    [[noreturn]] static void Unused() { throw Orvel::ERR_NOT_SUPPORTED; }
    ko::xel::StringBase name_;
};

// A namespace with a prefix and a URI; the model operations of the view are not used here.
class FakeNamespace final : public SelfDestroying<Orvel::IModelNamespaceOv> {
public:
    using S = ko::xel::StringBase;
    using IEntityOv = Orvel::IEntityOv;
    using IEnumOv = Orvel::IEnumOv;
    using IModelNamespaceOv = Orvel::IModelNamespaceOv;

    FakeNamespace(ReleaseTally& tally, const char16_t* prefix, const char16_t* uri)
        : SelfDestroying(tally), prefix_(prefix), uri_(uri) {}

    S GetPrefix() override { return prefix_; }
    S GetUri() override { return uri_; }
    Orvel::IModelOv* GetModel() const override { return nullptr; }

    std::int32_t CountEntityItems() const override { Unused(); }
    IEntityOv* GetEntityItem(std::int32_t) const override { Unused(); }
    IEntityOv* GetEntity(const S&) const override { Unused(); }
    IEntityOv* GetEntityNoThrow(const S&) const override { Unused(); }
    IEntityOv* CreateEntity(const S&, const S&, cDerivationType) override { Unused(); }
    IEntityOv* CreateEntity(const S&, IEntityOv*, cDerivationType) override { Unused(); }
    void RemoveEntity(const S&) override { Unused(); }
    std::int32_t CountEnumItems() const override { Unused(); }
    IEnumOv* GetEnumItem(std::int32_t) const override { Unused(); }
    IEnumOv* GetEnum(const S&) const override { Unused(); }
    IEnumOv* CreateEnum(const S&) override { Unused(); }
    void DeleteEnum(const S&) override { Unused(); }
    void CreateBaseModel(const S&, const S&) override { Unused(); }
    S MapAttributeName(const S&, const S&) const override { Unused(); }
    S MapAttributeBaseName(const S&, const S&) const override { Unused(); }
    IModelNamespaceOv* CreateNamespace(const S&, const S&) override { Unused(); }
    IModelNamespaceOv* CreateNamespaceNoThrow(const S&, const S&) override { Unused(); }
    IModelNamespaceOv* GetNamespaceByPrefix(const S&) const override { Unused(); }
    IModelNamespaceOv* GetNamespaceByUri(const S&) const override { Unused(); }
    IModelNamespaceOv* GetNamespaceByPrefixNoThrow(const S&) const override { Unused(); }
    IModelNamespaceOv* GetNamespaceByUriNoThrow(const S&) const override { Unused(); }
    std::int32_t CountNamespaceItems() const override { Unused(); }
    IModelNamespaceOv* GetNamespaceItem(std::int32_t) const override { Unused(); }

private:
    [[noreturn]] static void Unused() { throw Orvel::ERR_NOT_SUPPORTED; }
    S prefix_;
    S uri_;
};
