// Path texts, directories and whole-file operations of the operating-system layer.
//
// Paths are StringBase texts in the file system's form: the separator is "/" and a path is
// absolute when it starts with "/". They reach the OS as UTF-8 (NativePath.h); the 8-bit forms
// take their bytes as UTF-8 unchanged. Operations that need an absolute path throw
// ko::xel::exception::InvalidArgument for any other text. Directory walks never follow a
// symbolic link: a link is removed or copied as the link itself.
#pragma once

#include "foundation/MivosrApi.h"
#include "foundation/NarrowString.h"
#include "foundation/StringBase.h"
#include "foundation/Vector.h"

namespace ko::xel::osdep {

// Appends "/" unless the path ends with one already; an empty path throws InvalidArgument.
MIVOSR_API void AppendPathSeparator(StringBase& path);

MIVOSR_API bool IsAbsolutePath(const char16_t* path);
MIVOSR_API bool IsAbsolutePath(const char* path);
MIVOSR_API bool IsAbsolutePath(const StringBase& path);

// The path names a directory (a link to one counts).
MIVOSR_API bool IsDirectory(const StringBase& path);
MIVOSR_API bool IsDirectory(const char* path);

// The absolute path names something that exists and is not a directory.
MIVOSR_API bool IsFile(const StringBase& path);

// The text after the last "/" (the whole text when there is none).
MIVOSR_API StringBase FileName(const StringBase& path);

// The path without its last component and the separators before it; the root stays "/".
MIVOSR_API StringBase DirectoryPart(const StringBase& path);

// second when it is absolute or first is empty; otherwise first and second joined by one "/".
MIVOSR_API StringBase Combine(const StringBase& first, const StringBase& second);
MIVOSR_API NarrowString Combine(const NarrowString& first, const NarrowString& second);

// The process's current directory; failure throws WinError.
MIVOSR_API StringBase GetCurrentDirectory();

// "." gives the current directory; any other path is combined with it.
MIVOSR_API StringBase MakeAbsolute(const StringBase& path);

// Changes the current directory and answers the previous one; failure throws WinError.
MIVOSR_API StringBase SetCurrentDirectory(const StringBase& path);

// Resolves the components "." and ".." of an absolute path (empty components fall away too).
// Answers the empty string for a relative path, for a component "...", or when ".." climbs
// above the root. A path holding no "." is answered unchanged.
MIVOSR_API StringBase NormalizePath(const StringBase& path);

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

// Deletes an absolute, existing directory with everything below it (else InvalidArgument or
// NonexistentException). Links inside are deleted as links; a path that is itself a link loses
// only the link. A failure throws AccessDenied with the path that could not be removed.
MIVOSR_API void RemoveTree(const StringBase& path);

// Copies the directory source into destination (created when missing), files overwriting,
// links as links, subdirectories depth first. A destination inside the source is not copied
// into itself.
MIVOSR_API void CopyTree(const StringBase& source, const StringBase& destination);

// Full paths of the entries of the pattern's folder whose names match the pattern's last
// component (fnmatch wildcards "*", "?" and "[...]" under UTF-8 character rules, whatever the
// host's locale; "\" is an ordinary character), sorted by code units; "." and ".." are left out.
// A folder that does not exist gives an empty list.
MIVOSR_API Vector<StringBase> ListDirectory(const StringBase& pattern);

} // namespace ko::xel::osdep
