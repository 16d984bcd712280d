/*
 * Keeps one typed value or a whole array in eight bytes: a single number or anchor sits there
 * directly, anything else as the address of an OvNew buffer. Copying checks its arguments, lets
 * Make_ choose the form, then fills it; the getters check the type and read from the same form.
 * IsInline_ derives that form from type_ and count_, so both must be set before value_ is used.
 */
#include "model/UndoParameter.h"

#include "model/ToUndoAnchorsOv.h"
#include "values/GibWertLaenge.h"
#include "values/OvNew.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace {

// The value type of the OvNew buffer that holds a parameter's owned array, by parameter type.
// An instance array holds anchors, which are pointers as well.
constexpr Orvel::cValTypOv kArrayType[] = {
    Orvel::TYP_NONE, Orvel::TYP_U8,  Orvel::TYP_I16, Orvel::TYP_I32,
    Orvel::TYP_I64,  Orvel::TYP_F32, Orvel::TYP_F64, Orvel::TYP_STRING,
    Orvel::TYP_TIME, Orvel::TYP_REF, Orvel::TYP_U64,
};

} // namespace

void UndoParameter::Release_() noexcept {
    // Anchors are let go before the array, because with a count above 1 the pointers to them lie
    // in that array.
    if (type_ == UNDO_PAR_INST) {
        UndoAnchor** anchors = Anchors_();
        for (std::int32_t i = 0; i < count_; ++i)
            ToUndoAnchorsOv::Release(anchors[i]);
    }
    // The buffer is freed under the same kArrayType entry it was made with; that table is indexed
    // by type code, so its order must follow cUndoParTypeOv. For count 0 no array was made and the
    // pointer is null.
    if (!IsInline_())
        OvDelete(kArrayType[type_], Array_());
}

void UndoParameter::SetPointer_(const void* pointer) noexcept {
    std::memcpy(value_, &pointer, sizeof pointer);
}

// A single anchor pointer is stored in value_ itself, so the address of value_ serves as an array
// of one element and callers can index both forms alike.
UndoAnchor** UndoParameter::Anchors_() const noexcept {
    if (IsInline_())
        return reinterpret_cast<UndoAnchor**>(const_cast<unsigned char*>(value_));
    return static_cast<UndoAnchor**>(Array_());
}

UndoParameter UndoParameter::Make_(std::int16_t type, std::int32_t count) noexcept {
    UndoParameter parameter;
    parameter.type_ = type;
    parameter.count_ = count;
    // A parameter of count 0 keeps its type with a null array, which makes it different from an
    // empty slot.
    if (parameter.IsInline_() || count == 0)
        return parameter;
    void* array = nullptr;
    try {
        array = OvNew(kArrayType[type], static_cast<std::uint32_t>(count));
    } catch (const std::bad_alloc&) {
    }
    if (array == nullptr)
        return UndoParameter();
    parameter.SetPointer_(array);
    return parameter;
}

template <class T> UndoParameter UndoParameter::CopyValues_(const T* values, std::int32_t count) {
    if (count < 0 || (count > 0 && values == nullptr))
        return UndoParameter();
    try {
        UndoParameter parameter = Make_(kUndoParOf<T>, count);
        // Count 0 stops here because values may then be null and there is no array to fill.
        if (parameter.IsEmpty() || count == 0)
            return parameter;
        if constexpr (std::is_trivially_copyable_v<T>) {
            // One double puts 8 bytes into value_; three put 24 bytes into the array.
            void* target = parameter.IsInline_() ? parameter.value_ : parameter.Array_();
            std::memcpy(target, values, sizeof(T) * static_cast<std::size_t>(count));
        } else {
            // Elements that cannot be duplicated as bytes are assigned one by one; they are never
            // inline, so the array is always the target.
            std::copy_n(values, count, static_cast<T*>(parameter.Array_()));
        }
        return parameter;
    } catch (const std::bad_alloc&) {
        // Reached when copying an element runs out of memory; unwinding has already destroyed
        // parameter and with it the array.
        return UndoParameter();
    }
}

UndoParameter UndoParameter::Copy(const std::uint8_t* values, std::int32_t count) {
    return CopyValues_(values, count);
}
UndoParameter UndoParameter::Copy(const std::int16_t* values, std::int32_t count) {
    return CopyValues_(values, count);
}
UndoParameter UndoParameter::Copy(const std::int32_t* values, std::int32_t count) {
    return CopyValues_(values, count);
}
UndoParameter UndoParameter::Copy(const std::int64_t* values, std::int32_t count) {
    return CopyValues_(values, count);
}
UndoParameter UndoParameter::Copy(const std::uint64_t* values, std::int32_t count) {
    return CopyValues_(values, count);
}
UndoParameter UndoParameter::Copy(const float* values, std::int32_t count) {
    return CopyValues_(values, count);
}
UndoParameter UndoParameter::Copy(const double* values, std::int32_t count) {
    return CopyValues_(values, count);
}
UndoParameter UndoParameter::Copy(const ko::xel::StringBase* values, std::int32_t count) {
    return CopyValues_(values, count);
}
UndoParameter UndoParameter::Copy(const Orvel::ToTimeOv* values, std::int32_t count) {
    return CopyValues_(values, count);
}

