// The second interface of every model: the process-wide installation folder and plugin-library
// folder, which plugin loading puts in front of library file names.
#pragma once

#include "foundation/Com.h"
#include "foundation/MivosrApi.h"
#include "foundation/StringBase.h"

namespace Orvel {

// {918663F1-4C71-4495-8C9A-56FC48295807}
inline constexpr ko::com::Guid IID_IKroInfoOv = {
    0x918663F1, 0x4C71, 0x4495, {0x8C, 0x9A, 0x56, 0xFC, 0x48, 0x29, 0x58, 0x07}};

// Slots 0 to 2 come from IUnknown, then GetKroBinDir (3) and GetKroDir (4).
class MIVOSR_API IKroInfoOv : public ko::com::IUnknown {
public:
    // A copy of the plugin-library folder, used as a prefix exactly as stored.
    virtual ko::xel::StringBase MIVOSR_CALL GetKroBinDir() = 0;
    // A copy of the installation folder.
    virtual ko::xel::StringBase MIVOSR_CALL GetKroDir() = 0;

protected:
    ~IKroInfoOv() = default;
};

} // namespace Orvel
