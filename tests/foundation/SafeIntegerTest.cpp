/*
 * Checks unsigned 32-bit arithmetic that reports overflow instead of wrapping. Add, Multiply and
 * Double return a new value, while the Assign forms change the object, and either throw OutOfRange
 * or set a flag passed by the caller. Whichever way it is reported, an overflow must leave the old
 * value in place. The last test looks at the exception itself.
 */
#include "foundation/SafeInteger.h"

#include "foundation/Exception.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <set>

namespace {

using ko::xel::SafeInteger;
using ko::xel::exception::OutOfRange;

TEST(SafeInteger, Limits) {
    struct Case {
        const char* name;
        // The sum is wrapped in a function so that it runs inside the check and its exception can
        // be caught there.
        std::function<SafeInteger()> compute;
        bool overflows;
        std::uint32_t result;
    } cases[] = {
        {"0xFFFFFFFF + 1", [] { return SafeInteger(0xFFFFFFFFu).Add(1); }, true, 0},
        {"0xFFFFFFFE + 1", [] { return SafeInteger(0xFFFFFFFEu).Add(1); }, false, 0xFFFFFFFFu},
        {"1 + 0xFFFFFFFF", [] { return SafeInteger(1).Add(0xFFFFFFFFu); }, true, 0},
        {"0x10000 x 0x10000", [] { return SafeInteger(0x10000).Multiply(0x10000); }, true, 0},
        {"0xFFFF x 0x10001", [] { return SafeInteger(0xFFFF).Multiply(0x10001); }, false,
         0xFFFFFFFFu},
        {"0 x 0xFFFFFFFF", [] { return SafeInteger(0).Multiply(0xFFFFFFFFu); }, false, 0},
        {"double 0x7FFFFFFF", [] { return SafeInteger(0x7FFFFFFF).Double(); }, false, 0xFFFFFFFEu},
        {"double 0x80000000", [] { return SafeInteger(0x80000000u).Double(); }, true, 0},
        {"size 0xFFFFFFFF", [] { return SafeInteger::FromSize(0xFFFFFFFFu); }, false, 0xFFFFFFFFu},
        {"size 2^32", [] { return SafeInteger::FromSize(std::size_t{1} << 32); }, true, 0},
    };
    // The cases sit on both sides of the limit: 0xFFFF x 0x10001 is exactly 0xFFFFFFFF and fits,
    // while 0x10000 x 0x10000 is 2^32 and does not.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.overflows) {
            EXPECT_THROW(c.compute(), OutOfRange);
        } else {
            EXPECT_EQ(c.compute().Value(), c.result);
        }
    }
}

TEST(SafeInteger, AssigningFormsChangeTheValueAndTheOthersDoNot) {
    SafeInteger a(5);
    EXPECT_EQ(a.Add(1).Value(), 6u);
    EXPECT_EQ(a.Value(), 5u);
    // Each call returns the object itself, so the chain works on a: (5 + 2) * 3 * 2 = 42.
    a.AddAssign(2).MultiplyAssign(3).DoubleAssign();
    EXPECT_EQ(a.Value(), 42u);
    // 42 * 0x10000000 needs more than 32 bits, and a must still hold 42 afterwards.
    EXPECT_THROW(a.MultiplyAssign(0x10000000u), OutOfRange);
    EXPECT_EQ(a.Value(), 42u);
}

TEST(SafeInteger, FlagFormsReportOverflowAndKeepTheValue) {
    // Starts as true so that the first success has to clear it; a form that only ever set the flag
    // would be noticed.
    bool overflow = true;
    SafeInteger a(0xFFFFFFF0u);
    a.AddAssign(0xF, overflow);
    EXPECT_FALSE(overflow);
    EXPECT_EQ(a.Value(), 0xFFFFFFFFu);
    a.AddAssign(1, overflow);
    EXPECT_TRUE(overflow);
    a.MultiplyAssign(2, overflow);
    EXPECT_TRUE(overflow);
    a.DoubleAssign(overflow);
    EXPECT_TRUE(overflow);
    EXPECT_EQ(a.Value(), 0xFFFFFFFFu);
    // 0x40000000 doubled is 0x80000000, which still fits. The flag is true from the overflows
    // above and must be cleared again.
    SafeInteger b(0x40000000u);
    b.DoubleAssign(overflow);
    EXPECT_FALSE(overflow);
    EXPECT_EQ(b.Value(), 0x80000000u);
}

TEST(SafeInteger, EachCheckThrowsWithItsOwnLine) {
    const std::function<void()> checks[] = {
        [] { SafeInteger(0xFFFFFFFFu).AddAssign(1); },
        [] { SafeInteger(0x10000).MultiplyAssign(0x10000); },
        [] { SafeInteger(0x80000000u).DoubleAssign(); },
        [] { SafeInteger::FromSize(std::size_t{1} << 32); },
    };
    // A set drops duplicates, so four entries at the end mean that the four checks threw from four
    // different lines of the header.
    std::set<std::int32_t> lines;
    for (const auto& check : checks) {
        try {
            check();
            // Records the failure without leaving the test, so the remaining checks still run.
            ADD_FAILURE() << "no exception";
        } catch (const OutOfRange& e) {
            EXPECT_STREQ(e.GetFile(), "SafeInteger.h");
            EXPECT_STREQ(e.what(), "Out of range");
            EXPECT_GT(e.GetLine(), 0);
            lines.insert(e.GetLine());
        }
    }
    EXPECT_EQ(lines.size(), 4u);
}

} // namespace
