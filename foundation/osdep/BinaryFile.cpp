// Binary files over POSIX descriptors.
#include "foundation/osdep/BinaryFile.h"

#include "foundation/osdep/NativePath.h"
#include "foundation/osdep/OSException.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace ko::xel::osdep {

namespace {

constexpr std::uint32_t KnownFlags =
    BinaryFile::ReadOnly | BinaryFile::WriteOnly | BinaryFile::ReadWrite | BinaryFile::Truncate |
    BinaryFile::Create | BinaryFile::Exclusive | BinaryFile::NoFollow;

// The open(2) flags for flags; -1 for flags this class does not know.
int OsFlags(std::uint32_t flags) {
    static constexpr int Access[] = {O_RDONLY, O_WRONLY, O_RDWR};
    // WriteOnly | Create is 0x12: 0x12 >> 1 is 9, and 9 & 3 is 1, so O_WRONLY. WriteOnly |
    // ReadWrite gives 3, which must be refused before it indexes past Access.
    const std::uint32_t access = (flags >> 1) & 3;
    if (access == 3 || (flags & ~KnownFlags) != 0) {
        return -1;
    }
    // Descriptors never leak into programs a host starts.
    int os = Access[access] | O_CLOEXEC;
    if (flags & BinaryFile::Truncate) {
        os |= O_TRUNC;
    }
    if (flags & BinaryFile::Create) {
        os |= O_CREAT;
    }
    if (flags & BinaryFile::Exclusive) {
        os |= O_EXCL;
    }
    if (flags & BinaryFile::NoFollow) {
        os |= O_NOFOLLOW;
    }
    return os;
}

} // namespace

BinaryFile::BinaryFile(const StringBase& path, std::uint32_t flags) {
    // If this throws, the destructor does not run; nothing leaks, because fd_ is set only once the
    // open has succeeded.
    Open(path, flags);
}

BinaryFile::~BinaryFile() {
    if (fd_ != -1) {
        ::close(fd_);
    }
}

void BinaryFile::Open(const StringBase& path, std::uint32_t flags) {
    // The temporary NativePath lives until the whole call returns, so the name stays valid
    // throughout.
    OpenAt_(AT_FDCWD, NativePath(path).CStr(), flags);
}

void BinaryFile::OpenAt_(int directoryFd, const char* name, std::uint32_t flags,
                         unsigned int mode) {
    // Overwriting fd_ here would lose the only record of the open descriptor.
    if (fd_ != -1) {
        throw PosixError(EBUSY, "BinaryFile.cpp", __LINE__);
    }
    const int os = OsFlags(flags);
    if (os == -1) {
        throw PosixError(EINVAL, "BinaryFile.cpp", __LINE__);
    }
    int fd;
    do {
        // The OS looks at mode only when the flags let it create a file.
        fd = ::openat(directoryFd, name, os, static_cast<mode_t>(mode));
    } while (fd == -1 && errno == EINTR);
    if (fd == -1) {
        throw PosixError(errno, "BinaryFile.cpp", __LINE__);
    }
    fd_ = fd;
}

void BinaryFile::Close() {
    if (fd_ == -1) {
        return;
    }
    const int fd = fd_;
    // Cleared before the close, so that after a throw the destructor does not close the same
    // number again, which by then may belong to another file.
    fd_ = -1;
    // Linux releases the descriptor even when close fails, so it is never retried.
    if (::close(fd) != 0 && errno != EINTR) {
        throw PosixError(errno, "BinaryFile.cpp", __LINE__);
    }
}

std::int64_t BinaryFile::Seek(std::int64_t offset, int origin) noexcept {
    static constexpr int Whence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    // Also keeps origin inside Whence, which it indexes below.
    if (fd_ == -1 || origin < 0 || origin > 2) {
        return -1;
    }
    return ::lseek(fd_, offset, Whence[origin]);
}

std::int64_t BinaryFile::Read(void* buffer, std::size_t n) noexcept {
    if (fd_ == -1) {
        return -1;
    }
    ssize_t got;
    do {
        // One successful read is enough: it may bring fewer than n bytes before the end of the
        // file, so callers needing all n must loop.
        got = ::read(fd_, buffer, n);
    } while (got == -1 && errno == EINTR);
    return got;
}

std::int64_t BinaryFile::Write(const void* buffer, std::size_t n) noexcept {
    if (fd_ == -1) {
        return -1;
    }
    const auto* p = static_cast<const char*>(buffer);
    std::size_t done = 0;
    while (done < n) {
        // A write may take only part: with n = 10 and put = 4, the next round offers 6 bytes from
        // p + 4. For n = 0 the loop never runs and the answer is 0.
        const ssize_t put = ::write(fd_, p + done, n - done);
        if (put > 0) {
            done += static_cast<std::size_t>(put);
        } else if (put == -1 && errno == EINTR) {
            continue;
        } else {
            // The OS takes no more (a full disk, a device error): report what was written.
            return done == 0 ? -1 : static_cast<std::int64_t>(done);
        }
    }
    return static_cast<std::int64_t>(done);
}

void BinaryFile::Flush() {
    // With no file open, fd_ is -1 and the OS call fails with EBADF, so this throws instead of
    // passing silently.
    if (::fsync(fd_) != 0) {
        throw PosixError(errno, "BinaryFile.cpp", __LINE__);
    }
}

void BinaryFile::SetLength(std::int64_t n) {
    // The file position stays where it was, so after a cut it can lie beyond the new end.
    if (::ftruncate(fd_, n) != 0) {
        throw PosixError(errno, "BinaryFile.cpp", __LINE__);
    }
}

} // namespace ko::xel::osdep
