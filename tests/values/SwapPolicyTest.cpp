/*
 * Checks two decisions about moving a channel's values to a swap file: whether to swap at all, and
 * whether the disk has room for it. Table rows run under a trace that names the failing one, and
 * the memory or free disk figures come from objects that take the place of the installed source
 * for their lifetime and put it back afterwards. A last test asks the real file system.
 */
#include "values/SwapPolicy.h"

#include "foundation/osdep/MemoryStatus.h"
#include "tests/SwapTestSupport.h"

#include <gtest/gtest.h>

using mivosr_test::FixedDiskSpace;
using mivosr_test::Utf16;

namespace {

// Available memory as the test sets it.
class FixedMemory final : public ko::xel::osdep::IMemoryStatus {
public:
    // Installs itself as the memory source and keeps the one it replaced. bytes_ is declared
    // before previous_, so the figure is set before this object becomes reachable.
    explicit FixedMemory(std::uint64_t bytes)
        : bytes_(bytes), previous_(ko::xel::osdep::ReplaceMemoryStatus(this)) {}
    // Restores the replaced source, so nested instances must end in reverse order of creation, as
    // locals do.
    ~FixedMemory() { ko::xel::osdep::ReplaceMemoryStatus(previous_); }
    std::uint64_t AvailablePhysicalBytes() override { return bytes_; }

private:
    std::uint64_t bytes_;
    ko::xel::osdep::IMemoryStatus* previous_;
};

constexpr std::int64_t kReserve = 50000000; // the store's defaults
constexpr std::int32_t kShare = 20;
constexpr std::int32_t kAutomatic = 0;
constexpr std::int32_t kAlways = 1;
constexpr std::int32_t kNever = -1;

// The threshold of 4096 is exclusive: 4096 values stay in memory, 4097 are swapped if the type is
// I16, I32, F32 or F64. With 1 TiB reported as available, a shortage of memory cannot be what
// makes the forced rows swap.
TEST(ShouldSwapChannel, ForcedAndNeverModesLookOnlyAtCountAndType) {
    FixedMemory plenty(std::uint64_t(1) << 40);
    const struct {
        std::int32_t mode;
        std::int32_t newCount;
        Orvel::cValTypOv type;
        bool swaps;
    } cases[] = {
        {kAlways, 4096, Orvel::TYP_F64, false},    {kAlways, 4097, Orvel::TYP_F64, true},
        {kAlways, 4097, Orvel::TYP_I16, true},     {kAlways, 4097, Orvel::TYP_I32, true},
        {kAlways, 4097, Orvel::TYP_F32, true},     {kAlways, 4097, Orvel::TYP_TIME, false},
        {kAlways, 4097, Orvel::TYP_STRING, false}, {kAlways, 4097, Orvel::TYP_REF, false},
        {kAlways, 4097, Orvel::TYP_U8, false},     {kAlways, 4097, Orvel::TYP_I64, false},
        {kAlways, 4097, Orvel::TYP_U64, false},    {kNever, 100000000, Orvel::TYP_F64, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.newCount << " " << c.type);
        EXPECT_EQ(ShouldSwapChannel(0, c.newCount, c.type, 4096, c.mode, kReserve, kShare),
                  c.swaps);
    }
}

// A TYP_F64 value takes 8 bytes, so growth by 1,000,000 needs 8,000,000. Of 9,000,000 available, a
// share of 20 leaves 7,200,000 usable, so that row swaps. With 58,000,000 exactly the reserve of
// 50,000,000 remains, which is still enough.
TEST(ShouldSwapChannel, AutomaticModeWeighsGrowthAgainstAvailableMemory) {
    const struct {
        const char* name;
        std::int32_t oldCount;
        std::int32_t newCount;
        std::uint64_t available;
        std::int64_t reserve;
        std::int32_t share;
        bool swaps;
    } cases[] = {
        {"more than 80 percent", 0, 1000000, 9000000, kReserve, kShare, true},
        {"less than the reserve would remain", 0, 1000000, 40000000, kReserve, kShare, true},
        {"plenty", 0, 1000000, 1000000000, kReserve, kShare, false},
        {"exactly the reserve remains", 0, 1000000, 58000000, kReserve, kShare, false},
        {"memory status unknown", 0, 1000000, 0, kReserve, kShare, true},
        {"shrinking", 2000000, 1000000, 1, kReserve, kShare, false},
        {"no growth", 1000000, 1000000, 1, kReserve, kShare, false},
        // 85 percent of the memory against a share of 20: the share is taken as a fraction,
        // not as an integer 1 - 20 / 100 = 1.
        {"share as a fraction", 0, 10625000, 100000000, 0, kShare, true},
        {"exactly 80 percent is allowed", 0, 10000000, 100000000, 0, kShare, false},
        // Above 4 GiB: a 32-bit byte count would see only the remaining 10,000,000 bytes.
        {"more than 4 GiB available", 0, 1000000, (std::uint64_t(1) << 32) + 10000000, kReserve,
         kShare, false},
        {"only the growth counts", 5000000, 6000000, 40000000, kReserve, kShare, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FixedMemory memory(c.available);
        EXPECT_EQ(ShouldSwapChannel(c.oldCount, c.newCount, Orvel::TYP_F64, 4096, kAutomatic,
                                    c.reserve, c.share),
                  c.swaps);
    }
    // Mode 7 is none of the three named modes. With the available memory unknown it swaps above
    // the threshold, but still respects the count and the type.
    FixedMemory none(0);
    EXPECT_FALSE(ShouldSwapChannel(0, 4096, Orvel::TYP_F64, 4096, 7, kReserve, kShare));
    EXPECT_TRUE(ShouldSwapChannel(0, 4097, Orvel::TYP_F64, 4096, 7, kReserve, kShare));
    EXPECT_FALSE(ShouldSwapChannel(0, 4097, Orvel::TYP_STRING, 4096, 7, kReserve, kShare));
}

// The need is the added bytes, 1/32 of them as margin, and 300,000 as reserve: 32,000 doubles give
// 256,000 + 8,000 + 300,000 = 564,000.
TEST(HasDiskSpaceForSwap, NeedsTheBytesAMarginAndAReserve) {
    const ko::xel::StringBase folder = Utf16("/tmp/caf\xC3\xA9/");
    const struct {
        const char* name;
        std::int32_t newCount;
        std::int32_t oldCount;
        Orvel::cValTypOv type;
        std::uint64_t free;
        bool answers;
        bool room;
    } cases[] = {
        {"exactly enough", 32000, 0, Orvel::TYP_F64, 564000, true, true},
        {"one byte short", 32000, 0, Orvel::TYP_F64, 563999, true, false},
        {"only the growth counts", 33000, 1000, Orvel::TYP_F64, 564000, true, true},
        {"short values", 32000, 0, Orvel::TYP_I16, 300000 + 64000 + 2000, true, true},
        {"no growth needs nothing", 100, 100, Orvel::TYP_F64, 0, false, true},
        {"shrinking needs nothing", 10, 100, Orvel::TYP_F64, 0, false, true},
        {"free space unknown", 32000, 0, Orvel::TYP_F64, 1u << 30, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FixedDiskSpace disk(c.free, c.answers);
        EXPECT_EQ(HasDiskSpaceForSwap(c.newCount, c.oldCount, c.type, folder), c.room);
        // Rows without growth expect true although their disk source reports failure, so the
        // folder asked about is checked just for growth.
        if (c.newCount > c.oldCount) {
            EXPECT_EQ(disk.Asked(), "/tmp/caf\xC3\xA9/");
        }
    }
    // An empty folder is refused however much space the disk reports.
    FixedDiskSpace plenty(std::uint64_t(1) << 40);
    EXPECT_FALSE(HasDiskSpaceForSwap(10, 0, Orvel::TYP_F64, ko::xel::StringBase()));
}

TEST(HasDiskSpaceForSwap, AsksTheRealFileSystem) {
    mivosr_test::TestFolder scratch;
    EXPECT_TRUE(HasDiskSpaceForSwap(1000, 0, Orvel::TYP_F64, Utf16(scratch.Dir())));
    EXPECT_FALSE(HasDiskSpaceForSwap(1000, 0, Orvel::TYP_F64, Utf16(scratch.Dir() + "none/")));
}

} // namespace
