/*
 * Answers free-space queries through a replaceable provider held in one process-wide slot, with
 * statvfs as the system's own source. FreeDiskBytes asks whichever provider the slot holds at that
 * moment.
 */
#include "foundation/osdep/DiskSpace.h"

#include "foundation/osdep/ProviderSlot.h"

#include <cerrno>
#include <limits>
#include <sys/statvfs.h>

namespace ko::xel::osdep {

namespace {

// statvfs: f_bavail blocks of f_frsize bytes are what a process without privileges may use.
class StatvfsDiskSpace final : public IDiskSpace {
public:
    bool FreeBytes(const char* folder, std::uint64_t& bytes) override {
        struct statvfs info {};
        int rc;
        do {
            rc = ::statvfs(folder, &info);
        } while (rc != 0 && errno == EINTR);
        if (rc != 0) {
            return false;
        }
        const std::uint64_t blocks = info.f_bavail;
        // Falls back to f_bsize where a file system reports no fragment size.
        const std::uint64_t blockSize = info.f_frsize != 0 ? info.f_frsize : info.f_bsize;
        const std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
        // Saturates instead of wrapping: 2^53 blocks of 4096 bytes would be 2^65, so the answer is
        // the largest 64-bit value.
        bytes = blockSize != 0 && blocks > most / blockSize ? most : blocks * blockSize;
        return true;
    }
};

ProviderSlot<IDiskSpace>& DiskSlot() {
    // Built before the slot that refers to it, and so destroyed after it.
    static StatvfsDiskSpace system;
    static ProviderSlot<IDiskSpace> slot(system);
    return slot;
}

} // namespace

bool FreeDiskBytes(const char* folder, std::uint64_t& bytes) {
    return folder != nullptr && DiskSlot().Get().FreeBytes(folder, bytes);
}

IDiskSpace* ReplaceDiskSpace(IDiskSpace* provider) {
    return DiskSlot().Replace(provider);
}

} // namespace ko::xel::osdep
