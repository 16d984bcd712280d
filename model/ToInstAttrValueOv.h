// One instance attribute: a value type fixed when the name was added, at most one value of that
// type, and the set and modified flags. Numbers live in the record; a time or a text lives in a
// heap copy on the task allocator that the record owns.
#pragma once

#include "foundation/MivosrApi.h"
#include "foundation/StringBase.h"
#include "values/ErrCodeOv.h"
#include "values/ToTimeOv.h"
#include "values/ValTypOv.h"

#include <cstdint>

class MIVOSR_API ToInstAttrValueOv {
public:
    // No value, modified.
    explicit ToInstAttrValueOv(Orvel::cValTypOv type) noexcept : type_(type) {}
    ToInstAttrValueOv(const ToInstAttrValueOv&) = delete;
    ToInstAttrValueOv& operator=(const ToInstAttrValueOv&) = delete;
    ~ToInstAttrValueOv() { FreeValue_(); }

    // Whether a name of this type may be added: types 0, 4 and 9 to 13 may not.
    static bool IsTypeAccepted(Orvel::cValTypOv type) noexcept;
    // Whether records of this type keep a value: types 1 to 3 and 5 to 8. Other accepted types
    // keep nothing, yet setting marks them set.
    static bool HoldsContent(Orvel::cValTypOv type) noexcept;

    // Stores the value that value points to, in the record's type, and marks the record set and
    // modified. A time or text is copied before the old copy is freed: 81 when the copy cannot
    // be made, and the record stays as it was.
    Orvel::cErrCodeOv Set(const void* value);
    // Copies the value out in the record's type: 26 without a value, 81 when a text cannot be
    // copied. Types without content copy nothing and answer 0.
    Orvel::cErrCodeOv Get(void* out) const;
    // The stored value in the record's type, for reading in place; null without a value. A
    // record without content reads as a zero cell.
    const void* ValuePointer() const noexcept;

    Orvel::cValTypOv GetType() const noexcept { return type_; }
    bool IsSet() const noexcept { return set_ != 0; }
    bool IsModified() const noexcept { return modified_ != 0; }
    void SetModified() noexcept { modified_ = 1; }
    void UnsetModified() noexcept { modified_ = 0; }
    // Frees the value and clears the set flag; the modified flag stays.
    void UnSet() noexcept;

private:
    void FreeValue_() noexcept;

    Orvel::cValTypOv type_;
    union {
        std::uint8_t byte;
        std::int16_t shortValue;
        std::int32_t longValue;
        float floatValue;
        double doubleValue;
        Orvel::ToTimeOv* time;     // owned heap copy, or null
        ko::xel::StringBase* text; // owned heap copy, or null
        std::uint64_t cell;
    } value_{.cell = 0};
    std::uint8_t set_ = 0;
    std::uint8_t modified_ = 1;
};
