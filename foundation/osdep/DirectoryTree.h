// Walks over whole directory trees of the operating-system layer: removing, copying and listing.
// Paths are as in PathText.h; operations that need an absolute path throw
// ko::xel::exception::InvalidArgument for any other text. A walk never follows a symbolic link:
// a link is removed or copied as the link itself.
#pragma once

#include "foundation/MivosrApi.h"
#include "foundation/StringBase.h"
#include "foundation/Vector.h"

namespace ko::xel::osdep {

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
