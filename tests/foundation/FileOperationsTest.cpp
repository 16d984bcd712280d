// Directory and whole-file operations, each test in its own fresh folder.
#include "foundation/osdep/FileOperations.h"
#include "foundation/osdep/DirectoryTree.h"
#include "foundation/osdep/PathText.h"

#include "foundation/Exception.h"
#include "foundation/osdep/OSException.h"
#include "tests/TestFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using ko::xel::StringBase;
using namespace ko::xel::osdep;
using namespace ko::xel::exception;
using mivosr_test::Ascii;
using mivosr_test::ReadAll;
using mivosr_test::TestFolder;
using mivosr_test::Wide;
using mivosr_test::WriteAll;

// The product alone repeats every 256 bytes, which would make all 4096-byte blocks equal and hide
// a swapped or repeated one. The quotient shifts the pattern: byte 0 is 0, while byte 4096 is 0 +
// 4096 / 251 = 16.
std::string Bytes(std::size_t n) {
    std::string bytes(n, '\0');
    for (std::size_t i = 0; i < n; ++i) {
        bytes[i] = static_cast<char>(i * 7 + i / 251);
    }
    return bytes;
}

TEST(FileKinds, IsFileAndIsDirectory) {
    TestFolder folder;
    WriteAll(folder / "f", "x");
    fs::create_directory(folder / "d");
    // Links are followed when the kind is decided, so this one must count as a directory.
    fs::create_directory_symlink(folder / "d", folder / "dlink");
    const struct {
        const char* name;
        bool isFile;
        bool isDirectory;
    } cases[] = {
        {"f", true, false},
        {"d", false, true},
        {"dlink", false, true},
        {"missing", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsFile(folder.Text(c.name)), c.isFile);
        EXPECT_EQ(IsDirectory(folder.Text(c.name)), c.isDirectory);
        // The path's c_str() is a plain char string, so this exercises a different overload from
        // the line above and must agree with it.
        EXPECT_EQ(IsDirectory((folder / c.name).c_str()), c.isDirectory);
    }
    // A relative path is refused with an exception, not answered with false.
    EXPECT_THROW(IsFile(Wide("f")), InvalidArgument);
}

TEST(CurrentDirectory, SetAnswersThePreviousOneAndHasNoLengthLimit) {
    TestFolder folder;
    // Deeper than the 260 characters the original platform allowed.
    fs::path deep = folder.Path();
    // Each round adds 41 characters, a separator and 40 letters, until the path is longer than
    // 300.
    while (deep.string().size() <= 300) {
        deep /= std::string(40, 'd');
    }
    fs::create_directories(deep);
    // The current directory belongs to the whole process. It is put back at the end of the test,
    // since the test folder is cleaned up and later relative paths would otherwise start from a
    // folder that is gone.
    const StringBase start = GetCurrentDirectory();

    EXPECT_EQ(SetCurrentDirectory(Wide(deep.string())), start);
    EXPECT_EQ(Ascii(GetCurrentDirectory()), deep.string());
    // A single dot adds nothing to the result, a relative path is appended to the current
    // directory, and an absolute one comes back unchanged.
    EXPECT_EQ(Ascii(MakeAbsolute(Wide("."))), deep.string());
    EXPECT_EQ(Ascii(MakeAbsolute(Wide("x/y"))), (deep / "x/y").string());
    EXPECT_EQ(Ascii(MakeAbsolute(Wide("/abs"))), "/abs");

    EXPECT_EQ(Ascii(SetCurrentDirectory(start)), deep.string());
    EXPECT_EQ(GetCurrentDirectory(), start);
}

TEST(CurrentDirectory, FailureThrowsWinError) {
    TestFolder folder;
    try {
        SetCurrentDirectory(folder.Text("missing"));
        FAIL() << "no exception";
    } catch (const WinError& e) {
        // The missing folder gives ENOENT, which WinError turns into number 2 and code 7.
        EXPECT_EQ(e.GetOSError(), 2);
        EXPECT_EQ(e.GetCode(), 7);
    }
}

