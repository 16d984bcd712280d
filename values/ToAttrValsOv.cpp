/*
 * Builds, copies and swaps the record that ties a run of values to an attribute. The constructors
 * from parts accept a null attribute; copying, assigning and GetAttribute refuse it through
 * RequireAttribute. Swap makes no such check, so it also exchanges records without an attribute.
 */
#include "values/ToAttrValsOv.h"

#include "values/ErrCodeOv.h"

#include <utility>

namespace {

Orvel::IAttributeOv* RequireAttribute(Orvel::IAttributeOv* attribute) {
    if (attribute == nullptr)
        throw Orvel::ERR_NO_DATA;
    return attribute;
}

} // namespace

ToAttrValsOv::ToAttrValsOv(Orvel::IAttributeOv* attribute, std::int32_t first,
                           const Orvel::ToGenValsOv& values)
    : values_(values), first_(first), count_(values.GetCount()), attribute_(attribute) {}

ToAttrValsOv::ToAttrValsOv(Orvel::IAttributeOv* attribute, std::int32_t first,
                           std::int32_t count)
    : first_(first), count_(count), attribute_(attribute) {}

// values_ is the first member initialised, so the check inside CopyableValues_ runs before
// anything is copied.
ToAttrValsOv::ToAttrValsOv(const ToAttrValsOv& other)
    : values_(other.CopyableValues_()), first_(other.first_), count_(other.count_),
      attribute_(other.attribute_) {}

ToAttrValsOv& ToAttrValsOv::operator=(const ToAttrValsOv& other) {
    if (this == &other)
        return *this;
    // Checked before any member changes: a source without an attribute leaves this record as it
    // was. Self-assignment has already returned and does not throw.
    attribute_ = RequireAttribute(other.attribute_);
    values_ = other.values_;
    first_ = other.first_;
    count_ = other.count_;
    return *this;
}

Orvel::IAttributeOv* ToAttrValsOv::GetAttribute() const {
    return RequireAttribute(attribute_);
}

const Orvel::ToGenValsOv& ToAttrValsOv::CopyableValues_() const {
    RequireAttribute(attribute_);
    return values_;
}

void ToAttrValsOv::Swap(ToAttrValsOv& other) noexcept {
    values_.Swap(other.values_);
    std::swap(first_, other.first_);
    std::swap(count_, other.count_);
    std::swap(attribute_, other.attribute_);
}
