// Walks over directory trees by directory descriptors (openat, fstatat, unlinkat), so that a
// link met on the way is never descended into, even one swapped in during the walk.
#include "foundation/osdep/DirectoryTree.h"

#include "foundation/Exception.h"
#include "foundation/osdep/BinaryFile.h"
#include "foundation/osdep/CopyBlocks.h"
#include "foundation/osdep/FileOperations.h"
#include "foundation/osdep/NativePath.h"
#include "foundation/osdep/OSException.h"
#include "foundation/osdep/PathComponents.h"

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
#include <vector>

namespace ko::xel::osdep {

namespace {

constexpr std::uint32_t npos = StringBase::npos;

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
        throw exception::AccessDenied(PathFromNative(text_.data(), text_.size()),
                                      "DirectoryTree.cpp", line);
    }

private:
    std::string text_;
};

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

} // namespace

void RemoveTree(const StringBase& path) {
    RequireAbsolutePath(path, "DirectoryTree.cpp", __LINE__);
    const NativePath native(path);
    struct stat st;
    if (::lstat(native.CStr(), &st) != 0) {
        throw exception::NonexistentException("DirectoryTree.cpp", __LINE__);
    }
    if (S_ISLNK(st.st_mode)) {
        // A link to a directory: only the link goes, never what it points to.
        if (!IsDirectory(native.CStr())) {
            throw exception::NonexistentException("DirectoryTree.cpp", __LINE__);
        }
        if (::unlink(native.CStr()) != 0) {
            throw exception::AccessDenied(path, "DirectoryTree.cpp", __LINE__);
        }
        return;
    }
    if (!S_ISDIR(st.st_mode)) {
        throw exception::NonexistentException("DirectoryTree.cpp", __LINE__);
    }
    WalkPath where(native);
    RemoveContents(AT_FDCWD, native.CStr(), where);
    RemoveDirectory(path);
}

void CopyTree(const StringBase& source, const StringBase& destination) {
    RequireAbsolutePath(source, "DirectoryTree.cpp", __LINE__);
    RequireAbsolutePath(destination, "DirectoryTree.cpp", __LINE__);
    if (!IsDirectory(source)) {
        throw exception::NonexistentException("DirectoryTree.cpp", __LINE__);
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
            throw exception::ObjectAlreadyExists("DirectoryTree.cpp", __LINE__);
        }
        throw exception::AccessDenied(destination, "DirectoryTree.cpp", __LINE__);
    }
    DirectoryReader destinationDir(AT_FDCWD, to.CStr(), true);
    struct stat st;
    if (!destinationDir.IsOpen() || ::fstat(destinationDir.Fd(), &st) != 0) {
        copy.destination.Denied(__LINE__);
    }
    copy.destinationRoot = IdentityOf(st);
    // The same folder under another name (a link, "."): every file would be copied onto itself.
    if (copy.destinationRoot == IdentityOf(sourceState)) {
        throw exception::InvalidArgument("DirectoryTree.cpp", __LINE__);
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
        throw exception::AccessDenied(folder, "DirectoryTree.cpp", __LINE__);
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