TEST(CopyFile, CopiesAllBlocksExactly) {
    TestFolder folder;
    // This makes 12305 bytes, three runs of 4096 and a rest of 17, so a copy that handles only
    // full blocks would lose the tail.
    const std::string content = Bytes(3 * 4096 + 17);
    WriteAll(folder / "src", content);
    CopyFile(folder.Text("src"), folder.Text("dst"), false);
    EXPECT_EQ(ReadAll(folder / "dst"), content);

    // Overwriting with a shorter file leaves none of the old tail.
    WriteAll(folder / "short", "abc");
    CopyFile(folder.Text("short"), folder.Text("dst"), true);
    EXPECT_EQ(ReadAll(folder / "dst"), "abc");
}

TEST(CopyFile, AnExistingDestinationIsKeptWithoutOverwrite) {
    TestFolder folder;
    WriteAll(folder / "src", "new content");
    WriteAll(folder / "dst", "old");
    // The link exists but its target doesn't. A check that follows links would call the name free,
    // and opening it for writing could then create the file outside.
    fs::create_symlink(folder / "outside", folder / "dangling");
    EXPECT_THROW(CopyFile(folder.Text("src"), folder.Text("dst"), false), FileAlreadyExists);
    EXPECT_EQ(ReadAll(folder / "dst"), "old");
    // The destination is checked before the source is opened.
    EXPECT_THROW(CopyFile(folder.Text("missing"), folder.Text("dst"), false), FileAlreadyExists);
    // Not even through a link whose target does not exist yet.
    EXPECT_THROW(CopyFile(folder.Text("src"), folder.Text("dangling"), false), FileAlreadyExists);
    EXPECT_FALSE(fs::exists(folder / "outside"));
}

TEST(CopyFile, CopyingAFileOntoItselfKeepsItsContent) {
    TestFolder folder;
    WriteAll(folder / "f", "precious");
    fs::create_symlink(folder / "f", folder / "link");
    fs::create_hard_link(folder / "f", folder / "hard");
    // All three names lead to the same file, and two of them differ in spelling, so comparing path
    // texts isn't enough. With overwriting allowed, truncating the destination would empty the
    // source before it is read.
    for (const char* other : {"f", "link", "hard"}) {
        SCOPED_TRACE(other);
        EXPECT_THROW(CopyFile(folder.Text("f"), folder.Text(other), true), InvalidArgument);
        EXPECT_EQ(ReadAll(folder / "f"), "precious");
    }
}

TEST(CopyFile, ReadAndWriteFailures) {
    TestFolder folder;
    WriteAll(folder / "src", Bytes(5000));
    fs::create_directory(folder / "dir");
    // A full device takes no byte.
    EXPECT_THROW(CopyFile(folder.Text("src"), Wide("/dev/full"), true), FileWriteFailed);
    // A directory opens for reading, but reading it fails.
    EXPECT_THROW(CopyFile(folder.Text("dir"), folder.Text("out"), false), FileReadFailed);
    EXPECT_THROW(CopyFile(folder.Text("missing"), folder.Text("out2"), false), PosixError);
    // A source that can't be opened must not leave an empty destination behind, so the source has
    // to be opened before the destination is created.
    EXPECT_FALSE(fs::exists(folder / "out2"));
    // Source and destination are each refused when relative, even if the other one is absolute.
    EXPECT_THROW(CopyFile(Wide("src"), folder.Text("x"), false), InvalidArgument);
    EXPECT_THROW(CopyFile(folder.Text("src"), Wide("x"), false), InvalidArgument);
}

