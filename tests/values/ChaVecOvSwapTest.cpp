// Vector storage with a store's swap state: when it moves into a swap record, what it keeps, how
// records are pooled and reused, and what it answers when memory or the disk runs short.
#include "values/ToChaVecOv.h"

#include "foundation/osdep/TaskAllocator.h"
#include "tests/ChannelParityScript.h"
#include "tests/SwapTestSupport.h"
#include "values/ToChaSwapOv.h"

#include <gtest/gtest.h>
#include <hdf5.h>

#include <bit>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <vector>

using mivosr_test::FileSizeLimit;
using mivosr_test::FixedDiskSpace;
using mivosr_test::SwapStateTest;
using Orvel::cErrCodeOv;
namespace fs = std::filesystem;

namespace {

using ko::xel::osdep::ScopedAllocationFailure;

// The vectors keep working on state_ after construction, down to pooling their record when
// destroyed, so a test's vectors must end before the fixture does.
class VectorSwapTest : public SwapStateTest {
protected:
    template <class T> std::unique_ptr<ToChaVecOv<T>> Make(std::int32_t length) {
        cErrCodeOv result = Orvel::ERR_OK;
        auto vector = std::make_unique<ToChaVecOv<T>>(length, &state_, result);
        EXPECT_EQ(result, Orvel::ERR_OK);
        return vector;
    }
};

// Answers 0 while the values lie in memory and 1 when they lie in a swap record; -1 would mean
// that GetDataPointer wrote no kind.
template <class T> std::int32_t KindOf(ToChaVecOv<T>& vector) {
    std::int32_t kind = -1;
    vector.GetDataPointer(kind);
    return kind;
}

// For kind 1 GetDataPointer returns the record behind a pointer typed as T*, hence the cast. It
// holds for no other kind, so call this for swapped vectors alone.
template <class T> ToChaSwapOv* RecordOf(ToChaVecOv<T>& vector) {
    std::int32_t kind = -1;
    T* pointer = vector.GetDataPointer(kind);
    EXPECT_EQ(kind, 1);
    return reinterpret_cast<ToChaSwapOv*>(pointer);
}

// A pooled record of type T and length, left by a swapped vector that was destroyed with
// every position set.
template <class T> ToChaSwapOv* PoolRecord(ToSwapStateOv& state, std::int32_t length) {
    cErrCodeOv result = Orvel::ERR_OK;
    auto vector = std::make_unique<ToChaVecOv<T>>(length, &state, result);
    EXPECT_EQ(result, Orvel::ERR_OK);
    // Each position gets its own number, so that values left over from this owner can be
    // recognized in a later one.
    for (std::int32_t p = 1; p <= length; ++p) {
        vector->SetValue(p, static_cast<T>(p));
    }
    ToChaSwapOv* record = RecordOf(*vector);
    // Destroying the vector is what pools the record. With pooling off it is closed instead, and
    // the returned pointer must not be used.
    vector.reset();
    return record;
}

TEST_F(VectorSwapTest, ForcedModeSwapsAtConstructionBeyondOneChunk) {
    auto swapped = Make<double>(20);
    EXPECT_EQ(KindOf(*swapped), 1);
    EXPECT_EQ(swapped->GetChannelLength(), 20);
    EXPECT_EQ(swapped->CountSetValues(), 0);
    EXPECT_EQ(RecordOf(*swapped)->GetValueType(), Orvel::TYP_F64);
    EXPECT_EQ(KindOf(*Make<double>(8)), 0); // one chunk stays in memory
    // Length alone does not decide: these two element types stay in memory at the same 20 elements
    // at which doubles swap.
    EXPECT_EQ(KindOf(*Make<std::int64_t>(20)), 0);
    EXPECT_EQ(KindOf(*Make<ToInstOv*>(20)), 0);
}

TEST_F(VectorSwapTest, SwapModeWithoutFolderStaysInMemory) {
    // Without a folder, swap mode has nowhere to put records; growth then goes on in memory and
    // still answers ERR_OK.
    state_.folder = ko::xel::StringBase();
    auto vector = Make<double>(20);
    EXPECT_EQ(KindOf(*vector), 0);
    EXPECT_EQ(vector->SetChannelLength(100, 0), Orvel::ERR_OK);
    EXPECT_EQ(KindOf(*vector), 0);
    EXPECT_EQ(vector->GetChannelLength(), 100);
}

TEST_F(VectorSwapTest, SetChannelLengthAsksOnlyWhenGrowthReallocates) {
    auto vector = Make<double>(0);
    for (std::int32_t p = 1; p <= 16; ++p) { // appends never ask: capacity 1, 2, 4, 8, 16
        ASSERT_EQ(vector->SetValue(p, p * 1.5), Orvel::ERR_OK);
    }
    vector->UnSet(3);
    EXPECT_EQ(KindOf(*vector), 0);
    EXPECT_EQ(vector->SetChannelLength(4, 0), Orvel::ERR_OK);
    EXPECT_EQ(vector->SetChannelLength(12, 0), Orvel::ERR_OK); // within the capacity
    EXPECT_EQ(KindOf(*vector), 0);
    // 40 exceeds the capacity of 16, so this growth would reallocate, and that is the moment at
    // which the vector moves into a record.
    EXPECT_EQ(vector->SetChannelLength(40, 0), Orvel::ERR_OK);
    ASSERT_EQ(KindOf(*vector), 1);
    EXPECT_EQ(vector->GetChannelLength(), 40);
    // Of the 16 values the shrink to 4 dropped 5 to 16 and UnSet took 3, which leaves 1, 2 and 4.
    EXPECT_EQ(vector->CountSetValues(), 3);
    double value = -1;
    EXPECT_EQ(vector->GetValue(4, &value), Orvel::ERR_OK);
    EXPECT_EQ(value, 6.0);
    EXPECT_EQ(vector->GetValue(3, &value), Orvel::ERR_NOT_SET);
    EXPECT_EQ(value, 4.5); // unset, the value kept
    EXPECT_EQ(vector->GetValue(30, &value), Orvel::ERR_NOT_SET);
    EXPECT_EQ(value, 0.0);
}

TEST_F(VectorSwapTest, InitValuesSwapsAndFillsShortsAndDoubles) {
    auto shorts = Make<std::int16_t>(3);
    EXPECT_EQ(shorts->InitValues(-7, 100), Orvel::ERR_OK);
    ASSERT_EQ(KindOf(*shorts), 1);
    EXPECT_EQ(shorts->CountSetValues(), 100);
    std::vector<std::int16_t> readShorts(100);
    EXPECT_EQ(shorts->GetValues(1, 100, readShorts.data()), Orvel::ERR_OK);
    EXPECT_EQ(readShorts, std::vector<std::int16_t>(100, -7));

    auto doubles = Make<double>(3);
    EXPECT_EQ(doubles->InitValues(2.5, 8), Orvel::ERR_OK); // one chunk: stays in memory
    EXPECT_EQ(KindOf(*doubles), 0);
    EXPECT_EQ(doubles->InitValues(2.5, 50), Orvel::ERR_OK);
    ASSERT_EQ(KindOf(*doubles), 1);
    EXPECT_EQ(doubles->InitValues(-1.0, 30), Orvel::ERR_OK); // swapped: filled again
    EXPECT_EQ(doubles->GetChannelLength(), 30);
    EXPECT_EQ(doubles->CountSetValues(), 30);
    double value = 0;
    EXPECT_EQ(doubles->GetValue(30, &value), Orvel::ERR_OK);
    EXPECT_EQ(value, -1.0);

    auto floats = Make<float>(20);
    for (std::int32_t p = 1; p <= 20; ++p) {
        ASSERT_EQ(floats->SetValue(p, 0.5f), Orvel::ERR_OK);
    }
    ASSERT_EQ(floats->SetChannelLength(5, 0), Orvel::ERR_OK);
    // InitValues changes the length before it refuses to fill a float record: it grows from 5 to
    // 100 and then answers the error. Positions 1 to 5 keep their flags, 6 to 20 stay dropped.
    EXPECT_EQ(floats->InitValues(1.5f, 100), Orvel::ERR_TYPE_NOT_ALLOWED);
    EXPECT_EQ(floats->GetChannelLength(), 100);
    EXPECT_EQ(floats->CountSetValues(), 5); // what the shrink dropped stays dropped
    EXPECT_EQ(floats->FillValues(1.5f, 1, 2), Orvel::ERR_TYPE_NOT_ALLOWED);
}

TEST_F(VectorSwapTest, SwappedFillsAndRangesAnswerAsInMemory) {
    auto vector = Make<std::int16_t>(20);
    EXPECT_EQ(vector->FillValues(4, 3, 12), Orvel::ERR_OK);
    EXPECT_EQ(vector->CountSetValues(), 10);
    EXPECT_EQ(vector->FillValues(4, 3, 21), Orvel::ERR_RANGE);
    EXPECT_EQ(vector->FillValues(4, 0, 2), Orvel::ERR_RANGE);
    // A start of INT32_MAX plus a count of 2 does not fit 32 bits, so the range check must not
    // rely on a wrapped sum. The null source shows that the refusal comes before values are read.
    EXPECT_EQ(vector->SetValues(INT32_MAX, 2, nullptr), Orvel::ERR_RANGE);
    std::int16_t out[2] = {};
    EXPECT_EQ(vector->GetValues(INT32_MAX, 2, out), Orvel::ERR_RANGE);
    EXPECT_EQ(vector->GetValues(20, 2, out), Orvel::ERR_RANGE);
    EXPECT_EQ(vector->SetValue(0, 1), Orvel::ERR_RANGE);
    EXPECT_EQ(vector->GetValue(21, out), Orvel::ERR_RANGE);
    EXPECT_EQ(vector->SetChannelLength(-1, 0), Orvel::ERR_RANGE);
    EXPECT_EQ(vector->IsSet(21), 0);
    vector->SetBit(21); // beyond the length: nothing
    EXPECT_EQ(vector->GetChannelLength(), 20);
}

TEST_F(VectorSwapTest, DestroyedSwappedVectorPoolsItsRecordAndTheNextReadsFresh) {
    ToChaSwapOv* pooled = PoolRecord<double>(state_, 30);
    ASSERT_EQ(Pooled(), std::vector<ToChaSwapOv*>{pooled});

    auto floats = Make<float>(30); // another type: a record of its own
    EXPECT_NE(RecordOf(*floats), pooled);
    // A pooled record may be longer than needed: the one left at length 30 serves a vector of 20.
    auto reused = Make<double>(20);
    EXPECT_EQ(RecordOf(*reused), pooled);
    EXPECT_TRUE(Pooled().empty());
    EXPECT_EQ(reused->GetChannelLength(), 20);
    EXPECT_EQ(reused->CountSetValues(), 0);
    for (std::int32_t p = 1; p <= 20; ++p) {
        double value = -1;
        EXPECT_EQ(reused->GetValue(p, &value), Orvel::ERR_NOT_SET);
        EXPECT_EQ(value, 0.0);
    }
    // Also a pooled record reached by growth shows nothing of its previous owner.
    EXPECT_EQ(reused->SetChannelLength(30, 1), Orvel::ERR_OK);
    // Positions 21 to 30 held 21.0 to 30.0 for the previous owner; growing over them must not
    // bring them back as set.
    EXPECT_EQ(reused->CountSetValues(), 0);
}

TEST_F(VectorSwapTest, WithoutPoolingTheRecordIsClosed) {
    state_.poolingFlag = 0;
    PoolRecord<double>(state_, 30);
    EXPECT_TRUE(Pooled().empty());
}

TEST_F(VectorSwapTest, PoolThatCannotGrowClosesTheRecord) {
    auto vector = Make<double>(30);
    {
        ScopedAllocationFailure fail(1);
        vector.reset(); // nothing thrown, nothing leaked
        EXPECT_TRUE(fail.Fired());
    }
    EXPECT_TRUE(Pooled().empty());
}

TEST_F(VectorSwapTest, PooledRecordThatCannotGrowStaysInThePool) {
    ToChaSwapOv* pooled = PoolRecord<double>(state_, 10);
    FixedDiskSpace full(0);
    cErrCodeOv result = Orvel::ERR_OK;
    // The pooled record was made for 10 values and would have to grow for 100, which no free disk
    // space allows; it goes back to the pool instead of being lost.
    ToChaVecOv<double> vector(100, &state_, result);
    EXPECT_EQ(result, Orvel::ERR_DISK_SPACE);
    EXPECT_EQ(Pooled(), std::vector<ToChaSwapOv*>{pooled});
    EXPECT_EQ(vector.TakePooledRecord(Orvel::TYP_F64, 200, result), nullptr);
    EXPECT_EQ(result, Orvel::ERR_DISK_SPACE);
    // A null record alone does not tell the cause: a lack of any record of the type leaves ERR_OK,
    // so callers must read result as well.
    EXPECT_EQ(vector.TakePooledRecord(Orvel::TYP_I32, 200, result), nullptr);
    EXPECT_EQ(result, Orvel::ERR_OK);
}

TEST_F(VectorSwapTest, InitValuesExchangesForTheBestFittingPooledRecord) {
    auto vector = Make<double>(20); // extent 24
    ToChaSwapOv* own = RecordOf(*vector);
    ASSERT_EQ(vector->SetChannelLength(1, 0), Orvel::ERR_OK);
    // Made side by side, so that none takes another's record.
    auto fit16 = Make<double>(9);
    auto fit64 = Make<double>(64);
    auto otherType = Make<float>(40);
    auto fit40 = Make<double>(40);
    ToChaSwapOv* extent16 = RecordOf(*fit16);
    ToChaSwapOv* extent64 = RecordOf(*fit64);
    ToChaSwapOv* extent40 = RecordOf(*fit40);
    fit16.reset();
    fit64.reset();
    otherType.reset();
    fit40.reset();
    // The extents seen here are multiples of 8, so 37 values need 40. The vector's own 24 and the
    // pooled 16 are too small, 64 is larger than needed, and the float record has the wrong type.
    EXPECT_EQ(vector->InitValues(2.5, 37), Orvel::ERR_OK);
    EXPECT_EQ(RecordOf(*vector), extent40);
    const std::vector<ToChaSwapOv*> pool = Pooled();
    EXPECT_EQ(std::set<ToChaSwapOv*>(pool.begin(), pool.end()).count(own), 1u);
    EXPECT_EQ(std::set<ToChaSwapOv*>(pool.begin(), pool.end()).count(extent16), 1u);
    EXPECT_EQ(std::set<ToChaSwapOv*>(pool.begin(), pool.end()).count(extent64), 1u);
    EXPECT_EQ(vector->CountSetValues(), 37);
}

TEST_F(VectorSwapTest, ExchangedRecordShowsNothingStaleEvenWhenNotFilled) {
    auto vector = Make<float>(20);
    ASSERT_EQ(vector->SetChannelLength(1, 0), Orvel::ERR_OK);
    ToChaSwapOv* pooled = PoolRecord<float>(state_, 40);
    // Floats cannot be filled in a record, so nothing overwrites the pooled values 1 to 40. The
    // exchange itself must hide them, which position 40 shows by reading 0 and not 40.
    EXPECT_EQ(vector->InitValues(1.5f, 40), Orvel::ERR_TYPE_NOT_ALLOWED);
    EXPECT_EQ(RecordOf(*vector), pooled);
    EXPECT_EQ(vector->GetChannelLength(), 40);
    EXPECT_EQ(vector->CountSetValues(), 0);
    float value = -1;
    EXPECT_EQ(vector->GetValue(40, &value), Orvel::ERR_NOT_SET);
    EXPECT_EQ(value, 0.0f);
}

TEST_F(VectorSwapTest, SwappedAndInMemoryVectorsAgreeThroughOneScript) {
    cErrCodeOv result = Orvel::ERR_OK;
    ToChaVecOv<double> memory(20, nullptr, result);
    ToChaVecOv<double> swapped(20, &state_, result);
    ASSERT_EQ(KindOf(memory), 0);
    ASSERT_EQ(KindOf(swapped), 1);
    mivosr_test::ExpectParityThroughScript(memory, swapped);
    // Still swapped at the end, so the script compared a record with memory and not two vectors in
    // memory.
    EXPECT_EQ(KindOf(swapped), 1);
}

TEST_F(VectorSwapTest, OutOfMemoryGrowthMovesADoubleVectorIntoARecord) {
    state_.swapMode = -1; // the fallback asks no decision
    auto vector = Make<double>(4);
    ASSERT_EQ(vector->SetValue(2, 3.5), Orvel::ERR_OK);
    {
        ScopedAllocationFailure fail(1);
        // Memory for 100 doubles is refused, so the vector moves into a record and the caller sees
        // ERR_OK, not the failure; the value at position 2 moves along.
        EXPECT_EQ(vector->SetChannelLength(100, 0), Orvel::ERR_OK);
        EXPECT_TRUE(fail.Fired());
    }
    ASSERT_EQ(KindOf(*vector), 1);
    EXPECT_EQ(vector->GetChannelLength(), 100);
    EXPECT_EQ(vector->CountSetValues(), 1);
    double value = 0;
    EXPECT_EQ(vector->GetValue(2, &value), Orvel::ERR_OK);
    EXPECT_EQ(value, 3.5);
}

TEST_F(VectorSwapTest, OutOfMemoryGrowthOfAStringVectorAnswersTheRecordsCode) {
    // The pass with a folder must come first, because the other clears state_.folder and does not
    // restore it. Strings cannot go into a record, but a missing folder is reported ahead of that.
    for (const bool withFolder : {true, false}) {
        SCOPED_TRACE(withFolder);
        if (!withFolder) {
            state_.folder = ko::xel::StringBase();
        }
        auto vector = Make<ko::xel::StringBase>(2);
        ASSERT_EQ(vector->SetValue(1, mivosr_test::Wide("kept")), Orvel::ERR_OK);
        const cErrCodeOv recordCode =
            withFolder ? Orvel::ERR_TYPE_NOT_ALLOWED : Orvel::ERR_SWAP_FILE;
        {
            ScopedAllocationFailure fail(1);
            EXPECT_EQ(vector->SetChannelLength(100, 0), recordCode);
        }
        const ko::xel::StringBase x = mivosr_test::Wide("x");
        {
            ScopedAllocationFailure fail(2); // the first is the argument's copy
            EXPECT_EQ(vector->InitValues(x, 3), recordCode);
        }
        EXPECT_EQ(KindOf(*vector), 0);
        EXPECT_EQ(vector->GetChannelLength(), 2);
        ko::xel::StringBase value;
        EXPECT_EQ(vector->GetValue(1, &value), Orvel::ERR_OK);
        EXPECT_TRUE(value == mivosr_test::Wide("kept"));
    }
}

TEST_F(VectorSwapTest, OutOfMemoryAtConstructionAnswers81) {
    ScopedAllocationFailure fail(1);
    cErrCodeOv result = Orvel::ERR_OK;
    // Eight doubles are one chunk, which belongs in memory. Construction does not fall back to a
    // record as growth does; it leaves an empty vector of length 0.
    ToChaVecOv<double> vector(8, &state_, result);
    EXPECT_EQ(result, Orvel::ERR_NO_MEMORY);
    EXPECT_EQ(vector.GetChannelLength(), 0);
}

TEST_F(VectorSwapTest, SwappedRangesWithoutChunkBuffersAnswer81) {
    std::int16_t values[5] = {1, 2, 3, 4, 5};
    const std::function<cErrCodeOv(ToChaVecOv<std::int16_t>&)> ranges[] = {
        [&](auto& v) { return v.GetValues(1, 5, values); },
        [&](auto& v) { return v.SetValues(3, 5, values); },
        [&](auto& v) { return v.FillValues(7, 2, 6); },
    };
    state_.poolingFlag = 0; // each a new record
    for (const auto& range : ranges) {
        auto vector = Make<std::int16_t>(20); // no chunk buffers until the first access
        {
            ScopedAllocationFailure fail(1);
            EXPECT_EQ(range(*vector), Orvel::ERR_NO_MEMORY);
        }
        // The same call succeeds afterwards, so the failure left the vector usable. The read
        // answers ERR_OK although no position is set, where GetValue would answer ERR_NOT_SET.
        EXPECT_EQ(range(*vector), Orvel::ERR_OK);
    }
}

TEST_F(VectorSwapTest, MoveThatCannotWriteAnswers80AndKeepsTheValues) {
    auto vector = Make<double>(0);
    for (std::int32_t p = 1; p <= 20; ++p) { // two and a half chunks, capacity 32
        ASSERT_EQ(vector->SetValue(p, p + 0.5), Orvel::ERR_OK);
    }
    Make<double>(20); // the swap file exists, the record is pooled for the move
    // Brings the file on disk to its full size before it is measured; otherwise pending writes
    // could change the size and the limit would be off.
    H5Fflush(state_.swapFileId, H5F_SCOPE_GLOBAL);
    {
        FileSizeLimit full(fs::file_size(FirstMember()));
        // With the file held to its present size the move into a record cannot be completed; the
        // values in memory must be given up only after it succeeds.
        EXPECT_EQ(vector->SetChannelLength(40, 0), Orvel::ERR_SWAP_FILE);
    }
    EXPECT_EQ(KindOf(*vector), 0);
    EXPECT_EQ(vector->GetChannelLength(), 20);
    EXPECT_EQ(vector->CountSetValues(), 20);
    double value = 0;
    EXPECT_EQ(vector->GetValue(20, &value), Orvel::ERR_OK);
    EXPECT_EQ(value, 20.5);
    EXPECT_EQ(vector->SetChannelLength(40, 0), Orvel::ERR_OK);
    EXPECT_EQ(KindOf(*vector), 1);
    EXPECT_EQ(vector->CountSetValues(), 20);
}

} // namespace
