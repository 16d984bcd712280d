// Stdio streams by UTF-16 path, and whole-file replacement through a new file and a rename.
#include "foundation/osdep/OpenStdioFile.h"

#include "foundation/osdep/NativePath.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace ko::xel::osdep {

namespace {

// Bytes WriteToStdioFile may still write before the test seam fails it; -1: no limit.
std::int64_t writesLeft = -1;

// The C library's mode with close-on-exec ("e"), so no child process inherits the stream.
std::FILE* OpenNative(const char* path, const char* mode) noexcept {
    char full[16];
    const std::size_t length = std::strlen(mode);
    if (length + 2 > sizeof full) {
        errno = EINVAL;
        return nullptr;
    }
    std::memcpy(full, mode, length);
    full[length] = 'e';
    full[length + 1] = '\0';
    return std::fopen(path, full);
}

// Follows symbolic links from path to the name that is no link (it may not exist yet), at most
// as many links as the OS itself follows; empty for a longer chain or a loop, which the OS
// would not open either.
std::string FinalTarget(std::string path) {
    for (int hops = 0; hops <= 40; ++hops) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            return path;
        }
        std::string link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        const ssize_t n = ::readlink(path.c_str(), link.data(), link.size());
        if (n < 0 || static_cast<std::size_t>(n) >= link.size()) {
            return path;
        }
        link.resize(static_cast<std::size_t>(n));
        if (link.front() != '/') {
            const std::size_t slash = path.rfind('/');
            link.insert(0, slash == std::string::npos ? std::string() : path.substr(0, slash + 1));
        }
        path = std::move(link);
    }
    return std::string();
}

} // namespace

std::FILE* OpenStdioFile(const StringBase& path, const char* mode) noexcept {
    if (path.IsEmpty() || mode == nullptr) {
        errno = EINVAL;
        return nullptr;
    }
    try {
        const NativePath native(path);
        return OpenNative(native.CStr(), mode);
    } catch (...) {
        errno = EINVAL;
        return nullptr;
    }
}

ReplacingFileWriter::~ReplacingFileWriter() {
    Discard_();
}

bool ReplacingFileWriter::Open(const StringBase& target) noexcept {
    Discard_();
    if (target.IsEmpty()) {
        return false;
    }
    try {
        const NativePath native(target);
        target_ = FinalTarget(std::string(native.CStr(), native.Size()));
        if (target_.empty()) {
            return false;
        }
        struct stat st;
        const bool exists = ::stat(target_.c_str(), &st) == 0;
        if (exists && S_ISDIR(st.st_mode)) {
            return false;
        }
        // A file its user may not write is kept, as an open for writing would refuse it; the
        // rename alone would only ask for the folder.
        if (exists && ::faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0) {
            return false;
        }
        if (exists && !S_ISREG(st.st_mode)) {
            // A device or pipe has no contents to keep: it is written as it is.
            file_ = OpenNative(target_.c_str(), "w");
            return file_ != nullptr;
        }
        const std::size_t slash = target_.rfind('/');
        const std::string folder = slash == std::string::npos ? "" : target_.substr(0, slash + 1);
        std::string base = target_.substr(slash == std::string::npos ? 0 : slash + 1);
        base.resize(std::min<std::size_t>(base.size(), 200));
        static unsigned serial = 0;
        for (int attempt = 0; attempt < 100 && file_ == nullptr; ++attempt) {
            temporary_ = folder + "." + base + "." + std::to_string(::getpid()) + "-" +
                         std::to_string(++serial) + ".tmp";
            file_ = OpenNative(temporary_.c_str(), "wx");
            if (file_ == nullptr && errno != EEXIST) {
                break;
            }
        }
        if (file_ == nullptr) {
            temporary_.clear();
            return false;
        }
        if (exists && ::fchmod(::fileno(file_), st.st_mode & 07777) != 0) {
            Discard_();
            return false;
        }
        return true;
    } catch (...) {
        Discard_();
        return false;
    }
}

bool ReplacingFileWriter::Commit() noexcept {
    if (file_ == nullptr) {
        return false;
    }
    bool ok = std::fflush(file_) == 0 && std::ferror(file_) == 0;
    if (ok && !temporary_.empty()) {
        ok = ::fsync(::fileno(file_)) == 0;
    }
    std::FILE* file = file_;
    file_ = nullptr;
    ok = std::fclose(file) == 0 && ok;
    if (ok && !temporary_.empty()) {
        ok = std::rename(temporary_.c_str(), target_.c_str()) == 0;
    }
    if (!temporary_.empty()) {
        if (!ok) {
            ::unlink(temporary_.c_str());
        }
        temporary_.clear();
    }
    return ok;
}

void ReplacingFileWriter::Discard_() noexcept {
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
}

bool WriteToStdioFile(std::FILE* file, const char* bytes, std::size_t count) noexcept {
    if (file == nullptr) {
        return false;
    }
    std::size_t allowed = count;
    if (writesLeft >= 0) {
        allowed = std::min<std::size_t>(count, static_cast<std::uint64_t>(writesLeft));
        writesLeft -= static_cast<std::int64_t>(allowed);
    }
    return std::fwrite(bytes, 1, allowed, file) == allowed && allowed == count;
}

void FailFileWritesAfter(std::int64_t bytes) noexcept {
    writesLeft = bytes < 0 ? -1 : bytes;
}

} // namespace ko::xel::osdep