TEST(DeleteAndMove, DeleteFileRemovesTheNameOnly) {
    TestFolder folder;
    WriteAll(folder / "f", "x");
    fs::create_symlink(folder / "f", folder / "link");
    // Deleting a link removes the link and leaves the file it points to, as the content check
    // below shows.
    DeleteFile(folder.Text("link"));
    EXPECT_FALSE(fs::is_symlink(folder / "link"));
    EXPECT_EQ(ReadAll(folder / "f"), "x");
    DeleteFile(folder.Text("f"));
    EXPECT_FALSE(fs::exists(folder / "f"));
    try {
        DeleteFile(folder.Text("f"));
        FAIL() << "no exception";
    } catch (const WinError& e) {
        EXPECT_EQ(e.GetOSError(), 2);
    }
    EXPECT_THROW(DeleteFile(Wide("f")), InvalidArgument);
}

TEST(DeleteAndMove, MoveFileReplacesTheDestination) {
    TestFolder folder;
    WriteAll(folder / "a", "a");
    WriteAll(folder / "b", "b");
    // The destination already exists and is replaced without any flag or exception, unlike
    // CopyFile, which needs its overwrite argument for that.
    MoveFile(folder.Text("a"), folder.Text("b"));
    EXPECT_FALSE(fs::exists(folder / "a"));
    EXPECT_EQ(ReadAll(folder / "b"), "a");
    // The first move took this name away, so the source is now missing.
    EXPECT_THROW(MoveFile(folder.Text("a"), folder.Text("c")), WinError);
    EXPECT_THROW(MoveFile(folder.Text("b"), Wide("c")), InvalidArgument);
}

TEST(Directories, CreateAndRemoveOne) {
    TestFolder folder;
    CreateDirectory(folder.Text("d"));
    EXPECT_TRUE(fs::is_directory(folder / "d"));
    EXPECT_THROW(CreateDirectory(folder.Text("d")), ObjectAlreadyExists);
    try {
        // A missing parent is reported as AccessDenied, not as a nonexistent object, and the
        // message must contain the full path that was asked for.
        CreateDirectory(folder.Text("missing/d"));
        FAIL() << "no exception";
    } catch (const AccessDenied& e) {
        EXPECT_NE(std::string(e.what()).find((folder / "missing/d").string()), std::string::npos);
    }

    WriteAll(folder / "d/f", "x");
    // A folder that still has an entry is refused with AccessDenied. The file has to go before the
    // next removal can succeed.
    EXPECT_THROW(RemoveDirectory(folder.Text("d")), AccessDenied);
    fs::remove(folder / "d/f");
    RemoveEmptyDirectory(folder.Text("d"));
    EXPECT_FALSE(fs::exists(folder / "d"));
    EXPECT_THROW(RemoveEmptyDirectory(folder.Text("d")), NonexistentException);
    // A relative path gets the same exception as a missing folder here, whereas DeleteFile and
    // CopyFile answer it with InvalidArgument.
    EXPECT_THROW(RemoveEmptyDirectory(Wide("d")), NonexistentException);
}

