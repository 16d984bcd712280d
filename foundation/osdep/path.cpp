// Path texts, directories and whole-file operations over POSIX calls.
#include "foundation/osdep/path.h"

#include "foundation/Exception.h"
#include "foundation/osdep/BinaryFile.h"
#include "foundation/osdep/NativePath.h"
#include "foundation/osdep/OSException.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <locale.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace ko::xel::osdep {

namespace {

constexpr std::uint32_t npos = StringBase::npos;

template <class Unit> bool StartsWithSeparator(const Unit* path) {
    return path != nullptr && path[0] == Unit('/');
}

void RequireAbsolute(const StringBase& path, std::int32_t line) {
    if (!IsAbsolutePath(path)) {
        throw exception::InvalidArgument("path.cpp", line);
    }
}

bool StatPath(const char* path, struct stat& st) {
    return ::stat(path, &st) == 0;
}

// Reads the entries of one open directory, "." and ".." left out. Owns the descriptor.
class DirectoryReader {
public:
    // Opens name inside directoryFd; follow = false refuses a link as the last component.
    // IsOpen tells whether that worked, Error why not.
    DirectoryReader(int directoryFd, const char* name, bool follow) {
        const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW);
        const int fd = ::openat(directoryFd, name, flags);
        if (fd == -1) {
            error_ = errno;
            return;
        }
        dir_ = ::fdopendir(fd);
        if (dir_ == nullptr) {
            error_ = errno;
            ::close(fd);
        }
    }
    DirectoryReader(const DirectoryReader&) = delete;
    DirectoryReader& operator=(const DirectoryReader&) = delete;
    ~DirectoryReader() {
        if (dir_ != nullptr) {
            ::closedir(dir_);
        }
    }

    bool IsOpen() const noexcept { return dir_ != nullptr; }
    int Error() const noexcept { return error_; }
    int Fd() const noexcept { return ::dirfd(dir_); }

    // The next entry name; null at the end.
    const char* Next() {
        while (const dirent* entry = ::readdir(dir_)) {
            const char* name = entry->d_name;
            if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0) {
                return name;
            }
        }
        return nullptr;
    }

private:
    DIR* dir_ = nullptr;
    int error_ = 0;
};

// A native path grown by one component while a walk is inside it, for the error texts.
class WalkPath {
public:
    explicit WalkPath(const NativePath& root) : text_(root.CStr(), root.Size()) {}
    // Appends "/" and name until the returned scope ends.
    struct Scope {
        WalkPath& path;
        std::size_t size;
        ~Scope() { path.text_.resize(size); }
    };
    Scope Enter(const char* name) {
        const std::size_t size = text_.size();
        text_ += '/';
        text_ += name;
        return Scope{*this, size};
    }
    [[noreturn]] void Denied(std::int32_t line) const {
        throw exception::AccessDenied(PathFromNative(text_.data(), text_.size()), "path.cpp", line);
    }

private:
    std::string text_;
};

// Copies in blocks of 4096 bytes, then closes the destination so that a late write error
// still counts.
void CopyBlocks(BinaryFile& in, BinaryFile& out) {
    char block[4096];
    for (;;) {
        const std::int64_t got = in.Read(block, sizeof block);
        if (got < 0) {
            throw exception::FileReadFailed("path.cpp", __LINE__);
        }
        if (got == 0) {
            break;
        }
        if (out.Write(block, static_cast<std::size_t>(got)) != got) {
            throw exception::FileWriteFailed("path.cpp", __LINE__);
        }
    }
    try {
        out.Close();
    } catch (const PosixError&) {
        throw exception::FileWriteFailed("path.cpp", __LINE__);
    }
}

