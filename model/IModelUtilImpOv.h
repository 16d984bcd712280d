// The model utility: makes write-protected stores that hold a base model, each destroyed by the
// caller's last Release. One new object per request to a model; it destroys itself at zero.
#pragma once

#include "foundation/MemAlloc.h"
#include "foundation/MivosrApi.h"
#include "model/IModelUtilOv.h"

#include <cstddef>
#include <cstdint>

namespace Orvel {

class MIVOSR_API IModelUtilImpOv final : public IModelUtilOv {
public:
    IModelUtilImpOv() = default;
    IModelUtilImpOv(const IModelUtilImpOv&) = delete;
    IModelUtilImpOv& operator=(const IModelUtilImpOv&) = delete;

    static void* operator new(std::size_t bytes) { return ko::xel::MemAlloc(bytes); }
    static void operator delete(void* p) noexcept { ko::xel::MemFree(p); }

    ko::com::HRESULT MIVOSR_CALL QueryInterface(const ko::com::Guid& iid, void** object) override;
    std::uint32_t MIVOSR_CALL AddRef() override;
    // At zero the object destroys itself.
    std::uint32_t MIVOSR_CALL Release() override;
    // A new store with the base model (81 when none can be made; the builder's failures pass
    // on, and the store is deleted first), write-protected and deleted by its last Release.
    IModelOv* MIVOSR_CALL CreateReadOnlyModel(const ko::xel::StringBase& baseModelName,
                                              const ko::xel::StringBase& version) override;

private:
    ~IModelUtilImpOv() = default;

    std::int32_t count_ = 1;
};

} // namespace Orvel
