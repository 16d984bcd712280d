// Whole-file writing: the target changes only once everything reached the disk, and a failure
// leaves it as it was, with no new file beside it.
#include "foundation/osdep/OpenStdioFile.h"

#include "tests/TestFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using ko::xel::osdep::ReplacingFileWriter;
using mivosr_test::ReadAll;
using mivosr_test::TestFolder;

// Stops at the first step that fails. The writer is then destroyed without a commit, which
// discards the new file and leaves the target alone.
bool WriteWhole(const ko::xel::StringBase& target, const std::string& bytes) {
    ReplacingFileWriter writer;
    return writer.Open(target) &&
           ko::xel::osdep::WriteToStdioFile(writer.File(), bytes.data(), bytes.size()) &&
           writer.Commit();
}

// Counts what lies directly in the folder, so a leftover temporary file shows whatever its name
// is.
std::size_t CountEntries(const std::filesystem::path& folder) {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) {
        ++count;
    }
    return count;
}

TEST(ReplacingFileWriter, ReplacesTheTargetKeepingItsPermissionBits) {
    TestFolder folder;
    const std::string target = folder.WriteFile("out.txt", "old contents");
    ::chmod(target.c_str(), 0640);
    ASSERT_TRUE(WriteWhole(folder.Text("out.txt"), "new"));
    EXPECT_EQ(ReadAll(target), "new");
    struct stat st;
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    // The new content arrives in a new file, so the old mode has to be carried over to it. The
    // mask drops the file type and keeps the permission and special bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(CountEntries(folder.Path()), 1u);
    // A target that does not exist yet is simply created.
    ASSERT_TRUE(WriteWhole(folder.Text("fresh.txt"), "made"));
    EXPECT_EQ(ReadAll(folder / "fresh.txt"), "made");
}

TEST(ReplacingFileWriter, AFailureLeavesTheTargetAsItWas) {
    TestFolder folder;
    const std::string target = folder.WriteFile("out.txt", "old contents");
    {
        // Not committed: the new file goes, the old one stays.
        ReplacingFileWriter writer;
        ASSERT_TRUE(writer.Open(folder.Text("out.txt")));
        ASSERT_TRUE(ko::xel::osdep::WriteToStdioFile(writer.File(), "abc", 3));
        // Before the commit the target and the new file lie side by side in the same folder.
        EXPECT_EQ(CountEntries(folder.Path()), 2u);
    }
    EXPECT_EQ(ReadAll(target), "old contents");
    EXPECT_EQ(CountEntries(folder.Path()), 1u);
    {
        // Lets five bytes through before writes fail: the first four fit, and the next four would
        // make eight.
        ko::xel::osdep::ScopedFileWriteFailure full(5);
        ReplacingFileWriter writer;
        ASSERT_TRUE(writer.Open(folder.Text("out.txt")));
        EXPECT_TRUE(ko::xel::osdep::WriteToStdioFile(writer.File(), "abcd", 4));
        EXPECT_FALSE(ko::xel::osdep::WriteToStdioFile(writer.File(), "efgh", 4));
    }
    EXPECT_EQ(ReadAll(target), "old contents");
    EXPECT_EQ(CountEntries(folder.Path()), 1u);
    // The targets refused from here on are a path in a missing folder, a folder, an empty path and
    // a path with a zero inside.
    EXPECT_FALSE(WriteWhole(folder.Text("missing/out.txt"), "x"));
    EXPECT_FALSE(WriteWhole(folder.Text(), "x")); // a folder
    EXPECT_FALSE(WriteWhole(ko::xel::StringBase(), "x"));
    // Cut at the zero, this path would name "a" in the folder; the count below shows that no such
    // file was made.
    ko::xel::StringBase withNul = folder.Text("a");
    withNul.Append(u'\0');
    withNul.Append(u'b');
    EXPECT_FALSE(WriteWhole(withNul, "x"));
    EXPECT_EQ(CountEntries(folder.Path()), 1u);
}

