// An owned buffer of count values of one element type, made by OvNew and freed by OvDelete: the
// scratch buffer of a typed read (old values saved for undo, values on their way to a plugin),
// which an owner that frees with OvDelete of the same type may also take over (Release).
//
// Unlike ToGenValsOv it knows its element type at compile time, so its type 9 may be the
// store's ToInstOv* as well as a plugin instance handle, and it never calls into the elements.
#pragma once

#include "values/OvNew.h"
#include "values/ValElementType.h"

#include <algorithm>
#include <cstdint>
#include <type_traits>
#include <utility>

namespace Orvel {

template <class T> class ToTypedBufferOv {
public:
    static constexpr cValTypOv kType = ValTypOf<T>;

    ToTypedBufferOv() noexcept = default;
    // count values: strings empty, times the smallest time, numbers and pointers zero. Without
    // memory, or for a negative count, the buffer stays empty (Data() is null); a count of 0
    // gives a buffer without elements. Constructing strings may throw BadAlloc, as OvNew does.
    explicit ToTypedBufferOv(std::int32_t count) {
        if (count < 0)
            return;
        data_ = static_cast<T*>(OvNew(kType, static_cast<std::uint32_t>(count)));
        if (data_ == nullptr)
            return;
        count_ = count;
        if constexpr (!std::is_class_v<T>)
            std::fill_n(data_, count, T{});
    }
    ToTypedBufferOv(ToTypedBufferOv&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)), count_(std::exchange(other.count_, 0)) {}
    ToTypedBufferOv& operator=(ToTypedBufferOv&& other) noexcept {
        std::swap(data_, other.data_);
        std::swap(count_, other.count_);
        return *this;
    }
    ToTypedBufferOv(const ToTypedBufferOv&) = delete;
    ToTypedBufferOv& operator=(const ToTypedBufferOv&) = delete;
    ~ToTypedBufferOv() { OvDelete(kType, data_); }

    T* Data() noexcept { return data_; }
    const T* Data() const noexcept { return data_; }
    std::int32_t Count() const noexcept { return count_; }
    // No range check.
    T& operator[](std::int32_t index) noexcept { return data_[index]; }
    const T& operator[](std::int32_t index) const noexcept { return data_[index]; }

    // Hands the buffer to the caller, who frees it with OvDelete(kType, buffer); the buffer
    // is empty afterwards.
    T* Release() noexcept {
        count_ = 0;
        return std::exchange(data_, nullptr);
    }

private:
    T* data_ = nullptr;
    std::int32_t count_ = 0;
};

} // namespace Orvel
