// The owning typed buffer: what a fresh buffer holds, failure without memory, and handing the
// buffer over to an owner that frees it with OvDelete.
#include "values/ToTypedBufferOv.h"
#include "foundation/osdep/TaskAllocator.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

using Orvel::ToTypedBufferOv;

TEST(ToTypedBufferOv, FreshValuesAreZeroEmptyOrTheSmallestTime) {
    ToTypedBufferOv<double> doubles(3);
    ASSERT_NE(nullptr, doubles.Data());
    EXPECT_EQ(3, doubles.Count());
    EXPECT_EQ(0.0, doubles[2]);
    ToTypedBufferOv<ToInstOv*> references(2);
    EXPECT_EQ(Orvel::TYP_REF, ToTypedBufferOv<ToInstOv*>::kType);
    EXPECT_EQ(nullptr, references[1]);
    ToTypedBufferOv<ko::xel::StringBase> strings(2);
    EXPECT_TRUE(strings[1].IsEmpty());
    ToTypedBufferOv<Orvel::ToTimeOv> times(1);
    EXPECT_EQ(Orvel::ToTimeOv(), times[0]);
}

TEST(ToTypedBufferOv, NoMemoryOrANegativeCountLeaveItEmpty) {
    {
        ko::xel::osdep::ScopedAllocationFailure fail(1);
        ToTypedBufferOv<std::int32_t> values(10);
        EXPECT_EQ(nullptr, values.Data());
        EXPECT_EQ(0, values.Count());
    }
    ToTypedBufferOv<std::int32_t> negative(-1);
    EXPECT_EQ(nullptr, negative.Data());
    ToTypedBufferOv<std::int32_t> none(0);
    EXPECT_NE(nullptr, none.Data()) << "a buffer without elements";
}

TEST(ToTypedBufferOv, MovesAndReleasesItsBuffer) {
    ToTypedBufferOv<ko::xel::StringBase> strings(2);
    strings[0] = u"kept";
    ToTypedBufferOv<ko::xel::StringBase> moved(std::move(strings));
    EXPECT_EQ(nullptr, strings.Data());
    EXPECT_EQ(2, moved.Count());
    ko::xel::StringBase* released = moved.Release();
    EXPECT_EQ(nullptr, moved.Data());
    EXPECT_EQ(0, moved.Count());
    EXPECT_TRUE(released[0] == u"kept");
    OvDelete(Orvel::TYP_STRING, released); // the new owner frees it; ASan sees no leak
}

} // namespace
