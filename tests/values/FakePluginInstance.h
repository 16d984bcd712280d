// A plugin instance handle for tests: counts its references and answers a fixed key and entity
// name. It lives on the test's stack; Release never deletes it.
#pragma once

#include "values/IPluginInstanceOv.h"

#include <cstdint>

class FakePluginInstance : public Orvel::IPluginInstanceOv {
public:
    FakePluginInstance(std::uintptr_t key, const char16_t* entityName)
        : key_(key), entityName_(entityName) {}

    ko::com::HRESULT QueryInterface(const ko::com::Guid&, void** object) override {
        *object = nullptr;
        return ko::com::E_NOINTERFACE;
    }
    std::uint32_t AddRef() override { return 1 + ++addRefCalls - releaseCalls; }
    std::uint32_t Release() override { return 1 + addRefCalls - ++releaseCalls; }
    void ReservedSlot3_() override {}
    std::uintptr_t GetKey() override { return key_; }
    ko::xel::StringBase& GetEntityName(ko::xel::StringBase& name) override {
        name = entityName_;
        return name;
    }
    void ReservedSlot6_() override {}
    void ReservedSlot7_() override {}
    ToEntityOv* GetEntity() override { return entity_; }
    void SetEntity(ToEntityOv* entity) override { entity_ = entity; }
    bool IsSame(IPluginInstanceOv* other) override { return other->GetKey() == key_; }

    std::uint32_t addRefCalls = 0;
    std::uint32_t releaseCalls = 0;

private:
    std::uintptr_t key_;
    ko::xel::StringBase entityName_;
    ToEntityOv* entity_ = nullptr;
};
