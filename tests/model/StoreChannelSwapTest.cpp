// Vector channel storage swapping through a real store's swap state: the store's settings reach
// the vectors, and deleting the store leaves nothing of its swap files.
#include "model/GlobalsCodeOv.h"
#include "model/ToStructureOv.h"
#include "tests/ChannelParityScript.h"
#include "tests/SwapTestSupport.h"
#include "values/ToChaVecOv.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace {

namespace fs = std::filesystem;
using ko::xel::StringBase;

class StoreChannelSwapTest : public mivosr_test::SwapFolderTest {
protected:
    StoreChannelSwapTest() : swapFolder_(scratch_.MakeFolder("swap")) {}

    mivosr_test::FixedDiskSpace disk_{std::uint64_t(1) << 40};
    std::string swapFolder_;
};

TEST_F(StoreChannelSwapTest, ScriptAgreesThroughAStoreThatLeavesNoFilesBehind) {
    ToStructureOv* store = ToStructureOv::CreateDastru();
    ASSERT_NE(store, nullptr);
    store->SetGlobals(GLOB_SWAP_MODE, 1, 0, StringBase());
    store->SetGlobals(GLOB_SWAP_FOLDER, 0, 0, mivosr_test::Utf16(swapFolder_));
    store->SetGlobals(GLOB_SWAP_CHUNK, 8, 0, StringBase());
    {
        Orvel::cErrCodeOv result = Orvel::ERR_OK;
        ToChaVecOv<double> memory(20, nullptr, result);
        auto swapped = std::make_unique<ToChaVecOv<double>>(20, &store->GetSwapState(), result);
        ASSERT_EQ(result, Orvel::ERR_OK);
        std::int32_t kind = 0;
        swapped->GetDataPointer(kind);
        ASSERT_EQ(kind, 1);
        mivosr_test::ExpectParityThroughScript(memory, *swapped);
        swapped.reset(); // its record goes to the store's pool
        EXPECT_EQ(store->GetSwapState().pool.Size(), 1u);
        ToChaVecOv<double> reusing(30, &store->GetSwapState(), result);
        EXPECT_EQ(store->GetSwapState().pool.Size(), 0u);
        EXPECT_EQ(reusing.CountSetValues(), 0);
        // Destroyed while the store lives: pooled again, then closed by the teardown.
    }
    EXPECT_EQ(store->GetSwapState().pool.Size(), 1u);
    EXPECT_TRUE(fs::exists(mivosr_test::FirstSwapMember(store->GetSwapState().pattern)));
    ToStructureOv::DeleteDastru(store);
    EXPECT_TRUE(fs::is_empty(swapFolder_));
}

// A vector made for a store reads the store's swap settings: none swaps under "never", a
// vector past one chunk swaps under "always"; no store never swaps.
TEST_F(StoreChannelSwapTest, VectorMadeForAStoreFollowsItsSwapSettings) {
    ToStructureOv* store = ToStructureOv::CreateDastru();
    ASSERT_NE(store, nullptr);
    {
        Orvel::cErrCodeOv result = Orvel::ERR_OK;
        ToChaVecOv<double> never(3, store, result);
        ASSERT_EQ(result, Orvel::ERR_OK);
        std::int32_t kind = -1;
        EXPECT_NE(never.GetDataPointer(kind), nullptr);
        EXPECT_EQ(kind, 0);
        EXPECT_EQ(never.GetChannelLength(), 3);
        EXPECT_EQ(never.CountSetValues(), 0);

        store->SetGlobals(GLOB_SWAP_MODE, 1, 0, StringBase());
        store->SetGlobals(GLOB_SWAP_FOLDER, 0, 0, mivosr_test::Utf16(swapFolder_));
        store->SetGlobals(GLOB_SWAP_CHUNK, 8, 0, StringBase());
        ToChaVecOv<double> always(20, store, result);
        ASSERT_EQ(result, Orvel::ERR_OK);
        always.GetDataPointer(kind);
        EXPECT_EQ(kind, 1);
        EXPECT_EQ(always.GetChannelLength(), 20);

        ToChaVecOv<double> noStore(20, nullptr, result);
        noStore.GetDataPointer(kind);
        EXPECT_EQ(kind, 0);
    }
    ToStructureOv::DeleteDastru(store);
    EXPECT_TRUE(fs::is_empty(swapFolder_));
}

} // namespace
