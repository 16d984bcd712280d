// Element sizes of the value types.
#pragma once

#include "foundation/MivosrApi.h"
#include "values/ValTypOv.h"

#include <cstdint>

namespace Orvel {

// Element size in bytes of one value of the type: the in-memory object for times and strings, a
// pointer for references, 0 for no type, blobs and unknown codes. Every size computation of the
// library takes its sizes from here.
MIVOSR_API std::int32_t GibWertLaenge(cValTypOv type) noexcept;

} // namespace Orvel
