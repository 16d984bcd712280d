// A run of values of one attribute, addressed by the attribute interface: the values written
// to a plugin for one instance. The record never owns the attribute and takes no reference.
#pragma once

#include "foundation/MivosrApi.h"
#include "values/ToGenValsOv.h"

#include <cstdint>

namespace Orvel {
class IAttributeOv;
}

class MIVOSR_API ToAttrValsOv {
public:
    // Empty values from position 1, no attribute.
    ToAttrValsOv() noexcept = default;
    // A copy of values from position first; the record stands for as many positions.
    ToAttrValsOv(Orvel::IAttributeOv* attribute, std::int32_t first,
                 const Orvel::ToGenValsOv& values);
    // count positions from first, without values.
    ToAttrValsOv(Orvel::IAttributeOv* attribute, std::int32_t first, std::int32_t count);
    // Copying needs an attribute: both throw cErrCodeOv 21 when the source has none.
    ToAttrValsOv(const ToAttrValsOv& other);
    ToAttrValsOv& operator=(const ToAttrValsOv& other);

    // Throws cErrCodeOv 21 when no attribute is set.
    Orvel::IAttributeOv* GetAttribute() const;
    // 1-based position of the first value.
    std::int32_t GetFirst() const noexcept { return first_; }
    // The same position 0-based; 0 for a first position of 0 or less.
    std::int32_t GetFirstIndex0() const noexcept { return first_ > 0 ? first_ - 1 : 0; }
    std::int32_t GetCount() const noexcept { return count_; }
    Orvel::ToGenValsOv& GetValues() noexcept { return values_; }
    const Orvel::ToGenValsOv& GetValues() const noexcept { return values_; }
    void Swap(ToAttrValsOv& other) noexcept;

private:
    // The values of a record being copied; throws 21 first when it has no attribute.
    const Orvel::ToGenValsOv& CopyableValues_() const;

    Orvel::ToGenValsOv values_;
    std::int32_t first_ = 1;
    std::int32_t count_ = 0;
    Orvel::IAttributeOv* attribute_ = nullptr;
};
