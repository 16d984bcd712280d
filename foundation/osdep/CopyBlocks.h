// The pieces of a file copy that CopyFile and CopyTree share: the block copy, the identity of a
// file and the permission bits a copy takes over. Kept out of the installed headers.
#pragma once

#include "foundation/osdep/BinaryFile.h"

#include <sys/stat.h>

namespace ko::xel::osdep {

// Device and inode: two names with one identity are one file.
struct FileIdentity {
    dev_t device;
    ino_t inode;
    bool operator==(const FileIdentity&) const = default;
};

inline FileIdentity IdentityOf(const struct stat& st) {
    return {st.st_dev, st.st_ino};
}

// Copies get the permission bits of their source, never its set-id or sticky bits.
constexpr mode_t kPermissionBits = 0777;

// The state of an open file; a failing fstat throws PosixError.
struct stat StateOf(const BinaryFile& file);

// Copies in blocks of 4096 bytes, then closes the destination so that a late write error
// still counts: FileReadFailed, FileWriteFailed.
void CopyBlocks(BinaryFile& in, BinaryFile& out);

} // namespace ko::xel::osdep
