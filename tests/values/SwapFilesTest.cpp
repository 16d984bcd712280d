/*
 * Checks the life of swap files, from the making of a name pattern to the cleanup after a process
 * that died. A pattern ends in %3.3d and stands for a family of numbered files; the journal
 * hdf5file.nam lists one pattern per line. A process keeps a shared lock on its journal while it
 * runs, and cleanup takes a journal without such a lock as left behind, deletes the families it
 * names and then the journal. The fixture points the journal to a scratch folder, so no test
 * touches the user's own.
 */
#include "values/SwapFiles.h"

#include "tests/SwapTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

using mivosr_test::ReadAll;
using mivosr_test::TestFolder;
using mivosr_test::Utf16;
using mivosr_test::Utf8;
namespace fs = std::filesystem;

namespace {

// A journal folder of this test's own, in place of the user's private folder.
class SwapJournalTest : public ::testing::Test {
protected:
    SwapJournalTest() : journalFolder_(scratch_.MakeFolder("journal")) {
        SetSwapJournalFolder(Utf16(journalFolder_));
    }
    // This body runs before the members are destroyed, so the library leaves the scratch journal
    // while its folder still exists.
    ~SwapJournalTest() override { SetSwapJournalFolder(ko::xel::StringBase()); }

    // The paths that MakeFolder returns end in a slash, so names are simply appended.
    std::string JournalPath() const { return journalFolder_ + "hdf5file.nam"; }

    // Looks at the entry itself and does not follow links, so a symbolic link counts as existing
    // whatever it points to.
    bool Exists(const std::string& path) const { return fs::exists(fs::symlink_status(path)); }

