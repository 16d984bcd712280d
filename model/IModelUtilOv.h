// Makes write-protected models that hold a base model; one new object per request, destroyed by
// its last Release.
#pragma once

#include "foundation/Com.h"
#include "foundation/MivosrApi.h"
#include "foundation/StringBase.h"

namespace Orvel {

class IModelOv;

// {6A61BA6C-E80F-4106-BF63-F799B3EC13BD}
inline constexpr ko::com::Guid IID_IModelUtilOv = {
    0x6A61BA6C, 0xE80F, 0x4106, {0xBF, 0x63, 0xF7, 0x99, 0xB3, 0xEC, 0x13, 0xBD}};

// Slots 0 to 2 come from IUnknown, then CreateReadOnlyModel (3).
class MIVOSR_API IModelUtilOv : public ko::com::IUnknown {
public:
    // A new write-protected store holding the named base model, with count 1; the caller's last
    // Release destroys it.
    virtual IModelOv* MIVOSR_CALL CreateReadOnlyModel(const ko::xel::StringBase& baseModelName,
                                                      const ko::xel::StringBase& version) = 0;

protected:
    ~IModelUtilOv() = default;
};

} // namespace Orvel
