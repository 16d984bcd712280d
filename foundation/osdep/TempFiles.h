// The temporary folder, unique temporary files and the user's private folder below it (for
// files other users must neither read nor replace, such as the swap journal).
#pragma once

#include "foundation/MivosrApi.h"
#include "foundation/StringBase.h"

namespace ko::xel::osdep {

// $TMPDIR when it is an absolute path of a directory, else "/tmp"; always ending in "/".
MIVOSR_API StringBase GetTempFolder();

// Creates a new, empty file named folder, prefix, six unique characters and ".tmp" (readable
// and writable by the user only) and answers its path. "/" is put between folder and prefix
// when missing. An empty folder, or a prefix holding "/", throws InvalidArgument; a failure of
// the OS throws WinError.
MIVOSR_API StringBase CreateTempFile(const StringBase& folder, const StringBase& prefix);

// Creates a new folder named folder, prefix and six unique characters (mkdtemp: mode 0700, so no
// other user may enter it or plant a file in it) and answers its path ending in "/". "/" is put
// between folder and prefix when missing. An empty folder, or a prefix holding "/", throws
// InvalidArgument; a failure of the OS throws WinError; a folder that is not a directory of this
// user closed to everyone else after all throws AccessDenied.
MIVOSR_API StringBase CreatePrivateFolder(const StringBase& folder, const StringBase& prefix);

// While it lives, files the process creates are readable and writable by their owner only (the
// umask is 077), whatever the umask says; for files a library creates on our behalf.
class MIVOSR_API OwnerOnlyFileCreation {
public:
    OwnerOnlyFileCreation() noexcept;
    OwnerOnlyFileCreation(const OwnerOnlyFileCreation&) = delete;
    OwnerOnlyFileCreation& operator=(const OwnerOnlyFileCreation&) = delete;
    ~OwnerOnlyFileCreation();

private:
    unsigned int previous_;
};

// The folder "mivosr-<user id>/" below GetTempFolder(), created with mode 0700 when missing.
// Checked on every call: it must be a directory itself (not a link), owned by the user, with
// no permission for group or others; otherwise AccessDenied with its path.
MIVOSR_API StringBase GetPrivateTempFolder();

} // namespace ko::xel::osdep
