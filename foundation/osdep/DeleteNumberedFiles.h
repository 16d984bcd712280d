// Deletes the numbered members of a file family (name prefix followed by a fixed number of
// digits), such as the member files of a swap file.
#pragma once

#include "foundation/MivosrApi.h"

#include <cstdint>

namespace ko::xel::osdep {

// Deletes every entry of folder (UTF-8) whose name is prefix followed by exactly digitCount
// decimal digits, when it is a regular file owned by this user: links, folders and other
// users' files are left alone even in a shared folder. Answers the number of files deleted.
MIVOSR_API std::uint32_t DeleteNumberedFiles(const char* folder, const char* prefix,
                                             std::uint32_t digitCount);

// The same in folder (UTF-8) and then folder itself once it is empty, when it is a real
// directory of this user: a link in its place, another user's folder or one that still holds
// other files stays. True when the folder is gone.
MIVOSR_API bool DeleteNumberedFilesAndFolder(const char* folder, const char* prefix,
                                             std::uint32_t digitCount);

} // namespace ko::xel::osdep
