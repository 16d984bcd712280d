/*
 * Runs BinaryFile against real files in a temporary folder and compares its answers, its
 * exceptions and the bytes left on disk. Read, Write and Seek report trouble as -1, while Open,
 * Flush and SetLength throw PosixError. The file contents are read back through separate helpers
 * after Close.
 */
#include "foundation/osdep/BinaryFile.h"

#include "foundation/osdep/OSException.h"
#include "tests/TestFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

namespace {

using ko::xel::osdep::BinaryFile;
using ko::xel::osdep::PosixError;
using mivosr_test::ReadAll;
using mivosr_test::TestFolder;
using mivosr_test::WriteAll;

// Turns the exception of a failed open into its errno value, with 0 for an open that succeeds, so
// that a table can hold the expected codes.
int OpenError(const ko::xel::StringBase& path, std::uint32_t flags) {
    try {
        BinaryFile file(path, flags);
    } catch (const PosixError& e) {
        return e.GetOSError();
    }
    return 0;
}

TEST(BinaryFile, FlagsChooseAccessTruncationAndCreation) {
    // The read comes first and moves the position the write starts from. With read and write
    // access "ab" is read and XY replaces "cd"; with write only the read fails, the position stays
    // at 0 and XY replaces "ab".
    const struct {
        const char* name;
        std::uint32_t flags;
        bool exists;       // the file "abcdef" is there before the open
        std::int64_t read; // answer of reading two bytes first
        bool canWrite;     // writing "XY" next works
        const char* after;
    } cases[] = {
        {"read only", BinaryFile::ReadOnly, true, 2, false, "abcdef"},
        {"read only, bit 0 clear", 0, true, 2, false, "abcdef"},
        {"write only", BinaryFile::WriteOnly, true, -1, true, "XYcdef"},
        {"read and write", BinaryFile::ReadWrite, true, 2, true, "abXYef"},
        {"truncate", BinaryFile::ReadWrite | BinaryFile::Truncate, true, 0, true, "XY"},
        {"create missing", BinaryFile::ReadWrite | BinaryFile::Create, false, 0, true, "XY"},
        {"create existing", BinaryFile::ReadWrite | BinaryFile::Create, true, 2, true, "abXYef"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestFolder folder;
        if (c.exists) {
            WriteAll(folder / "f", "abcdef");
        }
        BinaryFile file(folder.Text("f"), c.flags);
        char buffer[2] = {};
        EXPECT_EQ(file.Read(buffer, 2), c.read);
        EXPECT_EQ(file.Write("XY", 2), c.canWrite ? 2 : -1);
        file.Close();
        EXPECT_EQ(ReadAll(folder / "f"), c.after);
    }
}

TEST(BinaryFile, OpenFailuresThrowPosixError) {
    TestFolder folder;
    WriteAll(folder / "there", "x");
    // The link leads to an existing file, so its two refusals come from the flags and not from a
    // missing target.
    std::filesystem::create_symlink(folder / "there", folder / "link");
    const struct {
        const char* name;
        const char* file;
        std::uint32_t flags;
        int error;
    } cases[] = {
        {"missing without create", "missing", BinaryFile::ReadWrite, ENOENT},
        {"exclusive on an existing file", "there",
         BinaryFile::ReadWrite | BinaryFile::Create | BinaryFile::Exclusive, EEXIST},
        {"exclusive on a link", "link",
         BinaryFile::ReadWrite | BinaryFile::Create | BinaryFile::Exclusive, EEXIST},
        {"no-follow on a link", "link", BinaryFile::ReadOnly | BinaryFile::NoFollow, ELOOP},
        {"access 3", "there", BinaryFile::WriteOnly | BinaryFile::ReadWrite, EINVAL},
        {"unknown flag", "there", 0x80, EINVAL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(OpenError(folder.Text(c.file), c.flags), c.error);
    }
    // None of the refused opens may have changed or emptied the file.
    EXPECT_EQ(ReadAll(folder / "there"), "x");
}

TEST(BinaryFile, AFileAlreadyOpenIsNotReplaced) {
    TestFolder folder;
    WriteAll(folder / "a", "a");
    BinaryFile file(folder.Text("a"), BinaryFile::ReadOnly);
    EXPECT_THROW(file.Open(folder.Text("a"), BinaryFile::ReadOnly), PosixError);
    char c = 0;
    // The refused second Open must leave the first file open and its position at the start.
    EXPECT_EQ(file.Read(&c, 1), 1);
    EXPECT_EQ(c, 'a');
}

TEST(BinaryFile, WithoutAFileOperationsAnswerMinusOne) {
    BinaryFile file;
    char c = 0;
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.Read(&c, 1), -1);
    EXPECT_EQ(file.Write(&c, 1), -1);
    EXPECT_EQ(file.Seek(0, 0), -1);
    // Flush and SetLength have no count to return, so they throw where the calls above answer -1.
    EXPECT_THROW(file.Flush(), PosixError);
    EXPECT_THROW(file.SetLength(0), PosixError);
    // Closing with no file open must pass without an exception.
    file.Close();
}

TEST(BinaryFile, SeekSetLengthFlushAndReopen) {
    TestFolder folder;
    BinaryFile file(folder.Text("f"), BinaryFile::ReadWrite | BinaryFile::Create);
    EXPECT_EQ(file.Write("0123456789", 10), 10);
    // The second argument is the origin: 0 start, 1 current position, 2 end. From the end of ten
    // bytes -4 gives 6, and one further is 7, where the digit '7' stands.
    EXPECT_EQ(file.Seek(-4, 2), 6);
    EXPECT_EQ(file.Seek(1, 1), 7);
    char c = 0;
    EXPECT_EQ(file.Read(&c, 1), 1);
    EXPECT_EQ(c, '7');
    EXPECT_EQ(file.Seek(2, 0), 2);
    file.SetLength(5);
    file.Flush();
    EXPECT_EQ(file.Seek(0, 2), 5);
    // Origin 3 is unknown and gives -1.
    EXPECT_EQ(file.Seek(0, 3), -1);
    file.Close();
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(ReadAll(folder / "f"), "01234");

    // After Close the same object can open a file again, starting at its first byte.
    file.Open(folder.Text("f"), BinaryFile::ReadOnly);
    EXPECT_EQ(file.Read(&c, 1), 1);
    EXPECT_EQ(c, '0');
}

TEST(BinaryFile, AFullDeviceGivesAShortWrite) {
    // On Linux /dev/full opens normally and refuses each write with "no space left", so the
    // failure appears at Write and not at the open.
    BinaryFile file(mivosr_test::Wide("/dev/full"), BinaryFile::WriteOnly);
    EXPECT_EQ(file.Write("abc", 3), -1);
}

} // namespace
