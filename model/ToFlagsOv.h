// The internal flag word of an instance: 16 bits, each meaning one state of the instance.
#pragma once

#include <cstdint>

class ToFlagsOv {
public:
    enum tInternalFlags : std::uint16_t {
        // Not yet written to a storage plugin.
        NEW_INSTANCE = 0x4000,
        // The instance attributes are in memory and need not be loaded from the plugin.
        INST_ATTRS_LOADED = 0x8000,
    };

    void Set(const tInternalFlags& mask) noexcept { word_ |= mask; }
    bool Get(const tInternalFlags& mask) const noexcept { return (word_ & mask) != 0; }
    void Reset(const tInternalFlags& mask) noexcept {
        word_ = static_cast<std::uint16_t>(word_ & ~mask);
    }
    void ResetAll() noexcept { word_ = 0; }

private:
    std::uint16_t word_ = 0;
};
