/*
 * Pins down when an array with a capacity keeps its buffer and when it takes another of exact
 * size. Most tests start from ten doubles, change the array by filling, assigning, writing or
 * swapping, then compare address, count, capacity and contents; an unchanged address proves reuse.
 * The later tests turn to buffers that the array borrows, owns or lacks.
 */
#include "values/ToGenValsBufOv.h"
#include "values/OvNew.h"

#include "GenValsTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace Orvel;

// Each value equals its index, so an expected list shows directly which old elements survived.
ToGenValsBufOv TenDoubles() {
    const double values[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    return ToGenValsBufOv(TYP_F64, 10, values);
}

std::vector<double> DoublesOf(const ToGenValsBufOv& buffer) {
    std::vector<double> result;
    for (std::int32_t i = 0; i < buffer.GetCount(); ++i)
        result.push_back(buffer.GetAsDouble(i));
    return result;
}

TEST(GenValsBuf, FillReusesABufferThatIsLargeEnough) {
    ToGenValsBufOv buffer = TenDoubles();
    const void* data = buffer.GetData();
    // Five values fit the capacity of ten, so the old buffer comes back with its elements
    // untouched: slot 4 still reads 4.
    auto* fill = static_cast<double*>(buffer.BeginFill(TYP_F64, 5));
    ASSERT_EQ(fill, data);
    EXPECT_EQ(fill[4], 4);
    fill[0] = 42;
    buffer.EndFill(3);
    EXPECT_EQ(DoublesOf(buffer), (std::vector<double>{42, 1, 2}));
    EXPECT_EQ(buffer.GetCapacity(), 10);

    // Another type or more values take a new exact buffer.
    ASSERT_NE(buffer.BeginFill(TYP_F64, 11), nullptr);
    buffer.EndFill(11);
    EXPECT_EQ(buffer.GetCapacity(), 11);
    // Two floats would fit by size, but a buffer is reused for its own element type only.
    ASSERT_NE(buffer.BeginFill(TYP_F32, 2), nullptr);
    buffer.EndFill(2);
    EXPECT_EQ(buffer.GetType(), TYP_F32);
    EXPECT_EQ(buffer.GetCapacity(), 2);
}

TEST(GenValsBuf, CancellingAReusedFillFreesTheBuffer) {
    ToGenValsBufOv buffer = TenDoubles();
    ASSERT_NE(buffer.BeginFill(TYP_F64, 4), nullptr);
    // The fill has already taken over the old buffer, so cancelling cannot bring back the ten
    // doubles.
    buffer.CancelFill();
    EXPECT_EQ(buffer.GetData(), nullptr);
    EXPECT_EQ(buffer.GetCapacity(), 0);
    EXPECT_EQ(buffer.GetType(), TYP_NONE);
}

TEST(GenValsBuf, AssignCopiesIntoTheBufferWhenItFits) {
    ToGenValsBufOv buffer = TenDoubles();
    const void* data = buffer.GetData();
    const double two[] = {7, 8};
    buffer.Assign(TYP_F64, two, 2);
    EXPECT_EQ(buffer.GetData(), data);
    EXPECT_EQ(DoublesOf(buffer), (std::vector<double>{7, 8}));
    EXPECT_EQ(buffer.GetCapacity(), 10);

    const float floats[] = {1, 2, 3};
    buffer.Assign(TYP_F32, floats, 3);
    EXPECT_EQ(buffer.GetType(), TYP_F32);
    EXPECT_EQ(buffer.GetCount(), 3);
    EXPECT_EQ(buffer.GetCapacity(), 3);

    // A null source with a count above zero clears even the type; with a count of zero, as below,
    // the type is kept.
    buffer.Assign(TYP_F32, nullptr, 2);
    EXPECT_EQ(buffer.GetType(), TYP_NONE);
    EXPECT_EQ(buffer.GetCapacity(), 0);

    buffer.Assign(TYP_I16, nullptr, 0);
    EXPECT_EQ(buffer.GetType(), TYP_I16);
    EXPECT_EQ(buffer.GetCount(), 0);
}

TEST(GenValsBuf, AssignOfStringsReusesConstructedElements) {
    ToGenValsBufOv buffer(TYP_STRING, 3, ThreeSamples(TYP_STRING).GetData());
    const ko::xel::StringBase one[] = {u"replaced"};
    buffer.Assign(TYP_STRING, one, 1);
    EXPECT_EQ(buffer.GetCapacity(), 3);
    EXPECT_TRUE(buffer.GetString() == ko::xel::StringBase(u"replaced"));
    // Writing past the count but within the capacity reaches the elements that stayed alive.
    ToGenValsBufOv two(TYP_STRING, 2, ThreeSamples(TYP_STRING).GetData());
    buffer.WriteAt(1, two);
    EXPECT_EQ(buffer.GetCount(), 3);
    EXPECT_TRUE(buffer.GetString(2) == ko::xel::StringBase(u"Name"));
}

TEST(GenValsBuf, WriteAtUsesTheCapacityBeforeGrowing) {
    ToGenValsBufOv buffer = TenDoubles();
    buffer.Truncate(2);
    const void* data = buffer.GetData();
    const double three[] = {7, 8, 9};
    const ToGenValsBufOv source(TYP_F64, 3, three);

    buffer.WriteAt(2, source);
    EXPECT_EQ(buffer.GetData(), data);
    EXPECT_EQ(DoublesOf(buffer), (std::vector<double>{0, 1, 7, 8, 9}));
    EXPECT_EQ(buffer.GetCapacity(), 10);

    // The first write ends at 5 + 3 = 8 and fits; the second ends at 8 + 3 = 11, one past the
    // capacity, and moves everything to a buffer of exactly 11.
    buffer.WriteAt(5, source);
    buffer.WriteAt(8, source);
    EXPECT_NE(buffer.GetData(), data);
    EXPECT_EQ(buffer.GetCount(), 11);
    EXPECT_EQ(buffer.GetCapacity(), 11);
    EXPECT_EQ(buffer.GetAsDouble(10), 9);

    // Position 11 would append; 12 would leave a gap.
    EXPECT_EQ(CodeOf([&] { buffer.WriteAt(12, source); }), ERR_RANGE);
    EXPECT_EQ(CodeOf([&] { buffer.WriteAt(0, buffer); }), ERR_BUSY);
}

TEST(GenValsBuf, WriteAtOfAnotherTypeNeverLandsInTheOldBuffer) {
    ToGenValsBufOv buffer = TenDoubles();
    // The count drops to zero but the room for ten doubles remains. One 32-bit value would fit
    // there by size, yet the changed type forces a new buffer.
    buffer.Truncate(0);
    const std::int32_t longs[] = {5};
    buffer.WriteAt(0, ToGenValsBufOv(TYP_I32, 1, longs));
    EXPECT_EQ(buffer.GetType(), TYP_I32);
    EXPECT_EQ(buffer.GetAsLong(), 5);
    EXPECT_EQ(buffer.GetCapacity(), 1);
}

TEST(GenValsBuf, BorrowedBufferIsNeverFreed) {
    double values[4] = {1, 2, 3, 4};
    {
        // Count 2, capacity 4, and true for borrowed: the write below may fill the caller's array
        // up to its fourth element.
        ToGenValsBufOv borrowed(TYP_F64, 2, 4, values, true);
        EXPECT_EQ(borrowed.GetCapacity(), 4);
        const double two[] = {8, 9};
        borrowed.WriteAt(2, ToGenValsBufOv(TYP_F64, 2, two));
        EXPECT_EQ(borrowed.GetData(), values);
        EXPECT_EQ(borrowed.GetCount(), 4);
    }
    EXPECT_EQ(values[3], 9);
    // A capacity below the count is raised to the count, here from 1 to 3.
    const ToGenValsBufOv small(TYP_F64, 3, 1, values, true);
    EXPECT_EQ(small.GetCapacity(), 3);
}

TEST(GenValsBuf, OwnedBufferFromOvNewIsFreed) {
    // With false the array takes ownership, so the buffer has to come from OvNew and is not freed
    // by hand here.
    void* data = OvNew(TYP_STRING, 4);
    ToGenValsBufOv owned(TYP_STRING, 1, 4, data, false);
    EXPECT_EQ(owned.GetCapacity(), 4);
    EXPECT_TRUE(owned.GetString() == ko::xel::StringBase());
}

TEST(GenValsBuf, BorrowedBufferWithoutDataHoldsNothing) {
    // The null pointer overrides the claimed count and capacity: ranges come out empty, and a
    // write at 0 starts afresh.
    ToGenValsBufOv buffer(TYP_F64, 3, 5, nullptr, true);
    EXPECT_EQ(buffer.GetCapacity(), 0);
    EXPECT_EQ(CodeOf([&] { buffer.ElementAt_(0); }), ERR_RANGE);
    ToGenValsBufOv range;
    buffer.GetRange(0, 3, range);
    EXPECT_EQ(range.GetCount(), 0);
    EXPECT_TRUE(buffer == ToGenValsBufOv(TYP_F64, 3, 5, nullptr, true));
    EXPECT_FALSE(buffer == TenDoubles());
    const double one[] = {6};
    buffer.WriteAt(0, ToGenValsBufOv(TYP_F64, 1, one));
    EXPECT_EQ(DoublesOf(buffer), (std::vector<double>{6}));
}

TEST(GenValsBuf, SwapsExchangeTheCapacityOrSetItToTheCount) {
    ToGenValsBufOv buffer = TenDoubles();
    buffer.Truncate(4);
    ToGenValsBufOv other;
    buffer.Swap(other);
    EXPECT_EQ(buffer.GetCapacity(), 0);
    EXPECT_EQ(other.GetCapacity(), 10);

    ToGenValsOv values = ThreeSamples(TYP_I32);
    // The plain array has no capacity to hand over, so its count of 3 serves as one; in return it
    // receives the four doubles left by Truncate.
    other.SwapWith(values);
    EXPECT_EQ(other.GetType(), TYP_I32);
    EXPECT_EQ(other.GetCapacity(), 3);
    EXPECT_EQ(values.GetCount(), 4);
    EXPECT_EQ(values.GetAsDouble(3), 3);
}

TEST(GenValsBuf, CopiesAreExact) {
    ToGenValsBufOv buffer = TenDoubles();
    buffer.Truncate(2);
    const ToGenValsBufOv copy(buffer);
    EXPECT_EQ(copy.GetCapacity(), 2);
    EXPECT_TRUE(copy == buffer);
    ToGenValsBufOv assigned;
    assigned = buffer;
    EXPECT_EQ(assigned.GetCapacity(), 2);
    const ToGenValsBufOv typedEmpty(TYP_F32, 0, nullptr);
    const ToGenValsBufOv copyOfEmpty(typedEmpty);
    EXPECT_EQ(copyOfEmpty.GetType(), TYP_F32);
    EXPECT_EQ(copyOfEmpty.GetData(), nullptr);
}

} // namespace
