/*
 * Holds a run of values of one type, copies it, compares it and converts single elements to
 * numbers. Setters and Assign lead to Assign_, which builds a copy through NewCopy, drops the old
 * buffer with Free_ and takes the new one with Adopt_. Ranges and growing writes follow the same
 * pattern of building first and replacing afterwards. flags_ records whether the buffer is
 * borrowed and whether a fill is pending; the pending state starts in BeginFill and ends with
 * EndFill or CancelFill. VisitValType turns the runtime type code into a C++ type wherever
 * elements must be handled by type.
 */
#include "values/ToGenValsOv.h"

#include "values/ErrCodeOv.h"
#include "values/FloatNearlyEqual.h"
#include "values/GibWertLaenge.h"
#include "values/OvNew.h"
#include "values/ToGenValsBufOv.h"
#include "values/ValElementType.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>
#include <utility>

namespace Orvel {
namespace {

// Being noreturn, it can end a function or lambda that must give a value, as in ReadAs_. The code
// is thrown by value, so callers catch a cErrCodeOv.
[[noreturn]] void Fail(cErrCodeOv code) {
    throw code;
}

// Element size of a type that has elements; 20 for the others.
std::int32_t ElementSizeOf(cValTypOv type) {
    const std::int32_t size = GibWertLaenge(type);
    if (size <= 0)
        Fail(ERR_TYPE_NOT_ALLOWED);
    return size;
}

// Copies count elements; objects by assignment, everything else as one block.
void CopyElements(cValTypOv type, void* destination, const void* source, std::int32_t count) {
    if (count <= 0)
        return;
    VisitValType(
        type,
        [&](auto tag) {
            using T = typename decltype(tag)::type;
            // memmove allows source and destination to overlap, which happens when a caller passes
            // data that lies in the buffer being written.
            if constexpr (std::is_trivially_copyable_v<T>)
                std::memmove(destination, source, static_cast<std::size_t>(count) * sizeof(T));
            else
                std::copy_n(static_cast<const T*>(source), count, static_cast<T*>(destination));
        },
        [] {});
}

// OvNew that answers null also when constructing the strings runs out of memory.
void* NewBuffer(cValTypOv type, std::int32_t count) {
    try {
        // The count must be above 0, as the callers ensure: the cast would turn -1 into
        // 4294967295.
        return OvNew(type, static_cast<std::uint32_t>(count));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// A new exact buffer holding a copy of count values, or null without memory.
void* NewCopy(cValTypOv type, const void* data, std::int32_t count) {
    void* buffer = NewBuffer(type, count);
    if (buffer == nullptr)
        return nullptr;
    try {
        CopyElements(type, buffer, data, count);
    } catch (const std::bad_alloc&) {
        // A string copy can fail halfway, so the whole new buffer is deleted and the caller sees
        // the same null as for a failed allocation.
        OvDelete(type, buffer);
        return nullptr;
    }
    return buffer;
}

// Address of element index of a buffer of the given type.
void* ElementIn(void* buffer, cValTypOv type, std::int32_t index) {
    // The offset is computed in ptrdiff_t, because index times element size can pass 32 bits:
    // 300000000 elements of 8 bytes lie 2400000000 bytes in.
    return static_cast<char*>(buffer) + std::ptrdiff_t{index} * GibWertLaenge(type);
}

bool ReferencesEqual(IPluginInstanceOv* a, IPluginInstanceOv* b) {
    if (a == b)
        return true;
    // Two different handles can still stand for the same thing, so the keys are compared first and
    // the entity names only when the keys agree. A null handle equals only another null.
    if (a == nullptr || b == nullptr || a->GetKey() != b->GetKey())
        return false;
    ko::xel::StringBase nameA;
    ko::xel::StringBase nameB;
    return a->GetEntityName(nameA) == b->GetEntityName(nameB);
}

// The order of a and b matters for float and double, whose tolerance is relative to a. The first
// unequal pair ends the loop.
template <class T> bool ElementsEqual(const T* a, const T* b, std::int32_t count) {
    for (std::int32_t i = 0; i < count; ++i) {
        bool equal;
        if constexpr (std::is_same_v<T, float>)
            equal = FloatNearlyEqual(a[i], b[i]);
        else if constexpr (std::is_same_v<T, double>)
            equal = DoubleNearlyEqual(a[i], b[i]);
        else if constexpr (std::is_same_v<T, IPluginInstanceOv*>)
            equal = ReferencesEqual(a[i], b[i]);
        else
            equal = a[i] == b[i];
        if (!equal)
            return false;
    }
    return true;
}

// C's conversion, made total: a float value beyond the range of an integer target saturates
// there and NaN gives 0, where C leaves the result undefined.
template <class Target, class Source> Target ConvertNumber(Source value) {
    // Only floating to integer needs the guard. Integer to integer goes straight to the cast and
    // wraps, so 300 read as an 8-bit unsigned value gives 44.
    if constexpr (std::is_floating_point_v<Source> && std::is_integral_v<Target>) {
        using Limits = std::numeric_limits<Target>;
        if (std::isnan(value))
            return 0;
        // Both bounds are powers of two, exact in every floating type.
        const Source upper = std::ldexp(Source{1}, Limits::digits);
        // For an 8-bit unsigned target digits is 8 and upper is 256: 300.7 gives 255 here, while
        // 255.9 passes and is cut to 255. Comparing with max() itself would be inexact for wide
        // targets, since 2^63 - 1 has no exact double.
        if (value >= upper)
            return Limits::max();
        if (value < static_cast<Source>(Limits::min()))
            return Limits::min();
    }
    return static_cast<Target>(value);
}

} // namespace

ToGenValsOv::ToGenValsOv(const ToGenValsOv& other) {
    // Without values only the type is taken over, because Assign would ignore a type that has no
    // elements and would keep a negative count. A source with a pending fill reports type 0 and
    // count 0, so the copy is empty and untyped.
    if (other.GetCount() > 0)
        Assign(other.GetType(), other.GetData(), other.GetCount());
    else
        type_ = other.GetType();
}

ToGenValsOv::ToGenValsOv(cValTypOv type, std::int32_t count, const void* data) {
    Assign(type, data, count);
}

ToGenValsOv::ToGenValsOv(cValTypOv type, std::int32_t count, void* data, bool adopt) {
    if (!adopt) {
        Assign(type, data, count);
        return;
    }
    // The flags are still 0 here, so the buffer counts as owned and the destructor will free it.
    type_ = type;
    count_ = count;
    if (count > 0)
        data_ = data;
}

ToGenValsOv::~ToGenValsOv() {
    // A buffer reserved by BeginFill and never committed is freed here too, since Free_ does not
    // look at the pending flag.
    Free_();
}

ToGenValsOv& ToGenValsOv::operator=(const ToGenValsOv& other) {
    if (this != &other && !IsFilling_())
        Assign(other.GetType(), other.GetData(), other.GetCount());
    return *this;
}

void ToGenValsOv::Assign(cValTypOv type, const void* data, std::int32_t count) {
    if (type == TYP_NONE)
        Clear();
    else if (GibWertLaenge(type) > 0)
        Assign_(type, data, count);
}

void ToGenValsOv::Assign_(cValTypOv type, const void* data, std::int32_t count) {
    if (IsFilling_())
        return;
    // The copy is made before the old buffer goes, because data may point into it.
    void* buffer = count > 0 && data != nullptr ? NewCopy(type, data, count) : nullptr;
    // Free_ runs even when the copy failed, so a failed assignment leaves the array empty and
    // untyped and does not keep the old values.
    Free_();
    if (count <= 0) {
        type_ = type;
        count_ = count;
        return;
    }
    if (buffer != nullptr)
        Adopt_(type, count, buffer);
}

// Overwrites data_ without freeing it, so the array must have been emptied first. The pending flag
// is left alone.
void ToGenValsOv::Adopt_(cValTypOv type, std::int32_t count, void* data) noexcept {
    data_ = data;
    type_ = type;
    count_ = count;
    flags_ &= ~kNotOwned;
}

// The type code comes from T, so this skips the check in Assign for codes without elements. During
// a pending fill Assign_ returns at once and the value is dropped silently.
template <class T> void ToGenValsOv::SetValuesOf_(std::int32_t count, const T* values) {
    Assign_(ValTypOf<T>, values, count);
}

// The run and the one-value setter of each element type; a single value is held by
// parameter, as the caller passes it.
#define MIVOSR_DEFINE_SETTERS_(Element, Parameter)                                                 \
    void ToGenValsOv::SetValues(std::int32_t count, Element const* values) {                       \
        SetValuesOf_(count, values);                                                               \
    }                                                                                              \
    ToGenValsOv& ToGenValsOv::SetValue(Parameter value) {                                          \
        SetValuesOf_(1, &value);                                                                   \
        return *this;                                                                              \
    }

// The macro writes Element const* so that const binds to the element: for IPluginInstanceOv* it
// gives IPluginInstanceOv* const*, matching the declaration. A value passed by reference may lie
// in this array, because Assign_ copies before it frees.
MIVOSR_DEFINE_SETTERS_(std::uint8_t, std::uint8_t)
MIVOSR_DEFINE_SETTERS_(std::int16_t, std::int16_t)
MIVOSR_DEFINE_SETTERS_(std::int32_t, std::int32_t)
MIVOSR_DEFINE_SETTERS_(std::int64_t, std::int64_t)
MIVOSR_DEFINE_SETTERS_(std::uint64_t, std::uint64_t)
MIVOSR_DEFINE_SETTERS_(float, float)
MIVOSR_DEFINE_SETTERS_(double, double)
MIVOSR_DEFINE_SETTERS_(ko::xel::StringBase, const ko::xel::StringBase&)
MIVOSR_DEFINE_SETTERS_(ToTimeOv, const ToTimeOv&)
MIVOSR_DEFINE_SETTERS_(std::uint16_t, std::uint16_t)
MIVOSR_DEFINE_SETTERS_(std::uint32_t, std::uint32_t)
MIVOSR_DEFINE_SETTERS_(std::int8_t, std::int8_t)
MIVOSR_DEFINE_SETTERS_(IPluginInstanceOv*, IPluginInstanceOv*)

#undef MIVOSR_DEFINE_SETTERS_

ToGenValsOv& ToGenValsOv::SetValue(const char16_t* text) {
    return SetValue(ko::xel::StringBase(text));
}
ToGenValsOv& ToGenValsOv::SetValue(const char* text) {
    return SetValue(ko::xel::StringBase(text));
}

bool ToGenValsOv::Attach(cValTypOv type, std::int32_t count, void* data) {
    if (IsFilling_())
        return false;
    Free_();
    Adopt_(type, count, data);
    // Must follow Adopt_, which clears this flag; set earlier, it would be lost and Free_ would
    // delete the caller's buffer.
    flags_ |= kNotOwned;
    return true;
}

bool ToGenValsOv::ReleaseOwnership() {
    if (IsFilling_() || (flags_ & kNotOwned) != 0)
        return false;
    // The data stay readable through this array, but the caller now has to free them with
    // OvDelete, and not before the last use here.
    flags_ |= kNotOwned;
    return true;
}

void ToGenValsOv::Free_() noexcept {
    // The mark belongs to the buffer, not to the array, so it goes with it; otherwise the next
    // owned buffer would never be freed.
    if ((flags_ & kNotOwned) != 0)
        flags_ &= ~kNotOwned;
    else
        OvDelete(type_, data_);
    // Reset only after OvDelete, which needs the old type_ to destroy the elements properly.
    data_ = nullptr;
    type_ = TYP_NONE;
    count_ = 0;
}

void ToGenValsOv::Clear() {
    if (!IsFilling_())
        Free_();
}

void ToGenValsOv::Swap(ToGenValsOv& other) noexcept {
    std::swap(data_, other.data_);
    // The flags travel with the buffer, so ownership and a pending fill stay with the data they
    // describe.
    std::swap(flags_, other.flags_);
    std::swap(type_, other.type_);
    std::swap(count_, other.count_);
}

void ToGenValsOv::ReleaseAndClear() {
    // GetType answers 0 during a fill, so handles in a half-written buffer are not released.
    // Release is called on the handles of a borrowed buffer as well.
    if (GetType() == TYP_REF) {
        auto* const* handles = static_cast<IPluginInstanceOv* const*>(data_);
        for (std::int32_t i = 0; i < HeldCount_(); ++i) {
            if (handles[i] != nullptr)
                handles[i]->Release();
        }
    }
    Clear();
}

cValTypOv ToGenValsOv::GetType() const noexcept {
    return IsFilling_() ? TYP_NONE : type_;
}

std::int32_t ToGenValsOv::GetCount() const noexcept {
    return IsFilling_() ? 0 : count_;
}

const void* ToGenValsOv::GetData() const noexcept {
    return IsFilling_() ? nullptr : data_;
}

void* ToGenValsOv::GetData() noexcept {
    return IsFilling_() ? nullptr : data_;
}

std::int32_t ToGenValsOv::HeldCount_() const noexcept {
    // Guards loops and copies against a count without data, such as Attach with count 3 and a null
    // pointer leaves behind.
    return GetData() != nullptr && count_ > 0 ? count_ : 0;
}

template <class T> const T& ToGenValsOv::TypedElement_(std::int32_t index) const {
    // The order of the checks decides the error: a wrong type is reported before a bad index, and
    // missing data only for an index within the count.
    if (type_ != ValTypOf<T>)
        Fail(ERR_TYPE_MISMATCH);
    if (index < 0 || index >= count_)
        Fail(ERR_RANGE);
    if (data_ == nullptr)
        Fail(ERR_NOT_SET);
    return static_cast<const T*>(data_)[index];
}

ko::xel::StringBase ToGenValsOv::GetString(std::int32_t index) const {
    return TypedElement_<ko::xel::StringBase>(index);
}

ToTimeOv ToGenValsOv::GetTime(std::int32_t index) const {
    return TypedElement_<ToTimeOv>(index);
}

IPluginInstanceOv* ToGenValsOv::GetReference(std::int32_t index) const {
    return TypedElement_<IPluginInstanceOv*>(index);
}

const void* ToGenValsOv::ElementAt_(std::int32_t index) const {
    const std::int32_t size = ElementSizeOf(GetType());
    if (index < 0 || index >= HeldCount_())
        Fail(ERR_RANGE);
    return static_cast<const char*>(data_) + std::ptrdiff_t{index} * size;
}

void* ToGenValsOv::ElementAt_(std::int32_t index) {
    return const_cast<void*>(std::as_const(*this).ElementAt_(index));
}

ToGenValsOv ToGenValsOv::CopyRange_(std::int32_t start, std::int32_t n) const {
    if (IsFilling_())
        Fail(ERR_BUSY);
    const std::int32_t held = HeldCount_();
    // A start equal to the number of held values is allowed and gives an empty range, so a reader
    // can step to the end without an error.
    if (start < 0 || start > held)
        Fail(ERR_RANGE);
    ToGenValsOv range;
    // With 5 values held, start 3 and n 10 give 2 values. A negative n gives nothing, and the
    // empty result carries no type.
    const std::int32_t available = std::min(held - start, n);
    if (available <= 0)
        return range;
    const void* first = ElementAt_(start);
    void* buffer = NewCopy(type_, first, available);
    if (buffer == nullptr)
        Fail(ERR_NO_MEMORY);
    range.Adopt_(type_, available, buffer);
    return range;
}

void ToGenValsOv::GetRange(std::int32_t start, std::int32_t n, ToGenValsBufOv& destination) const {
    if (destination.IsFilling_())
        Fail(ERR_BUSY);
    // The copy is complete before destination changes, so a failure leaves it as it was and
    // destination may even be this same buffer. After the exchange the old values go away with
    // range.
    ToGenValsOv range = CopyRange_(start, n);
    destination.SwapWith(range);
}

void ToGenValsOv::CopyRangeTo(std::int32_t start, std::int32_t n, ToGenValsOv& destination) const {
    if (&destination == this || destination.IsFilling_())
        Fail(ERR_BUSY);
    ToGenValsOv range = CopyRange_(start, n);
    destination.Swap(range);
}

bool ToGenValsOv::CopyInto_(std::int32_t position, const void* data, std::int32_t count) {
    void* destination = ElementIn(data_, type_, position);
    return VisitValType(
        type_,
        [&](auto tag) {
            using T = typename decltype(tag)::type;
            // Types whose assignment cannot throw are written directly, since there is no failure
            // to undo.
            if constexpr (std::is_nothrow_copy_assignable_v<T>) {
                CopyElements(type_, destination, data, count);
            } else if (count > 0) {
                // Copying a string may run out of memory: the copies are made aside and then
                // swapped in, so that a failure leaves every old value in place.
                void* copies = NewCopy(type_, data, count);
                if (copies == nullptr)
                    return false;
                T* fresh = static_cast<T*>(copies);
                T* old = static_cast<T*>(destination);
                for (std::int32_t i = 0; i < count; ++i)
                    old[i].Swap(fresh[i]); // the member swap never allocates
                // After the swaps this buffer holds the replaced strings, so deleting it frees the
                // old values.
                OvDelete(type_, copies);
            }
            return true;
        },
        [] { return true; });
}

bool ToGenValsOv::WriteAt_(std::int32_t position, const ToGenValsOv& source,
                           std::int32_t capacity) {
    if (&source == this || IsFilling_())
        Fail(ERR_BUSY);
    const std::int32_t held = HeldCount_();
    if (position < 0 || position > held)
        Fail(ERR_RANGE);
    const std::int32_t added = source.HeldCount_();
    if (added == 0)
        return false;
    const cValTypOv type = source.GetType();
    // An array without held values accepts any element type; the position can then only be 0.
    if (held > 0 && type != type_)
        Fail(ERR_TYPE_MISMATCH);
    // Called only for its exception: a source type without elements stops here, before any buffer
    // is requested.
    ElementSizeOf(type);
    // The sum is formed in 64 bits, so that two large 32-bit numbers cannot overflow before the
    // range check.
    const std::int64_t end = std::int64_t{position} + added;
    if (end > std::numeric_limits<std::int32_t>::max())
        Fail(ERR_RANGE);
    // With 3 values held and a capacity of 3, writing 4 values at position 2 gives end 6 and needs
    // a new buffer, whereas 1 value fits in place.
    if (data_ != nullptr && type == type_ && end <= capacity) {
        if (!CopyInto_(position, source.data_, added))
            Fail(ERR_NO_MEMORY);
        // Overwriting in the middle must not shorten the array: with 5 values, writing 2 at
        // position 1 ends at 3 and the count stays 5.
        count_ = std::max(count_, static_cast<std::int32_t>(end));
        return false;
    }
    void* buffer = NewBuffer(type, static_cast<std::int32_t>(end));
    if (buffer == nullptr)
        Fail(ERR_NO_MEMORY);
    try {
        // Only the values before position are carried over. Nothing behind end is lost, because a
        // new buffer for the same type is made only when end lies beyond the held values.
        CopyElements(type, buffer, data_, position);
        CopyElements(type, ElementIn(buffer, type, position), source.data_, added);
    } catch (const std::bad_alloc&) {
        OvDelete(type, buffer);
        Fail(ERR_NO_MEMORY);
    }
    // Both copies are finished, so the old buffer can go; an error up to this point leaves the
    // array unchanged. A borrowed buffer is replaced by an owned one.
    Free_();
    Adopt_(type, static_cast<std::int32_t>(end), buffer);
    return true;
}

void ToGenValsOv::WriteAt(std::int32_t position, const ToGenValsOv& source) {
    // Passing the held count as capacity allows writing in place only when the array does not
    // grow.
    WriteAt_(position, source, HeldCount_());
}

void ToGenValsOv::Truncate(std::int32_t n) {
    if (IsFilling_())
        Fail(ERR_BUSY);
    // Only the count drops; the buffer stays, and the values beyond the count are no longer
    // reachable.
    count_ = std::min(count_, n);
}

void* ToGenValsOv::BeginFill(cValTypOv type, std::int32_t n) {
    if (IsFilling_() || n <= 0)
        return nullptr;
    // Reserved before the old buffer is freed, so that a null answer leaves the present values
    // intact.
    void* buffer = NewBuffer(type, n);
    if (buffer == nullptr)
        return nullptr;
    Free_();
    Adopt_(type, n, buffer);
    flags_ |= kFillPending;
    return buffer;
}

void ToGenValsOv::EndFill(std::int32_t n) noexcept {
    if (!IsFilling_())
        return;
    // count_ holds the reserved number during the fill: after reserving 100, EndFill(40) keeps 40
    // and EndFill(120) keeps 100.
    count_ = std::min(count_, n);
    flags_ &= ~kFillPending;
}

void ToGenValsOv::CancelFill() noexcept {
    if (!IsFilling_())
        return;
    // Frees the reserved buffer. The values from before the fill do not return, as BeginFill
    // already gave them up.
    Free_();
    flags_ &= ~kFillPending;
}

bool ToGenValsOv::operator==(const ToGenValsOv& other) const {
    if (this == &other)
        return true;
    // The getters are used, so an array with a pending fill compares like an empty, untyped one.
    if (GetCount() != other.GetCount() || GetType() != other.GetType())
        return false;
    const std::int32_t held = HeldCount_();
    // Equal counts are not enough, as one side may have no data; two arrays that both hold nothing
    // are equal once type and count agree.
    if (held != other.HeldCount_())
        return false;
    if (held == 0)
        return true;
    return VisitValType(
        type_,
        [&](auto tag) {
            using T = typename decltype(tag)::type;
            return ElementsEqual(static_cast<const T*>(data_), static_cast<const T*>(other.data_),
                                 held);
        },
        [] { return false; });
}

template <class Target> Target ToGenValsOv::ReadAs_(std::int32_t index) const {
    if (index < 0 || index >= count_)
        Fail(ERR_RANGE);
    if (data_ == nullptr)
        Fail(ERR_NO_DATA);
    return VisitValType(
        type_,
        [&](auto tag) -> Target {
            using T = typename decltype(tag)::type;
            // Strings, times and references are not arithmetic, so their branch throws; the test
            // is made at compile time because ConvertNumber would not compile for them.
            if constexpr (std::is_arithmetic_v<T>)
                return ConvertNumber<Target>(static_cast<const T*>(data_)[index]);
            else
                Fail(ERR_TYPE_MISMATCH);
        },
        []() -> Target { Fail(ERR_TYPE_MISMATCH); });
}

// Each typed reader is ReadAs_ of its type.
#define MIVOSR_DEFINE_READ_AS_(Name, Type)                                                         \
    Type ToGenValsOv::Name(std::int32_t index) const {                                             \
        return ReadAs_<Type>(index);                                                               \
    }

MIVOSR_DEFINE_READ_AS_(GetAsDouble, double)
MIVOSR_DEFINE_READ_AS_(GetAsFloat, float)
MIVOSR_DEFINE_READ_AS_(GetAsByte, std::uint8_t)
MIVOSR_DEFINE_READ_AS_(GetAsShort, std::int16_t)
MIVOSR_DEFINE_READ_AS_(GetAsLong, std::int32_t)
MIVOSR_DEFINE_READ_AS_(GetAsLongLong, std::int64_t)
MIVOSR_DEFINE_READ_AS_(GetAsULongLong, std::uint64_t)
MIVOSR_DEFINE_READ_AS_(GetAsULong, std::uint32_t)
MIVOSR_DEFINE_READ_AS_(GetAsUShort, std::uint16_t)
MIVOSR_DEFINE_READ_AS_(GetAsSByte, std::int8_t)

#undef MIVOSR_DEFINE_READ_AS_

} // namespace Orvel
