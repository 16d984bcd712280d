/*
 * Checks a growable array that owns its elements, mostly with strings as elements, because copying
 * them allocates and so exposes shared buffers and failing copies. Names builds a list with known
 * contents and ExpectNames verifies it after an operation. The tests follow the capacity rule,
 * insertion and erasure, copying and moving, and arguments that refer into the list itself. The
 * last ones make allocations fail one after another and require the list to stay unchanged.
 */
#include "foundation/Vector.h"

#include "foundation/Exception.h"
#include "foundation/MemAlloc.h"
#include "foundation/StringBase.h"
#include "foundation/osdep/TaskAllocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

namespace {

using ko::xel::StringBase;
using ko::xel::Vector;
using ko::xel::osdep::ScopedAllocationFailure;

// A list of the names "n0", "n1", ... in a buffer of the given capacity.
Vector<StringBase> Names(std::uint32_t count, std::uint32_t capacity) {
    // Capacity 0 starts without a buffer, so the growth rule decides the final capacity: three
    // names end in a full buffer of 3, five in one of 7.
    Vector<StringBase> v(capacity);
    for (std::uint32_t i = 0; i < count; ++i) {
        StringBase name(u"n");
        name.Append(static_cast<char16_t>(u'0' + i));
        v.PushBack(name);
    }
    return v;
}

void ExpectNames(const Vector<StringBase>& v, std::uint32_t count) {
    // A failed ASSERT leaves only this helper, so the calling test goes on.
    ASSERT_EQ(v.Size(), count);
    for (std::uint32_t i = 0; i < count; ++i) {
        EXPECT_EQ(v.At(i)->Size(), 2u);
        EXPECT_EQ(*v.At(i)->At(1), static_cast<char16_t>(u'0' + i));
    }
}

TEST(Vector, DefaultHasNoBuffer) {
    const Vector<StringBase> v;
    EXPECT_EQ(v.Size(), 0u);
    EXPECT_EQ(v.Capacity(), 0u);
    EXPECT_EQ(v.Begin(), nullptr);
    EXPECT_EQ(v.End(), nullptr);
    EXPECT_EQ(Vector<int>(0).Begin(), nullptr);
}

TEST(Vector, GrowsToTwiceTheCapacityPlusOne) {
    struct Case {
        std::uint32_t pushed;
        std::uint32_t capacity;
    } cases[] = {{1, 1}, {2, 3}, {3, 3}, {4, 7}, {5, 7}, {8, 15}, {16, 31}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pushed << " elements");
        Vector<int> v;
        for (std::uint32_t i = 0; i < c.pushed; ++i)
            v.PushBack(static_cast<int>(i));
        EXPECT_EQ(v.Capacity(), c.capacity);
        ASSERT_EQ(v.Size(), c.pushed);
        for (std::uint32_t i = 0; i < c.pushed; ++i)
            EXPECT_EQ(*v.At(i), static_cast<int>(i));
    }
}

TEST(Vector, GivenCapacityIsFilledBeforeGrowing) {
    Vector<int> v(4);
    const int* buffer = v.Begin();
    for (int i = 0; i < 4; ++i)
        v.PushBack(i);
    // An unchanged address shows that the first four elements caused no reallocation.
    EXPECT_EQ(v.Begin(), buffer);
    EXPECT_EQ(v.Capacity(), 4u);
    v.PushBack(4);
    EXPECT_EQ(v.Capacity(), 9u);
    ASSERT_EQ(v.Size(), 5u);
    EXPECT_EQ(*v.At(4), 4);
}

TEST(Vector, Reserve) {
    Vector<StringBase> v = Names(5, 0);
    EXPECT_EQ(v.Capacity(), 7u);
    const StringBase* buffer = v.Begin();
    // A request below the present capacity neither shrinks nor moves the buffer.
    v.Reserve(3);
    EXPECT_EQ(v.Begin(), buffer);
    EXPECT_EQ(v.Capacity(), 7u);
    v.Reserve(10);
    // Reserve takes exactly the requested capacity, where growth by PushBack would have gone from
    // 7 to 15.
    EXPECT_EQ(v.Capacity(), 10u);
    ExpectNames(v, 5);
}

TEST(Vector, ClearKeepsTheBuffer) {
    Vector<StringBase> v = Names(3, 0);
    v.Clear();
    EXPECT_EQ(v.Size(), 0u);
    EXPECT_EQ(v.Capacity(), 3u);
    v.PushBack(StringBase(u"again"));
    EXPECT_EQ(*v.At(0), u"again");
}

TEST(Vector, EraseAndPopBackKeepTheOrderOfTheRest) {
    Vector<StringBase> v = Names(4, 4);
    v.Erase(1);
    // Erasing index 1 leaves n0, n2, n3, and PopBack then removes n3.
    v.PopBack();
    ASSERT_EQ(v.Size(), 2u);
    EXPECT_EQ(*v.At(0), StringBase(u"n0"));
    EXPECT_EQ(*v.At(1), StringBase(u"n2"));
    EXPECT_EQ(v.Capacity(), 4u);
    v.Erase(1);
    v.Erase(0);
    EXPECT_TRUE(v.IsEmpty());
}