    // Must stay declared before journalFolder_, whose initializer already calls it.
    TestFolder scratch_;
    std::string journalFolder_;
};

TEST_F(SwapJournalTest, SwapFileBaseIsAFreshPrivateFolderWithTheMemberPattern) {
    const std::string folder = scratch_.MakeFolder("swap dir");
    const std::string first = Utf8(MakeSwapFileBase(Utf16(folder)));
    const std::string second = Utf8(MakeSwapFileBase(Utf16(folder)));
    for (const std::string& pattern : {first, second}) {
        SCOPED_TRACE(pattern);
        ASSERT_EQ(pattern.rfind(folder + "zpk", 0), 0u);
        // The family name is zpk and six more characters. It is used twice, once for the folder
        // and once for the files: zpkABCDEF/zpkABCDEF%3.3d.
        const std::string name = pattern.substr(folder.size(), 3 + 6);
        EXPECT_EQ(pattern, folder + name + "/" + name + "%3.3d");
        EXPECT_TRUE(fs::is_directory(fs::symlink_status(folder + name)));
        // Full rights for the owner and none for anybody else, special bits included.
        EXPECT_EQ(fs::status(folder + name).permissions() & fs::perms::mask, fs::perms::owner_all);
        EXPECT_TRUE(fs::is_empty(folder + name));
    }
    EXPECT_NE(first, second);
    // A parent folder that does not exist is not created; the empty pattern reports the failure.
    EXPECT_TRUE(MakeSwapFileBase(Utf16(folder + "missing/")).IsEmpty());
    EXPECT_TRUE(MakeSwapFileBase(ko::xel::StringBase()).IsEmpty());
    // Neither family has a member file yet, but deleting it must still remove its private folder,
    // which the last check relies on.
    DeleteSwapFiles(Utf16(first));
    DeleteSwapFiles(Utf16(second));
    EXPECT_TRUE(fs::is_empty(folder));
}

TEST_F(SwapJournalTest, AppendedPatternsAreLinesOfAJournalHeldUnderASharedLock) {
    // The bytes C3 A9 are one accented letter in UTF-8. The pattern goes in as UTF-16 and must
    // reach the journal as the same UTF-8 bytes.
    const std::string first = scratch_.Dir() + "caf\xC3\xA9/zpkAAAAAA%3.3d";
    const std::string second = scratch_.Dir() + "x/zpkBBBBBB%3.3d";
    AppendToSwapJournal(Utf16(first));
    AppendToSwapJournal(Utf16(second));
    AppendToSwapJournal(Utf16("/x/line\nbreak%3.3d")); // would split into two lines: refused
    EXPECT_EQ(ReadAll(JournalPath()), first + "\n" + second + "\n");
    EXPECT_EQ(fs::status(JournalPath()).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);

    // Locks taken with flock belong to the opened file, not to the process, so this second open
    // meets the library's lock as a stranger would. An exclusive lock is refused and a shared one
    // granted, which together prove that the lock held is a shared one.
    const int fd = ::open(JournalPath().c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    EXPECT_NE(::flock(fd, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(::flock(fd, LOCK_SH | LOCK_NB), 0);
    ::close(fd);

    // Once this process keeps a journal, its lines are never taken for stale ones.
    const std::string folder = scratch_.MakeFolder("x");
    // This file is the member with number 0 of the second pattern, so a cleanup that took the
    // journal for a stale one would delete it.
    scratch_.WriteFile("x/zpkBBBBBB000", "live");
    CleanupStaleSwapFiles();
    EXPECT_TRUE(Exists(folder + "zpkBBBBBB000"));
    EXPECT_TRUE(Exists(JournalPath()));
}

TEST_F(SwapJournalTest, AForkedChildThatEndsNormallyLeavesTheJournal) {
    AppendToSwapJournal(Utf16(scratch_.Dir() + "zpkPARENT%3.3d"));
    ASSERT_TRUE(Exists(JournalPath()));
    // The child inherits the library's state and its open journal. Its end must not remove the
    // file that the parent still uses.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::exit(0); // unloads the library's state as a normal end does
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(Exists(JournalPath()));
    // The parent can still append after the child has ended, and the earlier line is kept.
    AppendToSwapJournal(Utf16(scratch_.Dir() + "zpkLATER%3.3d"));
    EXPECT_EQ(ReadAll(JournalPath()),
              scratch_.Dir() + "zpkPARENT%3.3d\n" + scratch_.Dir() + "zpkLATER%3.3d\n");
}

TEST_F(SwapJournalTest, DeleteSwapFilesTakesOnlyTheMembersOfThePattern) {
    const std::string folder = scratch_.MakeFolder("swap");
    // Just the first two names are the prefix zpkAB followed by exactly three digits. The others
    // have a fourth digit, another letter or no number at all.
    for (const char* name : {"zpkAB000", "zpkAB001", "zpkAB0001", "zpkABC000", "zpkAB.tmp"}) {
        scratch_.WriteFile(std::string("swap/") + name, "x");
    }
    // The bare pattern %3.3d with number 0 would name this file.
    scratch_.WriteFile("000", "x");

    DeleteSwapFiles(Utf16(folder + "zpkAB%3.3d.h5")); // not ending in the placeholder
    DeleteSwapFiles(Utf16(scratch_.Dir() + "%3.3d")); // no name before it
    EXPECT_TRUE(Exists(folder + "zpkAB000"));
    EXPECT_TRUE(Exists(scratch_.Dir() + "000"));

    DeleteSwapFiles(Utf16(folder + "zpkAB%3.3d"));
    EXPECT_FALSE(Exists(folder + "zpkAB000"));
    EXPECT_FALSE(Exists(folder + "zpkAB001"));
    EXPECT_TRUE(Exists(folder + "zpkAB0001"));
    EXPECT_TRUE(Exists(folder + "zpkABC000"));
    EXPECT_TRUE(Exists(folder + "zpkAB.tmp"));
}

TEST_F(SwapJournalTest, DeleteSwapFilesRemovesTheFamilysOwnFolderOnlyWhenItIsOurRealOne) {
    const std::string swap = scratch_.MakeFolder("swap");
    const std::string outside = scratch_.MakeFolder("outside");
    // BUSY01 holds a foreign file next to its member. The member of LINK01 lies in the outside
    // folder, where it can be reached only through the link made below.
    for (const char* name :
         {"swap/zpkFAM001/zpkFAM001000", "swap/zpkFAM001/zpkFAM001001",
          "swap/zpkBUSY01/zpkBUSY01000", "swap/zpkBUSY01/notes.txt", "outside/zpkLINK01000"}) {
        scratch_.WriteFile(name, "x");
    }
    fs::create_directory_symlink(outside, swap + "zpkLINK01");

    // Each family's folder has the same name as its file prefix, which marks it as the family's
    // own.
    DeleteSwapFiles(Utf16(swap + "zpkFAM001/zpkFAM001%3.3d"));
    DeleteSwapFiles(Utf16(swap + "zpkBUSY01/zpkBUSY01%3.3d"));
    DeleteSwapFiles(Utf16(swap + "zpkLINK01/zpkLINK01%3.3d"));
    const struct {
        std::string path;
        bool remains;
    } expected[] = {
        {swap + "zpkFAM001", false},          {swap + "zpkBUSY01/zpkBUSY01000", false},
        {swap + "zpkBUSY01/notes.txt", true}, // a folder that holds other files stays
        {swap + "zpkLINK01", true},           // never through a link
        {outside + "zpkLINK01000", true},     {swap, true},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.path);
        EXPECT_EQ(Exists(e.path), e.remains);
    }

    // Cleanup takes the same road: members first, then the family's folder.
    scratch_.WriteFile("swap/zpkDEAD01/zpkDEAD01000", "x");
    // Written by hand and not by AppendToSwapJournal, so nobody holds a lock on it and it counts
    // as the journal of a dead process.
    scratch_.WriteFile("journal/hdf5file.nam", swap + "zpkDEAD01/zpkDEAD01%3.3d\n");
    CleanupStaleSwapFiles();
    EXPECT_FALSE(Exists(swap + "zpkDEAD01"));
    EXPECT_FALSE(Exists(JournalPath()));
}

TEST_F(SwapJournalTest, CleanupDeletesExactlyTheFilesOfADeadProcesssJournal) {
    const std::string folder = scratch_.MakeFolder("swap");
    // A line far longer than 260 bytes, with multibyte characters in it.
    const std::string longFolder = scratch_.MakeFolder(std::string(240, 'n') + "\xC3\xA9\xC3\xA9");
    for (const char* name : {"zpkDEAD01000", "zpkDEAD01001", "zpkDEAD010001", "zpkDEAD02000",
                             "zpkdead03000", "zpkLIVE00000", "unrelated"}) {
        scratch_.WriteFile(std::string("swap/") + name, "x");
    }
    // WriteFile takes a path relative to the scratch folder, so the leading part is cut off.
    scratch_.WriteFile(longFolder.substr(scratch_.Dir().size()) + "zpkLONG00000", "x");
    // The journal mixes what cleanup has to cope with: a repeated line, a line ending in CR and
    // LF, empty lines, text that is no pattern, and a last line without a line end whose family
    // has no files. None of them may stop the lines after it.
    scratch_.WriteFile(journalFolder_.substr(scratch_.Dir().size()) + "hdf5file.nam",
                       folder + "zpkDEAD01%3.3d\n" + folder + "zpkDEAD01%3.3d\r\n\n\n" + folder +
                           "zpkDEAD02%3.3d\n" + folder + "zpkDEAD03%3.3d\n" + longFolder +
                           "zpkLONG00%3.3d\n" + "not a pattern\n" + folder + "zpkDEAD09%3.3d");

    CleanupStaleSwapFiles();

    EXPECT_FALSE(Exists(JournalPath()));
    const struct {
        std::string path;
        bool remains;
    } expected[] = {
        {folder + "zpkDEAD01000", false},     {folder + "zpkDEAD01001", false},
        {folder + "zpkDEAD010001", true},     {folder + "zpkDEAD02000", false},
        {folder + "zpkdead03000", true}, // lines are compared exactly, not without case
        {folder + "zpkLIVE00000", true},      {folder + "unrelated", true},
        {longFolder + "zpkLONG00000", false},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.path);
        EXPECT_EQ(Exists(e.path), e.remains);
    }
}

TEST_F(SwapJournalTest, CleanupLeavesAJournalALiveProcessHolds) {
    const std::string folder = scratch_.MakeFolder("swap");
    scratch_.WriteFile("swap/zpkLIVE01000", "live");
    const std::string journal =
        scratch_.WriteFile("journal/hdf5file.nam", folder + "zpkLIVE01%3.3d\n");
    // The test's own descriptor plays the part of the other process, which works because flock
    // locks belong to the opened file.
    const int fd = ::open(journal.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_SH), 0);
    CleanupStaleSwapFiles();
    EXPECT_TRUE(Exists(folder + "zpkLIVE01000"));
    // A live journal must also keep its content, as its owner may go on appending to it.
    EXPECT_EQ(ReadAll(journal), folder + "zpkLIVE01%3.3d\n");
    ::close(fd);

    // Closing the descriptor released the lock, and the same call now deletes both the member and
    // the journal.
    CleanupStaleSwapFiles(); // the process has ended now
    EXPECT_FALSE(Exists(folder + "zpkLIVE01000"));
    EXPECT_FALSE(Exists(journal));
}

TEST_F(SwapJournalTest, CleanupRefusesAPlantedOrLinkedJournal) {
    const std::string folder = scratch_.MakeFolder("victim");
    scratch_.WriteFile("victim/zpkUSER01000", "someone's data");
    const std::string planted = scratch_.WriteFile("planted.nam", folder + "zpkUSER01%3.3d\n");
    // The link stands where the journal is expected and leads to a readable list naming an
    // existing file. Cleanup must neither follow the link nor remove it.
    fs::create_symlink(planted, JournalPath());
    CleanupStaleSwapFiles();
    EXPECT_TRUE(Exists(folder + "zpkUSER01000"));
    EXPECT_TRUE(Exists(JournalPath()));
    EXPECT_TRUE(Exists(planted));

    // Without root the test ends here as skipped, after the link part has already run.
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to give the journal to another user";
    }
    // Removes the link and not its target, so that the copy becomes a regular file at the
    // journal's place and the owner is the one thing left to object to.
    fs::remove(JournalPath());
    fs::copy_file(planted, JournalPath());
    // The process runs as user 0 here, so user 12345 is somebody else. Cleanup must leave both the
    // journal and the files it lists.
    ASSERT_EQ(::chown(JournalPath().c_str(), 12345, 12345), 0);
    CleanupStaleSwapFiles();
    EXPECT_TRUE(Exists(folder + "zpkUSER01000"));
    EXPECT_TRUE(Exists(JournalPath()));
}

} // namespace
