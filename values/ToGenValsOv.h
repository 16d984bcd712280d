// Typed value array: a run of values of one value type in a buffer from OvNew, so that the
// buffer can cross the plugin boundary. Used for attribute defaults, filter operands, plugin
// transfer, no-value markers and the converter's input and output.
//
// The array either owns its buffer (freed with OvDelete), or holds a buffer lent by the caller
// (never freed here). A producer may instead reserve a buffer with BeginFill, write into it and
// commit the number written with EndFill; while that fill is pending the array answers as empty
// and refuses every change but Swap, EndFill and CancelFill.
//
// Failures of the typed getters and range operations are thrown as cErrCodeOv values.
#pragma once

#include "foundation/MivosrApi.h"
#include "foundation/StringBase.h"
#include "values/ToTimeOv.h"
#include "values/ValTypOv.h"

#include <cstdint>

class ToGenValsBufOv;

namespace Orvel {

class IPluginInstanceOv;

class MIVOSR_API ToGenValsOv {
public:
    ToGenValsOv() noexcept = default;
    // Deep copy; a source without values gives only its type.
    ToGenValsOv(const ToGenValsOv& other);
    // Deep copy of count values of the given type.
    ToGenValsOv(cValTypOv type, std::int32_t count, const void* data);
    // With adopt true the buffer (from OvNew) becomes the array's own without copying; it is
    // kept only for a count above 0. With adopt false a deep copy.
    ToGenValsOv(cValTypOv type, std::int32_t count, void* data, bool adopt);
    ~ToGenValsOv();
    // A deep copy of what the source's getters report; nothing on itself or while filling.
    ToGenValsOv& operator=(const ToGenValsOv& other);

    // Replaces the contents by a copy of count values. Type 0 empties the array; type 10 and
    // unknown codes leave it as it is. Null data for a count above 0, or no memory, leave it
    // empty and untyped; a count of 0 or less leaves it typed without data.
    void Assign(cValTypOv type, const void* data, std::int32_t count);

    // Assign with the type of the elements.
    void SetValues(std::int32_t count, const std::uint8_t* values);
    void SetValues(std::int32_t count, const std::int16_t* values);
    void SetValues(std::int32_t count, const std::int32_t* values);
    void SetValues(std::int32_t count, const std::int64_t* values);
    void SetValues(std::int32_t count, const std::uint64_t* values);
    void SetValues(std::int32_t count, const float* values);
    void SetValues(std::int32_t count, const double* values);
    void SetValues(std::int32_t count, const ko::xel::StringBase* values);
    void SetValues(std::int32_t count, const ToTimeOv* values);
    void SetValues(std::int32_t count, const std::uint16_t* values);
    void SetValues(std::int32_t count, const std::uint32_t* values);
    void SetValues(std::int32_t count, const std::int8_t* values);
    void SetValues(std::int32_t count, IPluginInstanceOv* const* values);

    // The array holds just this one value.
    ToGenValsOv& SetValue(std::uint8_t value);
    ToGenValsOv& SetValue(std::int16_t value);
    ToGenValsOv& SetValue(std::int32_t value);
    ToGenValsOv& SetValue(std::int64_t value);
    ToGenValsOv& SetValue(std::uint64_t value);
    ToGenValsOv& SetValue(float value);
    ToGenValsOv& SetValue(double value);
    ToGenValsOv& SetValue(const ko::xel::StringBase& value);
    ToGenValsOv& SetValue(const ToTimeOv& value);
    ToGenValsOv& SetValue(std::uint16_t value);
    ToGenValsOv& SetValue(std::uint32_t value);
    ToGenValsOv& SetValue(std::int8_t value);
    ToGenValsOv& SetValue(IPluginInstanceOv* value);
    // One string value; null counts as the empty string. The 8-bit form converts from the ANSI
    // code page.
    ToGenValsOv& SetValue(const char16_t* text);
    ToGenValsOv& SetValue(const char* text);

    // Takes the caller's buffer without copying and never frees it. False while filling.
    bool Attach(cValTypOv type, std::int32_t count, void* data);
    // Hands the buffer over to the caller: from now on it is not freed here. False while
    // filling or when the data are not owned.
    bool ReleaseOwnership();
    // Empties the array unless a fill is pending.
    void Clear();
    // Exchanges everything with other, a pending fill included.
    void Swap(ToGenValsOv& other) noexcept;
    // Releases every non-null handle of a reference array (type 9), then Clear.
    void ReleaseAndClear();
    // Frees an owned buffer and empties the array; a pending fill stays marked.
    void Free_() noexcept;