TEST(Vector, CopiesOwnTheirElements) {
    Vector<StringBase> original = Names(3, 0);
    Vector<StringBase> copy(original);
    EXPECT_EQ(copy.Capacity(), 3u);
    // Changing the copy must not show in the original.
    copy.At(0)->Append(u'!');
    ExpectNames(original, 3);

    Vector<StringBase> assigned = Names(1, 0);
    assigned = original;
    ExpectNames(assigned, 3);
    // Equal text at different addresses proves that the strings were copied and not shared.
    EXPECT_NE(assigned.At(0)->CStr(), original.At(0)->CStr());
    const Vector<StringBase>& same = assigned;
    // Self-assignment through a reference: the elements must not be destroyed before they are
    // copied.
    assigned = same;
    ExpectNames(assigned, 3);

    Vector<StringBase> moved(std::move(assigned));
    ExpectNames(moved, 3);
    // The source gives up its buffer and is left like a default list.
    EXPECT_EQ(assigned.Begin(), nullptr);
}

TEST(Vector, PushBackOfAnOwnElementWhileGrowing) {
    Vector<StringBase> v = Names(3, 0); // full
    // The argument lies in the full buffer that this call replaces, so it must be copied before
    // the old elements are destroyed.
    v.PushBack(*v.At(1));
    ASSERT_EQ(v.Size(), 4u);
    EXPECT_EQ(*v.At(3), u"n1");
}

// Inserting at every position, with room to spare and into a full buffer, and erasing again.
TEST(Vector, InsertAtEveryPositionKeepsTheOrder) {
    for (std::uint32_t capacity : {3u, 8u}) {
        // Index 3 equals the size, so inserting there appends.
        for (std::uint32_t index = 0; index <= 3; ++index) {
            SCOPED_TRACE(testing::Message() << "capacity " << capacity << ", index " << index);
            Vector<StringBase> v = Names(3, capacity);
            v.Insert(index, StringBase(u"x"));
            ASSERT_EQ(v.Size(), 4u);
            EXPECT_EQ(*v.At(index), u"x");
            v.Erase(index);
            ExpectNames(v, 3);
        }
    }
}

TEST(Vector, InsertOfAnOwnElement) {
    for (std::uint32_t capacity : {3u, 8u}) {
        SCOPED_TRACE(testing::Message() << "capacity " << capacity);
        Vector<StringBase> v = Names(3, capacity);
        // With capacity 3 the argument's buffer is replaced during the call. With capacity 8 the
        // elements shift in place, and slot 2 ends up holding n1, so reading the argument after
        // the shift would insert the wrong name.
        v.Insert(0, *v.At(2));
        ASSERT_EQ(v.Size(), 4u);
        EXPECT_EQ(*v.At(0), u"n2");
        EXPECT_EQ(*v.At(3), u"n2");
    }
}

TEST(Vector, CapacityPastThirtyTwoBitsOfBytesIsARangeError) {
    // 0x20000000 elements of eight bytes would need 2^32 bytes, one more than 32 bits can express.
    // The size must be refused before a wrapped product reaches the allocator.
    EXPECT_THROW(Vector<StringBase>(0x20000000u), ko::xel::exception::OutOfRange);
}

// Fails each allocation of change in turn (the buffer, then every element copy) and checks that
// the list is left exactly as it was; the sanitizer reports any element or buffer left behind.
void ExpectStrongGuarantee(const std::function<void(Vector<StringBase>&)>& change) {
    // The loop ends at the first n that change does not reach, so the number of allocations need
    // not be known here.
    for (std::uint32_t n = 1;; ++n) {
        SCOPED_TRACE(testing::Message() << "allocation " << n << " fails");
        Vector<StringBase> v = Names(3, 0);
        const StringBase* buffer = v.Begin();
        // Created after the list is built, so that the setup is not what fails.
        ScopedAllocationFailure failure(n);
        try {
            change(v);
        } catch (const std::bad_alloc&) {
            EXPECT_TRUE(failure.Fired());
            EXPECT_EQ(v.Begin(), buffer);
            EXPECT_EQ(v.Capacity(), 3u);
            ExpectNames(v, 3);
            continue;
        }
        EXPECT_FALSE(failure.Fired());
        // A buffer and three copies are four allocations, so n from 1 to 4 must fail and success
        // comes at 5 or later. A smaller n would mean the list never reallocated.
        EXPECT_GT(n, 4u); // the buffer and three copies at least
        return;
    }
}

TEST(Vector, FailedPushBackKeepsTheOldContents) {
    const StringBase x(u"x");
    ExpectStrongGuarantee([&](Vector<StringBase>& v) { v.PushBack(x); });
}

TEST(Vector, FailedInsertKeepsTheOldContents) {
    const StringBase x(u"x");
    // Index 1 has elements on both sides, so a failure can strike while the list is only partly
    // copied.
    ExpectStrongGuarantee([&](Vector<StringBase>& v) { v.Insert(1, x); });
}

TEST(Vector, FailedReserveKeepsTheOldContents) {
    ExpectStrongGuarantee([](Vector<StringBase>& v) { v.Reserve(10); });
}

} // namespace
