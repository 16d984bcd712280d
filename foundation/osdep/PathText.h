// Path texts of the operating-system layer: separators, components, joining and normalising,
// and the process's current directory.
//
// Paths are StringBase texts in the file system's form: the separator is "/" and a path is
// absolute when it starts with "/". They reach the OS as UTF-8 (NativePath.h); the 8-bit forms
// take their bytes as UTF-8 unchanged.
#pragma once

#include "foundation/MivosrApi.h"
#include "foundation/NarrowString.h"
#include "foundation/StringBase.h"

namespace ko::xel::osdep {

// Appends "/" unless the path ends with one already; an empty path throws InvalidArgument.
MIVOSR_API void AppendPathSeparator(StringBase& path);

MIVOSR_API bool IsAbsolutePath(const char16_t* path);
MIVOSR_API bool IsAbsolutePath(const char* path);
MIVOSR_API bool IsAbsolutePath(const StringBase& path);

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

} // namespace ko::xel::osdep
