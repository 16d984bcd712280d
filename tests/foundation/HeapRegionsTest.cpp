/*
 * Checks how the text of a process memory map becomes a list of heap regions, and that the list
 * read for the running process is usable. The first two tests feed fixed text to the parser, one
 * with good lines and one with malformed ones. The last reads the real map and looks up live
 * allocations in it through Contains.
 */
#include "foundation/osdep/HeapRegions.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

using ko::xel::osdep::HeapRegion;

namespace {

// Compares by subtraction after the lower bound check, so the difference can't wrap and no end
// address is computed. The end is exclusive: with base 0x1000 and size 0x1000, 0x1fff is inside
// and 0x2000 is not.
bool Contains(const std::vector<HeapRegion>& regions, const void* address) {
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    for (const HeapRegion& region : regions) {
        if (at >= region.base && at - region.base < region.size) {
            return true;
        }
    }
    return false;
}

TEST(HeapRegions, ParsesBrkHeapAndAnonymousReadWriteMappingsOnly) {
    const char* maps =
        "55c40bfdd000-55c40bfdf000 r--p 00000000 fe:00 247134                     /usr/bin/cat\n"
        "55c40bfe8000-55c40bfe9000 rw-p 0000a000 fe:00 247134                     /usr/bin/cat\n"
        "55c441bf2000-55c441c13000 rw-p 00000000 00:00 0                          [heap]\n"
        "7f0ae4fa9000-7f0ae4fcb000 rw-p 00000000 00:00 0 \n"
        "7f0ae5000000-7f0ae5001000 ---p 00000000 00:00 0\n"
        "7f0ae5029000-7f0ae502c000 rw-p 00000000 00:00 0\n"
        "7ffd1a2b0000-7ffd1a2d1000 rw-p 00000000 00:00 0                          [stack]\n"
        "7f0ae5100000-7f0ae5200000 rw-s 00000000 00:05 1234                       /dev/zero "
        "(deleted)\n";
    std::vector<HeapRegion> regions;
    ASSERT_TRUE(ko::xel::osdep::ParseHeapRegions(maps, regions));
    // Of the eight mappings, the file-backed, inaccessible, stack and shared ones are dropped.
    // Order follows the text, and a size is end minus start: 0x55c441c13000 - 0x55c441bf2000 =
    // 0x21000.
    ASSERT_EQ(regions.size(), 3u);
    EXPECT_EQ(regions[0].base, 0x55c441bf2000u);
    EXPECT_EQ(regions[0].size, 0x21000u);
    EXPECT_EQ(regions[1].base, 0x7f0ae4fa9000u);
    EXPECT_EQ(regions[1].size, 0x22000u);
    EXPECT_EQ(regions[2].base, 0x7f0ae5029000u);
    EXPECT_EQ(regions[2].size, 0x3000u);
}

TEST(HeapRegions, MalformedLineFailsAndClears) {
    const char* bad[] = {
        "zz-10 rw-p 00000000 00:00 0\n",
        "20-10 rw-p 00000000 00:00 0\n",
        "10-20 rw-p\n",
    };
    for (const char* maps : bad) {
        SCOPED_TRACE(maps);
        // The list starts with an entry so that the emptiness check proves the failed parse
        // cleared it.
        std::vector<HeapRegion> regions{{1, 2}};
        EXPECT_FALSE(ko::xel::osdep::ParseHeapRegions(maps, regions));
        EXPECT_TRUE(regions.empty());
    }
}

TEST(HeapRegions, ThisProcessRegionsHoldSmallAndLargeBlocks) {
    const auto small = std::make_unique<char[]>(64);
    const auto large = std::make_unique<char[]>(16 << 20); // beyond malloc's mmap threshold
    std::vector<HeapRegion> regions;
    ASSERT_TRUE(ko::xel::osdep::ReadHeapRegions(regions));
    EXPECT_TRUE(Contains(regions, small.get()));
    EXPECT_TRUE(Contains(regions, large.get()));
}

} // namespace
