// The fast value accessors against the storage slots they bypass: in memory through the value
// array, swapped through the swap record (forced swapping, chunks of 8 values). They must read
// and write what the slots read and write, and differ from them only in the set flags.
#include "values/FastValueAccessors.h"

#include "tests/SwapTestSupport.h"
#include "values/ToChaBlockOv.h"
#include "values/ToChaVecOv.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

using Orvel::cErrCodeOv;

namespace {

template <class T>
std::unique_ptr<ToChaVecOv<T>> MakeVector(std::int32_t length, ToSwapStateOv* state = nullptr) {
    cErrCodeOv result = Orvel::ERR_OK;
    auto vector = std::make_unique<ToChaVecOv<T>>(length, state, result);
    EXPECT_EQ(result, Orvel::ERR_OK);
    return vector;
}

// The context a host gets with the accessors: the value array or the swap record.
template <class T> const void* Context(ToChaAbsOv<T>& storage, std::int32_t expectedKind) {
    std::int32_t kind = -1;
    const void* context = storage.GetDataPointer(kind);
    EXPECT_EQ(kind, expectedKind);
    EXPECT_NE(context, nullptr);
    return context;
}

// Positions 1 to length hold p * step, every third one (1, 4, 7, ...) unset again.
template <class T> void Fill(ToChaAbsOv<T>& storage, std::int32_t length, T step) {
    for (std::int32_t p = 1; p <= length; ++p) {
        ASSERT_EQ(storage.SetValue(p, static_cast<T>(p * step)), Orvel::ERR_OK);
        if (p % 3 == 1) {
            storage.UnSet(p);
        }
    }
}

// Every position reads the same through the reader as through the slot that copies unset
// values as stored.
template <class T, class Reader>
void ExpectReadsAsSlots(ToChaAbsOv<T>& storage, Reader reader, std::int32_t kind) {
    const void* context = Context(storage, kind);
    for (std::int32_t p = 1; p <= storage.GetChannelLength(); ++p) {
        T stored{};
        ASSERT_EQ(storage.GetValues(p, 1, &stored), Orvel::ERR_OK);
        EXPECT_EQ(reader(static_cast<std::uint32_t>(p), context), static_cast<double>(stored))
            << "position " << p;
    }
}

TEST(FastValueAccessors, VectorReadersGiveTheElementsAsSlotsDo) {
    auto doubles = MakeVector<double>(0);
    Fill(*doubles, 9, 0.5);
    ExpectReadsAsSlots(*doubles, GetFloat64ValueByVector, 0);
    auto floats = MakeVector<float>(0);
    Fill(*floats, 9, 0.25f);
    ExpectReadsAsSlots(*floats, GetFloat64ValueByFloatVector, 0);
    auto longs = MakeVector<std::int32_t>(0);
    Fill(*longs, 9, -100000);
    ExpectReadsAsSlots(*longs, GetFloat64ValueByLongVector, 0);
    auto shorts = MakeVector<std::int16_t>(0);
    Fill(*shorts, 9, std::int16_t(-3));
    ExpectReadsAsSlots(*shorts, GetFloat64ValueByShortVector, 0);
    ExpectReadsAsSlots(*shorts, GetInt16ValueByVector, 0);

    const std::int16_t plain[] = {1, 2, -7};
    EXPECT_EQ(GetFloat64ValueByShortVector(3, plain), -7.0);
    EXPECT_EQ(GetInt16ValueByVector(3, plain), -7);
    const double first[] = {2.5, 3.5};
    EXPECT_EQ(GetFloat64ValueByVector(1, first), 2.5);
}

TEST(FastValueAccessors, VectorWritersLeaveTheFlags) {
    auto doubles = MakeVector<double>(3);
    doubles->SetValue(3, 1.0);
    const void* context = Context(*doubles, 0);
    PutFloat64ValueByVector(2, context, 4.5);
    PutFloat64ValueByVector(3, context, 5.5);
    EXPECT_EQ(doubles->IsSet(2), 0);
    EXPECT_EQ(doubles->IsSet(3), 1);
    double out[3] = {};
    ASSERT_EQ(doubles->GetValues(1, 3, out), Orvel::ERR_OK);
    EXPECT_EQ(out[1], 4.5);
    EXPECT_EQ(out[2], 5.5);

    auto shorts = MakeVector<std::int16_t>(2);
    PutInt16ValueByVector(2, Context(*shorts, 0), -9);
    EXPECT_EQ(shorts->IsSet(2), 0);
    shorts->SetBit(2);
    std::int16_t value = 0;
    EXPECT_EQ(shorts->GetValue(2, &value), Orvel::ERR_OK);
    EXPECT_EQ(value, -9);
}

TEST(FastValueAccessors, OpenLengthAddressCoversEveryValue) {
    ToChaBlockOv<double> block(0);
    Fill<double>(block, 100, 1.5); // far beyond one block of 128 bytes
    ExpectReadsAsSlots<double>(block, GetFloat64ValueByVector, 0);
    PutFloat64ValueByVector(100, Context<double>(block, 0), -1.0);
    double last = 0.0;
    block.GetValues(100, 1, &last);
    EXPECT_EQ(last, -1.0);
}

class FastValueAccessorsSwapTest : public mivosr_test::SwapStateTest {};

TEST_F(FastValueAccessorsSwapTest, SwapReadersGiveTheStoredValuesAsSlotsDo) {
    // 20 values span three chunks of 8, so the readers change chunks on the way.
    auto doubles = MakeVector<double>(20, &state_);
    Fill(*doubles, 20, 0.5);
    ExpectReadsAsSlots(*doubles, GetFloat64ValueBySwap, 1);
    auto floats = MakeVector<float>(20, &state_);
    Fill(*floats, 20, 0.25f);
    ExpectReadsAsSlots(*floats, GetFloat64ValueByFloatSwap, 1);
    auto longs = MakeVector<std::int32_t>(20, &state_);
    Fill(*longs, 20, -100000);
    ExpectReadsAsSlots(*longs, GetFloat64ValueByLongSwap, 1);
    auto shorts = MakeVector<std::int16_t>(20, &state_);
    Fill(*shorts, 20, std::int16_t(-3));
    ExpectReadsAsSlots(*shorts, GetFloat64ValueByShortSwap, 1);
    ExpectReadsAsSlots(*shorts, GetInt16ValueBySwap, 1);
}

TEST_F(FastValueAccessorsSwapTest, NeverWrittenPositionReadsZero) {
    // In memory up to one chunk, swapped by the growth that follows.
    auto doubles = MakeVector<double>(3, &state_);
    for (std::int32_t p = 1; p <= 3; ++p) {
        doubles->SetValue(p, 7.0);
    }
    ASSERT_EQ(doubles->SetChannelLength(30, 0), Orvel::ERR_OK);
    const void* record = Context(*doubles, 1);
    EXPECT_EQ(GetFloat64ValueBySwap(3, record), 7.0);
    for (std::uint32_t p = 4; p <= 30; ++p) {
        EXPECT_EQ(GetFloat64ValueBySwap(p, record), 0.0) << "position " << p;
    }
}

TEST_F(FastValueAccessorsSwapTest, SwapWritersSetTheFlags) {
    auto doubles = MakeVector<double>(20, &state_);
    const void* record = Context(*doubles, 1);
    PutFloat64ValueBySwap(2, record, 4.5);
    PutFloat64ValueBySwap(17, record, -4.5);
    EXPECT_EQ(doubles->IsSet(2), 1);
    EXPECT_EQ(doubles->CountSetValues(), 2);
    double value = 0.0;
    EXPECT_EQ(doubles->GetValue(17, &value), Orvel::ERR_OK);
    EXPECT_EQ(value, -4.5);
    EXPECT_EQ(GetFloat64ValueBySwap(2, record), 4.5);

    auto shorts = MakeVector<std::int16_t>(20, &state_);
    PutInt16ValueBySwap(20, Context(*shorts, 1), -9);
    std::int16_t stored = 0;
    EXPECT_EQ(shorts->GetValue(20, &stored), Orvel::ERR_OK);
    EXPECT_EQ(stored, -9);
    EXPECT_EQ(shorts->CountSetValues(), 1);
}

} // namespace
