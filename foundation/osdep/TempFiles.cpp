// Temporary folder, mkstemps names and the per-user private folder.
#include "foundation/osdep/TempFiles.h"

#include "foundation/Exception.h"
#include "foundation/osdep/FileOperations.h"
#include "foundation/osdep/NativePath.h"
#include "foundation/osdep/OSException.h"
#include "foundation/osdep/PathText.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace ko::xel::osdep {

namespace {

constexpr char16_t TempSuffix[] = u".tmp";

// The text folder, "/" when missing, prefix and then the unique part and suffix; refuses an empty
// folder and a prefix that would lead into another folder.
std::string UniqueNameTemplate(const StringBase& folder, const StringBase& prefix,
                               const char16_t* suffix) {
    if (folder.IsEmpty() || prefix.Find(u'/') != StringBase::npos) {
        throw exception::InvalidArgument("TempFiles.cpp", __LINE__);
    }
    StringBase pattern(folder);
    AppendPathSeparator(pattern);
    pattern.Append(prefix);
    pattern.Append(u"XXXXXX");
    pattern.Append(suffix);
    const NativePath native(pattern);
    return std::string(native.CStr(), native.Size());
}

// A real directory of this user (not a link) that nobody else may enter.
bool IsPrivateDirectory(const char* path) {
    struct stat st;
    return ::lstat(path, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & 077) == 0;
}

} // namespace

StringBase GetTempFolder() {
    StringBase folder(u"/tmp/");
    const char* tmpdir = std::getenv("TMPDIR");
    // A relative TMPDIR would make the folder depend on the current directory.
    if (IsAbsolutePath(tmpdir) && IsDirectory(tmpdir)) {
        folder = PathFromNative(tmpdir, std::strlen(tmpdir));
        AppendPathSeparator(folder);
    }
    return folder;
}

StringBase CreateTempFile(const StringBase& folder, const StringBase& prefix) {
    std::string name = UniqueNameTemplate(folder, prefix, TempSuffix);
    const int fd = ::mkstemps(name.data(), static_cast<int>(std::size(TempSuffix) - 1));
    if (fd == -1) {
        throw WinError::FromErrno(errno, "TempFiles.cpp", __LINE__);
    }
    ::close(fd);
    return PathFromNative(name.data(), name.size());
}

StringBase CreatePrivateFolder(const StringBase& folder, const StringBase& prefix) {
    std::string name = UniqueNameTemplate(folder, prefix, u"");
    if (::mkdtemp(name.data()) == nullptr) {
        throw WinError::FromErrno(errno, "TempFiles.cpp", __LINE__);
    }
    StringBase created = PathFromNative(name.data(), name.size());
    if (!IsPrivateDirectory(name.c_str())) {
        throw exception::AccessDenied(created, "TempFiles.cpp", __LINE__);
    }
    created.Append(u'/');
    return created;
}

OwnerOnlyFileCreation::OwnerOnlyFileCreation() noexcept : previous_(::umask(077)) {}

OwnerOnlyFileCreation::~OwnerOnlyFileCreation() {
    ::umask(static_cast<mode_t>(previous_));
}

StringBase GetPrivateTempFolder() {
    const uid_t user = ::geteuid();
    const std::string name = "mivosr-" + std::to_string(user);
    StringBase folder = GetTempFolder();
    folder.Append(PathFromNative(name.data(), name.size()));
    const NativePath native(folder);
    if (::mkdir(native.CStr(), 0700) != 0 && errno != EEXIST) {
        throw exception::AccessDenied(folder, "TempFiles.cpp", __LINE__);
    }
    // Someone else may have made the name first in the shared folder: use it only when it is
    // a real directory of this user that nobody else can enter.
    if (!IsPrivateDirectory(native.CStr())) {
        throw exception::AccessDenied(folder, "TempFiles.cpp", __LINE__);
    }
    folder.Append(u'/');
    return folder;
}

} // namespace ko::xel::osdep
