// C library streams opened by a UTF-16 path, and the writing of a whole file that replaces its
// target only once every byte has reached the disk. The EXPRESS and STEP files go through here.
#pragma once

#include "foundation/MivosrApi.h"
#include "foundation/StringBase.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace ko::xel::osdep {

// fopen of the path as UTF-8 with the C library's mode ("r", "w", "wx", ...), close-on-exec added.
// Null when the file cannot be opened, also for an empty path or one holding U+0000 (errno
// EINVAL then). Other processes may open the file meanwhile: there are no share modes here.
MIVOSR_API std::FILE* OpenStdioFile(const StringBase& path, const char* mode) noexcept;

// Writes a file in full or not at all. For a regular file (or a path not there yet) the bytes go
// into a new file beside the target (unique name, created exclusively, with the target's
// permission bits), which Commit syncs and renames over the target; until then, and whenever
// something fails, the target keeps its old contents, and the new file is removed. A symbolic
// link is followed and the file it points to is replaced, so the link stays. A device, pipe or
// socket is written in place. The caller writes through File() with WriteToStdioFile.
class MIVOSR_API ReplacingFileWriter {
public:
    ReplacingFileWriter() noexcept = default;
    ReplacingFileWriter(const ReplacingFileWriter&) = delete;
    ReplacingFileWriter& operator=(const ReplacingFileWriter&) = delete;
    // Removes the new file of a writer that was not committed.
    ~ReplacingFileWriter();

    // False when the target cannot be written (missing folder, no permission, an unusable path).
    bool Open(const StringBase& target) noexcept;
    // The open stream, null before Open succeeded and after Commit.
    std::FILE* File() const noexcept { return file_; }
    // Flushes, syncs, closes and renames; false when any of it or an earlier write of the
    // stream failed, and the target is unchanged then.
    bool Commit() noexcept;

private:
    void Discard_() noexcept;

    std::FILE* file_ = nullptr;
    std::string temporary_; // empty when writing in place
    std::string target_;
};

// fwrite of all count bytes; false when the stream took fewer (a full disk, a closed pipe).
MIVOSR_API bool WriteToStdioFile(std::FILE* file, const char* bytes, std::size_t count) noexcept;

// Test seam: from now on WriteToStdioFile fails once bytes bytes have been written in total (a disk
// that fills up); a negative count switches the failure off.
MIVOSR_API void FailFileWritesAfter(std::int64_t bytes) noexcept;

// Sets FailFileWritesAfter(bytes) for one scope.
class ScopedFileWriteFailure {
public:
    explicit ScopedFileWriteFailure(std::int64_t bytes) noexcept { FailFileWritesAfter(bytes); }
    ScopedFileWriteFailure(const ScopedFileWriteFailure&) = delete;
    ScopedFileWriteFailure& operator=(const ScopedFileWriteFailure&) = delete;
    ~ScopedFileWriteFailure() { FailFileWritesAfter(-1); }
};

} // namespace ko::xel::osdep