TEST(Directories, CreateDirectoriesMakesEveryFolderBeforeTheLastSlash) {
    // Whatever follows the last slash is taken as a file name and is not created: "a/b/c.txt"
    // makes a and a/b only. With a trailing slash that name is empty, so "a/b/" makes the same
    // two. A doubled slash counts as one separator, and a path with no further slash makes nothing
    // new.
    const struct {
        const char* path;
        std::vector<const char*> made;
        std::vector<const char*> notMade;
    } cases[] = {
        {"a/b/c.txt", {"a", "a/b"}, {"a/b/c.txt"}},
        {"a/b/", {"a", "a/b"}, {}},
        {"a//b/c", {"a", "a/b"}, {"a/b/c"}},
        {"f.txt", {}, {"f.txt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        TestFolder folder;
        CreateDirectories(folder.Text(c.path));
        for (const char* made : c.made) {
            EXPECT_TRUE(fs::is_directory(folder / made)) << made;
        }
        for (const char* notMade : c.notMade) {
            EXPECT_FALSE(fs::exists(folder / notMade)) << notMade;
        }
    }
}

TEST(Directories, CreateDirectoriesRefusesBadPaths) {
    TestFolder folder;
    WriteAll(folder / "file", "x");
    // A dot component, a parent component and a name ending in a dot are all refused, as is a
    // relative path. Each bad absolute path starts with a good component, so the check after the
    // loop proves that the whole path is examined before the first folder is made.
    const struct {
        std::string path;
        bool absolute;
    } invalid[] = {
        {"new/x./y", true}, {"new/./y/z", true}, {"new/../y/z", true}, {"rel/a/b", false}};
    for (const auto& c : invalid) {
        SCOPED_TRACE(c.path);
        EXPECT_THROW(CreateDirectories(c.absolute ? folder.Text(c.path) : Wide(c.path)),
                     InvalidArgument);
    }
    EXPECT_FALSE(fs::exists(folder / "new"));
    // A regular file stands where a folder is needed, which is a conflict and must not be treated
    // as a folder already made.
    EXPECT_THROW(CreateDirectories(folder.Text("file/sub/x")), ObjectAlreadyExists);
    // The root has no component to create, so the call must simply return.
    CreateDirectories(Wide("/"));
}

// A tree with files, nested folders and links to a folder and a file outside it.
struct TreeWithLinks {
    // This member must stay first: the two paths below are initialised from it, and members are
    // initialised in the order of declaration.
    TestFolder folder;
    fs::path tree = folder / "tree";
    fs::path outside = folder / "outside";

    TreeWithLinks() {
        fs::create_directories(tree / "sub/deeper");
        fs::create_directory(outside);
        WriteAll(outside / "keep.txt", "outside");
        WriteAll(tree / "top.txt", "top");
        WriteAll(tree / "sub/deeper/leaf.txt", Bytes(9000));
        fs::create_directory_symlink(outside, tree / "sub/to-outside");
        fs::create_symlink(outside / "keep.txt", tree / "file-link");
        // This target is relative and resolves from tree/sub. A copy must keep its text as it
        // stands, while the two links above hold absolute paths.
        fs::create_symlink("deeper/leaf.txt", tree / "sub/relative-link");
    }
};

TEST(RemoveTree, RemovesEverythingAndLeavesLinkedFoldersAlone) {
    TreeWithLinks t;
    // The tree holds a link to the outside folder. Removal must unlink it and not descend through
    // it, or keep.txt would be deleted.
    RemoveTree(t.folder.Text("tree"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(t.tree)));
    EXPECT_EQ(ReadAll(t.outside / "keep.txt"), "outside");
}

TEST(RemoveTree, ALinkAsTheRootLosesOnlyTheLink) {
    TreeWithLinks t;
    // The same rule holds for the starting point: a link to a folder is accepted as the root, but
    // only the link goes.
    fs::create_directory_symlink(t.outside, t.folder / "root-link");
    RemoveTree(t.folder.Text("root-link"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(t.folder / "root-link")));
    EXPECT_EQ(ReadAll(t.outside / "keep.txt"), "outside");
}

TEST(RemoveTree, RefusesWhatIsNotAnAbsoluteDirectory) {
    TreeWithLinks t;
    EXPECT_THROW(RemoveTree(Wide("tree")), InvalidArgument);
    EXPECT_THROW(RemoveTree(t.folder.Text("missing")), NonexistentException);
    EXPECT_THROW(RemoveTree(t.folder.Text("tree/top.txt")), NonexistentException);
    // A link is accepted as the root only if it leads to a directory. This one leads to a file, so
    // it is refused just like the file itself.
    EXPECT_THROW(RemoveTree(t.folder.Text("tree/file-link")), NonexistentException);
    EXPECT_TRUE(fs::exists(t.tree / "top.txt"));
}

TEST(CopyTree, CopiesFilesFoldersAndLinksAsLinks) {
    TreeWithLinks t;
    fs::create_directory(t.folder / "copy");
    // The old text is longer than the new "top", so a copy that doesn't shorten the file would
    // leave a visible tail.
    WriteAll(t.folder / "copy/top.txt", "old content that is longer");
    // A link in the destination is replaced, never written through.
    fs::create_symlink(t.outside / "keep.txt", t.folder / "copy/sub-file");
    // The source has a regular file under the name that is a link in the destination. Writing
    // through that link would put "mine" into keep.txt, which is checked at the end.
    WriteAll(t.tree / "sub-file", "mine");

    CopyTree(t.folder.Text("tree"), t.folder.Text("copy"));
    const fs::path copy = t.folder / "copy";
    EXPECT_EQ(ReadAll(copy / "top.txt"), "top");
    EXPECT_EQ(ReadAll(copy / "sub/deeper/leaf.txt"), Bytes(9000));
    EXPECT_EQ(ReadAll(copy / "sub-file"), "mine");
    EXPECT_FALSE(fs::is_symlink(copy / "sub-file"));
    ASSERT_TRUE(fs::is_symlink(copy / "sub/to-outside"));
    EXPECT_EQ(fs::read_symlink(copy / "sub/to-outside"), t.outside);
    EXPECT_EQ(fs::read_symlink(copy / "sub/relative-link"), "deeper/leaf.txt");
    EXPECT_EQ(fs::read_symlink(copy / "file-link"), t.outside / "keep.txt");
    EXPECT_EQ(ReadAll(t.outside / "keep.txt"), "outside");
    // The only entry outside is still keep.txt, so nothing was created there by way of the copied
    // folder link.
    EXPECT_EQ(std::distance(fs::directory_iterator(t.outside), fs::directory_iterator()), 1);
}

TEST(CopyTree, ADestinationInsideTheSourceIsNotCopiedIntoItself) {
    TreeWithLinks t;
    // The destination lies in a folder that the copy itself walks through. Unless it is left out,
    // the walk would meet its own output and nest copies inside copies.
    CopyTree(t.folder.Text("tree"), t.folder.Text("tree/sub/copy"));
    const fs::path copy = t.tree / "sub/copy";
    EXPECT_EQ(ReadAll(copy / "top.txt"), "top");
    EXPECT_EQ(ReadAll(copy / "sub/deeper/leaf.txt"), Bytes(9000));
    EXPECT_FALSE(fs::exists(copy / "sub/copy"));
}

TEST(CopyTree, RefusesBadArguments) {
    TreeWithLinks t;
    EXPECT_THROW(CopyTree(Wide("tree"), t.folder.Text("c")), InvalidArgument);
    EXPECT_THROW(CopyTree(t.folder.Text("tree"), Wide("c")), InvalidArgument);
    EXPECT_THROW(CopyTree(t.folder.Text("missing"), t.folder.Text("c")), NonexistentException);
    // The failed call must not create the destination, so the source is checked first.
    EXPECT_FALSE(fs::exists(t.folder / "c"));
}

TEST(CopyTree, OntoItselfThroughAnotherNameKeepsEveryByte) {
    TreeWithLinks t;
    fs::create_directory_symlink(t.tree, t.folder / "tree-link");
    // These are four spellings of one folder: the same text, a dot, a link and a detour through a
    // parent component. They must be recognised by what they refer to, because copying the files
    // onto themselves could truncate them.
    for (const char* other : {"tree", "tree/.", "tree-link", "tree/sub/.."}) {
        SCOPED_TRACE(other);
        EXPECT_THROW(CopyTree(t.folder.Text("tree"), t.folder.Text(other)), InvalidArgument);
        EXPECT_EQ(ReadAll(t.tree / "top.txt"), "top");
        // The comparison is wrapped in EXPECT_TRUE so that a failure doesn't print 9000 bytes of
        // binary content.
        EXPECT_TRUE(ReadAll(t.tree / "sub/deeper/leaf.txt") == Bytes(9000));
    }
}

TEST(CopyTree, OntoAHardLinkedSnapshotKeepsEveryByte) {
    TreeWithLinks t;
    const fs::path snapshot = t.folder / "snapshot";
    fs::create_directories(snapshot / "sub/deeper");
    // The folders differ here, but the files in them are shared. Checking only the two roots would
    // miss this, and truncating the snapshot's file would empty the source as well.
    fs::create_hard_link(t.tree / "top.txt", snapshot / "top.txt");
    fs::create_hard_link(t.tree / "sub/deeper/leaf.txt", snapshot / "sub/deeper/leaf.txt");
    CopyTree(t.folder.Text("tree"), t.folder.Text("snapshot"));
    for (const fs::path& root : {t.tree, snapshot}) {
        SCOPED_TRACE(root.string());
        EXPECT_EQ(ReadAll(root / "top.txt"), "top");
        EXPECT_TRUE(ReadAll(root / "sub/deeper/leaf.txt") == Bytes(9000));
    }
    // Two names still share the file, so the copy neither replaced the snapshot's entry with a
    // separate file nor removed it.
    EXPECT_EQ(fs::hard_link_count(t.tree / "top.txt"), 2u);
}

// Sets the process umask for one scope.
class ScopedUmask {
public:
    // umask can only be read by setting it, so the one call installs the new mask and yields the
    // old one. The mask is process-wide and also affects files made by other threads during the
    // scope.
    explicit ScopedUmask(mode_t mask) : previous_(::umask(mask)) {}
    ~ScopedUmask() { ::umask(previous_); }

private:
    mode_t previous_;
};

// The link's own status is used, so a link is never reported with the bits of its target. The mask
// drops everything but the permission bits.
fs::perms PermissionsOf(const fs::path& path) {
    return fs::symlink_status(path).permissions() & fs::perms::mask;
}

TEST(CopyModes, CopiesKeepThePermissionBitsOfTheSourceUnderTheUmask) {
    TestFolder folder;
    const ScopedUmask umask(022);
    using P = fs::perms;
    const fs::path secret = folder / "secret";
    fs::create_directories(secret / "inner");
    WriteAll(secret / "key", "k");
    WriteAll(secret / "run", "#!");
    WriteAll(secret / "inner/open", "o");
    fs::permissions(secret / "key", P::owner_read | P::owner_write);
    fs::permissions(secret / "run", P::owner_all | P::group_read | P::group_exec | P::others_all);
    fs::permissions(secret / "inner/open", P::owner_read | P::owner_write | P::group_read |
                                               P::group_write | P::others_read | P::others_write);
    // The folder loses its write permission only after its file is in place. The copy faces the
    // same order: without root rights it can't put a file into a folder that already has these
    // final bits.
    fs::permissions(secret / "inner", P::owner_read | P::owner_exec);
    fs::permissions(secret, P::owner_all);

    CopyTree(folder.Text("secret"), folder.Text("copy"));
    CopyFile(folder.Text("secret/key"), folder.Text("key-copy"), false);
    const fs::path copy = folder / "copy";
    // The mask 022 takes write permission from group and others. So run goes from 757 to 755 and
    // inner/open from 666 to 644, while key stays at 600 and must not become readable to others on
    // the way.
    const struct {
        fs::path path;
        P expected;
    } cases[] = {
        {copy, P::owner_all},
        {copy / "key", P::owner_read | P::owner_write},
        {copy / "run",
         P::owner_all | P::group_read | P::group_exec | P::others_read | P::others_exec},
        {copy / "inner", P::owner_read | P::owner_exec},
        {copy / "inner/open", P::owner_read | P::owner_write | P::group_read | P::others_read},
        {folder / "key-copy", P::owner_read | P::owner_write},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.string());
        EXPECT_EQ(PermissionsOf(c.path), c.expected);
    }
    EXPECT_EQ(ReadAll(copy / "inner/open"), "o");
    // The test folder's cleanup must be able to enter them again.
    fs::permissions(secret / "inner", P::owner_all);
    fs::permissions(copy / "inner", P::owner_all);
}

TEST(ListDirectory, MatchesTheLastComponentOnly) {
    TestFolder folder;
    for (const char* name : {"b.txt", "a.txt", "c.dat", ".hidden", "x\\y"}) {
        WriteAll(folder / name, "x");
    }
    fs::create_directory(folder / "sub.txt");
    const std::string base = folder.Path().string() + "/";
    const struct {
        std::string pattern;
        std::vector<std::string> names;
    } cases[] = {
        {"*.txt", {"a.txt", "b.txt", "sub.txt"}},
        {"?.dat", {"c.dat"}},
        {"[ab].*", {"a.txt", "b.txt"}},
        {"*", {".hidden", "a.txt", "b.txt", "c.dat", "sub.txt", "x\\y"}},
        {"x\\y", {"x\\y"}},
        {"none*", {}},
        {"sub*/*", {}},
        {"missing/*", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        const auto found = ListDirectory(Wide(base + c.pattern));
        std::vector<std::string> paths;
        for (const StringBase* p = found.Begin(); p != found.End(); ++p) {
            paths.push_back(Ascii(*p));
        }
        std::vector<std::string> expected;
        // Results repeat the folder part of the pattern. Without a slash, rfind gives npos, and
        // adding 1 wraps it to 0, so nothing is added to the base.
        const std::string folderPart = base + c.pattern.substr(0, c.pattern.rfind('/') + 1);
        for (const std::string& name : c.names) {
            expected.push_back(folderPart + name);
        }
        // The order is compared as well, so the listing has to come back sorted by name.
        EXPECT_EQ(paths, expected);
    }
}

TEST(ListDirectory, WildcardsStandForWholeCharactersOfTheName) {
    TestFolder folder;
    // "café", "€" and "a€b" in UTF-8; the process itself stays in the C locale.
    for (const char* name : {"caf\xC3\xA9", "\xE2\x82\xAC",
                             "a\xE2\x82\xAC"
                             "b"}) {
        WriteAll(folder / name, "x");
    }
    const StringBase base = folder.Text() + u"/";
    // The euro sign takes three bytes in UTF-8, yet a single question mark or bracket must match
    // it. Matching byte by byte would need three wildcards. The last row shows that text left over
    // in the pattern prevents a match.
    const struct {
        const char16_t* pattern;
        std::vector<const char16_t*> names;
    } cases[] = {
        {u"caf?", {u"caf\u00E9"}}, {u"?", {u"\u20AC"}},        {u"[\u20AC]", {u"\u20AC"}},
        {u"a?b", {u"a\u20ACb"}},   {u"a[!x]b", {u"a\u20ACb"}}, {u"caf?x", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Ascii(c.pattern));
        const auto found = ListDirectory(base + c.pattern);
        std::vector<StringBase> expected;
        for (const char16_t* name : c.names) {
            expected.push_back(base + name);
        }
        EXPECT_EQ(std::vector<StringBase>(found.Begin(), found.End()), expected);
    }
}

TEST(ListDirectory, ARelativePatternListsTheCurrentDirectory) {
    TestFolder folder;
    WriteAll(folder / "one.txt", "1");
    const StringBase start = SetCurrentDirectory(folder.Text());
    const auto found = ListDirectory(Wide("*.txt"));
    // The directory is restored before the assertion, because a failing ASSERT leaves the test at
    // once and would strand the process in the test folder.
    SetCurrentDirectory(start);
    ASSERT_EQ(found.Size(), 1u);
    // A pattern without a folder part gives bare names, not absolute paths.
    EXPECT_EQ(Ascii(*found.Begin()), "one.txt");
}

TEST(ListDirectory, NamesThatAreNotUtf8NameTheSameFileAgain) {
    TestFolder folder;
    // The bytes FF and FE never occur in valid UTF-8. The 16-bit text must still carry them in a
    // form that converts back to the same bytes, or the deletion below would look for another
    // name.
    const std::string odd = "odd\xFF\xFE";
    WriteAll(folder / odd, "x");
    const auto found = ListDirectory(folder.Text("odd*"));
    ASSERT_EQ(found.Size(), 1u);
    DeleteFile(*found.Begin());
    EXPECT_FALSE(fs::exists(folder / odd));
}

} // namespace
