// The model utility: makes write-protected stores that hold a base model, each destroyed by the
// caller's last Release. One new object per request to a model; it destroys itself at zero.
#pragma once

#include "foundation/MivosrApi.h"
#include "model/IModelUtilOv.h"

#include <cstdint>

namespace Orvel {

class MIVOSR_API IModelUtilImpOv final
    : public ko::com::SelfReleasingObject<IModelUtilImpOv, IModelUtilOv, IID_IModelUtilOv> {
    // Release destroys it through the private destructor.
    friend SelfReleasingObject;

public:
    IModelUtilImpOv() = default;

    // A new store with the base model (81 when none can be made; the builder's failures pass
    // on, and the store is deleted first), write-protected and deleted by its last Release.
    IModelOv* MIVOSR_CALL CreateReadOnlyModel(const ko::xel::StringBase& baseModelName,
                                              const ko::xel::StringBase& version) override;

private:
    ~IModelUtilImpOv() = default;
};

} // namespace Orvel
