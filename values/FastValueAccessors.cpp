/*
 * Turns a position and an untyped context into one read or write of a channel value. The by-vector
 * functions index a plain array through Element; the by-swap ones reach a ToChaSwapOv through
 * Record and use its typed Get and Put methods. The function chosen fixes the element type, so the
 * caller must pair it with a context of that same type, since a void pointer carries nothing to
 * check against.
 */
#include "values/FastValueAccessors.h"

#include "values/ToChaSwapOv.h"

namespace {

// Element position - 1 of the array a by-vector context points to.
template <class T> T& Element(std::uint32_t position, const void* context) {
    // Position 1 gives index 0, while position 0 would wrap to 4294967295 in unsigned arithmetic.
    // The cast drops const because readers and writers share one context signature, so a writer
    // needs an array that was not defined const.
    return const_cast<T*>(static_cast<const T*>(context))[position - 1];
}

ToChaSwapOv& Record(const void* context) {
    return *const_cast<ToChaSwapOv*>(static_cast<const ToChaSwapOv*>(context));
}

// Index of a position in a swap record, which counts from 0.
std::int32_t SwapIndex(std::uint32_t position) {
    return static_cast<std::int32_t>(position - 1);
}

constexpr std::int32_t kPutValue = 0; // Put mode: store the value and set its flag

} // namespace

double GetFloat64ValueByVector(std::uint32_t position, const void* context) {
    return Element<double>(position, context);
}

void PutFloat64ValueByVector(std::uint32_t position, const void* context, double value) {
    Element<double>(position, context) = value;
}

double GetFloat64ValueByFloatVector(std::uint32_t position, const void* context) {
    return Element<float>(position, context);
}

double GetFloat64ValueByLongVector(std::uint32_t position, const void* context) {
    // A double holds every 32-bit integer exactly, so the widening loses nothing.
    return Element<std::int32_t>(position, context);
}

double GetFloat64ValueByShortVector(std::uint32_t position, const void* context) {
    return Element<std::int16_t>(position, context);
}

std::int16_t GetInt16ValueByVector(std::uint32_t position, const void* context) {
    return Element<std::int16_t>(position, context);
}

void PutInt16ValueByVector(std::uint32_t position, const void* context, std::int16_t value) {
    Element<std::int16_t>(position, context) = value;
}

// The readers ignore Get's code: an unset value reads as what is stored.
double GetFloat64ValueBySwap(std::uint32_t position, const void* context) {
    // This start value is what the caller receives if GetDouble returns without storing one.
    double value = 0.0;
    Record(context).GetDouble(SwapIndex(position), value);
    return value;
}

void PutFloat64ValueBySwap(std::uint32_t position, const void* context, double value) {
    // The index comes last here, whereas the Get methods take it first.
    Record(context).PutDouble(kPutValue, value, SwapIndex(position));
}

double GetFloat64ValueByFloatSwap(std::uint32_t position, const void* context) {
    float value = 0.0f;
    Record(context).GetFloat(SwapIndex(position), value);
    return value;
}

double GetFloat64ValueByLongSwap(std::uint32_t position, const void* context) {
    std::int32_t value = 0;
    Record(context).GetLong(SwapIndex(position), value);
    return value;
}

double GetFloat64ValueByShortSwap(std::uint32_t position, const void* context) {
    return GetInt16ValueBySwap(position, context);
}

std::int16_t GetInt16ValueBySwap(std::uint32_t position, const void* context) {
    std::int16_t value = 0;
    Record(context).GetShort(SwapIndex(position), value);
    return value;
}

void PutInt16ValueBySwap(std::uint32_t position, const void* context, std::int16_t value) {
    Record(context).PutShort(kPutValue, value, SwapIndex(position));
}
