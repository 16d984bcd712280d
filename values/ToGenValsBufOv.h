// Typed value buffer with a capacity: a typed value array whose buffer may hold more elements
// than its count, so that it can be refilled in place. Plugins read values into it and write
// values from it. Every operation is that of Orvel::ToGenValsOv except where a buffer of
// enough capacity is reused: Assign, BeginFill and WriteAt.
//
// The capacity counts only while the buffer has data; freeing the buffer drops it.
#pragma once

#include "values/ToGenValsOv.h"

class MIVOSR_API ToGenValsBufOv : private Orvel::ToGenValsOv {
public:
    ToGenValsBufOv() noexcept = default;
    // Deep copy into an exact buffer; a source without values gives only its type.
    ToGenValsBufOv(const ToGenValsBufOv& other);
    ToGenValsBufOv(Orvel::cValTypOv type, std::int32_t count, const void* data);
    // Over the caller's buffer, without copying; the capacity is at least the count. A borrowed
    // buffer is never freed here; otherwise it must come from OvNew.
    ToGenValsBufOv(Orvel::cValTypOv type, std::int32_t count, std::int32_t capacity, void* data,
                   bool borrowed);
    ToGenValsBufOv& operator=(const ToGenValsBufOv& other);

    // Copies into the present buffer when it is of that type and large enough, else into a new
    // exact one. Null data for n above 0, or no memory, leave the buffer empty and untyped.
    void Assign(Orvel::cValTypOv type, const void* data, std::int32_t n);
    // Reuses the present buffer, old contents included, when it is of that type and large
    // enough; otherwise as Orvel::ToGenValsOv::BeginFill.
    void* BeginFill(Orvel::cValTypOv type, std::int32_t n);
    // Writes in place while the values fit the capacity, growing the count.
    void WriteAt(std::int32_t position, const ToGenValsBufOv& source);
    void Free_() noexcept;
    void Swap(ToGenValsBufOv& other) noexcept;
    // Exchanges the values with a typed value array; the capacity becomes the new count.
    void SwapWith(Orvel::ToGenValsOv& other) noexcept;
    std::int32_t GetCapacity() const noexcept;
    bool operator==(const ToGenValsBufOv& other) const;

    using ToGenValsOv::CancelFill;
    using ToGenValsOv::Clear;
    using ToGenValsOv::ElementAt_;
    using ToGenValsOv::EndFill;
    using ToGenValsOv::GetAsByte;
    using ToGenValsOv::GetAsDouble;
    using ToGenValsOv::GetAsFloat;
    using ToGenValsOv::GetAsLong;
    using ToGenValsOv::GetAsLongLong;
    using ToGenValsOv::GetAsSByte;
    using ToGenValsOv::GetAsShort;
    using ToGenValsOv::GetAsULong;
    using ToGenValsOv::GetAsULongLong;
    using ToGenValsOv::GetAsUShort;
    using ToGenValsOv::GetCount;
    using ToGenValsOv::GetData;
    using ToGenValsOv::GetRange;
    using ToGenValsOv::GetReference;
    using ToGenValsOv::GetString;
    using ToGenValsOv::GetTime;
    using ToGenValsOv::GetType;
    using ToGenValsOv::ReleaseAndClear;
    using ToGenValsOv::Truncate;

private:
    // The typed value array reads its range destination through its own fields.
    friend class Orvel::ToGenValsOv;

    std::int32_t capacity_ = 0;
};
