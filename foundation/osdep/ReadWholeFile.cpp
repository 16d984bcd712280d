/*
 * Reads a file or descriptor into a string block by block until read reports the end, with the
 * path form opening and closing the descriptor around the other.
 */
#include "foundation/osdep/ReadWholeFile.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace ko::xel::osdep {

bool ReadWholeDescriptor(int fd, std::string& text) {
    text.clear();
    char block[8192];
    for (;;) {
        const ssize_t got = ::read(fd, block, sizeof block);
        if (got == 0) {
            return true;
        }
        if (got < 0) {
            // A signal interrupted the read before any data came, so it is simply repeated.
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        text.append(block, static_cast<std::size_t>(got));
    }
}

bool ReadWholeFile(const char* path, std::string& text) {
    text.clear();
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool ok = ReadWholeDescriptor(fd, text);
    ::close(fd);
    return ok;
}

} // namespace ko::xel::osdep
