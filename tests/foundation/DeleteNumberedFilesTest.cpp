/*
 * Runs DeleteNumberedFiles on a real scratch folder and checks both the count it returns and what
 * is left on disk. Three matching files sit among names that each miss the rule in one way, so a
 * looser match would show up as a wrong count or a vanished file. A folder that is missing or
 * given as an empty path must yield zero.
 */
#include "foundation/osdep/DeleteNumberedFiles.h"

#include "tests/TestFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

TEST(DeleteNumberedFiles, DeletesOnlyOwnRegularFilesWithExactlyTheDigits) {
    mivosr_test::TestFolder scratch;
    const std::string& dir = scratch.Dir();
    const std::string outside = scratch.MakeFolder("outside");
    scratch.WriteFile("outside/target", "kept");
    for (const char* name : {"zpkAB000", "zpkAB001", "zpkAB999", "zpkAB0001", "zpkAB00", "zpkABx01",
                             "zpkAB00a", "zpkCD000", "ZPKAB002", "zpkAB000.tmp"}) {
        scratch.WriteFile(name, "x");
    }
    fs::create_directory(dir + "zpkAB002");
    fs::create_symlink(outside + "target", dir + "zpkAB003");
    const bool root = ::geteuid() == 0;
    if (root) {
        // This name has the prefix and three digits, so only its owner can save it. Giving a file
        // away needs root, hence the condition.
        scratch.WriteFile("zpkAB004", "foreign");
        ASSERT_EQ(::chown((dir + "zpkAB004").c_str(), 12345, 12345), 0);
    }

    EXPECT_EQ(ko::xel::osdep::DeleteNumberedFiles(dir.c_str(), "zpkAB", 3), 3u);

    const struct {
        const char* name;
        bool remains;
    } expected[] = {
        {"zpkAB000", false},      {"zpkAB001", false},    {"zpkAB999", false}, {"zpkAB0001", true},
        {"zpkAB00", true},        {"zpkABx01", true},     {"zpkAB00a", true},  {"zpkCD000", true},
        {"ZPKAB002", true},       {"zpkAB000.tmp", true}, {"zpkAB002", true},  {"zpkAB003", true},
        {"outside/target", true},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.name);
        // The link itself is examined, so zpkAB003 counts as remaining whatever happens to its
        // target.
        EXPECT_EQ(fs::exists(fs::symlink_status(dir + e.name)), e.remains);
    }
    EXPECT_EQ(mivosr_test::ReadAll(outside + "target"), "kept");
    if (root) {
        EXPECT_TRUE(fs::exists(dir + "zpkAB004"));
    }
}

TEST(DeleteNumberedFiles, MissingFolderDeletesNothing) {
    mivosr_test::TestFolder scratch;
    EXPECT_EQ(ko::xel::osdep::DeleteNumberedFiles((scratch.Dir() + "none/").c_str(), "zpk", 3), 0u);
    EXPECT_EQ(ko::xel::osdep::DeleteNumberedFiles("", "zpk", 3), 0u);
}

} // namespace
