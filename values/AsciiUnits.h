// Short ASCII texts (numbers written by snprintf or to_chars) widened to UTF-16 units on the
// stack, so writing a number into a string costs no allocation beyond the string's own growth.
#pragma once

#include <cstdint>

namespace Orvel {

class AsciiUnits {
public:
    static constexpr int kCapacity = 128;

    // The first count characters of text; a count outside 0 to kCapacity is clamped.
    AsciiUnits(const char* text, int count)
        : count_(static_cast<std::uint32_t>(count < 0           ? 0
                                            : count > kCapacity ? kCapacity
                                                                : count)) {
        for (std::uint32_t i = 0; i < count_; ++i) {
            units_[i] = static_cast<unsigned char>(text[i]);
        }
    }

    const char16_t* Data() const { return units_; }
    std::uint32_t Count() const { return count_; }

private:
    char16_t units_[kCapacity];
    std::uint32_t count_;
};

} // namespace Orvel
