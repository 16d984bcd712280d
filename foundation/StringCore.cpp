/*
 * Owns the buffer behind both string types and does their building, editing, searching and
 * comparing for char and char16_t alike. begin_, end_ and limit_ describe one block: the text runs
 * to end_, where the terminator stands, and limit_ marks the capacity, with one more unit
 * allocated past it. Editing relies on Grow_ for room, while AppendUnits_ and AssignUnits_ also
 * accept sources inside the string's own text. Searches and comparisons only read the block. Text
 * from a code page converter enters through ConvertText_ and the ConvertedText_ constructor.
 */
#include "foundation/StringCore.h"

#include "foundation/ConvertText.h"
#include "foundation/Exception.h"
#include "foundation/MemAlloc.h"
#include "foundation/NarrowString.h"
#include "foundation/SafeInteger.h"
#include "foundation/StringBase.h"
#include "foundation/osdep/CompareNoCase.h"

#include <cstddef>
#include <string>
#include <utility>

namespace ko::xel {

namespace {

template <class Unit> using Traits = std::char_traits<Unit>;

// Bytes of a buffer for capacity units plus the terminator, checked against 32 bits.
template <class Unit> std::uint32_t BufferBytes(std::uint32_t capacity) {
    // For char16_t a capacity of 0x7FFFFFFE gives 0x7FFFFFFF * 2 = 0xFFFFFFFE bytes, while
    // 0x7FFFFFFF gives 0x80000000 * 2 and throws OutOfRange.
    return SafeInteger(capacity).Add(1).Multiply(sizeof(Unit)).Value();
}

// Length of a C string, checked against 32 bits; null counts as empty.
template <class Unit> std::uint32_t TextLength(const Unit* text) {
    return text ? SafeInteger::FromSize(Traits<Unit>::length(text)).Value() : 0;
}

// Length of a C string, reading at most count units.
template <class Unit> std::uint32_t BoundedLength(const Unit* text, std::uint32_t count) noexcept {
    std::uint32_t n = 0;
    // The count is tested before the unit is read, so text needs no terminator within its first
    // count units.
    if (text)
        while (n < count && text[n] != Unit())
            ++n;
    return n;
}

// Code-unit order as -1, 0 or 1: the first differing unit decides, else the shorter text is less.
template <class Unit>
int UnitOrderSign(const Unit* a, std::size_t aCount, const Unit* b, std::size_t bCount) noexcept {
    // Units are ordered as unsigned values, for char too, so byte 0xE9 comes after 'z'. "ab"
    // against "abc" compares two equal units and then gives -1 because 2 < 3.
    const int r = Traits<Unit>::compare(a, b, aCount < bCount ? aCount : bCount);
    if (r != 0)
        return r < 0 ? -1 : 1;
    return aCount < bCount ? -1 : (aCount > bCount ? 1 : 0);
}

template <class Unit> bool InSet(const Unit* set, std::uint32_t setCount, Unit unit) noexcept {
    return Traits<Unit>::find(set, setCount, unit) != nullptr;
}

// First index in [pos, length) whose unit satisfies match.
template <class Unit, class Match>
std::uint32_t ScanForward(const Unit* text, std::uint32_t length, std::uint32_t pos,
                          Match match) noexcept {
    for (std::uint32_t i = pos; i < length; ++i)
        if (match(text[i]))
            return i;
    return 0xFFFFFFFFu;
}

// Starting at min(pos, length - 1) and going down, the first index whose unit satisfies match.
template <class Unit, class Match>
std::uint32_t ScanBackward(const Unit* text, std::uint32_t length, std::uint32_t pos,
                           Match match) noexcept {
    if (length == 0)
        return 0xFFFFFFFFu;
    // The loop has no condition because an unsigned i is never below 0; the test for index 0 must
    // come before the decrement, which would wrap. With length 5 and pos 9 the scan starts at 4.
    for (std::uint32_t i = pos < length ? pos : length - 1;; --i) {
        if (match(text[i]))
            return i;
        if (i == 0)
            return 0xFFFFFFFFu;
    }
}

} // namespace

// An empty string also owns a block, of one unit for the terminator, so the other methods can read
// begin_ without a null test.
template <class Unit, class Derived> StringCore<Unit, Derived>::StringCore() {
    InitCopy_(nullptr, 0);
}

template <class Unit, class Derived>
StringCore<Unit, Derived>::StringCore(const StringCore& other) {
    InitCopy_(other.begin_, other.Size());
}

// Delegating first gives this object an empty block, which the swap hands to other: the moved-from
// string stays a usable empty string, at the price of one allocation.
template <class Unit, class Derived>
StringCore<Unit, Derived>::StringCore(StringCore&& other) : StringCore() {
    Swap(other);
}

template <class Unit, class Derived> StringCore<Unit, Derived>::StringCore(const Unit* text) {
    InitCopy_(text, TextLength(text));
}

// Takes exactly count units, including zeros among them, unlike Append(text, count), which stops
// at the first zero.
template <class Unit, class Derived>
StringCore<Unit, Derived>::StringCore(const Unit* buffer, std::uint32_t count) {
    InitCopy_(buffer, count);
}

template <class Unit, class Derived>
StringCore<Unit, Derived>::StringCore(const Unit* first, const Unit* last) {
    // A reversed range has a negative difference, which becomes a huge size_t and throws
    // OutOfRange.
    InitCopy_(first, SafeInteger::FromSize(static_cast<std::size_t>(last - first)).Value());
}

template <class Unit, class Derived>
StringCore<Unit, Derived>::StringCore(const StringCore& s, std::uint32_t pos, std::uint32_t count) {
    CheckOffset_(pos, s.Size());
    InitCopy_(s.begin_ + pos, Clamp_(pos, count, s.Size()));
}

template <class Unit, class Derived>
StringCore<Unit, Derived>::StringCore(ConcatTag, const Unit* a, std::uint32_t aCount, const Unit* b,
                                      std::uint32_t bCount) {
    const std::uint32_t length = SafeInteger(aCount).Add(bCount).Value();
    begin_ = static_cast<Unit*>(MemAlloc(BufferBytes<Unit>(length)));
    Traits<Unit>::copy(begin_, a, aCount);
    Traits<Unit>::copy(begin_ + aCount, b, bCount);
    end_ = limit_ = begin_ + length;
    *end_ = Unit();
}

template <class Unit, class Derived>
StringCore<Unit, Derived>::StringCore(ConvertedText_<Unit>&& text) {
    // ConvertText_ returns no buffer for an empty range; the string still needs a block for its
    // terminator.
    if (!text.Buffer()) {
        InitCopy_(nullptr, 0);
        return;
    }
    const std::uint32_t length =
        SafeInteger::FromSize(static_cast<std::size_t>(text.Last() - text.First())).Value();
    // The text may start inside its buffer, so it is moved to the front before the reallocation
    // cuts the block to length + 1 units; the other way round its tail could be lost.
    Traits<Unit>::move(text.Buffer(), text.First(), length);
    begin_ = static_cast<Unit*>(MemRealloc(text.Buffer(), BufferBytes<Unit>(length)));
    // Ownership passes only now: if BufferBytes throws above, text still holds the buffer.
    text.Release();
    end_ = limit_ = begin_ + length;
    *end_ = Unit();
}

template <class Unit, class Derived> StringCore<Unit, Derived>::~StringCore() {
    MemFree(begin_);
    begin_ = nullptr;
}

template <class Unit, class Derived>
void StringCore<Unit, Derived>::Swap(StringCore& other) noexcept {
    std::swap(begin_, other.begin_);
    std::swap(end_, other.end_);
    std::swap(limit_, other.limit_);
}

// For objects without a block: the pointers are overwritten and no old block is freed. The
// capacity is exactly count, so the next append has to grow.
template <class Unit, class Derived>
void StringCore<Unit, Derived>::InitCopy_(const Unit* source, std::uint32_t count) {
    Unit* buffer = static_cast<Unit*>(MemAlloc(BufferBytes<Unit>(count)));
    Traits<Unit>::copy(buffer, source, count);
    begin_ = buffer;
    end_ = limit_ = buffer + count;
    *end_ = Unit();
}

template <class Unit, class Derived> void StringCore<Unit, Derived>::Grow_(std::uint32_t added) {
    const std::uint32_t length = Size();
    // Checked before anything changes, so a total beyond 32 bits throws with the text intact.
    const std::uint32_t needed = SafeInteger(length).Add(added).Value();
    if (needed <= Capacity())
        return;
    // Twice what is needed, so that appending one unit at a time stays linear; when that does
    // not fit 32 bits or memory is short, exactly what is needed.
    Unit* grown = nullptr;
    std::uint32_t capacity = 0;
    try {
        // For length 10 and one added unit, 11 is doubled to 22. With char16_t, 0x40000000 units
        // double to 0x80000000, whose byte count overflows; the throw lands in the empty handler
        // and grown stays null.
        capacity = SafeInteger(needed).Double().Value();
        grown = static_cast<Unit*>(MemReallocPlain(begin_, BufferBytes<Unit>(capacity)));
    } catch (const exception::OutOfRange&) {
    }
    if (!grown) {
        capacity = needed;
        grown = static_cast<Unit*>(MemRealloc(begin_, BufferBytes<Unit>(needed)));
    }
    // The block may have moved, so all three pointers are rebuilt. end_ still marks the old
    // length; callers advance it once the new units are written.
    begin_ = grown;
    end_ = grown + length;
    limit_ = grown + capacity;
}

template <class Unit, class Derived>
void StringCore<Unit, Derived>::AppendUnits_(const Unit* source, std::uint32_t count) {
    if (count == 0)
        return;
    if (Owns_(source)) {
        // Growing may move the buffer: read the source from where it is afterwards.
        const std::size_t offset = static_cast<std::size_t>(source - begin_);
        Grow_(count);
        source = begin_ + offset;
    } else {
        Grow_(count);
    }
    // copy is enough: a source within our text ends at or before end_, where the destination
    // begins.
    Traits<Unit>::copy(end_, source, count);
    end_ += count;
    *end_ = Unit();
}

template <class Unit, class Derived>
void StringCore<Unit, Derived>::AssignUnits_(const Unit* source, std::uint32_t count) {
    if (Capacity() < count) {
        // A source this long cannot lie in our own buffer.
        StringCore fresh(source, count);
        // The old block goes to fresh and is freed with it; had its construction thrown, the text
        // would be untouched.
        Swap(fresh);
        return;
    }
    // The source may be part of our own text: move, never copy.
    Traits<Unit>::move(begin_, source, count);
    end_ = begin_ + count;
    *end_ = Unit();
    // Runs last because the reallocation carries over only length + 1 units and so needs end_ and
    // the terminator in place.
    ShrinkToFit_();
}

template <class Unit, class Derived> void StringCore<Unit, Derived>::ShrinkToFit_() noexcept {
    const std::uint32_t length = Size();
    // With capacity 10, length 5 stays and length 4 shrinks. Grow_ doubles what is needed, so a
    // block it has just enlarged that way is exactly half full once written and is not cut back at
    // once. The 64-bit product keeps a length of 0x80000000 or more from wrapping.
    if (2 * std::uint64_t{length} >= Capacity())
        return;
    // Shrinking is best effort: a failed reallocation keeps the larger buffer and the text.
    if (Unit* shrunk =
            static_cast<Unit*>(MemReallocPlain(begin_, (std::size_t{length} + 1) * sizeof(Unit)))) {
        begin_ = shrunk;
        end_ = limit_ = shrunk + length;
    }
}

// pos equal to length is allowed: it names the end of the text, from which an empty part can be
// taken.
template <class Unit, class Derived>
void StringCore<Unit, Derived>::CheckOffset_(std::uint32_t pos, std::uint32_t length) {
    if (pos > length)
        throw exception::OutOfRange2(NarrowString("String offset out of range"), "StringCore.cpp",
                                     __LINE__);
}

template <class Unit, class Derived>
Derived& StringCore<Unit, Derived>::Assign(const StringCore& s) {
    // Each live string has its own block, so an equal begin_ means self-assignment.
    if (s.begin_ != begin_)
        AssignUnits_(s.begin_, s.Size());
    return static_cast<Derived&>(*this);
}

template <class Unit, class Derived> Derived& StringCore<Unit, Derived>::Assign(const Unit* text) {
    if (text != begin_)
        AssignUnits_(text, TextLength(text));
    return static_cast<Derived&>(*this);
}

template <class Unit, class Derived>
Derived& StringCore<Unit, Derived>::Assign(const Unit* buffer, std::uint32_t count) {
    // Both must match for a no-op: our own begin_ with a smaller count cuts the text, so "abcdef"
    // with 3 becomes "abc".
    if (buffer != begin_ || count != Size())
        AssignUnits_(buffer, count);
    return static_cast<Derived&>(*this);
}

template <class Unit, class Derived>
Derived& StringCore<Unit, Derived>::Append(std::uint32_t count, Unit unit) {
    if (count != 0) {
        Grow_(count);
        Traits<Unit>::assign(end_, count, unit);
        end_ += count;
        *end_ = Unit();
    }
    return static_cast<Derived&>(*this);
}

template <class Unit, class Derived>
Derived& StringCore<Unit, Derived>::Append(const StringCore& s, std::uint32_t pos,
                                           std::uint32_t count) {
    // s may be this very string: AppendUnits_ locates the source again after growth.
    CheckOffset_(pos, s.Size());
    AppendUnits_(s.begin_ + pos, Clamp_(pos, count, s.Size()));
    return static_cast<Derived&>(*this);
}

template <class Unit, class Derived>
Derived& StringCore<Unit, Derived>::Append(const StringCore& s) {
    AppendUnits_(s.begin_, s.Size());
    return static_cast<Derived&>(*this);
}

template <class Unit, class Derived> Derived& StringCore<Unit, Derived>::Append(const Unit* text) {
    AppendUnits_(text, TextLength(text));
    return static_cast<Derived&>(*this);
}

template <class Unit, class Derived>
Derived& StringCore<Unit, Derived>::Append(const Unit* text, std::uint32_t count) {
    // At most count units are taken, fewer when a terminator comes first: "ab" with count 5
    // appends 2.
    AppendUnits_(text, BoundedLength(text, count));
    return static_cast<Derived&>(*this);
}

template <class Unit, class Derived>
Derived StringCore<Unit, Derived>::Concat(const StringCore& other) const {
    return Derived(ConcatTag{}, begin_, Size(), other.begin_, other.Size());
}

template <class Unit, class Derived>
Derived StringCore<Unit, Derived>::Concat(const Unit* other) const {
    return Derived(ConcatTag{}, begin_, Size(), other, TextLength(other));
}

template <class Unit, class Derived>
Derived StringCore<Unit, Derived>::Concat(const Unit* text, const StringCore& s) {
    return Derived(ConcatTag{}, text, TextLength(text), s.begin_, s.Size());
}

template <class Unit, class Derived>
Derived& StringCore<Unit, Derived>::Erase(std::uint32_t pos, std::uint32_t count) {
    const std::uint32_t length = Size();
    CheckOffset_(pos, length);
    // For "abcdef", pos 1 and count 2, the move takes 6 - 1 - 2 + 1 = 4 units to index 1 and
    // leaves "adef".
    const std::uint32_t erased = Clamp_(pos, count, length);
    if (erased != 0) {
        // The terminator moves with the tail.
        Traits<Unit>::move(begin_ + pos, begin_ + pos + erased, length - pos - erased + 1);
        end_ -= erased;
    }
    // Runs even when nothing was erased, so pointers into the text may be stale after any
    // successful call.
    ShrinkToFit_();
    return static_cast<Derived&>(*this);
}

template <class Unit, class Derived>
Derived& StringCore<Unit, Derived>::Resize(std::uint32_t n, Unit unit) {
    const std::uint32_t length = Size();
    // Cutting may shrink the block; an n equal to the length appends 0 units and changes nothing.
    if (n < length)
        return Erase(n);
    return Append(n - length, unit);
}

template <class Unit, class Derived>
Derived StringCore<Unit, Derived>::Substring(std::uint32_t pos, std::uint32_t count) const {
    CheckOffset_(pos, Size());
    // Called for its throw, since the constructor would silently clamp such a count: pos 5 with
    // count 0xFFFFFFFE throws OutOfRange, while npos asks for the rest of the text.
    if (count != npos)
        SafeInteger(pos).AddAssign(count);
    return Derived(*this, pos, count);
}

template <class Unit, class Derived>
Derived& StringCore<Unit, Derived>::Replace(std::uint32_t pos, std::uint32_t count,
                                            const StringCore& s, std::uint32_t pos2,
                                            std::uint32_t count2) {
    const std::uint32_t length = Size();
    CheckOffset_(pos, length);
    CheckOffset_(pos2, s.Size());
    const std::uint32_t removed = Clamp_(pos, count, length);
    const std::uint32_t inserted = Clamp_(pos2, count2, s.Size());
    // Counted in 64 bits so that the sum cannot wrap before the test. The checks come before the
    // first write, so a throw here leaves the text as it was.
    const std::uint64_t result = std::uint64_t{length} - removed + inserted;
    if (result > 0xFFFFFFFFu)
        throw exception::BoundExceeded2(NarrowString("Resulting string too large"),
                                        "StringCore.cpp", __LINE__);
    if (&s == this) {
        // The text to insert would move under our feet: take a copy first.
        const StringCore part(s, pos2, inserted);
        // part is a different object, so the recursion goes one level deep.
        return Replace(pos, removed, part, 0, inserted);
    }
    // Only the net gain needs room. In "abcdef", replacing 2 units at pos 1 by "XYZW" grows by 2,
    // moves 4 units, the terminator among them, from index 3 to 5 and gives "aXYZWdef".
    if (inserted > removed)
        Grow_(inserted - removed);
    Traits<Unit>::move(begin_ + pos + inserted, begin_ + pos + removed, length - pos - removed + 1);
    // The tail has to be out of the way first, or a longer insertion would overwrite it. copy is
    // enough because s has another block.
    Traits<Unit>::copy(begin_ + pos, s.begin_ + pos2, inserted);
    end_ = begin_ + result;
    return static_cast<Derived&>(*this);
}

template <class Unit, class Derived>
Derived& StringCore<Unit, Derived>::Replace(std::uint32_t pos, std::uint32_t count,
                                            const StringCore& s) {
    return Replace(pos, count, s, 0, npos);
}

template <class Unit, class Derived>
std::uint32_t StringCore<Unit, Derived>::CopyTo(Unit* buffer, std::uint32_t count,
                                                std::uint32_t pos) const {
    CheckOffset_(pos, Size());
    const std::uint32_t copied = Clamp_(pos, count, Size());
    // No terminator is written, so the caller has to go by the returned count.
    Traits<Unit>::copy(buffer, begin_ + pos, copied);
    return copied;
}

template <class Unit, class Derived>
std::uint32_t StringCore<Unit, Derived>::Find(Unit unit, std::uint32_t pos) const noexcept {
    const std::uint32_t length = Size();
    // Without this test length - pos would wrap.
    if (pos >= length)
        return npos;
    const Unit* found = Traits<Unit>::find(begin_ + pos, length - pos, unit);
    return found ? static_cast<std::uint32_t>(found - begin_) : npos;
}

template <class Unit, class Derived>
std::uint32_t StringCore<Unit, Derived>::Find(const StringCore& s,
                                              std::uint32_t pos) const noexcept {
    const std::uint32_t length = Size();
    const std::uint32_t n = s.Size();
    // The order of the tests decides the empty cases: an empty s is found at pos, but only when
    // pos is before the end, so an empty text never contains it.
    if (pos >= length)
        return npos;
    if (n == 0)
        return pos;
    if (n > length - pos)
        return npos;
    // Jump to each occurrence of the first unit, then compare the rest.
    const std::uint32_t lastStart = length - n;
    for (std::uint32_t i = pos; i <= lastStart; ++i) {
        // The search for the first unit stops at lastStart, so the n - 1 units compared afterwards
        // stay inside the text. For "ab" in "aabab" lastStart is 3: index 0 fails on its second
        // unit, then index 1 matches.
        const Unit* first = Traits<Unit>::find(begin_ + i, lastStart - i + 1, s.begin_[0]);
        if (!first)
            return npos;
        i = static_cast<std::uint32_t>(first - begin_);
        if (Traits<Unit>::compare(first + 1, s.begin_ + 1, n - 1) == 0)
            return i;
    }
    return npos;
}

template <class Unit, class Derived>
std::uint32_t StringCore<Unit, Derived>::FindFirstOf(const StringCore& set,
                                                     std::uint32_t pos) const noexcept {
    const std::uint32_t n = set.Size();
    return ScanForward(begin_, Size(), pos, [&](Unit u) { return InSet(set.begin_, n, u); });
}

template <class Unit, class Derived>
std::uint32_t StringCore<Unit, Derived>::FindFirstNotOf(const StringCore& set,
                                                        std::uint32_t pos) const noexcept {
    const std::uint32_t n = set.Size();
    // With an empty set the first unit tried matches, so pos itself is returned if it lies in the
    // text.
    return ScanForward(begin_, Size(), pos, [&](Unit u) { return !InSet(set.begin_, n, u); });
}

template <class Unit, class Derived>
std::uint32_t StringCore<Unit, Derived>::ReverseFind(Unit unit, std::uint32_t pos) const noexcept {
    return ScanBackward(begin_, Size(), pos, [unit](Unit u) { return u == unit; });
}

template <class Unit, class Derived>
std::uint32_t StringCore<Unit, Derived>::ReverseFind(const StringCore& s,
                                                     std::uint32_t pos) const noexcept {
    const std::uint32_t length = Size();
    const std::uint32_t n = s.Size();
    // n > length has to be excluded before length - n is computed below. An empty text gives npos
    // even for an empty s.
    if (length == 0 || n > length)
        return npos;
    if (n == 0)
        return pos < length ? pos : length - 1;
    // pos limits where a match starts, not where it ends. For "bc" in "abcabc" a large pos starts
    // at 6 - 2 = 4 and returns 4, while pos 3 goes down to 1.
    for (std::uint32_t i = pos < length - n ? pos : length - n;; --i) {
        if (Traits<Unit>::compare(begin_ + i, s.begin_, n) == 0)
            return i;
        if (i == 0)
            return npos;
    }
}

template <class Unit, class Derived>
std::uint32_t StringCore<Unit, Derived>::FindLastOf(const StringCore& set,
                                                    std::uint32_t pos) const noexcept {
    const std::uint32_t n = set.Size();
    return ScanBackward(begin_, Size(), pos, [&](Unit u) { return InSet(set.begin_, n, u); });
}

template <class Unit, class Derived>
std::uint32_t StringCore<Unit, Derived>::FindLastOf(Unit unit, std::uint32_t pos) const noexcept {
    return ReverseFind(unit, pos);
}

template <class Unit, class Derived>
std::uint32_t StringCore<Unit, Derived>::FindLastNotOf(const StringCore& set,
                                                       std::uint32_t pos) const noexcept {
    const std::uint32_t n = set.Size();
    // For "ab  " and a set holding the space, a scan from the end passes indices 3 and 2 and
    // returns 1.
    return ScanBackward(begin_, Size(), pos, [&](Unit u) { return !InSet(set.begin_, n, u); });
}

template <class Unit, class Derived>
std::uint32_t StringCore<Unit, Derived>::FindLastNotOf(Unit unit,
                                                       std::uint32_t pos) const noexcept {
    return ScanBackward(begin_, Size(), pos, [unit](Unit u) { return u != unit; });
}

template <class Unit, class Derived>
int StringCore<Unit, Derived>::Compare(const StringCore& s) const noexcept {
    // Zeros inside either text count as ordinary units here, unlike in the overload for C strings.
    return UnitOrderSign(begin_, Size(), s.begin_, s.Size());
}

template <class Unit, class Derived>
int StringCore<Unit, Derived>::Compare(const Unit* text) const noexcept {
    // As two C strings compare: a unit 0 inside this text ends it too. Our own text is always
    // terminated, so the scan stops at the first difference or terminator of either side.
    const Unit empty = Unit();
    const Unit* a = begin_;
    const Unit* b = text ? text : &empty;
    for (; *a == *b; ++a, ++b)
        if (*a == Unit())
            return 0;
    return Traits<Unit>::lt(*a, *b) ? -1 : 1;
}

template <class Unit, class Derived>
int StringCore<Unit, Derived>::CompareNoCase(const StringCore& s) const {
    return osdep::CompareNoCase(begin_, end_, s.begin_, s.end_);
}

template <class Unit, class Derived>
int StringCore<Unit, Derived>::CompareNoCase(const Unit* text) const {
    const Unit empty = Unit();
    return osdep::CompareNoCase(begin_, text ? text : &empty);
}

template <class Unit, class Derived>
int StringCore<Unit, Derived>::CompareNoCase(std::uint32_t pos, std::uint32_t count,
                                             const Unit* text) const {
    return CompareNoCase(pos, count, text, TextLength(text));
}

template <class Unit, class Derived>
int StringCore<Unit, Derived>::CompareNoCase(std::uint32_t pos, std::uint32_t count,
                                             const Unit* buffer, std::uint32_t bufferCount) const {
    CheckOffset_(pos, Size());
    const Unit* first = begin_ + pos;
    // Only the range in this text is checked and clamped; buffer has to hold bufferCount units.
    return osdep::CompareNoCase(first, first + Clamp_(pos, count, Size()), buffer,
                                buffer + bufferCount);
}

template <class Unit, class Derived>
bool StringCore<Unit, Derived>::LessNoCase(const StringCore& s) const {
    return CompareNoCase(s) < 0;
}

template <class Unit, class Derived>
bool StringCore<Unit, Derived>::GreaterNoCase(const StringCore& s) const {
    return CompareNoCase(s) > 0;
}

template <class Unit, class Derived>
bool StringCore<Unit, Derived>::EqualsNoCase(const StringCore& s) const {
    return CompareNoCase(s) == 0;
}

template <class Unit, class Derived>
bool StringCore<Unit, Derived>::EqualsNoCase(const Unit* text) const {
    return CompareNoCase(text) == 0;
}

template <class Unit, class Derived>
bool StringCore<Unit, Derived>::DiffersNoCase(const StringCore& s) const {
    return CompareNoCase(s) != 0;
}

template <class Unit, class Derived>
bool StringCore<Unit, Derived>::DiffersNoCase(const Unit* text) const {
    return CompareNoCase(text) != 0;
}

template <class Unit, class Source>
ConvertedText_<Unit> ConvertText_(const Source* first, const Source* last, const char* codePage,
                                  Unit* (*convert)(const Source*, const Source*, const char*,
                                                   Unit**, Unit**)) {
    // Called for its throw: sources over 0xFFFFFFFF units and reversed ranges stop here.
    SafeInteger::FromSize(static_cast<std::size_t>(last - first));
    // Two null pointers leave here too. The code page name is not looked at for an empty text.
    if (first == last)
        return {};
    Unit* textFirst = nullptr;
    Unit* textLast = nullptr;
    Unit* buffer = convert(first, last, codePage, &textFirst, &textLast);
    // The text may be only part of the buffer, so the start of the buffer goes along for the
    // constructor that reallocates it.
    return {buffer, textFirst, textLast};
}

// The instantiations have to follow the member definitions: a member defined below them would not
// be instantiated here. The headers declare both classes extern, so their users link against this
// code.
template class StringCore<char16_t, StringBase>;
template class StringCore<char, NarrowString>;
template ConvertedText_<char16_t> ConvertText_(const char*, const char*, const char*,
                                               char16_t* (*)(const char*, const char*, const char*,
                                                             char16_t**, char16_t**));
template ConvertedText_<char> ConvertText_(const char16_t*, const char16_t*, const char*,
                                           char* (*)(const char16_t*, const char16_t*, const char*,
                                                     char**, char**));

} // namespace ko::xel
