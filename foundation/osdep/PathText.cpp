// Path texts over the file system's form, and the current directory through getcwd and chdir.
#include "foundation/osdep/PathText.h"

#include "foundation/Exception.h"
#include "foundation/osdep/NativePath.h"
#include "foundation/osdep/OSException.h"
#include "foundation/osdep/PathComponents.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace ko::xel::osdep {

namespace {

constexpr std::uint32_t npos = StringBase::npos;

// A null path counts as not absolute, so a caller may pass the result of getenv unchecked; an
// empty text fails too, as its first unit is the terminator.
template <class Unit> bool StartsWithSeparator(const Unit* path) {
    return path != nullptr && path[0] == Unit('/');
}

// Comparing the lengths first makes this a match of the whole component: "." matches neither ".."
// nor ".txt".
bool ComponentIs(const StringBase& path, PathComponent c, const char16_t* text) {
    const std::uint32_t n = c.end - c.start;
    return std::char_traits<char16_t>::length(text) == n &&
           std::char_traits<char16_t>::compare(path.At(c.start), text, n) == 0;
}

template <class String> String CombineText(const String& first, const String& second) {
    using Unit = typename String::UnitType;
    if (first.IsEmpty() || StartsWithSeparator(second.CStr())) {
        return second;
    }
    String result(first);
    // first is not empty here, so Size() - 1 cannot wrap around.
    if (*first.At(first.Size() - 1) != Unit('/')) {
        result.Append(Unit('/'));
    }
    result.Append(second);
    return result;
}

} // namespace

std::vector<PathComponent> PathComponents(const StringBase& path, std::uint32_t length) {
    std::vector<PathComponent> components;
    const char16_t* text = path.CStr();
    std::uint32_t start = 0;
    for (std::uint32_t i = 0; i <= length; ++i) {
        // The extra round at i == length closes a last component that no separator follows, and is
        // tested first so that text[length] is not read. "/a//b" with length 5 gives [1, 2) and
        // [4, 5); the empty stretch between the two separators fails i > start.
        if (i == length || text[i] == u'/') {
            if (i > start) {
                components.push_back({start, i});
            }
            start = i + 1;
        }
    }
    return components;
}

void RequireAbsolutePath(const StringBase& path, const char* file, std::int32_t line) {
    if (!IsAbsolutePath(path)) {
        throw exception::InvalidArgument(file, line);
    }
}

void AppendPathSeparator(StringBase& path) {
    if (path.IsEmpty()) {
        throw exception::InvalidArgument("PathText.cpp", __LINE__);
    }
    if (*path.At(path.Size() - 1) != u'/') {
        path.Append(u'/');
    }
}

bool IsAbsolutePath(const char16_t* path) {
    return StartsWithSeparator(path);
}
bool IsAbsolutePath(const char* path) {
    return StartsWithSeparator(path);
}
bool IsAbsolutePath(const StringBase& path) {
    return StartsWithSeparator(path.CStr());
}

StringBase FileName(const StringBase& path) {
    const std::uint32_t slash = path.ReverseFind(u'/');
    return slash == npos ? path : path.Substring(slash + 1);
}

StringBase DirectoryPart(const StringBase& path) {
    std::uint32_t end = path.ReverseFind(u'/');
    if (end == npos) {
        return StringBase();
    }
    // Drops a whole run of separators: "/a//b" gives "/a". When the run reaches the start, as in
    // "/a", end becomes 0 and the root is answered instead of an empty text. A trailing separator
    // counts as the last one, so "a/b/" gives "a/b".
    while (end > 0 && *path.At(end - 1) == u'/') {
        --end;
    }
    return end == 0 ? StringBase(u"/") : path.Substring(0, end);
}

StringBase Combine(const StringBase& first, const StringBase& second) {
    return CombineText(first, second);
}

NarrowString Combine(const NarrowString& first, const NarrowString& second) {
    return CombineText(first, second);
}

StringBase GetCurrentDirectory() {
    std::string buffer(256, '\0');
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        // ERANGE only means that the buffer is too small, so it doubles (256, 512, ...) and getcwd
        // is asked again; other errors are final.
        if (errno != ERANGE) {
            throw WinError::FromErrno(errno, "PathText.cpp", __LINE__);
        }
        buffer.resize(2 * buffer.size());
    }
    return PathFromNative(buffer.data(), std::strlen(buffer.data()));
}

StringBase MakeAbsolute(const StringBase& path) {
    // Read before path is looked at, so a failure here throws even for an absolute path.
    const StringBase current = GetCurrentDirectory();
    return path == u"." ? current : Combine(current, path);
}

StringBase SetCurrentDirectory(const StringBase& path) {
    // Must be read before chdir, after which the old directory could no longer be asked for.
    StringBase previous = GetCurrentDirectory();
    if (::chdir(NativePath(path).CStr()) != 0) {
        throw WinError::FromErrno(errno, "PathText.cpp", __LINE__);
    }
    return previous;
}

StringBase NormalizePath(const StringBase& path) {
    if (!IsAbsolutePath(path)) {
        return StringBase();
    }
    // This shortcut also keeps repeated separators: "/a//b" stays as it is, while "/a//b.txt"
    // becomes "/a/b.txt".
    if (path.Find(u'.') == npos) {
        return path;
    }
    std::vector<PathComponent> kept;
    // kept works as a stack of ranges into path: "/a/./b/../c/" pushes a and b, pops b, pushes c
    // and ends as "/a/c/". Only the text is used, so a symbolic link before ".." is not followed.
    for (const PathComponent c : PathComponents(path, path.Size())) {
        if (ComponentIs(path, c, u".")) {
            continue;
        }
        if (ComponentIs(path, c, u"...")) {
            return StringBase();
        }
        if (ComponentIs(path, c, u"..")) {
            if (kept.empty()) {
                return StringBase();
            }
            kept.pop_back();
            continue;
        }
        kept.push_back(c);
    }
    StringBase result(u"/");
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (i > 0) {
            result.Append(u'/');
        }
        result.Append(path, kept[i].start, kept[i].end - kept[i].start);
    }
    // Keeps a trailing separator of the input; with nothing kept, the result is already "/" and a
    // second one would double it.
    if (!kept.empty() && *path.At(path.Size() - 1) == u'/') {
        result.Append(u'/');
    }
    return result;
}

} // namespace ko::xel::osdep
