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

} // namespace

std::uint32_t DeleteNumberedFiles(const char* folder, const char* prefix,
                                  std::uint32_t digitCount) {
    if (folder == nullptr || prefix == nullptr || *folder == '\0') {
        return 0;
    }
    const int dirFd = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) {
        return 0;
    }
    DIR* dir = ::fdopendir(dirFd);
    if (dir == nullptr) {
        ::close(dirFd);
        return 0;
    }
    // Names first, deletions after: removing entries while reading the folder may skip some.
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        if (IsNumberedName(entry->d_name, prefix, digitCount)) {
            names.emplace_back(entry->d_name);
        }
    }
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
    ::closedir(dir); // closes dirFd too
    return deleted;
}

} // namespace ko::xel::osdep
