/*
 * Decides, from the size of a growth, the available memory and the free disk space, whether
 * channel values go to the swap file. The two public functions share no state: ShouldSwapChannel
 * asks the system for memory only when mode, chunk size, type and growth leave the answer open.
 * HasDiskSpaceForSwap turns the folder into UTF-8 before its query, and a failure on that way
 * answers false.
 */
#include "values/SwapPolicy.h"

#include "foundation/osdep/DiskSpace.h"
#include "foundation/osdep/MemoryStatus.h"
#include "values/GibWertLaenge.h"
#include "values/SwapFiles.h"

#include <algorithm>
#include <limits>
#include <string>

namespace {

constexpr std::int32_t kNeverSwap = -1;
constexpr std::int32_t kAlwaysSwap = 1;
constexpr std::uint64_t kDiskReserveBytes = 300000;

bool IsSwappableType(Orvel::cValTypOv type) {
    switch (type) {
    case Orvel::TYP_I16:
    case Orvel::TYP_I32:
    case Orvel::TYP_F32:
    case Orvel::TYP_F64:
        return true;
    default:
        return false;
    }
}

} // namespace

bool ShouldSwapChannel(std::int32_t oldCount, std::int32_t newCount, Orvel::cValTypOv valueType,
                       std::int32_t chunkSetting, std::int32_t swapMode, std::int64_t reserveBytes,
                       std::int32_t sharePercent) {
    // Tested before the always mode, so even mode 1 keeps small channels and other types in
    // memory.
    if (swapMode == kNeverSwap || newCount <= chunkSetting || !IsSwappableType(valueType)) {
        return false;
    }
    if (swapMode == kAlwaysSwap) {
        return true;
    }
    const std::int64_t added =
        (static_cast<std::int64_t>(newCount) - oldCount) * Orvel::GibWertLaenge(valueType);
    if (added <= 0) {
        return false;
    }
    // 64 bits: a 32-bit count of bytes would wrap on machines with more than 4 GiB free.
    const std::uint64_t available = ko::xel::osdep::AvailablePhysicalBytes();
    if (available == 0) {
        return true;
    }
    // With sharePercent 80 the limit is 0.2: of 1,000 MB available, a growth of 300 MB (0.3)
    // swaps.
    const double share = 1.0 - static_cast<double>(sharePercent) / 100.0;
    if (static_cast<double>(added) / static_cast<double>(available) > share) {
        return true;
    }
    // Capped so that the cast cannot turn negative; the signed difference below may, when the
    // growth exceeds the available memory.
    const std::int64_t availableBytes = static_cast<std::int64_t>(
        std::min<std::uint64_t>(available, std::numeric_limits<std::int64_t>::max()));
    return availableBytes - added < reserveBytes;
}

bool HasDiskSpaceForSwap(std::int32_t newCount, std::int32_t oldCount, Orvel::cValTypOv valueType,
                         const ko::xel::StringBase& folder) {
    if (folder.IsEmpty()) {
        return false;
    }
    if (newCount <= oldCount) {
        return true;
    }
    // A negative width counts as 0 instead of wrapping to a huge unsigned number. One million
    // added values of 8 bytes need 8,000,000 + 250,000 + 300,000 = 8,550,000 free bytes.
    const std::uint64_t bytes =
        static_cast<std::uint64_t>(static_cast<std::int64_t>(newCount) - oldCount) *
        static_cast<std::uint64_t>(std::max(Orvel::GibWertLaenge(valueType), 0));
    std::string path;
    std::uint64_t freeBytes = 0;
    return SwapPathToUtf8(folder, path) && ko::xel::osdep::FreeDiskBytes(path.c_str(), freeBytes) &&
           freeBytes >= bytes + bytes / 32 + kDiskReserveBytes;
}