void RemoveContents(int directoryFd, const char* name, WalkPath& where) {
    DirectoryReader dir(directoryFd, name, false);
    if (!dir.IsOpen()) {
        where.Denied(__LINE__);
    }
    // All names first: not every file system lists the rest reliably while entries go.
    std::vector<std::string> entries;
    while (const char* entry = dir.Next()) {
        entries.emplace_back(entry);
    }
    for (const std::string& entry : entries) {
        const auto scope = where.Enter(entry.c_str());
        struct stat st;
        if (::fstatat(dir.Fd(), entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            where.Denied(__LINE__);
        }
        int how = 0;
        if (S_ISDIR(st.st_mode)) {
            RemoveContents(dir.Fd(), entry.c_str(), where);
            how = AT_REMOVEDIR;
        }
        if (::unlinkat(dir.Fd(), entry.c_str(), how) != 0) {
            where.Denied(__LINE__);
        }
    }
}

struct FileIdentity {
    dev_t device;
    ino_t inode;
    bool operator==(const FileIdentity&) const = default;
};

// Copies get the permission bits of their source, never its set-id or sticky bits.
constexpr mode_t kPermissionBits = 0777;

struct TreeCopy {
    FileIdentity destinationRoot;
    WalkPath source;
    WalkPath destination;
};

// Copies the link name of sourceFd into destinationFd, replacing a file or link there.
void CopyLink(int sourceFd, int destinationFd, const char* name, TreeCopy& copy) {
    std::string target(256, '\0');
    for (;;) {
        const ssize_t n = ::readlinkat(sourceFd, name, target.data(), target.size());
        if (n < 0) {
            copy.source.Denied(__LINE__);
        }
        if (static_cast<std::size_t>(n) < target.size()) {
            target.resize(static_cast<std::size_t>(n));
            break;
        }
        target.resize(2 * target.size());
    }
    struct stat st;
    if (::fstatat(destinationFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(st.st_mode)) {
        ::unlinkat(destinationFd, name, 0);
    }
    if (::symlinkat(target.c_str(), destinationFd, name) != 0) {
        copy.destination.Denied(__LINE__);
    }
}

// The state of an open file; a failing fstat throws PosixError.
struct stat StateOf(const BinaryFile& file) {
    struct stat st;
    if (::fstat(file.Fd_(), &st) != 0) {
        throw PosixError(errno, "path.cpp", __LINE__);
    }
    return st;
}

FileIdentity IdentityOf(const struct stat& st) {
    return {st.st_dev, st.st_ino};
}

void CopyRegularFile(int sourceFd, int destinationFd, const char* name) {
    BinaryFile in;
    in.OpenAt_(sourceFd, name, BinaryFile::ReadOnly | BinaryFile::NoFollow);
    const struct stat from = StateOf(in);
    // A link in the destination is replaced, never written through.
    struct stat st;
    if (::fstatat(destinationFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
        ::unlinkat(destinationFd, name, 0);
    }
    // Opened without truncating: in a hard-linked snapshot of the tree the destination is the
    // very file about to be read, and then there is nothing to copy.
    BinaryFile out;
    out.OpenAt_(destinationFd, name,
                BinaryFile::ReadWrite | BinaryFile::Create | BinaryFile::NoFollow,
                from.st_mode & kPermissionBits);
    if (IdentityOf(StateOf(out)) == IdentityOf(from)) {
        return;
    }
    out.SetLength(0);
    CopyBlocks(in, out);
}

// Makes the folder name in directoryFd for a source folder of mode sourceMode, with its
// permission bits (under the umask). A folder its owner could not fill is opened up for the
// owner; restore then holds the bits to set once its contents are in, as cp does. False, with
// errno, when the folder cannot be made.
bool MakeFolderCopy(int directoryFd, const char* name, mode_t sourceMode,
                    std::optional<mode_t>& restore) {
    restore.reset();
    if (::mkdirat(directoryFd, name, sourceMode & kPermissionBits) != 0) {
        return false;
    }
    struct stat st;
    if (::fstatat(directoryFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        return false;
    }
    const mode_t made = st.st_mode & kPermissionBits;
    if ((made & S_IRWXU) != S_IRWXU) {
        if (::fchmodat(directoryFd, name, made | S_IRWXU, 0) != 0) {
            return false;
        }
        restore = made;
    }
    return true;
}

// Gives a folder opened up by MakeFolderCopy its own permission bits again.
void RestoreFolderMode(const DirectoryReader& folder, const std::optional<mode_t>& restore,
                       const WalkPath& where) {
    if (restore && ::fchmod(folder.Fd(), *restore) != 0) {
        where.Denied(__LINE__);
    }
}

void CopyContents(DirectoryReader& dir, int destinationFd, TreeCopy& copy) {
    while (const char* entry = dir.Next()) {
        const auto sourceScope = copy.source.Enter(entry);
        const auto destinationScope = copy.destination.Enter(entry);
        struct stat st;
        if (::fstatat(dir.Fd(), entry, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            copy.source.Denied(__LINE__);
        }
        if (S_ISLNK(st.st_mode)) {
            CopyLink(dir.Fd(), destinationFd, entry, copy);
        } else if (S_ISREG(st.st_mode)) {
            CopyRegularFile(dir.Fd(), destinationFd, entry);
        } else if (S_ISDIR(st.st_mode)) {
            // A destination inside the source would otherwise be copied into itself forever.
            if (IdentityOf(st) == copy.destinationRoot) {
                continue;
            }
            std::optional<mode_t> restore;
            // An existing folder keeps its own mode.
            if (!MakeFolderCopy(destinationFd, entry, st.st_mode, restore) && errno != EEXIST) {
                copy.destination.Denied(__LINE__);
            }
            DirectoryReader sub(dir.Fd(), entry, false);
            if (!sub.IsOpen()) {
                copy.source.Denied(__LINE__);
            }
            DirectoryReader subDestination(destinationFd, entry, false);
            if (!subDestination.IsOpen()) {
                copy.destination.Denied(__LINE__);
            }
            CopyContents(sub, subDestination.Fd(), copy);
            RestoreFolderMode(subDestination, restore, copy.destination);
        }
        // Pipes, sockets and devices are not copied: opening a pipe would wait for a writer.
    }
}

// Switches the thread to UTF-8 character rules while it lives. fnmatch reads names by LC_CTYPE:
// under UTF-8, "?" and "[...]" stand for one character of a name whatever locale the host set
// (bytes that are not UTF-8 are still matched one by one). Without such a locale nothing changes.
class Utf8CharacterRules {
public:
    Utf8CharacterRules() : previous_(Utf8() != nullptr ? ::uselocale(Utf8()) : nullptr) {}
    Utf8CharacterRules(const Utf8CharacterRules&) = delete;
    Utf8CharacterRules& operator=(const Utf8CharacterRules&) = delete;
    ~Utf8CharacterRules() {
        if (previous_ != nullptr) {
            ::uselocale(previous_);
        }
    }

private:
    // Made once and kept for the process.
    static locale_t Utf8() {
        static const locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
        return utf8;
    }

    locale_t previous_;
};

// One component [start, end) of path.
struct Component {
    std::uint32_t start;
    std::uint32_t end;
};

// The non-empty components of [0, length) of path.
std::vector<Component> Components(const StringBase& path, std::uint32_t length) {
    std::vector<Component> components;
    const char16_t* text = path.CStr();
    std::uint32_t start = 0;
    for (std::uint32_t i = 0; i <= length; ++i) {
        if (i == length || text[i] == u'/') {
            if (i > start) {
                components.push_back({start, i});
            }
            start = i + 1;
        }
    }
    return components;
}

bool ComponentIs(const StringBase& path, Component c, const char16_t* text) {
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
    if (*first.At(first.Size() - 1) != Unit('/')) {
        result.Append(Unit('/'));
    }
    result.Append(second);
    return result;
}

} // namespace

void AppendPathSeparator(StringBase& path) {
    if (path.IsEmpty()) {
        throw exception::InvalidArgument("path.cpp", __LINE__);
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

bool IsDirectory(const StringBase& path) {
    return IsDirectory(NativePath(path).CStr());
}

bool IsDirectory(const char* path) {
    struct stat st;
    return path != nullptr && StatPath(path, st) && S_ISDIR(st.st_mode);
}

bool IsFile(const StringBase& path) {
    RequireAbsolute(path, __LINE__);
    struct stat st;
    return StatPath(NativePath(path).CStr(), st) && !S_ISDIR(st.st_mode);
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
        if (errno != ERANGE) {
            throw WinError::FromErrno(errno, "path.cpp", __LINE__);
        }
        buffer.resize(2 * buffer.size());
    }
    return PathFromNative(buffer.data(), std::strlen(buffer.data()));
}

StringBase MakeAbsolute(const StringBase& path) {
    const StringBase current = GetCurrentDirectory();
    return path == u"." ? current : Combine(current, path);
}

StringBase SetCurrentDirectory(const StringBase& path) {
    StringBase previous = GetCurrentDirectory();
    if (::chdir(NativePath(path).CStr()) != 0) {
        throw WinError::FromErrno(errno, "path.cpp", __LINE__);
    }
    return previous;
}

StringBase NormalizePath(const StringBase& path) {
    if (!IsAbsolutePath(path)) {
        return StringBase();
    }
    if (path.Find(u'.') == npos) {
        return path;
    }
    std::vector<Component> kept;
    for (const Component c : Components(path, path.Size())) {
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
    if (!kept.empty() && *path.At(path.Size() - 1) == u'/') {
        result.Append(u'/');
    }
    return result;
}

void CopyFile(const StringBase& source, const StringBase& destination, bool overwrite) {
    RequireAbsolute(source, __LINE__);
    RequireAbsolute(destination, __LINE__);
    struct stat from;
    struct stat to;
    // An existing destination is refused before the source is looked at; the exclusive open
    // below still catches one that appears after this check.
    if (!overwrite && ::lstat(NativePath(destination).CStr(), &to) == 0) {
        throw exception::FileAlreadyExists("path.cpp", __LINE__);
    }
    BinaryFile in(source, BinaryFile::ReadOnly);
    const mode_t mode = StateOf(in).st_mode & kPermissionBits;
    // The truncating open would empty the source if the destination named the same file.
    if (overwrite && StatPath(NativePath(source).CStr(), from) &&
        StatPath(NativePath(destination).CStr(), to) && IdentityOf(from) == IdentityOf(to)) {
        throw exception::InvalidArgument("path.cpp", __LINE__);
    }
    BinaryFile out;
    try {
        // Without overwrite the file must be new, so that a file appearing after any check is
        // refused rather than partly overwritten (also a link, even one that leads nowhere).
        out.OpenAt_(AT_FDCWD, NativePath(destination).CStr(),
                    overwrite ? BinaryFile::Create | BinaryFile::Truncate | BinaryFile::ReadWrite
                              : BinaryFile::Create | BinaryFile::Exclusive | BinaryFile::ReadWrite,
                    mode);
    } catch (const PosixError& e) {
        if (e.GetOSError() == EEXIST) {
            throw exception::FileAlreadyExists("path.cpp", __LINE__);
        }
        throw;
    }
    CopyBlocks(in, out);
}

void DeleteFile(const StringBase& path) {
    RequireAbsolute(path, __LINE__);
    if (::unlink(NativePath(path).CStr()) != 0) {
        throw WinError::FromErrno(errno, "path.cpp", __LINE__);
    }
}

void MoveFile(const StringBase& source, const StringBase& destination) {
    RequireAbsolute(source, __LINE__);
    RequireAbsolute(destination, __LINE__);
    if (::rename(NativePath(source).CStr(), NativePath(destination).CStr()) != 0) {
        throw WinError::FromErrno(errno, "path.cpp", __LINE__);
    }
}

void CreateDirectory(const StringBase& path) {
    if (::mkdir(NativePath(path).CStr(), 0777) != 0) {
        if (errno == EEXIST) {
            throw exception::ObjectAlreadyExists("path.cpp", __LINE__);
        }
        throw exception::AccessDenied(path, "path.cpp", __LINE__);
    }
}

void RemoveDirectory(const StringBase& path) {
    if (::rmdir(NativePath(path).CStr()) != 0) {
        throw exception::AccessDenied(path, "path.cpp", __LINE__);
    }
}

void RemoveEmptyDirectory(const StringBase& path) {
    if (!IsAbsolutePath(path) || !IsDirectory(path)) {
        throw exception::NonexistentException("path.cpp", __LINE__);
    }
    RemoveDirectory(path);
}

void CreateDirectories(const StringBase& path) {
    RequireAbsolute(path, __LINE__);
    const std::vector<Component> components = Components(path, path.ReverseFind(u'/'));
    for (const Component c : components) {
        if (*path.At(c.end - 1) == u'.') {
            throw exception::InvalidArgument("path.cpp", __LINE__);
        }
    }
    for (const Component c : components) {
        const StringBase directory = path.Substring(0, c.end);
        if (!IsDirectory(directory)) {
            CreateDirectory(directory);
        }
    }
}

void RemoveTree(const StringBase& path) {
    RequireAbsolute(path, __LINE__);
    const NativePath native(path);
    struct stat st;
    if (::lstat(native.CStr(), &st) != 0) {
        throw exception::NonexistentException("path.cpp", __LINE__);
    }
    if (S_ISLNK(st.st_mode)) {
        // A link to a directory: only the link goes, never what it points to.
        if (!IsDirectory(native.CStr())) {
            throw exception::NonexistentException("path.cpp", __LINE__);
        }
        if (::unlink(native.CStr()) != 0) {
            throw exception::AccessDenied(path, "path.cpp", __LINE__);
        }
        return;
    }
    if (!S_ISDIR(st.st_mode)) {
        throw exception::NonexistentException("path.cpp", __LINE__);
    }
    WalkPath where(native);
    RemoveContents(AT_FDCWD, native.CStr(), where);
    RemoveDirectory(path);
}

void CopyTree(const StringBase& source, const StringBase& destination) {
    RequireAbsolute(source, __LINE__);
    RequireAbsolute(destination, __LINE__);
    if (!IsDirectory(source)) {
        throw exception::NonexistentException("path.cpp", __LINE__);
    }
    const NativePath from(source);
    const NativePath to(destination);
    TreeCopy copy{{}, WalkPath(from), WalkPath(to)};
    DirectoryReader sourceDir(AT_FDCWD, from.CStr(), true);
    struct stat sourceState;
    if (!sourceDir.IsOpen() || ::fstat(sourceDir.Fd(), &sourceState) != 0) {
        copy.source.Denied(__LINE__);
    }
    std::optional<mode_t> restore;
    if (!IsDirectory(destination) &&
        !MakeFolderCopy(AT_FDCWD, to.CStr(), sourceState.st_mode, restore)) {
        if (errno == EEXIST) {
            throw exception::ObjectAlreadyExists("path.cpp", __LINE__);
        }
        throw exception::AccessDenied(destination, "path.cpp", __LINE__);
    }
    DirectoryReader destinationDir(AT_FDCWD, to.CStr(), true);
    struct stat st;
    if (!destinationDir.IsOpen() || ::fstat(destinationDir.Fd(), &st) != 0) {
        copy.destination.Denied(__LINE__);
    }
    copy.destinationRoot = IdentityOf(st);
    // The same folder under another name (a link, "."): every file would be copied onto itself.
    if (copy.destinationRoot == IdentityOf(sourceState)) {
        throw exception::InvalidArgument("path.cpp", __LINE__);
    }
    CopyContents(sourceDir, destinationDir.Fd(), copy);
    RestoreFolderMode(destinationDir, restore, copy.destination);
}

Vector<StringBase> ListDirectory(const StringBase& pattern) {
    const std::uint32_t slash = pattern.ReverseFind(u'/');
    const StringBase folder = slash == npos ? StringBase() : pattern.Substring(0, slash + 1);
    const NativePath name(slash == npos ? pattern : pattern.Substring(slash + 1));
    Vector<StringBase> found;
    DirectoryReader dir(AT_FDCWD, folder.IsEmpty() ? "." : NativePath(folder).CStr(), true);
    if (!dir.IsOpen()) {
        if (dir.Error() == ENOENT || dir.Error() == ENOTDIR) {
            return found;
        }
        throw exception::AccessDenied(folder, "path.cpp", __LINE__);
    }
    std::vector<StringBase> matches;
    const Utf8CharacterRules rules;
    while (const char* entry = dir.Next()) {
        if (::fnmatch(name.CStr(), entry, FNM_NOESCAPE) == 0) {
            matches.push_back(folder + PathFromNative(entry, std::strlen(entry)));
        }
    }
    std::sort(matches.begin(), matches.end());
    found.Reserve(static_cast<std::uint32_t>(matches.size()));
    for (const StringBase& match : matches) {
        found.PushBack(match);
    }
    return found;
}

} // namespace ko::xel::osdep
