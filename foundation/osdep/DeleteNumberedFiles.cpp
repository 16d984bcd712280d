#include "foundation/osdep/DeleteNumberedFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace ko::xel::osdep {

namespace {

bool IsNumberedName(std::string_view name, std::string_view prefix, std::uint32_t digitCount) {
    if (name.size() != prefix.size() + digitCount || !name.starts_with(prefix)) {
        return false;
    }
    for (char c : name.substr(prefix.size())) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

// Owns one descriptor.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    int Get() const { return fd_; }

private:
    int fd_;
};

// The numbered files of the open folder dirFd, as DeleteNumberedFiles deletes them.
std::uint32_t DeleteNumberedFilesIn(int dirFd, const char* prefix, std::uint32_t digitCount) {
    const int readFd = ::dup(dirFd);
    DIR* dir = readFd < 0 ? nullptr : ::fdopendir(readFd);
    if (dir == nullptr) {
        if (readFd >= 0) {
            ::close(readFd);
        }
        return 0;
    }
    // Names first, deletions after: removing entries while reading the folder may skip some.
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        if (IsNumberedName(entry->d_name, prefix, digitCount)) {
            names.emplace_back(entry->d_name);
        }
    }
    ::closedir(dir); // closes readFd too
    std::uint32_t deleted = 0;
    const uid_t self = ::geteuid();
    for (const std::string& name : names) {
        // Checked on the entry itself (no link followed); unlinkat never follows a link either,
        // so an entry swapped for a link after the check loses only that link.
        struct stat info {};
        if (::fstatat(dirFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(info.st_mode) && info.st_uid == self &&
            ::unlinkat(dirFd, name.c_str(), 0) == 0) {
            ++deleted;
        }
    }
    return deleted;
}

} // namespace

std::uint32_t DeleteNumberedFiles(const char* folder, const char* prefix,
                                  std::uint32_t digitCount) {
    if (folder == nullptr || prefix == nullptr || *folder == '\0') {
        return 0;
    }
    const Descriptor dir(::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return dir.Get() < 0 ? 0 : DeleteNumberedFilesIn(dir.Get(), prefix, digitCount);
}

bool DeleteNumberedFilesAndFolder(const char* folder, const char* prefix,
                                  std::uint32_t digitCount) {
    if (folder == nullptr || prefix == nullptr) {
        return false;
    }
    std::string_view path(folder);
    while (path.size() > 1 && path.ends_with('/')) {
        path.remove_suffix(1);
    }
    const std::size_t slash = path.rfind('/');
    const std::string parent(slash == std::string_view::npos ? "." : path.substr(0, slash + 1));
    const std::string name(slash == std::string_view::npos ? path : path.substr(slash + 1));
    if (name.empty() || name == "." || name == "..") {
        return false;
    }
    const Descriptor parentDir(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (parentDir.Get() < 0) {
        return false;
    }
    // The folder itself is opened without following a link, and only this user's is emptied.
    const Descriptor dir(
        ::openat(parentDir.Get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    if (dir.Get() < 0 || ::fstat(dir.Get(), &info) != 0 || info.st_uid != ::geteuid()) {
        return false;
    }
    DeleteNumberedFilesIn(dir.Get(), prefix, digitCount);
    // Removes only an empty directory, never a link put in its place meanwhile.
    return ::unlinkat(parentDir.Get(), name.c_str(), AT_REMOVEDIR) == 0;
}

} // namespace ko::xel::osdep
