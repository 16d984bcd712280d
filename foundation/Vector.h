// The growable array of the exported interface: elements stored contiguously in insertion order
// in one buffer from the task allocator, three pointers (begin, end, limit). An empty list has no
// buffer. When full it grows to 2 x capacity + 1 slots (1, 3, 7, 15, ...), and PushBack, Insert
// and Reserve keep the old contents when a copy or an allocation throws.
#pragma once

#include "foundation/MemAlloc.h"
#include "foundation/SafeInteger.h"

#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

namespace ko::xel {

template <class T> class Vector {
public:
    Vector() noexcept = default;
    // Empty, with room for capacity elements; 0 allocates nothing.
    explicit Vector(std::uint32_t capacity) {
        if (capacity != 0) {
            begin_ = end_ = static_cast<T*>(MemAlloc(
                SafeInteger(capacity).Multiply(static_cast<std::uint32_t>(sizeof(T))).Value()));
            limit_ = begin_ + capacity;
        }
    }
    // Copies other's elements into a buffer of exactly their number.
    Vector(const Vector& other) : Vector(other.Size()) { CopyIn_(other.begin_, other.end_); }
    Vector(Vector&& other) noexcept { Swap(other); }
    // Copy-and-swap: a throwing copy leaves this list unchanged.
    Vector& operator=(Vector other) noexcept {
        Swap(other);
        return *this;
    }
    ~Vector() {
        Destroy_();
        MemFree(begin_);
    }

    const T* Begin() const noexcept { return begin_; }
    T* Begin() noexcept { return begin_; }
    const T* End() const noexcept { return end_; }
    T* End() noexcept { return end_; }
    // Pointer to the element at index; no range check.
    const T* At(std::uint32_t index) const noexcept { return begin_ + index; }
    T* At(std::uint32_t index) noexcept { return begin_ + index; }
    std::uint32_t Size() const noexcept { return static_cast<std::uint32_t>(end_ - begin_); }
    std::uint32_t Capacity() const noexcept { return static_cast<std::uint32_t>(limit_ - begin_); }
    bool IsEmpty() const noexcept { return end_ == begin_; }

    // Destroys the elements and keeps the buffer.
    void Clear() noexcept {
        Destroy_();
        end_ = begin_;
    }

    void PushBack(const T& x) {
        if (end_ != limit_) {
            ::new (static_cast<void*>(end_)) T(x);
            ++end_;
            return;
        }
        // x may be one of our own elements: it stays alive in the old buffer until the swap.
        Vector grown(GrowCapacity_());
        grown.CopyIn_(begin_, end_);
        grown.CopyIn_(&x, &x + 1);
        Swap(grown);
    }

    // Puts a copy of x before the element at index (index Size() appends); sorted lists insert
    // at their bound this way. The elements behind it shift by move assignment, which must not
    // throw, so only the copies made first can fail.
    void Insert(std::uint32_t index, const T& x) {
        static_assert(std::is_nothrow_move_assignable_v<T>);
        if (end_ != limit_) {
            T copy(x); // x may be one of our own elements
            if (begin_ + index != end_) {
                ::new (static_cast<void*>(end_)) T(*(end_ - 1));
                ++end_;
                for (T* p = end_ - 2; p != begin_ + index; --p)
                    *p = std::move(*(p - 1));
                begin_[index] = std::move(copy);
            } else {
                ::new (static_cast<void*>(end_)) T(std::move(copy));
                ++end_;
            }
            return;
        }
        Vector grown(GrowCapacity_());
        grown.CopyIn_(begin_, begin_ + index);
        grown.CopyIn_(&x, &x + 1);
        grown.CopyIn_(begin_ + index, end_);
        Swap(grown);
    }

    // Destroys the last element; the list must not be empty.
    void PopBack() noexcept {
        --end_;
        end_->~T();
    }

    // Removes the element at index; the later ones move up one place in their order.
    void Erase(std::uint32_t index) noexcept {
        static_assert(std::is_nothrow_move_assignable_v<T>);
        for (T* p = begin_ + index; p + 1 != end_; ++p)
            *p = std::move(p[1]);
        PopBack();
    }

    // Moves to a buffer of exactly capacity slots when the current one is smaller.
    void Reserve(std::uint32_t capacity) {
        if (Capacity() >= capacity)
            return;
        Vector grown(capacity);
        grown.CopyIn_(begin_, end_);
        Swap(grown);
    }

    void Swap(Vector& other) noexcept {
        std::swap(begin_, other.begin_);
        std::swap(end_, other.end_);
        std::swap(limit_, other.limit_);
    }

private:
    // 2 x capacity + 1; the doubling is skipped once the top bit is set.
    std::uint32_t GrowCapacity_() const {
        SafeInteger next(Capacity());
        bool topBitSet;
        next.DoubleAssign(topBitSet);
        return next.Add(1).Value();
    }
    // Copy-constructs [first, last) at end; each element counts as soon as it is built, so a
    // throwing copy leaves a list that destroys exactly what it holds.
    void CopyIn_(const T* first, const T* last) {
        for (; first != last; ++first) {
            ::new (static_cast<void*>(end_)) T(*first);
            ++end_;
        }
    }
    void Destroy_() noexcept {
        for (T* p = begin_; p != end_; ++p)
            p->~T();
    }

    T* begin_ = nullptr;
    T* end_ = nullptr;
    T* limit_ = nullptr;
};

} // namespace ko::xel
