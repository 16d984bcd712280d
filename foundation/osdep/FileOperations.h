// Whole-file and single-directory operations of the operating-system layer: tests, copy, delete,
// move, and making and removing directories. Paths are as in PathText.h; operations that need an
// absolute path throw ko::xel::exception::InvalidArgument for any other text.
#pragma once

#include "foundation/MivosrApi.h"
#include "foundation/StringBase.h"

namespace ko::xel::osdep {

// The path names a directory (a link to one counts).
MIVOSR_API bool IsDirectory(const StringBase& path);
MIVOSR_API bool IsDirectory(const char* path);

// The absolute path names something that exists and is not a directory.
MIVOSR_API bool IsFile(const StringBase& path);

// Copies a file in blocks of 4096 bytes. Without overwrite an existing destination throws
// FileAlreadyExists (also one that appears while the copy starts). Copying a file onto itself
// throws InvalidArgument. A short write throws FileWriteFailed, a read error FileReadFailed.
MIVOSR_API void CopyFile(const StringBase& source, const StringBase& destination, bool overwrite);

// Deletes one file (a link is deleted, not its target); failure throws WinError.
MIVOSR_API void DeleteFile(const StringBase& path);

// Moves a file or directory, replacing an existing destination file; failure throws WinError.
MIVOSR_API void MoveFile(const StringBase& source, const StringBase& destination);

// Creates one directory: ObjectAlreadyExists when the name exists, AccessDenied otherwise.
MIVOSR_API void CreateDirectory(const StringBase& path);

// Removes one empty directory; failure throws AccessDenied.
MIVOSR_API void RemoveDirectory(const StringBase& path);

// RemoveDirectory of an absolute path of an existing directory, else NonexistentException.
MIVOSR_API void RemoveEmptyDirectory(const StringBase& path);

// Creates every missing directory of the text up to the last "/", from the root down; the last
// component is taken as a file name and not created. A component ending in "." throws
// InvalidArgument.
MIVOSR_API void CreateDirectories(const StringBase& path);

} // namespace ko::xel::osdep
