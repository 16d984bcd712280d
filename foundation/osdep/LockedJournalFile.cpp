#include "foundation/osdep/LockedJournalFile.h"

#include "foundation/osdep/ReadWholeFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ko::xel::osdep {

namespace {

// A few tries are enough: another attempt is needed only when a consumer deleted the file
// between our open and our lock.
constexpr int kOpenAttempts = 4;

int LockRetryingOnSignal(int fd, int operation) {
    int rc;
    do {
        rc = ::flock(fd, operation);
    } while (rc != 0 && errno == EINTR);
    return rc;
}

bool IsOwnRegularFile(const struct stat& info) {
    return S_ISREG(info.st_mode) && info.st_uid == ::geteuid() && info.st_nlink > 0;
}

} // namespace

LockedJournalFile::~LockedJournalFile() {
    Close();
}

bool LockedJournalFile::OpenForAppend(const char* path) {
    return Open_(path, O_WRONLY | O_APPEND | O_CREAT, LOCK_SH);
}

bool LockedJournalFile::OpenExclusive(const char* path) {
    return Open_(path, O_RDONLY, LOCK_EX | LOCK_NB);
}

bool LockedJournalFile::Open_(const char* path, int openFlags, int lockFlags) {
    Close();
    if (path == nullptr || *path == '\0') {
        return false;
    }
    path_ = path;
    for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
        // O_NOFOLLOW refuses a link in the last component; O_NONBLOCK keeps a planted FIFO
        // from stalling the open (it is refused below as not a regular file).
        fd_ = ::open(path, openFlags | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
        if (fd_ < 0) {
            return false;
        }
        struct stat info {};
        if (::fstat(fd_, &info) != 0 || !IsOwnRegularFile(info)) {
            Close();
            return false;
        }
        if (LockRetryingOnSignal(fd_, lockFlags) != 0) {
            Close();
            return false;
        }
        // A consumer may have deleted the file between our open and our lock; then the name
        // leads elsewhere and what we write would be lost.
        if (StillNamedByPath_()) {
            opener_ = ::getpid();
            return true;
        }
        Close();
        path_ = path;
    }
    Close();
    return false;
}

bool LockedJournalFile::StillNamedByPath_() const {
    struct stat held {};
    struct stat named {};
    return ::fstat(fd_, &held) == 0 && ::lstat(path_.c_str(), &named) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino && held.st_nlink > 0;
}

bool LockedJournalFile::Append(const char* data, std::size_t n) {
    if (fd_ < 0) {
        return false;
    }
    while (n > 0) {
        const ssize_t put = ::write(fd_, data, n);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            return false;
        }
        data += put;
        n -= static_cast<std::size_t>(put);
    }
    return true;
}

bool LockedJournalFile::ReadAll(std::string& text) {
    text.clear();
    return fd_ >= 0 && ::lseek(fd_, 0, SEEK_SET) == 0 && ReadWholeDescriptor(fd_, text);
}

bool LockedJournalFile::Remove() {
    if (fd_ < 0 || opener_ != ::getpid() || !StillNamedByPath_()) {
        return false;
    }
    return ::unlink(path_.c_str()) == 0;
}

bool LockedJournalFile::TryRemove() {
    // Converting the lock may drop the shared one even when it fails; we close right after. In a
    // child made by fork the lock is the parent's too, so it is not touched there.
    const bool removed = fd_ >= 0 && opener_ == ::getpid() &&
                         LockRetryingOnSignal(fd_, LOCK_EX | LOCK_NB) == 0 && Remove();
    Close();
    return removed;
}

void LockedJournalFile::Close() {
    if (fd_ >= 0) {
        ::close(fd_); // releases the lock
        fd_ = -1;
    }
    path_.clear();
}

} // namespace ko::xel::osdep
