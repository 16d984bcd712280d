/*
 * Pumps bytes from one open file into another until a read yields zero, turning each failure into
 * the exception for its side of the copy; StateOf reads identity and mode from the descriptor, so
 * a renamed path cannot change the answer.
 */
#include "foundation/osdep/CopyBlocks.h"

#include "foundation/Exception.h"
#include "foundation/osdep/OSException.h"

#include <cerrno>
#include <cstdint>

namespace ko::xel::osdep {

struct stat StateOf(const BinaryFile& file) {
    struct stat st;
    if (::fstat(file.Fd_(), &st) != 0) {
        throw PosixError(errno, "CopyBlocks.cpp", __LINE__);
    }
    return st;
}

void CopyBlocks(BinaryFile& in, BinaryFile& out) {
    char block[4096];
    for (;;) {
        const std::int64_t got = in.Read(block, sizeof block);
        if (got < 0) {
            throw exception::FileReadFailed("CopyBlocks.cpp", __LINE__);
        }
        if (got == 0) {
            break;
        }
        // A short write counts as a failure; the rest of the block is not retried.
        if (out.Write(block, static_cast<std::size_t>(got)) != got) {
            throw exception::FileWriteFailed("CopyBlocks.cpp", __LINE__);
        }
    }
    try {
        out.Close();
    } catch (const PosixError&) {
        throw exception::FileWriteFailed("CopyBlocks.cpp", __LINE__);
    }
}

} // namespace ko::xel::osdep
