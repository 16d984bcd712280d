/*
 * Checks where temporary files and folders are placed and who may use them, against the real file
 * system. TMPDIR steers the code under test, so a guard object changes it for a limited scope, and
 * a separate test folder receives what is created. The private folder is tested by putting
 * something unsuitable at its expected path first and then asking for it.
 */
#include "foundation/osdep/TempFiles.h"

#include "foundation/Exception.h"
#include "foundation/osdep/OSException.h"
#include "tests/TestFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
// Staging ownership and reading the user id need the OS itself.
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using ko::xel::StringBase;
using namespace ko::xel::osdep;
using mivosr_test::Ascii;
using mivosr_test::TestFolder;
using mivosr_test::Wide;

// Sets TMPDIR for one test and puts the old value back afterwards.
class TmpDir {
public:
    // Null removes the variable, which is a different case from setting it to an empty text.
    explicit TmpDir(const char* value) {
        if (const char* old = std::getenv("TMPDIR")) {
            // The value is copied, because the pointer from getenv may become invalid once the
            // environment changes.
            old_ = old;
        }
        if (value != nullptr) {
            ::setenv("TMPDIR", value, 1);
        } else {
            ::unsetenv("TMPDIR");
        }
    }
    ~TmpDir() {
        if (old_) {
            ::setenv("TMPDIR", old_->c_str(), 1);
        } else {
            ::unsetenv("TMPDIR");
        }
    }

private:
    // Empty if the variable was not set before, so that the destructor removes it again and does
    // not leave an empty value.
    std::optional<std::string> old_;
};

// TMPDIR counts only if it is an absolute path to an existing directory; a missing folder, a plain
// file or a relative path falls back to /tmp/. The answer ends in a slash, so callers can append a
// name directly.
TEST(TempFolder, TmpdirWhenItIsAnAbsoluteDirectoryElseTmp) {
    TestFolder folder;
    const std::string dir = folder.Path().string();
    const std::string missing = dir + "/missing";
    const std::string plain = dir + "/plain";
    mivosr_test::WriteAll(plain, "x");
    const struct {
        const char* tmpdir;
        std::string result;
    } cases[] = {
        {dir.c_str(), dir + "/"}, {nullptr, "/tmp/"},         {"", "/tmp/"},
        {"relative", "/tmp/"},    {missing.c_str(), "/tmp/"}, {plain.c_str(), "/tmp/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tmpdir == nullptr ? "unset" : c.tmpdir);
        const TmpDir env(c.tmpdir);
        EXPECT_EQ(Ascii(GetTempFolder()), c.result);
    }
    // A slash already present must not be doubled.
    const std::string slashed = dir + "/";
    const TmpDir env(slashed.c_str());
    EXPECT_EQ(Ascii(GetTempFolder()), slashed);
}

TEST(TempFile, EachCallMakesANewPrivateFile) {
    TestFolder folder;
    const std::string first = Ascii(CreateTempFile(folder.Text(), Wide("zpk")));
    const std::string second = Ascii(CreateTempFile(folder.Text() + u"/", Wide("zpk")));
    EXPECT_NE(first, second);
    for (const std::string& name : {first, second}) {
        SCOPED_TRACE(name);
        const fs::path path(name);
        EXPECT_EQ(path.parent_path(), folder.Path());
        const std::string file = path.filename().string();
        // The name is the three-letter prefix, six varying characters and ".tmp", 13 in all, so
        // the suffix starts at index 9.
        EXPECT_EQ(file.size(), 3u + 6u + 4u);
        EXPECT_EQ(file.substr(0, 3), "zpk");
        EXPECT_EQ(file.substr(9), ".tmp");
        EXPECT_TRUE(fs::is_regular_file(path));
        EXPECT_EQ(fs::file_size(path), 0u);
        // Read and write for the owner and nothing for others, from the moment the caller gets the
        // name.
        EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    }
}

TEST(TempFile, BadArgumentsAndFailures) {
    TestFolder folder;
    EXPECT_THROW(CreateTempFile(StringBase(), Wide("zpk")), ko::xel::exception::InvalidArgument);
    // A prefix with a path in it could place the file outside the given folder.
    EXPECT_THROW(CreateTempFile(folder.Text(), Wide("../zpk")),
                 ko::xel::exception::InvalidArgument);
    EXPECT_THROW(CreateTempFile(folder.Text("missing"), Wide("zpk")), WinError);
    EXPECT_TRUE(fs::is_empty(folder.Path()));
}

// The order of the members matters: env and expected are built from folder, and since destruction
// runs backwards, TMPDIR is restored before the folder goes away.
class PrivateFolder : public ::testing::Test {
protected:
    TestFolder folder;
    TmpDir env{folder.Path().c_str()};
    fs::path expected = folder / ("mivosr-" + std::to_string(::geteuid()));
};

TEST_F(PrivateFolder, IsCreatedForTheUserOnly) {
    const StringBase path = GetPrivateTempFolder();
    EXPECT_EQ(Ascii(path), expected.string() + "/");
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(expected)));
    EXPECT_EQ(fs::status(expected).permissions(), fs::perms::owner_all);
    // The second call finds the folder already there and must accept it, as it has the right owner
    // and mode.
    EXPECT_EQ(GetPrivateTempFolder(), path);
}

TEST_F(PrivateFolder, AFolderOthersCouldUseIsRefused) {
    fs::create_directory(folder / "elsewhere");
    const struct {
        const char* name;
        void (*prepare)(const fs::path& expected, const fs::path& elsewhere);
    } cases[] = {
        {"open to the group",
         [](const fs::path& p, const fs::path&) {
             fs::create_directory(p);
             // The mode is set in a separate step because the umask may remove bits when the
             // directory is created.
             fs::permissions(p, fs::perms::owner_all | fs::perms::group_all);
         }},
        {"open to everybody",
         [](const fs::path& p, const fs::path&) {
             fs::create_directory(p);
             fs::permissions(p, fs::perms::all);
         }},
        {"a link to a private folder",
         [](const fs::path& p, const fs::path& elsewhere) {
             // The target itself gets the right mode, so that only the link can be the reason for
             // the refusal.
             fs::permissions(elsewhere, fs::perms::owner_all);
             fs::create_directory_symlink(elsewhere, p);
         }},
        {"a file", [](const fs::path& p, const fs::path&) { mivosr_test::WriteAll(p, "x"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare(expected, folder / "elsewhere");
        EXPECT_THROW(GetPrivateTempFolder(), ko::xel::exception::AccessDenied);
        // For the link this removes just the link and not its target, which leaves "elsewhere" in
        // place for later cases.
        fs::remove_all(expected);
    }
}

TEST_F(PrivateFolder, AFolderOfAnotherUserIsRefused) {
    fs::create_directory(expected);
    // With the mode already correct, the owner is the one thing left to refuse.
    fs::permissions(expected, fs::perms::owner_all);
    // Only root can give a folder away; elsewhere the ownership check cannot be staged.
    if (::geteuid() != 0 || ::chown(expected.c_str(), 65534, 65534) != 0) {
        GTEST_SKIP() << "needs root to make a folder owned by another user";
    }
    EXPECT_THROW(GetPrivateTempFolder(), ko::xel::exception::AccessDenied);
}

} // namespace
