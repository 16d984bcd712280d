// One typed parameter of an undo action: one value of a number inline, or an owned array of
// count values. Strings and times are always an owned array; instances are held through the
// log's anchors (model/ToUndoAnchorsOv.h), so a destroyed instance reads as null.
#pragma once

#include "foundation/MivosrApi.h"
#include "foundation/StringBase.h"
#include "values/ToTimeOv.h"

#include <cstdint>
#include <cstring>
#include <utility>

class ToInstOv;
class ToUndoAnchorsOv;
struct UndoAnchor;

// The undo log's own parameter type codes (not value-type codes).
enum cUndoParTypeOv : std::int16_t {
    UNDO_PAR_NONE = 0, // empty slot: a parameter that could not be stored
    UNDO_PAR_U8 = 1,
    UNDO_PAR_I16 = 2,
    UNDO_PAR_I32 = 3,
    UNDO_PAR_I64 = 4,
    UNDO_PAR_F32 = 5,
    UNDO_PAR_F64 = 6,
    UNDO_PAR_STRING = 7,
    UNDO_PAR_TIME = 8,
    UNDO_PAR_INST = 9, // ToInstOv*, not owned
    UNDO_PAR_U64 = 10,
};

// The parameter type code of an element type; UNDO_PAR_NONE for types the log does not keep.
template <class T> inline constexpr std::int16_t kUndoParOf = UNDO_PAR_NONE;
template <> inline constexpr std::int16_t kUndoParOf<std::uint8_t> = UNDO_PAR_U8;
template <> inline constexpr std::int16_t kUndoParOf<std::int16_t> = UNDO_PAR_I16;
template <> inline constexpr std::int16_t kUndoParOf<std::int32_t> = UNDO_PAR_I32;
template <> inline constexpr std::int16_t kUndoParOf<std::int64_t> = UNDO_PAR_I64;
template <> inline constexpr std::int16_t kUndoParOf<float> = UNDO_PAR_F32;
template <> inline constexpr std::int16_t kUndoParOf<double> = UNDO_PAR_F64;
template <> inline constexpr std::int16_t kUndoParOf<ko::xel::StringBase> = UNDO_PAR_STRING;
template <> inline constexpr std::int16_t kUndoParOf<Orvel::ToTimeOv> = UNDO_PAR_TIME;
template <> inline constexpr std::int16_t kUndoParOf<ToInstOv*> = UNDO_PAR_INST;
template <> inline constexpr std::int16_t kUndoParOf<std::uint64_t> = UNDO_PAR_U64;

class MIVOSR_API UndoParameter {
public:
    // An empty slot.
    UndoParameter() noexcept = default;
    // Moving leaves an empty slot behind. A parameter holds no pointer into itself, so the
    // arrays that keep parameters by value may also move them as bytes (ToUndoStepOv).
    UndoParameter(UndoParameter&& other) noexcept
        : count_(std::exchange(other.count_, 0)),
          type_(std::exchange(other.type_, std::int16_t{UNDO_PAR_NONE})) {
        std::memcpy(value_, other.value_, sizeof value_);
    }
    UndoParameter& operator=(UndoParameter&& other) noexcept {
        if (this == &other)
            return *this;
        UndoParameter old(std::move(*this));
        std::memcpy(value_, other.value_, sizeof value_);
        count_ = std::exchange(other.count_, 0);
        type_ = std::exchange(other.type_, std::int16_t{UNDO_PAR_NONE});
        return *this;
    }
    UndoParameter(const UndoParameter&) = delete;
    UndoParameter& operator=(const UndoParameter&) = delete;
    // Inline numbers own nothing; the common case costs one test.
    ~UndoParameter() {
        if (type_ != UNDO_PAR_NONE && (type_ == UNDO_PAR_INST || !IsInline_()))
            Release_();
    }

    // A copy of count values; instances are anchored in anchors. A negative count, null values
    // for a positive count or a copy that cannot be allocated give an empty slot.
    static UndoParameter Copy(const std::uint8_t* values, std::int32_t count);
    static UndoParameter Copy(const std::int16_t* values, std::int32_t count);
    static UndoParameter Copy(const std::int32_t* values, std::int32_t count);
    static UndoParameter Copy(const std::int64_t* values, std::int32_t count);
    static UndoParameter Copy(const std::uint64_t* values, std::int32_t count);
    static UndoParameter Copy(const float* values, std::int32_t count);
    static UndoParameter Copy(const double* values, std::int32_t count);
    static UndoParameter Copy(const ko::xel::StringBase* values, std::int32_t count);
    static UndoParameter Copy(const Orvel::ToTimeOv* values, std::int32_t count);
    static UndoParameter Copy(ToInstOv* const* values, std::int32_t count,
                              ToUndoAnchorsOv& anchors);

    // cUndoParTypeOv code; UNDO_PAR_NONE for an empty slot.
    std::int16_t GetType() const noexcept { return type_; }
    std::int32_t GetCount() const noexcept { return count_; }
    bool IsEmpty() const noexcept { return type_ == UNDO_PAR_NONE; }

    // Value n (1-based) of a parameter of the getter's type: a number or instance parameter of
    // count 1 answers its value whatever n. n outside 1 to count, and a parameter of another
    // type, answer 0, the empty string, the default time or null.
    std::uint8_t GetByte(std::int32_t n = 1) const noexcept;
    std::int16_t GetShort(std::int32_t n = 1) const noexcept;
    std::int32_t GetLong(std::int32_t n = 1) const noexcept;
    std::int64_t GetLongLong(std::int32_t n = 1) const noexcept;
    std::uint64_t GetULongLong(std::int32_t n = 1) const noexcept;
    float GetFloat(std::int32_t n = 1) const noexcept;
    double GetDouble(std::int32_t n = 1) const noexcept;
    ko::xel::StringBase GetString(std::int32_t n = 1) const;
    Orvel::ToTimeOv GetTime(std::int32_t n = 1) const noexcept;
    ToInstOv* GetInstance(std::int32_t n = 1) const noexcept;

    // Address of value n of a number, string or time parameter under the getter rules; null
    // where the getter answers its out-of-range value, and for instance parameters, whose
    // elements are anchors (read them with GetInstance).
    const void* ValueAt_(std::int32_t n) const noexcept;

private:
    template <class T> static UndoParameter CopyValues_(const T* values, std::int32_t count);
    // A parameter of type and count with room for its values; empty without memory.
    static UndoParameter Make_(std::int16_t type, std::int32_t count) noexcept;
    template <class T> T Get_(std::int32_t n, T outside) const;
    // Numbers and instances of count 1 live in value_; strings and times always in an array.
    bool IsInline_() const noexcept {
        return count_ == 1 && type_ != UNDO_PAR_STRING && type_ != UNDO_PAR_TIME &&
               type_ != UNDO_PAR_NONE;
    }
    // Frees the owned array and lets go of the anchors.
    void Release_() noexcept;
    void* Array_() const noexcept {
        void* array;
        std::memcpy(&array, value_, sizeof array);
        return array;
    }
    void SetPointer_(const void* pointer) noexcept;
    UndoAnchor** Anchors_() const noexcept;

    // An inline value, or the address of the owned array (of anchors for instances).
    alignas(8) unsigned char value_[8] = {};
    std::int32_t count_ = 0;
    std::int16_t type_ = UNDO_PAR_NONE;
};
