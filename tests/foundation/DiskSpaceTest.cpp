/*
 * Compares FreeDiskBytes with a statvfs query on the same folder and expects false for a missing
 * folder or a null path.
 */
#include "foundation/osdep/DiskSpace.h"

#include "tests/TestFolder.h"

#include <gtest/gtest.h>

#include <sys/statvfs.h>

namespace {

TEST(DiskSpace, SystemFigureIsTheSpaceLeftToUnprivilegedWriters) {
    mivosr_test::TestFolder scratch;
    std::uint64_t bytes = 0;
    ASSERT_TRUE(ko::xel::osdep::FreeDiskBytes(scratch.Dir().c_str(), bytes));
    struct statvfs info {};
    ASSERT_EQ(::statvfs(scratch.Dir().c_str(), &info), 0);
    // Other writers may change the figure a little between the two queries.
    const double expected = static_cast<double>(info.f_bavail) * static_cast<double>(info.f_frsize);
    EXPECT_NEAR(static_cast<double>(bytes), expected, 64.0 * 1024 * 1024);
    // The free block count also includes blocks reserved for privileged users, so it bounds the
    // result from above, with the same 64 MiB of slack.
    EXPECT_LE(bytes, static_cast<std::uint64_t>(info.f_bfree) * info.f_frsize + (64u << 20));
}

TEST(DiskSpace, MissingFolderCannotBeQueried) {
    mivosr_test::TestFolder scratch;
    std::uint64_t bytes = 0;
    EXPECT_FALSE(ko::xel::osdep::FreeDiskBytes((scratch.Dir() + "missing/").c_str(), bytes));
    EXPECT_FALSE(ko::xel::osdep::FreeDiskBytes(nullptr, bytes));
}

} // namespace