UndoParameter UndoParameter::Copy(ToInstOv* const* values, std::int32_t count,
                                  ToUndoAnchorsOv& anchors) {
    if (count < 0 || (count > 0 && values == nullptr))
        return UndoParameter();
    UndoParameter parameter = Make_(UNDO_PAR_INST, count);
    if (parameter.IsEmpty())
        return parameter;
    UndoAnchor** slots = parameter.Anchors_();
    // An early return below makes Release_ walk all count slots, so those not yet reached must
    // hold null: if the third of five fails, slots four and five are still read.
    std::fill_n(slots, count, nullptr);
    for (std::int32_t i = 0; i < count; ++i) {
        slots[i] = anchors.Acquire(values[i]);
        // A null instance is a valid entry and stays a null slot; only a missing anchor for a real
        // instance gives up the whole copy.
        if (slots[i] == nullptr && values[i] != nullptr)
            return UndoParameter(); // the destructor of parameter releases what it holds
    }
    return parameter;
}

template <class T> T UndoParameter::Get_(std::int32_t n, T outside) const {
    // Types must match exactly, nothing is converted: GetLong on a 16-bit parameter answers 0.
    if (type_ != kUndoParOf<T>)
        return outside;
    if constexpr (std::is_trivially_copyable_v<T>) {
        // n is not looked at here, so GetLong(7) on a single value answers it, while with three
        // values GetLong(3) reads index 2 and GetLong(4) answers outside. A single string is not
        // inline and does obey the range.
        if (IsInline_()) {
            T value;
            std::memcpy(&value, value_, sizeof value);
            return value;
        }
    }
    if (n < 1 || n > count_)
        return outside;
    return static_cast<const T*>(Array_())[n - 1];
}

std::uint8_t UndoParameter::GetByte(std::int32_t n) const noexcept {
    return Get_<std::uint8_t>(n, 0);
}
std::int16_t UndoParameter::GetShort(std::int32_t n) const noexcept {
    return Get_<std::int16_t>(n, 0);
}
std::int32_t UndoParameter::GetLong(std::int32_t n) const noexcept {
    return Get_<std::int32_t>(n, 0);
}
std::int64_t UndoParameter::GetLongLong(std::int32_t n) const noexcept {
    return Get_<std::int64_t>(n, 0);
}
std::uint64_t UndoParameter::GetULongLong(std::int32_t n) const noexcept {
    return Get_<std::uint64_t>(n, 0);
}
float UndoParameter::GetFloat(std::int32_t n) const noexcept {
    return Get_<float>(n, 0.0f);
}
double UndoParameter::GetDouble(std::int32_t n) const noexcept {
    return Get_<double>(n, 0.0);
}
ko::xel::StringBase UndoParameter::GetString(std::int32_t n) const {
    return Get_<ko::xel::StringBase>(n, ko::xel::StringBase());
}
Orvel::ToTimeOv UndoParameter::GetTime(std::int32_t n) const noexcept {
    return Get_<Orvel::ToTimeOv>(n, Orvel::ToTimeOv());
}

ToInstOv* UndoParameter::GetInstance(std::int32_t n) const noexcept {
    if (type_ != UNDO_PAR_INST || (!IsInline_() && (n < 1 || n > count_)))
        return nullptr;
    const UndoAnchor* anchor = Anchors_()[IsInline_() ? 0 : n - 1];
    // Null has two sources: the slot was recorded without an instance, or the anchor no longer
    // points to one.
    return anchor == nullptr ? nullptr : anchor->instance;
}

const void* UndoParameter::ValueAt_(std::int32_t n) const noexcept {
    if (type_ == UNDO_PAR_NONE || type_ == UNDO_PAR_INST)
        return nullptr;
    // This address lies inside the parameter, so it is good only while the parameter stays where
    // it is.
    if (IsInline_())
        return value_;
    if (n < 1 || n > count_)
        return nullptr;
    // The element type is known only at run time, so the offset is counted in bytes: with a length
    // of 4, value 3 starts at byte 8.
    const auto size = static_cast<std::size_t>(Orvel::GibWertLaenge(kArrayType[type_]));
    return static_cast<const char*>(Array_()) + size * static_cast<std::size_t>(n - 1);
}
