// The swap settings and swap-file state of one store, handed by reference to the vector channels
// of that store: what ShouldSwapChannel reads, what the ToChaSwapOv constructor takes, and the
// pool of records that destroyed channels left for reuse. The store owns one, its SetGlobals
// writes the settings, and its teardown is the only place that closes the pooled records and
// the swap file family.
#pragma once

#include "foundation/MivosrApi.h"
#include "foundation/StringBase.h"
#include "foundation/Vector.h"

#include <cstdint>

class ToChaSwapOv;

struct ToSwapStateOv {
    // -1 never swaps, 1 always (beyond one chunk), any other value decides by free memory.
    std::int32_t swapMode = -1;
    // Bytes of physical memory a growth must leave free.
    std::int64_t reserveBytes = 50000000;
    // Percent of the free physical memory a growth may not exceed the rest of.
    std::int32_t sharePercent = 20;
    // Values per swap chunk.
    std::int32_t chunkSetting = 4096;
    // HDF5 identifier of the open swap file family; -1 while none is open.
    std::int64_t swapFileId = -1;
    // Numbers the datasets the store's records create in the family.
    std::int32_t datasetCounter = 0;
    // Folder of the swap file family, ending in a separator; empty: no swapping.
    ko::xel::StringBase folder;
    // Name pattern of the family's members; empty until the family is created.
    ko::xel::StringBase pattern;
    // While set, a destroyed vector channel hands its record to the pool.
    std::int32_t poolingFlag = 1;
    // Records released by destroyed channels, owned here until reused or closed.
    ko::xel::Vector<ToChaSwapOv*> pool;
};

// The end of a store's swap side: every pooled record closed and freed, then the swap file
// closed and its member files deleted. Vectors destroyed later must not pool (poolingFlag 0).
MIVOSR_API void CloseSwapState(ToSwapStateOv& state);
