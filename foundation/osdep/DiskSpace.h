// Free space of the file system that holds a folder: the swap cache checks it before every
// growth of a swap file.
#pragma once

#include "foundation/MivosrApi.h"

#include <cstdint>

namespace ko::xel::osdep {

// Source of free-space figures. The process uses the system's; tests put in their own.
class MIVOSR_API IDiskSpace {
public:
    // Bytes this process may still write on the file system of folder (a UTF-8 path): the
    // space left to unprivileged users, not the reserve only root may fill. False when the
    // folder cannot be queried.
    virtual bool FreeBytes(const char* folder, std::uint64_t& bytes) = 0;

protected:
    ~IDiskSpace() = default;
};

// The free space of folder's file system through the current provider.
MIVOSR_API bool FreeDiskBytes(const char* folder, std::uint64_t& bytes);

// Puts a provider in (null: the system's again) and answers the one it replaces.
MIVOSR_API IDiskSpace* ReplaceDiskSpace(IDiskSpace* provider);

} // namespace ko::xel::osdep
