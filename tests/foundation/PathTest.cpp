// Path texts: separators, absolute paths, components and normalisation.
#include "foundation/osdep/PathText.h"

#include "foundation/Exception.h"
#include "tests/TestFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using ko::xel::NarrowString;
using ko::xel::StringBase;
using namespace ko::xel::osdep;

using mivosr_test::Wide;

// Lets the tables below hold plain narrow literals as expected results.
std::string Narrow(const StringBase& s) {
    return mivosr_test::Ascii(s);
}

TEST(Path, AppendPathSeparatorAddsOneSlashWhenMissing) {
    const struct {
        const char* path;
        const char* result;
    } cases[] = {
        {"/tmp/x", "/tmp/x/"},
        {"/tmp/x/", "/tmp/x/"},
        {"/", "/"},
        {"x", "x/"},
        // A backslash is an ordinary character.
        {"/tmp/x\\", "/tmp/x\\/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // The function changes its argument in place, so each case works on its own copy.
        StringBase path = Wide(c.path);
        AppendPathSeparator(path);
        EXPECT_EQ(Narrow(path), c.result);
    }
    // An empty path is refused with an exception; a slash added to it would name the root.
    StringBase empty;
    EXPECT_THROW(AppendPathSeparator(empty), ko::xel::exception::InvalidArgument);
}

// Only the first character decides. Drive letters and leading backslashes therefore count as
// relative, while "//server/x" is absolute.
TEST(Path, AbsoluteMeansStartingWithASlash) {
    const struct {
        const char* path;
        bool absolute;
    } cases[] = {
        {"/x", true},   {"/", true},      {"//server/x", true},     {"x", false},    {"", false},
        {"./x", false}, {"C:\\x", false}, {"\\\\server\\x", false}, {"C:/x", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const StringBase wide = Wide(c.path);
        // The same answer is required from the overloads for narrow text, a UTF-16 pointer and a
        // StringBase.
        EXPECT_EQ(IsAbsolutePath(c.path), c.absolute);
        EXPECT_EQ(IsAbsolutePath(wide.CStr()), c.absolute);
        EXPECT_EQ(IsAbsolutePath(wide), c.absolute);
    }
    // The casts choose the overload, as a bare nullptr would be ambiguous. Null counts as not
    // absolute.
    EXPECT_FALSE(IsAbsolutePath(static_cast<const char*>(nullptr)));
    EXPECT_FALSE(IsAbsolutePath(static_cast<const char16_t*>(nullptr)));
}

// An empty first part adds no slash, so "" and "b" give "b". An empty second part still gets one:
// "/a" and "" give "/a/".
TEST(Path, CombineJoinsWithOneSlashUnlessTheSecondIsAbsolute) {
    const struct {
        const char* first;
        const char* second;
        const char* result;
    } cases[] = {
        {"/a", "b", "/a/b"},   {"/a/", "b", "/a/b"}, {"/a", "/b", "/b"}, {"", "b", "b"},
        {"a", "b/c", "a/b/c"}, {"/a", "", "/a/"},    {"", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " + " + c.second);
        EXPECT_EQ(Narrow(Combine(Wide(c.first), Wide(c.second))), c.result);
        EXPECT_STREQ(Combine(NarrowString(c.first), NarrowString(c.second)).CStr(), c.result);
    }
}

// The name is what follows the last slash, so a trailing slash gives an empty name. The directory
// loses the slashes before the name, "/a//b" giving "/a", but never shrinks below the root: "//a"
// gives "/".
TEST(Path, FileNameAndDirectoryPartSplitAtTheLastSlash) {
    const struct {
        const char* path;
        const char* fileName;
        const char* directory;
    } cases[] = {
        {"/a/b.txt", "b.txt", "/a"}, {"/a", "a", "/"},      {"/", "", "/"},
        {"/a//b", "b", "/a"},        {"/a/b/", "", "/a/b"}, {"a/b", "b", "a"},
        {"b.txt", "b.txt", ""},      {"", "", ""},          {"//a", "a", "/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(Narrow(FileName(Wide(c.path))), c.fileName);
        EXPECT_EQ(Narrow(DirectoryPart(Wide(c.path))), c.directory);
    }
}

// A ".." drops the component before it, so "/a/b/../c" becomes "/a/c". An empty result means
// refusal: for a relative path, a climb above the root, or a component of three dots. Double
// slashes are merged only when there is a dot component to resolve, as "/a//./b" and "/a//b/"
// show, and dots within a name such as "a.b" don't count.
TEST(Path, NormalizeResolvesDotComponents) {
    const struct {
        const char* path;
        const char* result;
    } cases[] = {
        {"/a/./b", "/a/b"},
        {"/a/b/../c", "/a/c"},
        {"/a/..", "/"},
        {"/a/./", "/a/"},
        {"/a//./b", "/a/b"},
        {"/a.b/./c", "/a.b/c"},
        {"/..", ""},
        {"/a/../..", ""},
        {"/a/.../b", ""},
        {"a/./b", ""},
        {"a/b", ""},
        // Without any "." the text comes back unchanged.
        {"/a//b/", "/a//b/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(Narrow(NormalizePath(Wide(c.path))), c.result);
    }
}

} // namespace
