// The no-value marker of an element type in a converter: the value that stands for a missing one.
// One table serves the conversions and the kernel settings that hand the markers out.
#pragma once

#include "foundation/StringBase.h"
#include "values/ToConvertOv.h"
#include "values/ToTimeOv.h"

#include <cstdint>
#include <type_traits>

namespace Orvel {

// Whether the converter holds a marker of element type T (references and the narrow array types
// have none).
template <class T>
inline constexpr bool kHasNoValueMarker =
    std::is_same_v<T, std::uint8_t> || std::is_same_v<T, std::int16_t> ||
    std::is_same_v<T, std::int32_t> || std::is_same_v<T, std::int64_t> ||
    std::is_same_v<T, std::uint64_t> || std::is_same_v<T, float> || std::is_same_v<T, double> ||
    std::is_same_v<T, ToTimeOv> || std::is_same_v<T, ko::xel::StringBase>;

template <class T> const T& NoValueMarker(const ToConvertOv& c) noexcept {
    static_assert(kHasNoValueMarker<T>);
    if constexpr (std::is_same_v<T, std::uint8_t>) {
        return c.NoValueByte;
    } else if constexpr (std::is_same_v<T, std::int16_t>) {
        return c.NoValueShort;
    } else if constexpr (std::is_same_v<T, std::int32_t>) {
        return c.NoValueLong;
    } else if constexpr (std::is_same_v<T, std::int64_t>) {
        return c.NoValueInt64;
    } else if constexpr (std::is_same_v<T, std::uint64_t>) {
        return c.NoValueUInt64;
    } else if constexpr (std::is_same_v<T, float>) {
        return c.NoValueFloat;
    } else if constexpr (std::is_same_v<T, double>) {
        return c.NoValueDouble;
    } else if constexpr (std::is_same_v<T, ToTimeOv>) {
        return c.NoValueTime;
    } else {
        return c.NoValueString;
    }
}

} // namespace Orvel
