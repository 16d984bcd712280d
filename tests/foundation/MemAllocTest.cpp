/*
 * Checks the two families of allocation functions: the ordinary ones throw BadAlloc on failure,
 * the Plain ones answer null. ScopedAllocationFailure makes chosen allocations fail while it is in
 * scope, counting from 1 at its construction.
 */
#include "foundation/MemAlloc.h"

#include "foundation/osdep/TaskAllocator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>

namespace {

using ko::xel::BadAlloc;
using ko::xel::MemAlloc;
using ko::xel::MemAllocPlain;
using ko::xel::MemFree;
using ko::xel::MemRealloc;
using ko::xel::MemReallocPlain;
using ko::xel::osdep::ScopedAllocationFailure;

TEST(MemAlloc, ReallocationToSizeZeroFreesAndAnswersNull) {
    EXPECT_EQ(MemRealloc(MemAlloc(16), 0), nullptr);
    EXPECT_EQ(MemReallocPlain(MemAlloc(16), 0), nullptr);
    MemFree(nullptr);
    void* zero = MemAlloc(0); // a real block, so null always means failure
    EXPECT_NE(zero, nullptr);
    MemFree(zero);
}

TEST(MemAlloc, FailureThrowsBadAllocationOrAnswersNull) {
    {
        ScopedAllocationFailure failure(1);
        try {
            MemAlloc(8);
            FAIL() << "no exception";
        } catch (const std::bad_alloc& e) {
            // Callers may catch the standard type, but the object thrown must be the library's own
            // BadAlloc.
            EXPECT_NE(dynamic_cast<const BadAlloc*>(&e), nullptr);
            EXPECT_STREQ(e.what(), "bad allocation");
        }
    }
    {
        ScopedAllocationFailure failure(1);
        EXPECT_EQ(MemAllocPlain(8), nullptr);
    }
}

TEST(MemAlloc, FailedReallocationLeavesTheBlockUntouched) {
    char* block = static_cast<char*>(MemAlloc(4));
    // Four bytes include the terminator, so the block can be compared as a string after the failed
    // calls.
    std::memcpy(block, "abc", 4);
    {
        ScopedAllocationFailure failure(1);
        EXPECT_THROW(MemRealloc(block, 1024), BadAlloc);
    }
    {
        ScopedAllocationFailure failure(1);
        EXPECT_EQ(MemReallocPlain(block, 1024), nullptr);
    }
    EXPECT_STREQ(block, "abc");
    MemFree(block);
}

TEST(MemAlloc, SeamFailsTheChosenAllocationsOnly) {
    ScopedAllocationFailure failure(2, 2); // the second and third
    void* first = MemAllocPlain(8);
    EXPECT_NE(first, nullptr);
    EXPECT_FALSE(failure.Fired());
    EXPECT_EQ(MemAllocPlain(8), nullptr);
    EXPECT_FALSE(failure.Fired());
    // Reallocations count in the same sequence as allocations. Fired turns true only here, once
    // both planned failures have happened.
    EXPECT_EQ(MemReallocPlain(first, 64), nullptr);
    EXPECT_TRUE(failure.Fired());
    // The failed reallocation left first valid, so it can be passed again; from here only the new
    // pointer may be freed.
    void* fourth = MemReallocPlain(first, 64);
    EXPECT_NE(fourth, nullptr);
    MemFree(fourth);
}

} // namespace
