// The one body behind StringBase (UTF-16 code units) and NarrowString (bytes). A string owns one
// buffer from the task allocator and is always terminated. It keeps three pointers: begin, end
// (where the terminator sits) and limit (begin + capacity); the buffer holds capacity + 1 units.
// Constructors and assignments make exact buffers; appends grow to twice what is needed.
//
// Positions and counts are 32-bit unit numbers; npos means "up to the end" as a count and "not
// found" as a search result. Every length that enters as a 64-bit size is checked against 32 bits
// (OutOfRange). The members are compiled once inside the library for both unit types; this header
// stays free of the exception classes, which themselves hold a NarrowString.
#pragma once

#include "foundation/MemAlloc.h"
#include "foundation/MivosrApi.h"

#include <cstdint>

namespace ko::xel {

// The buffer answered by a code-page conversion, owned: the text is [First(), Last()) inside a
// buffer from MemAlloc, freed by MemFree unless a string takes it over (Release). Move-only, so
// the buffer is freed once and only by the one function that may free it.
template <class Unit> class ConvertedText_ {
public:
    ConvertedText_() noexcept = default;
    ConvertedText_(Unit* buffer, Unit* first, Unit* last) noexcept
        : buffer_(buffer), first_(first), last_(last) {}
    ConvertedText_(ConvertedText_&& other) noexcept
        : buffer_(other.buffer_), first_(other.first_), last_(other.last_) {
        other.buffer_ = nullptr;
    }
    ConvertedText_(const ConvertedText_&) = delete;
    ConvertedText_& operator=(const ConvertedText_&) = delete;
    ConvertedText_& operator=(ConvertedText_&&) = delete;
    ~ConvertedText_() { MemFree(buffer_); }

    Unit* Buffer() const noexcept { return buffer_; }
    Unit* First() const noexcept { return first_; }
    Unit* Last() const noexcept { return last_; }

    // Hands the buffer over; the holder no longer frees it.
    void Release() noexcept { buffer_ = nullptr; }

private:
    Unit* buffer_ = nullptr;
    Unit* first_ = nullptr;
    Unit* last_ = nullptr;
};

template <class Unit, class Derived> class MIVOSR_API StringCore {
public:
    using UnitType = Unit;
    static constexpr std::uint32_t npos = 0xFFFFFFFFu;

    // Empty string: a buffer of one unit holding the terminator.
    StringCore();
    StringCore(const StringCore& other);
    // Takes other's buffer; other is left empty with a fresh one-unit buffer.
    StringCore(StringCore&& other);
    // Text up to the terminator; null counts as empty.
    StringCore(const Unit* text);
    StringCore(const Unit* buffer, std::uint32_t count);
    StringCore(const Unit* first, const Unit* last);
    // min(count, s.Length() - pos) units of s from pos; pos > s.Length() throws OutOfRange2.
    StringCore(const StringCore& s, std::uint32_t pos, std::uint32_t count = npos);
    ~StringCore();

    // Access.
    const Unit* CStr() const noexcept { return begin_; }
    std::uint32_t Size() const noexcept { return static_cast<std::uint32_t>(end_ - begin_); }
    std::uint32_t Length() const noexcept { return Size(); }
    std::uint32_t Capacity() const noexcept { return static_cast<std::uint32_t>(limit_ - begin_); }
    bool IsEmpty() const noexcept { return end_ == begin_; }
    // Pointer to the unit at index; no range check.
    const Unit* At(std::uint32_t index) const noexcept { return begin_ + index; }
    Unit* At(std::uint32_t index) noexcept { return begin_ + index; }
    void Swap(StringCore& other) noexcept;

    // Assignment. Assigning a string or a C string resizes the buffer to exactly the new length
    // when it is too small or more than twice too large; otherwise the buffer is reused.
    Derived& Assign(const StringCore& s);
    Derived& Assign(const Unit* text);
    Derived& Assign(const Unit* buffer, std::uint32_t count);
    Derived& operator=(const StringCore& s) { return Assign(s); }
    Derived& operator=(StringCore&& s) noexcept {
        Swap(s);
        return static_cast<Derived&>(*this);
    }
    Derived& operator=(const Unit* text) { return Assign(text); }

    // Appending.
    Derived& Append(std::uint32_t count, Unit unit);
    Derived& Append(Unit unit) {
        if (end_ != limit_) {
            *end_ = unit;
            *++end_ = Unit();
            return static_cast<Derived&>(*this);
        }
        return Append(1, unit);
    }
    // min(count, s.Length() - pos) units of s from pos; pos > s.Length() throws OutOfRange2.
    Derived& Append(const StringCore& s, std::uint32_t pos, std::uint32_t count = npos);
    Derived& Append(const StringCore& s);
    // Text up to the terminator; null counts as empty.
    Derived& Append(const Unit* text);
    // At most count units of text, stopping early at its terminator.
    Derived& Append(const Unit* text, std::uint32_t count);
    Derived& operator+=(const StringCore& s) { return Append(s); }
    Derived& operator+=(const Unit* text) { return Append(text); }
    Derived& operator+=(Unit unit) { return Append(unit); }

    // This text followed by other, in a new exact buffer; a null C string counts as empty.
    Derived Concat(const StringCore& other) const;
    Derived Concat(const Unit* other) const;
    // The C string followed by s, in a new exact buffer.
    static Derived Concat(const Unit* text, const StringCore& s);

    // Editing. Erase removes min(count, Length() - pos) units at pos (pos > Length() throws
    // OutOfRange2) and then shrinks the buffer as an assignment does, as far as memory allows.
    Derived& Erase(std::uint32_t pos = 0, std::uint32_t count = npos);
    // Cuts the text to n units, or pads it with unit up to n units.
    Derived& Resize(std::uint32_t n, Unit unit);
    Derived Substring(std::uint32_t pos = 0, std::uint32_t count = npos) const;
    // Replaces min(count, Length() - pos) units at pos by min(count2, s.Length() - pos2) units of
    // s from pos2. Offsets past the end throw OutOfRange2; a result longer than 32 bits can count
    // throws BoundExceeded2.
    Derived& Replace(std::uint32_t pos, std::uint32_t count, const StringCore& s,
                     std::uint32_t pos2, std::uint32_t count2);
    Derived& Replace(std::uint32_t pos, std::uint32_t count, const StringCore& s);
    // Copies min(count, Length() - pos) units to buffer (no terminator) and answers that count.
    std::uint32_t CopyTo(Unit* buffer, std::uint32_t count, std::uint32_t pos = 0) const;

    // Forward searches; npos when pos >= Length() or nothing matches.
    std::uint32_t Find(Unit unit, std::uint32_t pos = 0) const noexcept;
    // An empty s is found at pos.
    std::uint32_t Find(const StringCore& s, std::uint32_t pos = 0) const noexcept;
    // An empty set never matches.
    std::uint32_t FindFirstOf(const StringCore& set, std::uint32_t pos = 0) const noexcept;
    // An empty set answers pos.
    std::uint32_t FindFirstNotOf(const StringCore& set, std::uint32_t pos = 0) const noexcept;

    // Backward searches from min(pos, Length() - 1) downwards; npos for an empty string or when
    // nothing matches.
    std::uint32_t ReverseFind(Unit unit, std::uint32_t pos = npos) const noexcept;
    // Last index <= pos at which s starts; an empty s is found at the start index.
    std::uint32_t ReverseFind(const StringCore& s, std::uint32_t pos = npos) const noexcept;
    // An empty set never matches.
    std::uint32_t FindLastOf(const StringCore& set, std::uint32_t pos = npos) const noexcept;
    std::uint32_t FindLastOf(Unit unit, std::uint32_t pos = npos) const noexcept;
    // An empty set answers the start index.
    std::uint32_t FindLastNotOf(const StringCore& set, std::uint32_t pos = npos) const noexcept;
    std::uint32_t FindLastNotOf(Unit unit, std::uint32_t pos = npos) const noexcept;

    // Code-unit order by unsigned value; a prefix sorts first. Answers -1, 0 or 1.
    int Compare(const StringCore& s) const noexcept;
    // The same order up to the terminators, as between two C strings; null counts as empty.
    int Compare(const Unit* text) const noexcept;

    // Locale-aware comparison that ignores letter case; answers -1, 0 or 1.
    int CompareNoCase(const StringCore& s) const;
    int CompareNoCase(const Unit* text) const;
    // The part (pos, count) of this string against a C string or a buffer; pos > Length()
    // throws OutOfRange2.
    int CompareNoCase(std::uint32_t pos, std::uint32_t count, const Unit* text) const;
    int CompareNoCase(std::uint32_t pos, std::uint32_t count, const Unit* buffer,
                      std::uint32_t bufferCount) const;
    // The ordering of the name maps: names that differ only in letter case are one key.
    bool LessNoCase(const StringCore& s) const;
    bool GreaterNoCase(const StringCore& s) const;
    bool EqualsNoCase(const StringCore& s) const;
    bool EqualsNoCase(const Unit* text) const;
    bool DiffersNoCase(const StringCore& s) const;
    bool DiffersNoCase(const Unit* text) const;

    friend bool operator==(const StringCore& a, const StringCore& b) noexcept {
        return a.Compare(b) == 0;
    }
    friend bool operator==(const StringCore& a, const Unit* b) noexcept {
        return a.Compare(b) == 0;
    }
    friend bool operator<(const StringCore& a, const StringCore& b) noexcept {
        return a.Compare(b) < 0;
    }
    friend Derived operator+(const StringCore& a, const StringCore& b) { return a.Concat(b); }
    friend Derived operator+(const StringCore& a, const Unit* b) { return a.Concat(b); }
    friend Derived operator+(const Unit* a, const StringCore& b) { return Concat(a, b); }

protected:
    struct ConcatTag {};
    // a followed by b, in one exact buffer.
    StringCore(ConcatTag, const Unit* a, std::uint32_t aCount, const Unit* b, std::uint32_t bCount);
    // Takes over the buffer of a conversion (a null buffer gives the empty string) and trims it
    // to an exact one; when that throws, the holder still frees the buffer.
    explicit StringCore(ConvertedText_<Unit>&& text);

private:
    // Makes an exact buffer holding count units from source; leaves the fields untouched when
    // the allocation throws.
    void InitCopy_(const Unit* source, std::uint32_t count);
    // Makes room for added more units, growing to twice what is needed (or exactly what is
    // needed when that is all memory allows). Leaves the string as it was when it throws.
    void Grow_(std::uint32_t added);
    // Appends count units from source, which may lie inside this string's own buffer.
    void AppendUnits_(const Unit* source, std::uint32_t count);
    // Sets the text to count units from source (which may lie inside the own buffer), resizing
    // the buffer by the shrink rule.
    void AssignUnits_(const Unit* source, std::uint32_t count);
    // Resizes the buffer to exactly Length() units when it is more than twice too large; a
    // failed reallocation keeps the larger buffer.
    void ShrinkToFit_() noexcept;
    // Throws OutOfRange2 "String offset out of range" when pos > length.
    static void CheckOffset_(std::uint32_t pos, std::uint32_t length);
    // Units that follow pos, at most count.
    static std::uint32_t Clamp_(std::uint32_t pos, std::uint32_t count,
                                std::uint32_t length) noexcept {
        return count < length - pos ? count : length - pos;
    }
    // Whether p points into this string's own buffer.
    bool Owns_(const Unit* p) const noexcept {
        const auto at = reinterpret_cast<std::uintptr_t>(p);
        return at >= reinterpret_cast<std::uintptr_t>(begin_) &&
               at <= reinterpret_cast<std::uintptr_t>(limit_);
    }

    Unit* begin_;
    Unit* end_;
    Unit* limit_;
};

} // namespace ko::xel
