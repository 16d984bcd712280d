/*
 * Builds and exchanges named value runs; the constructors store position and count as given,
 * without checking them.
 */
#include "values/ToNamedValsOv.h"

#include <utility>

ToNamedValsOv::ToNamedValsOv(const ko::xel::StringBase& name, std::int32_t first,
                             std::int32_t count, Orvel::cValTypOv type)
    : values_(type, 0, nullptr, true), first_(first), count_(count), name_(name) {}

ToNamedValsOv::ToNamedValsOv(const ko::xel::StringBase& name, std::int32_t first,
                             std::int32_t count)
    : first_(first), count_(count), name_(name) {}

// Exchanges all four members, so each name and range stays with its own values.
void ToNamedValsOv::Swap(ToNamedValsOv& other) noexcept {
    values_.Swap(other.values_);
    std::swap(first_, other.first_);
    std::swap(count_, other.count_);
    name_.Swap(other.name_);
}
