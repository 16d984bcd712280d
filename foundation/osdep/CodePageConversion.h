// Inside the OS layer only: the one conversion routine behind WideToAnsi (UTF-16 to a code page)
// and AnsiToWide (a code page to UTF-16). ASCII text is copied by hand where the code page maps
// those characters to themselves; anything else goes through the code page's cached ICU
// converter, which writes "?" for what it cannot map. Results live in a terminated buffer from
// MemAlloc.
#pragma once

#include "foundation/MemAlloc.h"
#include "foundation/osdep/CodePage.h"
#include "foundation/osdep/OSException.h"

#include <unicode/ucnv.h>

#include <algorithm>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <type_traits>

namespace ko::xel::osdep {

// The cached ICU converter of one code page, and the ASCII characters it maps to themselves in
// both directions: text made only of those needs no converter call. controlsSwapped: the
// converter swaps the control codes 0x1A, 0x1C and 0x7F (ICU's windows-31j does), which the
// code page maps unchanged, so each result is put right.
struct CodePageConverter {
    UConverter* converter = nullptr;
    std::bitset<128> asciiUnchanged;
    bool controlsSwapped = false;
};

// The converter of a code page that _GetCodePageID answered, opened on first use. Throws WinError
// 1113 when ICU cannot open it.
CodePageConverter& ConverterOf(std::uint32_t codePage);

namespace conversion_ {

// The longest stretch of input or output handed to one ICU call, well inside ICU's own limits
// (it refuses more than 2^30 units at once).
constexpr std::size_t kMaxChunk = std::size_t{1} << 29;

// The control codes a swapping converter exchanges.
constexpr int kSwappedControls[] = {0x1A, 0x1C, 0x7F};

// The ICU calls of one direction, and what a swapping converter writes for kSwappedControls.
template <class In, class Out> struct Direction;

template <> struct Direction<char16_t, char> {
    static constexpr int kSwapped[] = {0x7F, 0x1A, 0x1C};
    static constexpr auto Step = &ucnv_fromUnicode;
    static void Reset(UConverter* converter) noexcept { ucnv_resetFromUnicode(converter); }
    // Enough for every unit; the buffer grows if a stateful code page needs more.
    static std::size_t Guess(UConverter* converter, std::size_t count) noexcept {
        return count * static_cast<std::size_t>(ucnv_getMaxCharSize(converter));
    }
};

template <> struct Direction<char, char16_t> {
    static constexpr int kSwapped[] = {0x1C, 0x7F, 0x1A};
    static constexpr auto Step = &ucnv_toUnicode;
    static void Reset(UConverter* converter) noexcept { ucnv_resetToUnicode(converter); }
    static std::size_t Guess(UConverter*, std::size_t count) noexcept { return count; }
};

// A terminated result buffer from MemAlloc with room for a number of units; freed unless
// released.
template <class Unit> class ResultBuffer {
public:
    explicit ResultBuffer(std::size_t capacity)
        : data_(static_cast<Unit*>(MemAlloc(Bytes(capacity)))), capacity_(capacity) {}
    ResultBuffer(const ResultBuffer&) = delete;
    ResultBuffer& operator=(const ResultBuffer&) = delete;
    ~ResultBuffer() { MemFree(data_); }

    Unit* Data() const noexcept { return data_; }
    Unit* End() const noexcept { return data_ + capacity_; }

    // Doubles the room; answers where the write position now is.
    Unit* Grow(Unit* position) {
        const std::size_t used = static_cast<std::size_t>(position - data_);
        const std::size_t capacity = capacity_ * 2;
        if (capacity / 2 != capacity_)
            throw BadAlloc();
        data_ = static_cast<Unit*>(MemRealloc(data_, Bytes(capacity)));
        capacity_ = capacity;
        return data_ + used;
    }

    // Hands the buffer over holding length units and a terminator; unused room is given back
    // where the allocator can do so.
    Unit* Release(std::size_t length, Unit** outFirst, Unit** outLast) noexcept {
        if (length < capacity_)
            if (void* smaller = MemReallocPlain(data_, (length + 1) * sizeof(Unit)))
                data_ = static_cast<Unit*>(smaller);
        Unit* result = data_;
        data_ = nullptr;
        result[length] = Unit();
        if (outFirst)
            *outFirst = result;
        if (outLast)
            *outLast = result + length;
        return result;
    }

private:
    // Bytes for capacity units and the terminator; a count that cannot be allocated fails as
    // the allocation would.
    static std::size_t Bytes(std::size_t capacity) {
        if (capacity >= SIZE_MAX / sizeof(Unit))
            throw BadAlloc();
        return (capacity + 1) * sizeof(Unit);
    }

    Unit* data_;
    std::size_t capacity_;
};

template <class In>
bool PassesUnchanged(const In* first, const In* last, const std::bitset<128>& unchanged) noexcept {
    using Code = std::make_unsigned_t<In>;
    for (const In* p = first; p != last; ++p) {
        const Code code = static_cast<Code>(*p);
        if (code >= 0x80 || !unchanged[code])
            return false;
    }
    return true;
}

// Swaps the control codes back. Nothing else converts to them, and a multibyte character never
// holds their bytes, so each one found stands for its swapped partner.
template <class In, class Out> void RestoreSwappedControls(Out* first, Out* last) noexcept {
    using Code = std::make_unsigned_t<Out>;
    for (Out* p = first; p != last; ++p)
        for (std::size_t k = 0; k < std::size(kSwappedControls); ++k)
            if (static_cast<Code>(*p) == Direction<In, Out>::kSwapped[k]) {
                *p = static_cast<Out>(kSwappedControls[k]);
                break;
            }
}

// Streams [first, last) through the converter, growing the result as needed.
template <class In, class Out>
Out* ConvertWithIcu(const CodePageConverter& codePage, const In* first, const In* last,
                    Out** outFirst, Out** outLast) {
    using Icu = Direction<In, Out>;
    UConverter* converter = codePage.converter;
    // A conversion cut short by an exception may have left state behind.
    Icu::Reset(converter);
    ResultBuffer<Out> result(Icu::Guess(converter, static_cast<std::size_t>(last - first)));
    const In* source = first;
    Out* target = result.Data();
    for (;;) {
        const In* sourceLimit =
            source + std::min(static_cast<std::size_t>(last - source), kMaxChunk);
        if (target == result.End())
            target = result.Grow(target);
        Out* targetLimit =
            target + std::min(static_cast<std::size_t>(result.End() - target), kMaxChunk);
        const bool flush = sourceLimit == last;
        UErrorCode status = U_ZERO_ERROR;
        Icu::Step(converter, &target, targetLimit, &source, sourceLimit, nullptr, flush, &status);
        if (status == U_BUFFER_OVERFLOW_ERROR)
            continue;
        if (U_FAILURE(status))
            throw WinError(1113, "CodePageConversion.h", __LINE__);
        if (flush)
            break;
    }
    if (codePage.controlsSwapped)
        RestoreSwappedControls<In, Out>(result.Data(), target);
    return result.Release(static_cast<std::size_t>(target - result.Data()), outFirst, outLast);
}

// A byte widened to the code unit of the same value.
inline char16_t UnitOfByte(char byte) noexcept {
    return static_cast<unsigned char>(byte);
}

// A code unit narrowed to its low byte, or to "?" above 255.
inline char ByteOfUnit(char16_t unit) noexcept {
    return unit > 0xFF ? '?' : static_cast<char>(unit);
}

// Copies [first, last) unit by unit, widened or narrowed as above, into a new terminated
// buffer.
template <class In, class Out>
Out* CopyUnitByUnit(const In* first, const In* last, Out** outFirst, Out** outLast) {
    const std::size_t count = last > first ? static_cast<std::size_t>(last - first) : 0;
    ResultBuffer<Out> result(count);
    if constexpr (std::is_same_v<Out, char>)
        std::transform(first, first + count, result.Data(), ByteOfUnit);
    else
        std::transform(first, first + count, result.Data(), UnitOfByte);
    return result.Release(count, outFirst, outLast);
}

} // namespace conversion_

// Throws InvalidLocale unless the name is "" or "US-ASCII": the code pages of the simple
// conversions.
void RequireSimpleCodePage(const char* codePageName);

// Converts [first, last) between UTF-16 and the named code page into a new terminated buffer
// from MemAlloc; *outFirst and *outLast (each may be null) bound the converted units.
template <class In, class Out>
Out* ConvertCodePage(const In* first, const In* last, const char* codePageName, Out** outFirst,
                     Out** outLast) {
    using namespace conversion_;
    const std::uint32_t codePage = _GetCodePageID(codePageName);
    if (last <= first)
        return ResultBuffer<Out>(0).Release(0, outFirst, outLast);
    const CodePageConverter& converter = ConverterOf(codePage);
    if (!PassesUnchanged(first, last, converter.asciiUnchanged))
        return ConvertWithIcu(converter, first, last, outFirst, outLast);
    return CopyUnitByUnit(first, last, outFirst, outLast);
}

// The simple conversion of [first, last), without a converter: bytes widen to the units of the
// same value, units narrow to their low byte or "?" above 255.
template <class In, class Out>
Out* ConvertUnitByUnit(const In* first, const In* last, const char* codePageName, Out** outFirst,
                       Out** outLast) {
    RequireSimpleCodePage(codePageName);
    return conversion_::CopyUnitByUnit(first, last, outFirst, outLast);
}

} // namespace ko::xel::osdep
