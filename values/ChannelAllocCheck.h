// Two probes a host may use to judge the memory situation before it creates large channels.
#pragma once

#include "foundation/MivosrApi.h"
#include "foundation/Vector.h"
#include "values/ValTypOv.h"

#include <cstdint>

namespace ko::orvel {

// Fills regions (cleared first) with pairs (first address, size in bytes) of the memory regions
// that hold the heap's blocks. False, with regions untouched, when they cannot be read.
MIVOSR_API bool GetHeapRegions(ko::xel::Vector<std::uintptr_t>& regions);

// Whether a channel of count values of type 6 (double) or 8 (string) could be allocated: tries
// count x element size + 24 bytes, then count x 2 and count bytes, and frees them again. False
// for every other type, a negative count, or a size beyond the address space.
MIVOSR_API bool ChannelAllocCheck(Orvel::cValTypOv valueType, std::int32_t count);

} // namespace ko::orvel
