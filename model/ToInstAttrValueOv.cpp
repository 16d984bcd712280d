/*
 * Holds one value in a union whose active member follows from type_: numbers sit in the union
 * itself, a time or text is a separate copy that the record owns. Set fills the member and raises
 * both flags, Get and ValuePointer read it only while set_ is raised, and UnSet and the destructor
 * release it through FreeValue_. The methods must agree on which member belongs to which type,
 * since nothing else records it.
 */
#include "model/ToInstAttrValueOv.h"

#include "foundation/MemAlloc.h"

#include <new>
#include <utility>

using Orvel::cErrCodeOv;
using Orvel::cValTypOv;

namespace {

// A heap copy on the task allocator; null when memory runs out.
template <class T> T* NewCopy(const T& value) noexcept {
    void* block = ko::xel::MemAllocPlain(sizeof(T));
    // Shortage shows in two ways: the block itself comes back null, or the copy constructor
    // throws. In the second case the block is freed here, because placement new does not release
    // memory it did not allocate.
    if (block == nullptr)
        return nullptr;
    try {
        return new (block) T(value);
    } catch (const std::bad_alloc&) {
        ko::xel::MemFree(block);
        return nullptr;
    }
}

template <class T> void DeleteCopy(T* copy) noexcept {
    if (copy == nullptr)
        return;
    // The object was placed into a MemAllocPlain block, so its destructor and MemFree are called
    // separately instead of delete.
    copy->~T();
    ko::xel::MemFree(copy);
}

} // namespace

bool ToInstAttrValueOv::IsTypeAccepted(cValTypOv type) noexcept {
    switch (type) {
    case Orvel::TYP_NONE:
    case Orvel::TYP_I64:
    case Orvel::TYP_REF:
    case Orvel::TYP_BLOB:
    case Orvel::TYP_U64:
    case Orvel::TYP_U32:
    case Orvel::TYP_U16:
        return false;
    default:
        return true;
    }
}

bool ToInstAttrValueOv::HoldsContent(cValTypOv type) noexcept {
    return (type >= Orvel::TYP_U8 && type <= Orvel::TYP_I32) ||
           (type >= Orvel::TYP_F32 && type <= Orvel::TYP_STRING);
}

cErrCodeOv ToInstAttrValueOv::Set(const void* value) {
    switch (type_) {
    case Orvel::TYP_U8:
        value_.byte = *static_cast<const std::uint8_t*>(value);
        break;
    case Orvel::TYP_I16:
        value_.shortValue = *static_cast<const std::int16_t*>(value);
        break;
    case Orvel::TYP_I32:
        value_.longValue = *static_cast<const std::int32_t*>(value);
        break;
    case Orvel::TYP_F32:
        value_.floatValue = *static_cast<const float*>(value);
        break;
    case Orvel::TYP_F64:
        value_.doubleValue = *static_cast<const double*>(value);
        break;
    case Orvel::TYP_TIME: {
        Orvel::ToTimeOv* copy = NewCopy(*static_cast<const Orvel::ToTimeOv*>(value));
        if (copy == nullptr)
            return Orvel::ERR_NO_MEMORY;
        // The new copy is complete before the old one is freed, so value may even point at this
        // record's own time. On the first Set the old pointer is null, which DeleteCopy ignores.
        DeleteCopy(std::exchange(value_.time, copy));
        break;
    }
    case Orvel::TYP_STRING: {
        ko::xel::StringBase* copy = NewCopy(*static_cast<const ko::xel::StringBase*>(value));
        if (copy == nullptr)
            return Orvel::ERR_NO_MEMORY;
        DeleteCopy(std::exchange(value_.text, copy));
        break;
    }
    default:
        break;
    }
    set_ = 1;
    modified_ = 1;
    return Orvel::ERR_OK;
}

const void* ToInstAttrValueOv::ValuePointer() const noexcept {
    if (set_ == 0)
        return nullptr;
    if (type_ == Orvel::TYP_TIME)
        return value_.time;
    if (type_ == Orvel::TYP_STRING)
        return value_.text;
    // Union members share one address, so this serves whichever number the type selects.
    return &value_;
}

cErrCodeOv ToInstAttrValueOv::Get(void* out) const {
    if (set_ == 0)
        return Orvel::ERR_NOT_SET;
    switch (type_) {
    case Orvel::TYP_U8:
        *static_cast<std::uint8_t*>(out) = value_.byte;
        break;
    case Orvel::TYP_I16:
        *static_cast<std::int16_t*>(out) = value_.shortValue;
        break;
    case Orvel::TYP_I32:
        *static_cast<std::int32_t*>(out) = value_.longValue;
        break;
    case Orvel::TYP_F32:
        *static_cast<float*>(out) = value_.floatValue;
        break;
    case Orvel::TYP_F64:
        *static_cast<double*>(out) = value_.doubleValue;
        break;
    case Orvel::TYP_TIME:
        *static_cast<Orvel::ToTimeOv*>(out) =
            value_.time != nullptr ? *value_.time : Orvel::ToTimeOv();
        break;
    case Orvel::TYP_STRING:
        // Assigning a text may allocate, so the shortage is caught here and becomes a code.
        try {
            if (value_.text != nullptr)
                *static_cast<ko::xel::StringBase*>(out) = *value_.text;
            else
                static_cast<ko::xel::StringBase*>(out)->Erase();
        } catch (const std::bad_alloc&) {
            return Orvel::ERR_NO_MEMORY;
        }
        break;
    default:
        break;
    }
    return Orvel::ERR_OK;
}

void ToInstAttrValueOv::UnSet() noexcept {
    FreeValue_();
    set_ = 0;
}

void ToInstAttrValueOv::FreeValue_() noexcept {
    if (type_ == Orvel::TYP_TIME)
        DeleteCopy(value_.time);
    else if (type_ == Orvel::TYP_STRING)
        DeleteCopy(value_.text);
    // Clearing the whole cell also clears the pointer, so a second UnSet, or the destructor after
    // UnSet, finds nothing left to free.
    value_.cell = 0;
}
