// The kernel settings of a store: its no-value marker of each value type. One new object per
// request to a model; it reads that store's converter, so it must not outlive the store, and it
// destroys itself at zero.
#pragma once

#include "foundation/MemAlloc.h"
#include "foundation/MivosrApi.h"
#include "model/IKernelSettingsOv.h"

#include <cstddef>
#include <cstdint>

namespace Orvel {

class ToConvertOv;

class MIVOSR_API IKernelSettingsImpOv final : public IKernelSettingsOv {
public:
    // The converter is the store's; it is not owned.
    explicit IKernelSettingsImpOv(const ToConvertOv* converter) noexcept : converter_(converter) {}
    IKernelSettingsImpOv(const IKernelSettingsImpOv&) = delete;
    IKernelSettingsImpOv& operator=(const IKernelSettingsImpOv&) = delete;

    static void* operator new(std::size_t bytes) { return ko::xel::MemAlloc(bytes); }
    static void operator delete(void* p) noexcept { ko::xel::MemFree(p); }

    ko::com::HRESULT MIVOSR_CALL QueryInterface(const ko::com::Guid& iid, void** object) override;
    std::uint32_t MIVOSR_CALL AddRef() override;
    // At zero the object destroys itself.
    std::uint32_t MIVOSR_CALL Release() override;
    void MIVOSR_CALL GetNoValue(const cValTypOv& type, ToGenValsOv& values) override;

private:
    ~IKernelSettingsImpOv() = default;

    const ToConvertOv* converter_;
    std::int32_t count_ = 1;
};

} // namespace Orvel
