// Per-value accessors that a host calls through a function pointer with a position (from 1) and
// a context an instance hands out with them. The by-vector ones index the contiguous value array
// of an in-memory channel; the by-swap ones go through the swap record of a swapped vector.
// Neither checks the position, the context or a set flag, and neither allocates: a host loop pays
// one indirect call per value. The by-vector writers change the array only, so a host marks the
// written positions set afterwards; the by-swap writers set each flag as they write.
#pragma once

#include "foundation/MivosrApi.h"

#include <cstdint>

// By vector: the context is the array of the channel's element type.
MIVOSR_API double GetFloat64ValueByVector(std::uint32_t position, const void* context);
MIVOSR_API void PutFloat64ValueByVector(std::uint32_t position, const void* context, double value);
MIVOSR_API double GetFloat64ValueByFloatVector(std::uint32_t position, const void* context);
MIVOSR_API double GetFloat64ValueByLongVector(std::uint32_t position, const void* context);
MIVOSR_API double GetFloat64ValueByShortVector(std::uint32_t position, const void* context);
MIVOSR_API std::int16_t GetInt16ValueByVector(std::uint32_t position, const void* context);
MIVOSR_API void PutInt16ValueByVector(std::uint32_t position, const void* context,
                                      std::int16_t value);

// By swap: the context is the ToChaSwapOv of a vector of the element type. The readers give the
// stored value whether or not it is set (0 for a position never written).
MIVOSR_API double GetFloat64ValueBySwap(std::uint32_t position, const void* context);
MIVOSR_API void PutFloat64ValueBySwap(std::uint32_t position, const void* context, double value);
MIVOSR_API double GetFloat64ValueByFloatSwap(std::uint32_t position, const void* context);
MIVOSR_API double GetFloat64ValueByLongSwap(std::uint32_t position, const void* context);
MIVOSR_API double GetFloat64ValueByShortSwap(std::uint32_t position, const void* context);
MIVOSR_API std::int16_t GetInt16ValueBySwap(std::uint32_t position, const void* context);
MIVOSR_API void PutInt16ValueBySwap(std::uint32_t position, const void* context,
                                    std::int16_t value);
