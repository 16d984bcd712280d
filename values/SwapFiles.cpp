#include "values/SwapFiles.h"

#include "foundation/Exception.h"
#include "foundation/TextLines.h"
#include "foundation/osdep/DeleteNumberedFiles.h"
#include "foundation/osdep/LockedJournalFile.h"
#include "foundation/osdep/NativePath.h"
#include "foundation/osdep/PathText.h"
#include "foundation/osdep/TempFiles.h"

#include <algorithm>
#include <vector>

namespace {

constexpr std::string_view kJournalName = "hdf5file.nam";
constexpr std::uint32_t kMemberDigits = 3;

// The journal of this process: where it lives and, once the first swap file is made, the open
// file held under a shared lock until the library is unloaded.
class SwapJournal {
public:
    // At unload the journal goes only when no other process of the user still holds it.
    ~SwapJournal() { file_.TryRemove(); }

    bool OpenedHere() const { return openedHere_; }

    // The journal's path; empty when the private folder cannot be had.
    std::string Path() const {
        std::string folder = folder_;
        if (folder.empty() && !PrivateFolder(folder)) {
            return {};
        }
        return folder + std::string(kJournalName);
    }

    void Append(std::string_view line) {
        if (!file_.IsOpen()) {
            const std::string path = Path();
            if (path.empty() || !file_.OpenForAppend(path.c_str())) {
                return;
            }
            openedHere_ = true;
        }
        std::string text(line);
        text += '\n';
        file_.Append(text.data(), text.size());
    }

    void UseFolder(std::string folder) {
        file_.Close();
        openedHere_ = false;
        folder_ = std::move(folder);
    }

private:
    // The user's private folder (mode 0700, owned by the user, not a link): in the shared
    // temporary folder another user could plant the journal or a link in its place.
    static bool PrivateFolder(std::string& folder) {
        try {
            return SwapPathToUtf8(ko::xel::osdep::GetPrivateTempFolder(), folder);
        } catch (const ko::xel::exception::Exception&) {
            return false;
        }
    }

    ko::xel::osdep::LockedJournalFile file_;
    std::string folder_; // empty: the user's private folder
    bool openedHere_ = false;
};

SwapJournal& Journal() {
    static SwapJournal journal;
    return journal;
}

// Whether folder (ending in "/") is named as prefix: the family's own folder.
bool IsFamilyFolder(std::string_view folder, std::string_view prefix) {
    folder.remove_suffix(1);
    const std::size_t slash = folder.rfind('/');
    return folder.substr(slash == std::string_view::npos ? 0 : slash + 1) == prefix;
}

// Deletes the members of a UTF-8 pattern, and the family's own folder after them; the journal's
// lines take this road as they are.
void DeleteSwapFilesUtf8(std::string_view pattern) {
    if (!pattern.ends_with(kSwapMemberPlaceholder)) {
        return;
    }
    const std::string_view body = pattern.substr(0, pattern.size() - kSwapMemberPlaceholder.size());
    const std::size_t slash = body.rfind('/');
    const std::string folder = slash == std::string_view::npos
                                   ? std::string("./")
                                   : std::string(body.substr(0, slash + 1));
    const std::string prefix(slash == std::string_view::npos ? body : body.substr(slash + 1));
    // A bare placeholder would name every three-digit file of the folder.
    if (prefix.empty() || folder.find('\0') != std::string::npos ||
        prefix.find('\0') != std::string::npos) {
        return;
    }
    if (IsFamilyFolder(folder, prefix)) {
        ko::xel::osdep::DeleteNumberedFilesAndFolder(folder.c_str(), prefix.c_str(), kMemberDigits);
    } else {
        // A pattern of the older form, whose members lie in the swap folder itself.
        ko::xel::osdep::DeleteNumberedFiles(folder.c_str(), prefix.c_str(), kMemberDigits);
    }
}

// The distinct non-empty lines of a journal text; "\r\n" counts as a line end.
std::vector<std::string_view> JournalLines(std::string_view text) {
    std::vector<std::string_view> lines;
    ko::xel::ForEachLine(text, [&](std::string_view line) {
        if (!line.empty()) {
            lines.push_back(line);
        }
        return true;
    });
    std::sort(lines.begin(), lines.end());
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    return lines;
}

} // namespace

bool SwapPathToUtf8(const ko::xel::StringBase& path, std::string& utf8) {
    try {
        const ko::xel::osdep::NativePath native(path);
        utf8.assign(native.CStr(), native.Size());
        return true;
    } catch (const ko::xel::exception::Exception&) {
        return false; // a code unit 0 would cut the path short
    }
}

ko::xel::StringBase MakeSwapFileBase(const ko::xel::StringBase& folder) {
    if (folder.IsEmpty()) {
        return ko::xel::StringBase();
    }
    try {
        // An absolute pattern keeps naming the same files when the current directory changes.
        const ko::xel::StringBase where =
            ko::xel::osdep::IsAbsolutePath(folder) ? folder : ko::xel::osdep::MakeAbsolute(folder);
        // The family gets a fresh folder that only this user may enter: in a folder others may
        // write, HDF5 would adopt a member someone else put there beside ours.
        ko::xel::StringBase pattern =
            ko::xel::osdep::CreatePrivateFolder(where, ko::xel::StringBase(u"zpk"));
        pattern += ko::xel::osdep::FileName(pattern.Substring(0, pattern.Size() - 1));
        pattern += ko::xel::StringBase(u"%3.3d");
        return pattern;
    } catch (const ko::xel::exception::Exception&) {
        return ko::xel::StringBase();
    }
}

void AppendToSwapJournal(const ko::xel::StringBase& pattern) {
    std::string line;
    if (SwapPathToUtf8(pattern, line) && line.find('\n') == std::string::npos) {
        Journal().Append(line);
    }
}

void DeleteSwapFiles(const ko::xel::StringBase& pattern) {
    std::string utf8;
    if (SwapPathToUtf8(pattern, utf8)) {
        DeleteSwapFilesUtf8(utf8);
    }
}

void CleanupStaleSwapFiles() {
    SwapJournal& journal = Journal();
    if (journal.OpenedHere()) {
        return;
    }
    const std::string path = journal.Path();
    ko::xel::osdep::LockedJournalFile file;
    std::string text;
    if (path.empty() || !file.OpenExclusive(path.c_str()) || !file.ReadAll(text) ||
        !file.Remove()) {
        return;
    }
    file.Close();
    for (std::string_view line : JournalLines(text)) {
        DeleteSwapFilesUtf8(line);
    }
}

void SetSwapJournalFolder(const ko::xel::StringBase& folder) {
    std::string utf8;
    if (!SwapPathToUtf8(folder, utf8)) {
        utf8.clear();
    }
    Journal().UseFolder(std::move(utf8));
}
