/*
 * Keeps a value buffer that may be longer than its count, so refills and writes that fit need no
 * new buffer. Reuse depends on data_ being set as well as on capacity_, because inherited calls
 * such as Clear free the buffer and leave capacity_ stale. When the base makes a new buffer,
 * capacity_ is set again to match it.
 */
#include "values/ToGenValsBufOv.h"

#include <algorithm>
#include <utility>

using Orvel::cValTypOv;

ToGenValsBufOv::ToGenValsBufOv(const ToGenValsBufOv& other)
    : ToGenValsOv(other), capacity_(count_) {}

ToGenValsBufOv::ToGenValsBufOv(cValTypOv type, std::int32_t count, const void* data)
    : ToGenValsOv(type, count, data), capacity_(count_) {}

// A capacity below the count is raised to it: count 5 with capacity 3 gives 5.
ToGenValsBufOv::ToGenValsBufOv(cValTypOv type, std::int32_t count, std::int32_t capacity,
                               void* data, bool borrowed)
    : capacity_(std::max(count, capacity)) {
    data_ = data;
    type_ = type;
    count_ = count;
    if (borrowed)
        flags_ |= kNotOwned;
}

ToGenValsBufOv& ToGenValsBufOv::operator=(const ToGenValsBufOv& other) {
    if (this != &other)
        Assign(other.GetType(), other.GetData(), other.GetCount());
    return *this;
}

std::int32_t ToGenValsBufOv::GetCapacity() const noexcept {
    return data_ != nullptr ? capacity_ : 0;
}

void ToGenValsBufOv::Assign(cValTypOv type, const void* data, std::int32_t n) {
    if (IsFilling_())
        return;
    if (data == nullptr && n > 0) {
        Free_();
        return;
    }
    // The values go in place even into a borrowed buffer; 4 values into a capacity of 10 leave the
    // capacity at 10.
    if (type == type_ && data_ != nullptr && capacity_ >= n) {
        if (CopyInto_(0, data, n))
            count_ = n;
        else
            Free_();
        return;
    }
    Assign_(type, data, n);
    // Assign_ stores a negative count as given, so it is raised to 0 before it becomes the
    // capacity.
    count_ = std::max(count_, 0);
    capacity_ = count_;
}

void* ToGenValsBufOv::BeginFill(cValTypOv type, std::int32_t n) {
    if (IsFilling_())
        return nullptr;
    if (type == type_ && data_ != nullptr && capacity_ >= n) {
        flags_ |= kFillPending;
        count_ = n;
        return data_;
    }
    void* buffer = ToGenValsOv::BeginFill(type, n);
    if (buffer != nullptr)
        capacity_ = n;
    return buffer;
}

void ToGenValsBufOv::WriteAt(std::int32_t position, const ToGenValsBufOv& source) {
    if (WriteAt_(position, source, GetCapacity()))
        capacity_ = count_;
}

void ToGenValsBufOv::Free_() noexcept {
    ToGenValsOv::Free_();
    capacity_ = 0;
}

void ToGenValsBufOv::Swap(ToGenValsBufOv& other) noexcept {
    ToGenValsOv::Swap(other);
    std::swap(capacity_, other.capacity_);
}

void ToGenValsBufOv::SwapWith(Orvel::ToGenValsOv& other) noexcept {
    // Only the count of the incoming buffer is known, so it becomes the capacity.
    ToGenValsOv::Swap(other);
    capacity_ = count_;
}

bool ToGenValsBufOv::operator==(const ToGenValsBufOv& other) const {
    return static_cast<const ToGenValsOv&>(*this) == other;
}
