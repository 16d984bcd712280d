// Pieces of path text that the path texts, the file operations and the tree walks share. Kept
// out of the installed headers.
#pragma once

#include "foundation/StringBase.h"

#include <cstdint>
#include <vector>

namespace ko::xel::osdep {

// One component [start, end) of a path.
struct PathComponent {
    std::uint32_t start;
    std::uint32_t end;
};

// The non-empty components of [0, length) of path.
std::vector<PathComponent> PathComponents(const StringBase& path, std::uint32_t length);

// Throws InvalidArgument, with the caller's file and line, unless path is absolute.
void RequireAbsolutePath(const StringBase& path, const char* file, std::int32_t line);

} // namespace ko::xel::osdep
