// Value-type codes and aggregate kinds. A value-type code says how one value of an attribute, a
// channel, a typed value array or a plugin transfer is stored; it is a 32-bit integer in every
// structure and at the plugin boundary, so the enumeration has a fixed underlying type and may
// carry codes it does not name (they read as unknown everywhere).
#pragma once

#include <cstdint>

namespace Orvel {

enum cValTypOv : std::int32_t {
    TYP_NONE = 0,   // no type (unknown); element size 0
    TYP_U8 = 1,     // unsigned 8-bit integer (byte)
    TYP_I16 = 2,    // signed 16-bit integer (short)
    TYP_I32 = 3,    // signed 32-bit integer (long)
    TYP_I64 = 4,    // signed 64-bit integer
    TYP_F32 = 5,    // 32-bit IEEE floating point
    TYP_F64 = 6,    // 64-bit IEEE floating point
    TYP_TIME = 7,   // Orvel::ToTimeOv
    TYP_STRING = 8, // one ko::xel::StringBase object per element
    TYP_REF = 9,    // pointer to an instance (a plugin instance handle in plugin transfers)
    TYP_BLOB = 10,  // binary large object: no element size, no array, channel or conversion
    TYP_U64 = 11,   // unsigned 64-bit integer
    TYP_U32 = 12,   // unsigned 32-bit integer; typed value arrays and plugin transfers only
    TYP_U16 = 13,   // unsigned 16-bit integer; typed value arrays and plugin transfers only
    TYP_I8 = 14,    // signed 8-bit integer; typed value arrays and plugin transfers only
};

} // namespace Orvel

// Whether an attribute holds one value or a one-dimensional sequence of values.
enum cAggregateDimOv : std::int32_t {
    AGGR_VALUE = 0,
    AGGR_SEQUENCE = 1,
};
