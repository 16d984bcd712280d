/*
 * Checks that Guid equality notices a change in the last data4 byte or in data2 alone.
 */
#include "foundation/Com.h"

#include <gtest/gtest.h>

namespace {

using ko::com::Guid;

TEST(Guid, ComparesAllSixteenBytes) {
    const Guid a = {0x12345678, 0x9ABC, 0xDEF0, {1, 2, 3, 4, 5, 6, 7, 8}};
    Guid b = a;
    EXPECT_TRUE(a == b);
    b.data4[7] = 9;
    EXPECT_FALSE(a == b);
    b = a;
    b.data2 = 0;
    EXPECT_FALSE(a == b);
}

} // namespace
