/*
 * Finds the process's heap ranges by parsing the kernel's text list of memory mappings.
 * ReadHeapRegions asks the provider held in a process-wide slot; the built-in one reads the maps
 * file and hands its text to ParseHeapRegions, which splits it into lines and keeps the ranges
 * that look like heap. The result is all or nothing: an unreadable file or one malformed line
 * leaves the vector empty and answers false.
 */
#include "foundation/osdep/HeapRegions.h"

#include "foundation/TextLines.h"
#include "foundation/osdep/ProviderSlot.h"
#include "foundation/osdep/ReadWholeFile.h"

#include <charconv>
#include <string>

namespace ko::xel::osdep {

namespace {

// The next blank-separated field of line from at; empty at the end.
std::string_view NextField(std::string_view line, std::size_t& at) {
    // Blanks are skipped before a field, so at may rest on the blank that ended the previous one,
    // and calls past the end keep answering empty.
    const std::size_t first = line.find_first_not_of(' ', at);
    if (first == std::string_view::npos) {
        at = line.size();
        return {};
    }
    std::size_t end = line.find(' ', first);
    if (end == std::string_view::npos) {
        end = line.size();
    }
    at = end;
    return line.substr(first, end - first);
}

bool ParseHex(std::string_view text, std::uintptr_t& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    // The whole text must be hex digits: "7f00" passes, while "7f00x" stops early and is refused.
    return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

// One maps line: "start-end perms offset dev inode [path]". Answers false when malformed;
// region is set only for a heap line.
bool ParseLine(std::string_view line, bool& isHeap, HeapRegion& region) {
    std::size_t at = 0;
    const std::string_view range = NextField(line, at);
    const std::string_view perms = NextField(line, at);
    NextField(line, at); // offset
    NextField(line, at); // device
    const std::string_view inode = NextField(line, at);
    // The inode is the fifth field, so a non-empty one proves that the four before it exist; the
    // size check guards perms[0] and perms[1] below.
    if (inode.empty() || perms.size() < 2) {
        return false;
    }
    const std::size_t dash = range.find('-');
    std::uintptr_t first = 0;
    std::uintptr_t last = 0;
    if (dash == std::string_view::npos || !ParseHex(range.substr(0, dash), first) ||
        !ParseHex(range.substr(dash + 1), last) || last < first) {
        return false;
    }
    const std::size_t pathAt = line.find_first_not_of(' ', at);
    // The path is the rest of the line, not one more field, because it may hold blanks.
    const std::string_view path =
        pathAt == std::string_view::npos ? std::string_view() : line.substr(pathAt);
    const bool readWrite = perms[0] == 'r' && perms[1] == 'w';
    // Inode 0 alone is not enough: "[stack]" has it too, but its path rules it out.
    isHeap = readWrite && (path == "[heap]" || (path.empty() && inode == "0"));
    // The end address is exclusive, so 1000-3000 gives base 0x1000 and size 0x2000.
    region = {first, last - first};
    return true;
}

class ProcHeapRegions final : public IHeapRegions {
public:
    bool Read(std::vector<HeapRegion>& regions) override {
        std::string maps;
        if (!ReadWholeFile("/proc/self/maps", maps)) {
            regions.clear();
            return false;
        }
        return ParseHeapRegions(maps, regions);
    }
};

ProviderSlot<IHeapRegions>& HeapSlot() {
    static ProcHeapRegions system;
    static ProviderSlot<IHeapRegions> slot(system);
    return slot;
}

} // namespace

bool ParseHeapRegions(std::string_view maps, std::vector<HeapRegion>& regions) {
    regions.clear();
    const bool complete = ForEachLine(maps, [&](std::string_view line) {
        bool isHeap = false;
        HeapRegion region{};
        // ParseLine would refuse an empty line for its missing fields, so it is skipped here.
        if (line.empty()) {
            return true;
        }
        if (!ParseLine(line, isHeap, region)) {
            return false;
        }
        if (isHeap) {
            regions.push_back(region);
        }
        return true;
    });
    if (!complete) {
        regions.clear();
    }
    return complete;
}

bool ReadHeapRegions(std::vector<HeapRegion>& regions) {
    return HeapSlot().Get().Read(regions);
}

IHeapRegions* ReplaceHeapRegions(IHeapRegions* provider) {
    return HeapSlot().Replace(provider);
}

} // namespace ko::xel::osdep
