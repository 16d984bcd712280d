// When channel values leave memory for the swap file, and whether the disk has room for them.
#pragma once

#include "foundation/MivosrApi.h"
#include "foundation/StringBase.h"
#include "values/ValTypOv.h"

#include <cstdint>

// Whether a vector channel growing from oldCount to newCount values should move into the swap
// cache. swapMode -1 never swaps, 1 always (beyond one chunk), any other value decides by the
// available physical memory: a growth swaps when it would take more than (100 - sharePercent)
// percent of it or leave less than reserveBytes. Only short, long, float and double channels
// swap.
MIVOSR_API bool ShouldSwapChannel(std::int32_t oldCount, std::int32_t newCount,
                                  Orvel::cValTypOv valueType, std::int32_t chunkSetting,
                                  std::int32_t swapMode, std::int64_t reserveBytes,
                                  std::int32_t sharePercent);

// Whether the file system of folder has room for the values added by growing from oldCount to
// newCount: their bytes, a 1/32 margin for the flags and the file's own data, and 300,000 bytes
// more. False for an empty folder or one whose free space cannot be queried.
MIVOSR_API bool HasDiskSpaceForSwap(std::int32_t newCount, std::int32_t oldCount,
                                    Orvel::cValTypOv valueType, const ko::xel::StringBase& folder);
