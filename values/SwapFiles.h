// The swap files of the stores and the journal that lists them. A store's swap file is an HDF5
// file family in a folder of its own that only this user may enter, made in the store's swap
// folder; the folder and the members share one unique name ("zpk" and six characters), so the
// family is named by the pattern folder/zpkXXXXXX/zpkXXXXXX%3.3d, "%3.3d" standing for the
// member number. Every pattern the process makes goes into the user's journal "hdf5file.nam",
// so a later process can delete the files that a crashed one left behind.
#pragma once

#include "foundation/MivosrApi.h"
#include "foundation/StringBase.h"

#include <string>
#include <string_view>

// The placeholder at the end of a swap file pattern that stands for the member number.
inline constexpr std::string_view kSwapMemberPlaceholder = "%3.3d";

// Makes the family's folder in folder (which ends in a separator; mode 0700, checked to be this
// user's) and answers the pattern of the members inside it, or an empty text when no folder can
// be made there.
MIVOSR_API ko::xel::StringBase MakeSwapFileBase(const ko::xel::StringBase& folder);

// Adds pattern as one line to the journal, opening it on first use; nothing is written when the
// journal cannot be opened.
MIVOSR_API void AppendToSwapJournal(const ko::xel::StringBase& pattern);

// Deletes the member files of pattern (one ending in "%3.3d"): the regular files of this user in
// the pattern's folder named as the pattern with three digits for the placeholder; then the
// family's own folder (named as the members), when it is empty and a real directory of this user,
// never through a link. A pattern of the older form, with its members in the swap folder itself,
// leaves the folder.
MIVOSR_API void DeleteSwapFiles(const ko::xel::StringBase& pattern);

// Consumes a journal left by processes that have ended: deletes the files of every pattern in it
// and the journal itself. Does nothing once this process has opened the journal, and leaves a
// journal alone that a live process holds.
MIVOSR_API void CleanupStaleSwapFiles();

// Test seam: closes the journal this process holds (the file stays) and keeps the journal in
// folder (ending in a separator) from now on; an empty folder returns to the user's private
// folder.
MIVOSR_API void SetSwapJournalFolder(const ko::xel::StringBase& folder);

// The UTF-8 form of a path for the file system; false when it is not valid UTF-16.
bool SwapPathToUtf8(const ko::xel::StringBase& path, std::string& utf8);
