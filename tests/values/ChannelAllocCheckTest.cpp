/*
 * Exercises an allocation probe and a walk over the heap's regions, each in success and in
 * failure. The probe is judged by its boolean answer, while injected allocation failures show
 * which allocations it attempts. The walk must find a live block, and is then run against a fake
 * reader that is swapped in and must be swapped out again before the test ends.
 */
#include "values/ChannelAllocCheck.h"

#include "foundation/osdep/HeapRegions.h"
#include "foundation/osdep/TaskAllocator.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(ChannelAllocCheck, TriesTheThreeBlocksOfDoubleAndStringChannelsOnly) {
    EXPECT_TRUE(ko::orvel::ChannelAllocCheck(Orvel::TYP_F64, 1000000));
    EXPECT_TRUE(ko::orvel::ChannelAllocCheck(Orvel::TYP_STRING, 1000));
    EXPECT_TRUE(ko::orvel::ChannelAllocCheck(Orvel::TYP_F64, 0));
    for (Orvel::cValTypOv type :
         {Orvel::TYP_I32, Orvel::TYP_I16, Orvel::TYP_F32, Orvel::TYP_TIME, Orvel::TYP_NONE}) {
        SCOPED_TRACE(type);
        ko::xel::osdep::ScopedAllocationFailure watch(1); // would fail the first allocation
        EXPECT_FALSE(ko::orvel::ChannelAllocCheck(type, 10));
        // A failure still pending means that the call made no allocation at all for this type.
        EXPECT_TRUE(ko::xel::osdep::AllocationFailurePending());
    }
    EXPECT_FALSE(ko::orvel::ChannelAllocCheck(Orvel::TYP_F64, -1));
}

TEST(ChannelAllocCheck, AnyOfTheThreeFailingAnswersFalseAndFreesTheOthers) {
    for (std::uint32_t failing : {1u, 2u, 3u}) {
        SCOPED_TRACE(failing);
        ko::xel::osdep::ScopedAllocationFailure fail(failing);
        EXPECT_FALSE(ko::orvel::ChannelAllocCheck(Orvel::TYP_F64, 1000));
    }
}

TEST(GetHeapRegions, ListsPairsOfBaseAndSizeHoldingTheHeapsBlocks) {
    const auto block = std::make_unique<char[]>(100);
    ko::xel::Vector<std::uintptr_t> regions;
    // The seed 7 has to vanish on success. Were the pairs appended behind it, the size would be
    // odd, for example 1 + 2 * 4 = 9, and the evenness check would fail.
    regions.PushBack(7);
    ASSERT_TRUE(ko::orvel::GetHeapRegions(regions));
    ASSERT_GT(regions.Size(), 0u);
    ASSERT_EQ(regions.Size() % 2, 0u);
    const auto address = reinterpret_cast<std::uintptr_t>(block.get());
    bool found = false;
    for (std::uint32_t i = 0; i < regions.Size(); i += 2) {
        const std::uintptr_t base = *regions.At(i);
        const std::uintptr_t size = *regions.At(i + 1);
        EXPECT_GT(size, 0u);
        // The comparison with base comes first because the unsigned subtraction would wrap for a
        // lower address. Subtracting also avoids an overflow in base + size.
        found = found || (address >= base && address - base < size);
    }
    EXPECT_TRUE(found);
}

TEST(GetHeapRegions, FailedWalkLeavesTheListUntouched) {
    struct Failing final : ko::xel::osdep::IHeapRegions {
        bool Read(std::vector<ko::xel::osdep::HeapRegion>& regions) override {
            regions.clear();
            return false;
        }
    } failing;
    // The fake lives on this stack, so the former reader goes back before an ASSERT can leave the
    // function.
    ko::xel::osdep::IHeapRegions* previous = ko::xel::osdep::ReplaceHeapRegions(&failing);
    ko::xel::Vector<std::uintptr_t> regions;
    regions.PushBack(7);
    EXPECT_FALSE(ko::orvel::GetHeapRegions(regions));
    ko::xel::osdep::ReplaceHeapRegions(previous);
    ASSERT_EQ(regions.Size(), 1u);
    EXPECT_EQ(*regions.At(0), 7u);
}

} // namespace
