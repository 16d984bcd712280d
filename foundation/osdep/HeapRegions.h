// The address ranges that hold the process's heap blocks, for hosts that want to tell heap
// memory from other memory.
#pragma once

#include "foundation/MivosrApi.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace ko::xel::osdep {

// One virtual-memory region: its first address and its size in bytes.
struct HeapRegion {
    std::uintptr_t base;
    std::uintptr_t size;
};

// Source of heap regions. The process uses the system's; tests put in their own.
class MIVOSR_API IHeapRegions {
public:
    // Fills regions (cleared first); false when the regions cannot be read.
    virtual bool Read(std::vector<HeapRegion>& regions) = 0;

protected:
    ~IHeapRegions() = default;
};

// The heap regions of a /proc/<pid>/maps text: the "[heap]" range of brk and every anonymous
// read-write mapping, which is where malloc places large blocks and its further arenas.
// False (regions cleared) when a line is malformed.
MIVOSR_API bool ParseHeapRegions(std::string_view maps, std::vector<HeapRegion>& regions);

// The heap regions of this process through the current provider (the system's reads
// /proc/self/maps).
MIVOSR_API bool ReadHeapRegions(std::vector<HeapRegion>& regions);

// Puts a provider in (null: the system's again) and answers the one it replaces.
MIVOSR_API IHeapRegions* ReplaceHeapRegions(IHeapRegions* provider);

} // namespace ko::xel::osdep
