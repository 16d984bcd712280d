// The storage choice of a channel: which storage kind and element type each value type and
// aggregate kind gets, its initial length, and what a failing vector or a shortage of memory
// leaves behind.
#include "values/MakeChannelStorage.h"

#include "foundation/MemAlloc.h"
#include "foundation/osdep/TaskAllocator.h"
#include "tests/SwapTestSupport.h"
#include "values/ToChaBlockOv.h"
#include "values/ToChaOneOv.h"
#include "values/ToChaVecOv.h"
#include "values/ValElementType.h"

#include <gtest/gtest.h>

#include <memory>

using Orvel::cErrCodeOv;
using Orvel::cValTypOv;

namespace {

// Takes ownership of the raw pointer that MakeChannelStorage returns, so the storage is freed even
// when an ASSERT leaves the test early. No test here expects ERR_NOT_SET, so a call that forgets
// to write its result is noticed.
std::unique_ptr<ToChaBaseOv> Make(cValTypOv type, cAggregateDimOv aggregate, std::int32_t lower,
                                  std::int32_t upper, cErrCodeOv& result,
                                  ToSwapStateOv* swapState = nullptr) {
    result = Orvel::ERR_NOT_SET; // must be overwritten
    return std::unique_ptr<ToChaBaseOv>(
        MakeChannelStorage(type, aggregate, lower, upper, swapState, result));
}

// 'O' single value, 'V' vector, 'B' block, each of the element type of its own code; '?' any
// other storage.
char KindOf(const ToChaBaseOv* storage, cValTypOv type) {
    // VisitValType turns the run-time code into the C++ type T, and the second lambda answers for
    // codes without one. A storage of another element type fails all three casts:
    // ToChaOneOv<float> asked about as TYP_F64 gives '?'. A null storage gives '?' too, so callers
    // may ask before they check the pointer.
    return Orvel::VisitValType<ToInstOv*>(
        type,
        [&]<class T>(std::type_identity<T>) {
            if (dynamic_cast<const ToChaOneOv<T>*>(storage) != nullptr) {
                return 'O';
            }
            if (dynamic_cast<const ToChaVecOv<T>*>(storage) != nullptr) {
                return 'V';
            }
            return dynamic_cast<const ToChaBlockOv<T>*>(storage) != nullptr ? 'B' : '?';
        },
        [] { return '?'; });
}

// TYP_U32, TYP_U16 and TYP_I8 are missing on purpose: ChoiceBySizesAndCodes expects no storage for
// them.
const cValTypOv kChannelTypes[] = {
    Orvel::TYP_U8,  Orvel::TYP_I16,  Orvel::TYP_I32,    Orvel::TYP_I64, Orvel::TYP_F32,
    Orvel::TYP_F64, Orvel::TYP_TIME, Orvel::TYP_STRING, Orvel::TYP_REF, Orvel::TYP_U64};

TEST(MakeChannelStorage, EveryChannelTypeGetsItsOwnElementTypeInEachKind) {
    struct Kind {
        cAggregateDimOv aggregate;
        std::int32_t lower, upper;
        char kind;
        std::int32_t length;
    };
    // For a sequence the upper size picks the kind: -1 means open length and gives a block, while
    // 10 and even 0, which is below the lower size 2, give a vector. The lower size becomes the
    // initial length.
    const Kind kinds[] = {{AGGR_VALUE, 1, 1, 'O', 1},
                          {AGGR_SEQUENCE, 5, 10, 'V', 5},
                          {AGGR_SEQUENCE, 2, 0, 'V', 2},
                          {AGGR_SEQUENCE, 3, -1, 'B', 3}};
    for (const cValTypOv type : kChannelTypes) {
        for (const Kind& k : kinds) {
            SCOPED_TRACE(testing::Message() << "type " << type << " kind " << k.kind);
            cErrCodeOv result;
            auto storage = Make(type, k.aggregate, k.lower, k.upper, result);
            EXPECT_EQ(result, Orvel::ERR_OK);
            EXPECT_EQ(KindOf(storage.get(), type), k.kind);
            ASSERT_NE(storage, nullptr);
            EXPECT_EQ(storage->GetChannelLength(), k.length);
            // The initial length only provides places: a vector made with lower size 5 has length
            // 5 and still no set value.
            EXPECT_EQ(storage->CountSetValues(), 0);
            EXPECT_EQ(storage->IsSet(1), 0);
        }
    }
}

TEST(MakeChannelStorage, ChoiceBySizesAndCodes) {
    struct Case {
        const char* name;
        cValTypOv type;
        // Kept as a plain integer so that the table can hold codes outside the enumeration, such
        // as 2 and -1.
        std::int32_t aggregate;
        std::int32_t lower, upper;
        cErrCodeOv result;
        char kind; // '-' no storage
        std::int32_t length;
    };
    // The rows also fix the order of the checks. Type 0 comes first: with kind 2 it still gives
    // ERR_OK and no storage. The kind comes next: a blob with kind 2 gives ERR_AGGREGATE, whereas
    // a blob with kind 0 or 1 gives ERR_OK and no storage. A negative lower size counts as 0, so
    // lower -3 with upper 10 makes a vector of length 0.
    const Case cases[] = {
        {"scalar short", Orvel::TYP_I16, 0, 1, 1, Orvel::ERR_OK, 'O', 1},
        {"scalar ignores its sizes", Orvel::TYP_F64, 0, 7, -1, Orvel::ERR_OK, 'O', 1},
        {"lower 5, upper 10", Orvel::TYP_F64, 1, 5, 10, Orvel::ERR_OK, 'V', 5},
        {"lower -3, upper 10", Orvel::TYP_F64, 1, -3, 10, Orvel::ERR_OK, 'V', 0},
        {"lower 0, upper 0", Orvel::TYP_I32, 1, 0, 0, Orvel::ERR_OK, 'V', 0},
        {"open length", Orvel::TYP_F64, 1, 5, -1, Orvel::ERR_OK, 'B', 5},
        {"open length, lower -3", Orvel::TYP_STRING, 1, -3, -1, Orvel::ERR_OK, 'B', 0},
        {"type 0", Orvel::TYP_NONE, 0, 1, 1, Orvel::ERR_OK, '-', 0},
        {"type 0 before the kind", Orvel::TYP_NONE, 2, 1, 1, Orvel::ERR_OK, '-', 0},
        {"blob scalar", Orvel::TYP_BLOB, 0, 1, 1, Orvel::ERR_OK, '-', 0},
        {"blob sequence", Orvel::TYP_BLOB, 1, 1, 10, Orvel::ERR_OK, '-', 0},
        {"unsigned 32-bit", Orvel::TYP_U32, 0, 1, 1, Orvel::ERR_OK, '-', 0},
        {"unsigned 16-bit", Orvel::TYP_U16, 1, 1, -1, Orvel::ERR_OK, '-', 0},
        {"signed 8-bit", Orvel::TYP_I8, 1, 1, 4, Orvel::ERR_OK, '-', 0},
        {"unknown code", static_cast<cValTypOv>(99), 0, 1, 1, Orvel::ERR_OK, '-', 0},
        {"negative code", static_cast<cValTypOv>(-6), 1, 1, 1, Orvel::ERR_OK, '-', 0},
        {"kind 2", Orvel::TYP_F64, 2, 1, 1, Orvel::ERR_AGGREGATE, '-', 0},
        {"kind -1", Orvel::TYP_I16, -1, 1, 1, Orvel::ERR_AGGREGATE, '-', 0},
        {"kind 2 before the blob", Orvel::TYP_BLOB, 2, 1, 1, Orvel::ERR_AGGREGATE, '-', 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cErrCodeOv result;
        auto storage =
            Make(c.type, static_cast<cAggregateDimOv>(c.aggregate), c.lower, c.upper, result);
        EXPECT_EQ(result, c.result);
        // A null storage comes with ERR_OK in several rows, so a caller must test the pointer and
        // not just the result code.
        if (c.kind == '-') {
            EXPECT_EQ(storage, nullptr);
            continue;
        }
        EXPECT_EQ(KindOf(storage.get(), c.type), c.kind);
        ASSERT_NE(storage, nullptr);
        EXPECT_EQ(storage->GetChannelLength(), c.length);
        EXPECT_EQ(storage->CountSetValues(), 0);
    }
}

// Adds nothing of its own; it gives the swap tests the state_ member of SwapStateTest under a
// suite name of their own.
class MakeChannelStorageSwapTest : public mivosr_test::SwapStateTest {};

TEST_F(MakeChannelStorageSwapTest, VectorTakesTheStoresSwapState) {
    cErrCodeOv result;
    // The initial length of 20 is more than one chunk of 8, so the vector has to swap as soon as
    // it is made.
    auto storage = Make(Orvel::TYP_F64, AGGR_SEQUENCE, 20, 100, result, &state_);
    EXPECT_EQ(result, Orvel::ERR_OK);
    // -1 is a marker that GetDataPointer must replace.
    std::int32_t kind = -1;
    ASSERT_NE(storage, nullptr);
    // The static_cast is valid because TYP_F64 with a sequence and an upper size other than -1
    // gives a ToChaVecOv<double>.
    EXPECT_NE(static_cast<ToChaVecOv<double>*>(storage.get())->GetDataPointer(kind), nullptr);
    EXPECT_EQ(kind, 1); // forced swapping beyond one chunk of 8
    EXPECT_EQ(storage->GetChannelLength(), 20);
}

TEST_F(MakeChannelStorageSwapTest, FailingVectorIsDeletedAndItsCodeIsTheResult) {
    // Holds until the end of the test, so the block made below faces the same full disk as the
    // vector.
    const mivosr_test::FixedDiskSpace noRoom(0);
    cErrCodeOv result;
    EXPECT_EQ(Make(Orvel::TYP_F64, AGGR_SEQUENCE, 20, 100, result, &state_), nullptr);
    EXPECT_EQ(result, Orvel::ERR_DISK_SPACE);
    // The other kinds never ask the swap file.
    EXPECT_NE(Make(Orvel::TYP_F64, AGGR_SEQUENCE, 20, -1, result, &state_), nullptr);
    EXPECT_EQ(result, Orvel::ERR_OK);
}

TEST(MakeChannelStorage, OutOfMemory) {
    using ko::xel::osdep::ScopedAllocationFailure;
    // The number given to ScopedAllocationFailure picks the allocation that fails: 1 is the
    // storage object, 2 the memory for its initial values. Fired() proves that this allocation was
    // really reached; without it a case could pass for another reason.
    cErrCodeOv result;
    {
        // The storage object itself: the exception reaches the caller.
        const ScopedAllocationFailure fail(1);
        EXPECT_THROW(Make(Orvel::TYP_F64, AGGR_VALUE, 1, 1, result), ko::xel::BadAlloc);
        EXPECT_TRUE(fail.Fired());
    }
    {
        // The initial values of a block: the half-built block is freed (the leak check sees it).
        const ScopedAllocationFailure fail(2);
        EXPECT_THROW(Make(Orvel::TYP_F64, AGGR_SEQUENCE, 100, -1, result), ko::xel::BadAlloc);
        EXPECT_TRUE(fail.Fired());
    }
    {
        // A vector reports its own shortage and is deleted.
        const ScopedAllocationFailure fail(2);
        // Same failing allocation as for the block above, and just the upper size differs (200
        // instead of -1), yet here the shortage comes back as a code and not as an exception.
        // Callers have to be ready for both.
        EXPECT_EQ(Make(Orvel::TYP_F64, AGGR_SEQUENCE, 100, 200, result), nullptr);
        EXPECT_EQ(result, Orvel::ERR_NO_MEMORY);
        EXPECT_TRUE(fail.Fired());
    }
}

} // namespace
