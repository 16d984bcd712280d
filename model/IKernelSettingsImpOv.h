// The kernel settings of a store: its no-value marker of each value type. One new object per
// request to a model; it reads that store's converter, so it must not outlive the store, and it
// destroys itself at zero.
#pragma once

#include "foundation/MivosrApi.h"
#include "model/IKernelSettingsOv.h"

#include <cstdint>

namespace Orvel {

class ToConvertOv;

class MIVOSR_API IKernelSettingsImpOv final
    : public ko::com::SelfReleasingObject<IKernelSettingsImpOv, IKernelSettingsOv,
                                          IID_IKernelSettingsOv> {
    // Release destroys it through the private destructor.
    friend SelfReleasingObject;

public:
    // The converter is the store's; it is not owned.
    explicit IKernelSettingsImpOv(const ToConvertOv* converter) noexcept : converter_(converter) {}

    void MIVOSR_CALL GetNoValue(const cValTypOv& type, ToGenValsOv& values) override;

private:
    ~IKernelSettingsImpOv() = default;

    const ToConvertOv* converter_;
};

} // namespace Orvel
