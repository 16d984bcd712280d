// A text file shared by the processes of one user, held under an advisory lock: writers append
// side by side under a shared lock, and only a process that gets the exclusive lock may consume
// or delete it. It is opened only when it is a regular file owned by the user and not a link,
// so that a file planted by someone else is never read, written or deleted. Only the process that
// opened it may delete it: a child made by fork shares the open file and its lock, and would
// otherwise take the exclusive lock and delete its parent's live journal.
#pragma once

#include "foundation/MivosrApi.h"

#include <cstddef>
#include <string>

namespace ko::xel::osdep {

class MIVOSR_API LockedJournalFile {
public:
    LockedJournalFile() = default;
    ~LockedJournalFile();
    LockedJournalFile(const LockedJournalFile&) = delete;
    LockedJournalFile& operator=(const LockedJournalFile&) = delete;

    // Opens path (UTF-8) for appending, creating it with mode 0600 when missing, and waits for
    // a shared lock. False when the file is not ours or cannot be opened.
    bool OpenForAppend(const char* path);

    // Opens the existing path (UTF-8) for reading with an exclusive lock, without waiting.
    // False when it is missing, not ours, or locked by a live process.
    bool OpenExclusive(const char* path);

    // Writes all n bytes at the end of the file; false on a short or failed write.
    bool Append(const char* data, std::size_t n);

    // Reads the whole file from its start.
    bool ReadAll(std::string& text);

    // Deletes the file while holding the exclusive lock (from OpenExclusive).
    bool Remove();

    // Exchanges a shared lock for an exclusive one without waiting and deletes the file; false
    // (the file left for the processes that still hold it) when another process holds a lock.
    bool TryRemove();

    // Releases the lock and closes; the file stays.
    void Close();

    bool IsOpen() const { return fd_ >= 0; }

private:
    bool Open_(const char* path, int openFlags, int lockFlags);
    bool StillNamedByPath_() const;

    int fd_ = -1;
    int opener_ = 0; // process id of the process that opened fd_
    std::string path_;
};

} // namespace ko::xel::osdep
