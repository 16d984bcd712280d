// A run of values of one attribute, addressed by the attribute's name: the unit of value
// transfer between the store and its plugins. Positions are 1-based as the plugin protocol
// numbers them.
#pragma once

#include "foundation/MivosrApi.h"
#include "foundation/StringBase.h"
#include "values/ToGenValsOv.h"

#include <cstdint>

class MIVOSR_API ToNamedValsOv {
public:
    // Empty values, first position 0, count 0, empty name.
    ToNamedValsOv() = default;
    // count positions from first; the values are typed but hold no data.
    ToNamedValsOv(const ko::xel::StringBase& name, std::int32_t first, std::int32_t count,
                  Orvel::cValTypOv type);
    // count positions from first; the values are empty and untyped.
    ToNamedValsOv(const ko::xel::StringBase& name, std::int32_t first, std::int32_t count);
    ToNamedValsOv(const ToNamedValsOv& other) = default;
    ToNamedValsOv& operator=(const ToNamedValsOv& other) = default;

    ko::xel::StringBase GetName() const { return name_; }
    std::int32_t GetFirst() const noexcept { return first_; }
    std::int32_t GetCount() const noexcept { return count_; }
    Orvel::ToGenValsOv& GetValues() noexcept { return values_; }
    const Orvel::ToGenValsOv& GetValues() const noexcept { return values_; }
    void Swap(ToNamedValsOv& other) noexcept;

private:
    Orvel::ToGenValsOv values_;
    std::int32_t first_ = 0;
    std::int32_t count_ = 0;
    ko::xel::StringBase name_;
};
