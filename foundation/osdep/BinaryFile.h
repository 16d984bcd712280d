// A thin binary file over one OS file descriptor (-1 while no file is open).
#pragma once

#include "foundation/MivosrApi.h"
#include "foundation/StringBase.h"

#include <cstddef>
#include <cstdint>

namespace ko::xel::osdep {

// Owns one open file; closes it when destroyed. Not copyable.
class MIVOSR_API BinaryFile {
public:
    // Open flags. The access is (flags >> 1) & 3: 0 read only, 1 write only, 2 read and write
    // (3 is refused); bit 0 carries no meaning, so callers that read pass ReadOnly.
    static constexpr std::uint32_t ReadOnly = 0x01;
    static constexpr std::uint32_t WriteOnly = 0x02;
    static constexpr std::uint32_t ReadWrite = 0x04;
    // Cuts an existing file to length 0.
    static constexpr std::uint32_t Truncate = 0x08;
    // Creates a missing file with read and write permission (as far as the umask allows).
    static constexpr std::uint32_t Create = 0x10;
    // With Create: fails with EEXIST when the name exists already, even as a link.
    static constexpr std::uint32_t Exclusive = 0x20;
    // Fails with ELOOP when the last component of the path is a symbolic link.
    static constexpr std::uint32_t NoFollow = 0x40;

    BinaryFile() noexcept = default;
    // Opens as Open does.
    BinaryFile(const StringBase& path, std::uint32_t flags);
    BinaryFile(const BinaryFile&) = delete;
    BinaryFile& operator=(const BinaryFile&) = delete;
    ~BinaryFile();

    // Opens path with flags; a file already open, bad flags or an OS failure throw PosixError.
    void Open(const StringBase& path, std::uint32_t flags);
    // The same for name inside the open directory directoryFd (AT_FDCWD: the current one), for
    // the directory walks of this layer; a file it creates gets the permission bits mode (under
    // the umask).
    void OpenAt_(int directoryFd, const char* name, std::uint32_t flags, unsigned int mode = 0666);
    bool IsOpen() const noexcept { return fd_ != -1; }
    // The open descriptor (-1 when none), for this layer's checks on the file itself.
    int Fd_() const noexcept { return fd_; }

    // Closes an open file; the descriptor is -1 afterwards even when the OS reports a failure,
    // which throws PosixError (a write the OS could not complete may show only here).
    void Close();

    // origin 0 from the start, 1 from the current position, 2 from the end. Answers the new
    // position, -1 on failure or when no file is open.
    std::int64_t Seek(std::int64_t offset, int origin) noexcept;
    // Answers the bytes read (0 at the end of the file), -1 on failure or when no file is open.
    std::int64_t Read(void* buffer, std::size_t n) noexcept;
    // Writes all n bytes unless the OS refuses more; answers the bytes written, -1 when nothing
    // could be written or no file is open. Fewer than n means the file is short.
    std::int64_t Write(const void* buffer, std::size_t n) noexcept;

    // Commits the file's data to the disk; failure throws PosixError.
    void Flush();
    // Sets the file's length; failure throws PosixError.
    void SetLength(std::int64_t n);

private:
    int fd_ = -1;
};

} // namespace ko::xel::osdep
