// Whole-file and single-directory operations over POSIX calls.
#include "foundation/osdep/FileOperations.h"

#include "foundation/Exception.h"
#include "foundation/osdep/BinaryFile.h"
#include "foundation/osdep/CopyBlocks.h"
#include "foundation/osdep/NativePath.h"
#include "foundation/osdep/OSException.h"
#include "foundation/osdep/PathComponents.h"
#include "foundation/osdep/PathText.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace ko::xel::osdep {

namespace {

// Follows links, so callers learn about the target; a link that leads nowhere fails like a missing
// path.
bool StatPath(const char* path, struct stat& st) {
    return ::stat(path, &st) == 0;
}

} // namespace

bool IsDirectory(const StringBase& path) {
    return IsDirectory(NativePath(path).CStr());
}

bool IsDirectory(const char* path) {
    struct stat st;
    // Any stat failure reads as "no", a folder that may not be searched included.
    return path != nullptr && StatPath(path, st) && S_ISDIR(st.st_mode);
}

bool IsFile(const StringBase& path) {
    RequireAbsolutePath(path, "FileOperations.cpp", __LINE__);
    struct stat st;
    // Everything but a directory counts as a file here, pipes and devices too.
    return StatPath(NativePath(path).CStr(), st) && !S_ISDIR(st.st_mode);
}

void CopyFile(const StringBase& source, const StringBase& destination, bool overwrite) {
    RequireAbsolutePath(source, "FileOperations.cpp", __LINE__);
    RequireAbsolutePath(destination, "FileOperations.cpp", __LINE__);
    struct stat from;
    struct stat to;
    // An existing destination is refused before the source is looked at; the exclusive open
    // below still catches one that appears after this check.
    if (!overwrite && ::lstat(NativePath(destination).CStr(), &to) == 0) {
        throw exception::FileAlreadyExists("FileOperations.cpp", __LINE__);
    }
    // Opened before the destination, so an unreadable source fails while the destination is still
    // untouched.
    BinaryFile in(source, BinaryFile::ReadOnly);
    // Taken from the open file, so the bits belong to the very file whose bytes are copied.
    const mode_t mode = StateOf(in).st_mode & kPermissionBits;
    // The truncating open would empty the source if the destination named the same file.
    if (overwrite && StatPath(NativePath(source).CStr(), from) &&
        StatPath(NativePath(destination).CStr(), to) && IdentityOf(from) == IdentityOf(to)) {
        throw exception::InvalidArgument("FileOperations.cpp", __LINE__);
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
        // Only an existing name gets its own exception; other open errors reach the caller as the
        // PosixError they were.
        if (e.GetOSError() == EEXIST) {
            throw exception::FileAlreadyExists("FileOperations.cpp", __LINE__);
        }
        throw;
    }
    CopyBlocks(in, out);
}

void DeleteFile(const StringBase& path) {
    RequireAbsolutePath(path, "FileOperations.cpp", __LINE__);
    // unlink removes a link itself and leaves its target alone.
    if (::unlink(NativePath(path).CStr()) != 0) {
        throw WinError::FromErrno(errno, "FileOperations.cpp", __LINE__);
    }
}

void MoveFile(const StringBase& source, const StringBase& destination) {
    RequireAbsolutePath(source, "FileOperations.cpp", __LINE__);
    RequireAbsolutePath(destination, "FileOperations.cpp", __LINE__);
    // rename replaces an existing destination file in one step. It cannot cross file systems: such
    // a move fails with EXDEV and is reported, with no fallback to copying.
    if (::rename(NativePath(source).CStr(), NativePath(destination).CStr()) != 0) {
        throw WinError::FromErrno(errno, "FileOperations.cpp", __LINE__);
    }
}

void CreateDirectory(const StringBase& path) {
    // The umask still takes bits away: under 022 the folder gets 0755. Only the last component is
    // made, so a missing parent ends in AccessDenied.
    if (::mkdir(NativePath(path).CStr(), 0777) != 0) {
        // EEXIST covers whatever holds the name, be it a folder, a file or a dangling link.
        if (errno == EEXIST) {
            throw exception::ObjectAlreadyExists("FileOperations.cpp", __LINE__);
        }
        throw exception::AccessDenied(path, "FileOperations.cpp", __LINE__);
    }
}

void RemoveDirectory(const StringBase& path) {
    // rmdir refuses a folder that still has entries, which is why RemoveTree empties it before
    // calling this.
    if (::rmdir(NativePath(path).CStr()) != 0) {
        throw exception::AccessDenied(path, "FileOperations.cpp", __LINE__);
    }
}

void RemoveEmptyDirectory(const StringBase& path) {
    // The check follows links but rmdir does not: a link to a folder passes here and then ends in
    // AccessDenied.
    if (!IsAbsolutePath(path) || !IsDirectory(path)) {
        throw exception::NonexistentException("FileOperations.cpp", __LINE__);
    }
    RemoveDirectory(path);
}

void CreateDirectories(const StringBase& path) {
    RequireAbsolutePath(path, "FileOperations.cpp", __LINE__);
    // The last slash is the bound, so text after it is taken as a file name and not created:
    // "/a/b/c" makes "/a" and "/a/b", while "/a/b/c/" makes "/a/b/c" as well.
    const std::vector<PathComponent> components = PathComponents(path, path.ReverseFind(u'/'));
    for (const PathComponent c : components) {
        // Looks at the last character of each component, which refuses "." and ".." but also a
        // name such as "logs.". This pass runs over the whole path first, so a refused path leaves
        // no folders behind.
        if (*path.At(c.end - 1) == u'.') {
            throw exception::InvalidArgument("FileOperations.cpp", __LINE__);
        }
    }
    for (const PathComponent c : components) {
        const StringBase directory = path.Substring(0, c.end);
        // Prefixes grow from the root down because mkdir needs the parent in place. Existing
        // folders are skipped, links to folders included; a file in the way makes CreateDirectory
        // throw ObjectAlreadyExists.
        if (!IsDirectory(directory)) {
            CreateDirectory(directory);
        }
    }
}

} // namespace ko::xel::osdep