TEST(ReplacingFileWriter, ALinkIsReplacedWhereItPoints) {
    TestFolder folder;
    folder.MakeFolder("real");
    const std::string target = folder.WriteFile("real/data.txt", "old");
    // The link text is relative, so it has to be resolved against the folder of the link, not the
    // working directory of the process.
    std::filesystem::create_symlink("real/data.txt", folder / "link.txt");
    std::filesystem::create_symlink("real/new.txt", folder / "dangling.txt");
    ASSERT_TRUE(WriteWhole(folder.Text("link.txt"), "new"));
    // Renaming over the link's own path would have turned it into a regular file and left the real
    // one old.
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "link.txt"));
    EXPECT_EQ(ReadAll(target), "new");
    ASSERT_TRUE(WriteWhole(folder.Text("dangling.txt"), "made"));
    // A dangling link leads to the creation of the file it names.
    EXPECT_EQ(ReadAll(folder / "real/new.txt"), "made");
}

TEST(ReplacingFileWriter, ALinkLoopIsNotReplaced) {
    TestFolder folder;
    std::filesystem::create_symlink("b.txt", folder / "a.txt");
    std::filesystem::create_symlink("a.txt", folder / "b.txt");
    // Following the two links never reaches a file, so the write must give up, leaving both links
    // and nothing new beside them.
    EXPECT_FALSE(WriteWhole(folder.Text("a.txt"), "x"));
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "a.txt"));
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "b.txt"));
    EXPECT_EQ(CountEntries(folder.Path()), 2u);
}

// A file its user may not write stays as it is, although its folder would take a new file.
TEST(ReplacingFileWriter, AReadOnlyTargetIsNotReplaced) {
    TestFolder folder;
    const std::string target = folder.WriteFile("out.txt", "kept");
    ::chmod(target.c_str(), 0444);
    ::chmod(folder.Path().c_str(), 0777);
    // Built before the child starts, so the child has only to change user and write.
    const ko::xel::StringBase path = folder.Text("out.txt");
    // The superuser may write any file: the check runs as an ordinary user in a child.
    EXPECT_EXIT(
        {
            if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
                // Code 2 keeps a failed change of user apart from 0, the write refused, and 1, the
                // write done. The group is changed first because the process may no longer do so
                // once it has given up the superuser's id.
                std::_Exit(2);
            }
            std::_Exit(WriteWhole(path, "replaced") ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(ReadAll(target), "kept");
    EXPECT_EQ(CountEntries(folder.Path()), 1u);
}

// A device can't be replaced by a renamed file, so the bytes go straight to it and a failed write
// must still be reported.
TEST(ReplacingFileWriter, ADeviceIsWrittenInPlace) {
    EXPECT_TRUE(WriteWhole(u"/dev/null", "discarded"));
    // Every write to /dev/full fails with a full disk.
    EXPECT_FALSE(WriteWhole(u"/dev/full", "lost"));
}

TEST(OpenStdioFile, OpensByUtf16PathAndRefusesUnusablePaths) {
    TestFolder folder;
    folder.WriteFile("\xC3\xA9.txt", "text");
    // U+00E9 is the UTF-8 pair C3 A9, so this opens the file written above under its byte name.
    std::FILE* file = ko::xel::osdep::OpenStdioFile(folder.Text() + u"/\u00E9.txt", "r");
    ASSERT_NE(file, nullptr);
    char bytes[8] = {};
    // Eight bytes are asked for and only the four of "text" are there.
    EXPECT_EQ(std::fread(bytes, 1, sizeof bytes, file), 4u);
    std::fclose(file);
    EXPECT_EQ(ko::xel::osdep::OpenStdioFile(ko::xel::StringBase(), "r"), nullptr);
    EXPECT_EQ(ko::xel::osdep::OpenStdioFile(folder.Text("none.txt"), "r"), nullptr);
}

} // namespace
