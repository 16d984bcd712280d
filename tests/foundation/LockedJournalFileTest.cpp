/*
 * Checks how a journal file is shared through file locks: several writers may append at once,
 * while a consumer needs the file to itself to read and remove it. Writers open with OpenForAppend
 * and may try to remove the file when done; a consumer goes through OpenExclusive, ReadAll and
 * Remove. The later tests cover a forked child, and paths that must be refused without touching
 * what they name.
 */
#include "foundation/osdep/LockedJournalFile.h"

#include "tests/TestFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

using ko::xel::osdep::LockedJournalFile;
namespace fs = std::filesystem;

namespace {

// Holds a lock on path through a descriptor of its own, as another process would.
class ForeignLock {
public:
    // A flock lock belongs to the open file description, so this separate open conflicts with the
    // tested object even within one process. LOCK_NB makes a conflict show as Locked() being false
    // instead of hanging the test.
    ForeignLock(const std::string& path, int operation) : fd_(::open(path.c_str(), O_RDONLY)) {
        locked_ = fd_ >= 0 && ::flock(fd_, operation | LOCK_NB) == 0;
    }
    ~ForeignLock() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    bool Locked() const { return locked_; }

private:
    int fd_;
    bool locked_ = false;
};

TEST(LockedJournalFile, WritersShareAndKeepConsumersOut) {
    mivosr_test::TestFolder scratch;
    const std::string path = scratch.Dir() + "journal";
    LockedJournalFile writer;
    ASSERT_TRUE(writer.OpenForAppend(path.c_str()));
    // A newly made journal is readable and writable by its owner alone.
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(writer.Append("one\n", 4));

    LockedJournalFile second;
    ASSERT_TRUE(second.OpenForAppend(path.c_str()));
    ASSERT_TRUE(second.Append("two\n", 4));
    EXPECT_EQ(mivosr_test::ReadAll(path), "one\ntwo\n");

    LockedJournalFile consumer;
    // Two writers still hold the file, so the exclusive open must fail at once. It succeeds only
    // after both have closed.
    EXPECT_FALSE(consumer.OpenExclusive(path.c_str()));
    second.Close();
    writer.Close();
    ASSERT_TRUE(consumer.OpenExclusive(path.c_str()));
    std::string text;
    ASSERT_TRUE(consumer.ReadAll(text));
    EXPECT_EQ(text, "one\ntwo\n");
    ASSERT_TRUE(consumer.Remove());
    EXPECT_FALSE(fs::exists(path));
}

TEST(LockedJournalFile, RemovingAtTheEndWaitsForTheLastHolder) {
    mivosr_test::TestFolder scratch;
    const std::string path = scratch.Dir() + "journal";
    LockedJournalFile writer;
    ASSERT_TRUE(writer.OpenForAppend(path.c_str()));
    {
        ForeignLock other(path, LOCK_SH);
        ASSERT_TRUE(other.Locked());
        // The foreign shared lock blocks the removal. The failed attempt still closes the writer,
        // which is why it is opened again below before the second try.
        EXPECT_FALSE(writer.TryRemove());
        EXPECT_FALSE(writer.IsOpen());
        EXPECT_TRUE(fs::exists(path));
    }
    ASSERT_TRUE(writer.OpenForAppend(path.c_str()));
    EXPECT_TRUE(writer.TryRemove());
    EXPECT_FALSE(fs::exists(path));
}

TEST(LockedJournalFile, OnlyTheOpeningProcessRemovesIt) {
    mivosr_test::TestFolder scratch;
    const std::string path = scratch.Dir() + "journal";
    LockedJournalFile writer;
    ASSERT_TRUE(writer.OpenForAppend(path.c_str()));
    // The child inherits the same open file description and therefore the same lock. Its exit code
    // is 0 when TryRemove refused, as it should in a process that did not open the journal.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child shares the parent's lock, so nothing else would stop it.
        ::_exit(writer.TryRemove() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(fs::exists(path));
    // The child's exit closed only its copy of the descriptor, so the parent can still append and
    // then remove the file.
    EXPECT_TRUE(writer.Append("x\n", 2));
    EXPECT_TRUE(writer.TryRemove());
    EXPECT_FALSE(fs::exists(path));
}

TEST(LockedJournalFile, RefusesLinksOtherFileKindsAndMissingFiles) {
    mivosr_test::TestFolder scratch;
    const std::string target = scratch.WriteFile("target", "precious\n");
    fs::create_symlink(target, scratch.Dir() + "link");
    fs::create_directory(scratch.Dir() + "folder");
    // Opening a fifo with nobody at the other end can block, so the refusal also has to come back
    // promptly.
    ASSERT_EQ(::mkfifo((scratch.Dir() + "fifo").c_str(), 0600), 0);
    for (const char* name : {"link", "folder", "fifo"}) {
        SCOPED_TRACE(name);
        const std::string path = scratch.Dir() + name;
        LockedJournalFile file;
        EXPECT_FALSE(file.OpenForAppend(path.c_str()));
        EXPECT_FALSE(file.OpenExclusive(path.c_str()));
    }
    LockedJournalFile file;
    EXPECT_FALSE(file.OpenExclusive((scratch.Dir() + "missing").c_str()));
    // The link's target kept its content, so neither open wrote through the link or truncated it.
    EXPECT_EQ(mivosr_test::ReadAll(target), "precious\n");
}

TEST(LockedJournalFile, RefusesAnotherUsersFile) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to give a file to another user";
    }
    mivosr_test::TestFolder scratch;
    const std::string path = scratch.WriteFile("journal", "/x/zpk1%3.3d\n");
    // Only the owner changes here; the file stays a regular one, so ownership is the reason for
    // the refusal.
    ASSERT_EQ(::chown(path.c_str(), 12345, 12345), 0);
    LockedJournalFile file;
    EXPECT_FALSE(file.OpenForAppend(path.c_str()));
    EXPECT_FALSE(file.OpenExclusive(path.c_str()));
    EXPECT_EQ(mivosr_test::ReadAll(path), "/x/zpk1%3.3d\n");
}

} // namespace