    // The fields, or 0 and null while a fill is pending.
    cValTypOv GetType() const noexcept;
    std::int32_t GetCount() const noexcept;
    const void* GetData() const noexcept;
    void* GetData() noexcept;

    // Element index (0 without one) of a string, time or reference array: 23 for another type,
    // 14 for an index outside the count, 26 without data.
    ko::xel::StringBase GetString(std::int32_t index = 0) const;
    ToTimeOv GetTime(std::int32_t index = 0) const;
    IPluginInstanceOv* GetReference(std::int32_t index = 0) const;

    // Address of one held element: 20 for types without elements, 14 for an index that is
    // not one of the held values.
    void* ElementAt_(std::int32_t index);
    const void* ElementAt_(std::int32_t index) const;

    // destination receives a copy of up to n values from the 0-based start (cleared when there
    // are none): 65 while either array is filling, 14 for a start outside 0 to the count, 81
    // without memory.
    void GetRange(std::int32_t start, std::int32_t n, ToGenValsBufOv& destination) const;
    // GetRange into another typed value array; 65 also when destination is this array.
    void CopyRangeTo(std::int32_t start, std::int32_t n, ToGenValsOv& destination) const;
    // Writes all values of source from the 0-based position on, growing the array as needed:
    // 65 when source is this array or a fill is pending, 14 for a position outside 0 to the
    // count or a result beyond 2^31 - 1 values, 23 when both hold values of different types,
    // 81 without memory. An empty source changes nothing.
    void WriteAt(std::int32_t position, const ToGenValsOv& source);
    // Keeps at most n values; 65 while filling.
    void Truncate(std::int32_t n);

    // Reserves a buffer of n values to be written by the caller and returns it; null, changing
    // nothing, while filling, for n of 0 or less, or without memory.
    void* BeginFill(cValTypOv type, std::int32_t n);
    // Commits at most the reserved number of values.
    void EndFill(std::int32_t n) noexcept;
    // Abandons a pending fill.
    void CancelFill() noexcept;

    // Same type and count and equal elements: integers and strings exactly, times in all 128
    // bits, floats by FloatNearlyEqual and doubles by DoubleNearlyEqual relative to this
    // array's element, references by pointer or by the handles' key and entity name.
    bool operator==(const ToGenValsOv& other) const;

    // Element index (0 without one) converted to one number type as C does, with float values
    // out of the target's range saturated (NaN gives 0): 14 for an index outside the count,
    // 21 without data, 23 for the types 7 to 10 and unknown codes.
    double GetAsDouble(std::int32_t index = 0) const;
    float GetAsFloat(std::int32_t index = 0) const;
    std::uint8_t GetAsByte(std::int32_t index = 0) const;
    std::int16_t GetAsShort(std::int32_t index = 0) const;
    std::int32_t GetAsLong(std::int32_t index = 0) const;
    std::int64_t GetAsLongLong(std::int32_t index = 0) const;
    std::uint64_t GetAsULongLong(std::int32_t index = 0) const;
    std::uint32_t GetAsULong(std::int32_t index = 0) const;
    std::uint16_t GetAsUShort(std::int32_t index = 0) const;
    std::int8_t GetAsSByte(std::int32_t index = 0) const;

protected:
    static constexpr std::int32_t kFillPending = 1;
    static constexpr std::int32_t kNotOwned = 2;

    bool IsFilling_() const noexcept { return (flags_ & kFillPending) != 0; }
    // Number of values actually held: 0 without data, whatever the count says.
    std::int32_t HeldCount_() const noexcept;
    // Free_, then a fresh exact copy of count values; no data or no memory leave the array
    // empty and untyped, a count of 0 or less typed without data. Nothing while filling.
    void Assign_(cValTypOv type, const void* data, std::int32_t count);
    // Copies count values into the buffer in place; false, changing nothing, without memory.
    bool CopyInto_(std::int32_t position, const void* data, std::int32_t count);
    // WriteAt writing in place up to capacity values; answers true when it made a new buffer.
    bool WriteAt_(std::int32_t position, const ToGenValsOv& source, std::int32_t capacity);

    void* data_ = nullptr;
    std::int32_t flags_ = 0;
    cValTypOv type_ = TYP_NONE;
    std::int32_t count_ = 0;

private:
    template <class T> const T& TypedElement_(std::int32_t index) const;
    template <class Target> Target ReadAs_(std::int32_t index) const;
    template <class T> void SetValuesOf_(std::int32_t count, const T* values);
    ToGenValsOv CopyRange_(std::int32_t start, std::int32_t n) const;
    void Adopt_(cValTypOv type, std::int32_t count, void* data) noexcept;
};

} // namespace Orvel
