// Hands out the no-value markers of the store whose model made it; one new object per request,
// destroyed by its last Release.
#pragma once

#include "foundation/Com.h"
#include "foundation/MivosrApi.h"
#include "values/ValTypOv.h"

namespace Orvel {

class ToGenValsOv;

// {F28F34E8-70B6-432D-9964-1210926142EA}
inline constexpr ko::com::Guid IID_IKernelSettingsOv = {
    0xF28F34E8, 0x70B6, 0x432D, {0x99, 0x64, 0x12, 0x10, 0x92, 0x61, 0x42, 0xEA}};

// Slots 0 to 2 come from IUnknown, then GetNoValue (3).
class MIVOSR_API IKernelSettingsOv : public ko::com::IUnknown {
public:
    // For the codes 1 to 8 values receives the store's no-value marker of that type as its one
    // value; any other code leaves values unchanged.
    virtual void MIVOSR_CALL GetNoValue(const cValTypOv& type, ToGenValsOv& values) = 0;

protected:
    ~IKernelSettingsOv() = default;
};

} // namespace Orvel
