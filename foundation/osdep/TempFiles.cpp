// Temporary folder, mkstemps names and the per-user private folder.
#include "foundation/osdep/TempFiles.h"

#include "foundation/Exception.h"
#include "foundation/osdep/NativePath.h"
#include "foundation/osdep/OSException.h"
#include "foundation/osdep/path.h"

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
    if (folder.IsEmpty() || prefix.Find(u'/') != StringBase::npos) {
        throw exception::InvalidArgument("TempFiles.cpp", __LINE__);
    }
    StringBase pattern(folder);
    AppendPathSeparator(pattern);
    pattern.Append(prefix);
    pattern.Append(u"XXXXXX");
    pattern.Append(TempSuffix);
    const NativePath native(pattern);
    std::string name(native.CStr(), native.Size());
    const int fd = ::mkstemps(name.data(), static_cast<int>(std::size(TempSuffix) - 1));
    if (fd == -1) {
        throw WinError::FromErrno(errno, "TempFiles.cpp", __LINE__);
    }
    ::close(fd);
    return PathFromNative(name.data(), name.size());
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
    struct stat st;
    if (::lstat(native.CStr(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != user ||
        (st.st_mode & 077) != 0) {
        throw exception::AccessDenied(folder, "TempFiles.cpp", __LINE__);
    }
    folder.Append(u'/');
    return folder;
}

} // namespace ko::xel::osdep
