// An unsigned 32-bit number whose addition, multiplication and doubling throw OutOfRange instead
// of wrapping. Every length, capacity and byte count of the strings and lists is computed with it.
// Each check throws with the file "SafeInteger.h" and its own line.
#pragma once

#include "foundation/Exception.h"

#include <cstddef>
#include <cstdint>

namespace ko::xel {

// Checked unsigned 32-bit arithmetic for sizes.
class SafeInteger {
public:
    constexpr SafeInteger(std::uint32_t value = 0) noexcept : value_(value) {}

    // A 64-bit size (a pointer difference, a scanned length) as a 32-bit number; throws when it
    // does not fit.
    static SafeInteger FromSize(std::size_t size) {
        if (size > 0xFFFFFFFFu)
            throw exception::OutOfRange("SafeInteger.h", __LINE__);
        return SafeInteger(static_cast<std::uint32_t>(size));
    }

    constexpr std::uint32_t Value() const noexcept { return value_; }

    SafeInteger& AddAssign(std::uint32_t n) {
        bool overflow;
        if (AddAssign(n, overflow), overflow)
            throw exception::OutOfRange("SafeInteger.h", __LINE__);
        return *this;
    }
    SafeInteger& MultiplyAssign(std::uint32_t n) {
        bool overflow;
        if (MultiplyAssign(n, overflow), overflow)
            throw exception::OutOfRange("SafeInteger.h", __LINE__);
        return *this;
    }
    SafeInteger& DoubleAssign() {
        bool overflow;
        if (DoubleAssign(overflow), overflow)
            throw exception::OutOfRange("SafeInteger.h", __LINE__);
        return *this;
    }

    SafeInteger Add(std::uint32_t n) const { return SafeInteger(*this).AddAssign(n); }
    SafeInteger Multiply(std::uint32_t n) const { return SafeInteger(*this).MultiplyAssign(n); }
    SafeInteger Double() const { return SafeInteger(*this).DoubleAssign(); }

    // The same computations reporting overflow in a flag; on overflow the value is unchanged.
    SafeInteger& AddAssign(std::uint32_t n, bool& overflow) noexcept {
        overflow = n > 0xFFFFFFFFu - value_;
        if (!overflow)
            value_ += n;
        return *this;
    }
    SafeInteger& MultiplyAssign(std::uint32_t n, bool& overflow) noexcept {
        const std::uint64_t product = std::uint64_t{value_} * n;
        overflow = (product >> 32) != 0;
        if (!overflow)
            value_ = static_cast<std::uint32_t>(product);
        return *this;
    }
    SafeInteger& DoubleAssign(bool& overflow) noexcept {
        overflow = value_ >= 0x80000000u;
        if (!overflow)
            value_ <<= 1;
        return *this;
    }

private:
    std::uint32_t value_;
};

} // namespace ko::xel
