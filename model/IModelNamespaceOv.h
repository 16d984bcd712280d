// A namespace view of a model: the model's 26 operations, where the names of entities and
// enumerations carry the view's prefix and the lists show only what is tagged with the view, then
// the view's own prefix, URI and model.
#pragma once

#include "foundation/MivosrApi.h"
#include "foundation/StringBase.h"
#include "model/IModelOv.h"

namespace Orvel {

// {3436000B-9060-4625-890D-CF20BAC52C70}
inline constexpr ko::com::Guid IID_IModelNamespaceOv = {
    0x3436000B, 0x9060, 0x4625, {0x89, 0x0D, 0xCF, 0x20, 0xBA, 0xC5, 0x2C, 0x70}};

// Slots 0 to 25 are those of IModelOv, then GetPrefix (26), GetUri (27), GetModel (28).
class MIVOSR_API IModelNamespaceOv : public IModelOv {
public:
    virtual ko::xel::StringBase MIVOSR_CALL GetPrefix() = 0;
    virtual ko::xel::StringBase MIVOSR_CALL GetUri() = 0;
    // The model the namespace belongs to; no reference added.
    virtual IModelOv* MIVOSR_CALL GetModel() const = 0;

protected:
    ~IModelNamespaceOv() = default;
};

} // namespace Orvel
