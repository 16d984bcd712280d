/*
 * Two memory queries: one lists the heap regions as a flat series of numbers, the other finds out
 * by trial whether a channel's blocks could be allocated. Both report failure through their bool
 * result, and the trial keeps no memory.
 */
#include "values/ChannelAllocCheck.h"

#include "foundation/MemAlloc.h"
#include "foundation/osdep/HeapRegions.h"
#include "values/GibWertLaenge.h"

#include <vector>

namespace ko::orvel {

// Each region takes two entries, base then size, so region i sits at 2i and 2i+1. If reading
// fails, the caller's vector keeps its old contents.
bool GetHeapRegions(ko::xel::Vector<std::uintptr_t>& regions) {
    std::vector<ko::xel::osdep::HeapRegion> found;
    if (!ko::xel::osdep::ReadHeapRegions(found)) {
        return false;
    }
    regions.Clear();
    regions.Reserve(static_cast<std::uint32_t>(2 * found.size()));
    for (const ko::xel::osdep::HeapRegion& region : found) {
        regions.PushBack(region.base);
        regions.PushBack(region.size);
    }
    return true;
}

bool ChannelAllocCheck(Orvel::cValTypOv valueType, std::int32_t count) {
    if ((valueType != Orvel::TYP_F64 && valueType != Orvel::TYP_STRING) || count < 0) {
        return false;
    }
    // The three blocks are tried as a channel of that size would need them.
    std::size_t values = 0;
    if (__builtin_mul_overflow(static_cast<std::size_t>(count),
                               static_cast<std::size_t>(Orvel::GibWertLaenge(valueType)),
                               &values) ||
        __builtin_add_overflow(values, std::size_t(24), &values)) {
        return false;
    }
    // Ten doubles, for example, try blocks of 10 * 8 + 24 = 104, 20 and 10 bytes.
    const std::size_t sizes[] = {values, 2 * static_cast<std::size_t>(count),
                                 static_cast<std::size_t>(count)};
    // Entries the loop never reaches after a failure stay null.
    void* blocks[3] = {};
    bool allocated = true;
    for (int i = 0; i < 3 && allocated; ++i) {
        blocks[i] = ko::xel::MemAllocPlain(sizes[i]);
        allocated = blocks[i] != nullptr || sizes[i] == 0;
    }
    // Runs after success and failure alike, so blocks obtained before a failed one are released
    // too.
    for (void* block : blocks) {
        ko::xel::MemFree(block);
    }
    return allocated;
}

} // namespace ko::orvel
