#include "foundation/osdep/MemoryStatus.h"

#include "foundation/TextLines.h"
#include "foundation/osdep/ProviderSlot.h"
#include "foundation/osdep/ReadWholeFile.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <string_view>
#include <utility>

namespace ko::xel::osdep {

namespace {

constexpr std::uint64_t kUnlimited = std::numeric_limits<std::uint64_t>::max();

// The leading decimal number of text after blanks; false when there is none.
bool ParseNumber(std::string_view text, std::uint64_t& value) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return false;
    }
    const char* begin = text.data() + first;
    const auto [end, error] = std::from_chars(begin, text.data() + text.size(), value);
    return error == std::errc() && end != begin;
}

// MemAvailable of a meminfo text in bytes; 0 when the line is missing or malformed.
std::uint64_t MemAvailableBytes(std::string_view meminfo) {
    constexpr std::string_view key = "MemAvailable:";
    std::uint64_t bytes = 0;
    ForEachLine(meminfo, [&](std::string_view line) {
        std::uint64_t kib = 0;
        if (!line.starts_with(key) || !ParseNumber(line.substr(key.size()), kib)) {
            return true;
        }
        bytes = kib > kUnlimited / 1024 ? kUnlimited : kib * 1024;
        return false;
    });
    return bytes;
}

// The cgroup v2 path of the process ("0::/a/b" gives "/a/b"); empty without cgroup v2.
std::string UnifiedCgroupPath(std::string_view cgroups) {
    constexpr std::string_view key = "0::/";
    std::string path;
    ForEachLine(cgroups, [&](std::string_view line) {
        if (!line.starts_with(key)) {
            return true;
        }
        path = line.substr(key.size() - 1);
        return false;
    });
    return path;
}

// The bytes one cgroup folder may still take: memory.max less memory.current, or unlimited when
// the folder sets no limit ("max", or no memory controller there).
std::uint64_t FolderHeadroom(const std::string& folder) {
    std::string text;
    if (!ReadWholeFile((folder + "/memory.max").c_str(), text)) {
        return kUnlimited;
    }
    std::uint64_t limit = 0;
    if (!ParseNumber(text, limit)) {
        return kUnlimited; // "max"
    }
    std::uint64_t used = 0;
    if (!ReadWholeFile((folder + "/memory.current").c_str(), text) || !ParseNumber(text, used)) {
        used = 0;
    }
    return limit > used ? limit - used : 0;
}

ProcMemoryStatus& SystemMemoryStatus() {
    static ProcMemoryStatus system;
    return system;
}

ProviderSlot<IMemoryStatus>& MemorySlot() {
    static ProviderSlot<IMemoryStatus> slot(SystemMemoryStatus());
    return slot;
}

} // namespace

ProcMemoryStatus::ProcMemoryStatus(std::string procFolder, std::string cgroupFolder)
    : procFolder_(std::move(procFolder)), cgroupFolder_(std::move(cgroupFolder)) {}

std::uint64_t ProcMemoryStatus::AvailablePhysicalBytes() {
    std::string meminfo;
    if (!ReadWholeFile((procFolder_ + "/meminfo").c_str(), meminfo)) {
        return 0;
    }
    return std::min(MemAvailableBytes(meminfo), CgroupHeadroom_());
}

std::uint64_t ProcMemoryStatus::CgroupHeadroom_() const {
    std::string cgroups;
    if (!ReadWholeFile((procFolder_ + "/self/cgroup").c_str(), cgroups)) {
        return kUnlimited;
    }
    std::string relative = UnifiedCgroupPath(cgroups);
    if (relative.empty() || relative.find("/..") != std::string::npos) {
        return kUnlimited;
    }
    // A parent's limit binds its children too, so every level up to the root counts.
    std::uint64_t headroom = kUnlimited;
    for (;;) {
        while (relative.size() > 1 && relative.back() == '/') {
            relative.pop_back();
        }
        headroom = std::min(headroom, FolderHeadroom(cgroupFolder_ + relative));
        if (relative == "/") {
            return headroom;
        }
        relative.erase(std::max<std::size_t>(relative.rfind('/'), 1));
    }
}

std::uint64_t AvailablePhysicalBytes() {
    return MemorySlot().Get().AvailablePhysicalBytes();
}

IMemoryStatus* ReplaceMemoryStatus(IMemoryStatus* provider) {
    return MemorySlot().Replace(provider);
}

} // namespace ko::xel::osdep
