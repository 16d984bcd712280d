// Memory for typed value buffers that cross the plugin boundary. A buffer made by OvNew is freed
// by OvDelete of this library, whichever side of the boundary lets it go.
//
// Buffers of times (type 7) and strings (type 8) hold constructed objects and carry their
// element count in the 32-bit word just before element 0, inside an 8-byte header, so that the
// elements stay 8-byte aligned; OvDelete reads it to destroy them. Other buffers are plain blocks.
#pragma once

#include "foundation/MivosrApi.h"

#include <cstdint>

// A buffer of count elements of value type type (strings empty, times the smallest value), or
// null for types without elements (0, 10, unknown codes), for a byte size beyond 32 bits, or
// when memory runs out. A count of 0 gives a valid buffer without elements. An exception while
// constructing strings frees the block and passes on.
MIVOSR_API void* OvNew(std::uint32_t type, std::uint32_t count);

// Frees a buffer of OvNew of the same type (null allowed), destroying the elements of types 7
// and 8; does nothing for types without elements.
MIVOSR_API void OvDelete(std::uint32_t type, void* buffer) noexcept;
