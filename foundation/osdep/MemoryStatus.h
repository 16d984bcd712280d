// Physical memory still available to the process: the figure the swap policy weighs a channel's
// growth against.
#pragma once

#include "foundation/MivosrApi.h"

#include <cstdint>
#include <string>

namespace ko::xel::osdep {

// Source of the available-memory figure. The process uses the system's; tests put in their own.
class MIVOSR_API IMemoryStatus {
public:
    // Bytes of physical memory the process may still take; 0 when it cannot be told.
    virtual std::uint64_t AvailablePhysicalBytes() = 0;

protected:
    ~IMemoryStatus() = default;
};

// The system's figure: MemAvailable of <proc>/meminfo, capped by every cgroup v2 memory limit
// (memory.max less memory.current) from the process's own cgroup up to the root, because a
// container may see the host's free memory but may only use its own limit. The folders are
// parameters so that tests can hand it a made-up /proc and cgroup tree.
class MIVOSR_API ProcMemoryStatus final : public IMemoryStatus {
public:
    explicit ProcMemoryStatus(std::string procFolder = "/proc",
                              std::string cgroupFolder = "/sys/fs/cgroup");

    std::uint64_t AvailablePhysicalBytes() override;

private:
    std::uint64_t CgroupHeadroom_() const;

    std::string procFolder_;
    std::string cgroupFolder_;
};

// The available figure of the current provider.
MIVOSR_API std::uint64_t AvailablePhysicalBytes();

// Puts a provider in (null: the system's again) and answers the one it replaces.
MIVOSR_API IMemoryStatus* ReplaceMemoryStatus(IMemoryStatus* provider);

} // namespace ko::xel::osdep
