// Time formatting: turns broken-down times into text and back by a format string of field letters
// such as "YYYY-MM-DD hh:mm:ss.fff". The format objects are reference counted and made by the
// factories below; the converter owns one and drives it with its own letters ("ymdhnsf").
//
// Field letters (a token's first letter decides): Y year, M month, D day, h hour, m minute,
// s second, f fraction of a second, and, in the current dialect, p / P the AM/PM marker in lower
// or upper case. Every other character is literal text, written only between two fields. Text is
// parsed by token widths when two fields touch in the format, otherwise by separators.
#pragma once

#include "foundation/MivosrApi.h"
#include "foundation/StringBase.h"

#include <cstdint>

namespace ko::util::conv {

// A time split into its fields; a parse starts from all zeros.
struct TimeFields {
    std::int32_t year = 0;
    std::int32_t month = 0; // 1-based
    std::int32_t day = 0;   // of the month
    std::int32_t hour = 0;  // 0 to 23
    std::int32_t minute = 0;
    std::int32_t second = 0;
    double fraction = 0.0; // of the second, 0 <= fraction < 1

    friend bool operator==(const TimeFields&, const TimeFields&) = default;
};

// A reference-counted time format. Its slots are its own (Release first), not those of IUnknown.
// A text that does not fit the format is not reported: fields without a piece of text stay 0.
class MIVOSR_API ITimeFormat {
public:
    // Decrements the count and answers the new one; at 0 the object frees itself.
    virtual std::int32_t MIVOSR_CALL Release() = 0;
    virtual std::int32_t MIVOSR_CALL AddRef() = 0;
    virtual ko::xel::StringBase MIVOSR_CALL Format(const TimeFields& fields) = 0;
    virtual TimeFields MIVOSR_CALL Parse(const ko::xel::StringBase& text) = 0;
    // Translates the format from the caller's letters (in the order Y M D h m s f p P; the first
    // occurrence counts) into the canonical ones, then SetFormat. Always true.
    virtual bool MIVOSR_CALL SetFormatLetters(const ko::xel::StringBase& format,
                                              const ko::xel::StringBase& letters) = 0;
    // Splits the format into tokens and decides how text is parsed. Always true.
    virtual bool MIVOSR_CALL SetFormat(const ko::xel::StringBase& format) = 0;
    // Parses *length code units of buffer into out.
    virtual void MIVOSR_CALL ParseBuffer(TimeFields& out, const char16_t* buffer,
                                         const std::uint32_t* length) = 0;
    virtual void MIVOSR_CALL Parse(TimeFields& out, const ko::xel::StringBase& text) = 0;
    virtual void MIVOSR_CALL Format(ko::xel::StringBase& out, const TimeFields& fields) = 0;

protected:
    ~ITimeFormat() = default;
};

// A format of the current dialect with the count 1; each throws std::bad_alloc when the object
// cannot be allocated.
MIVOSR_API ITimeFormat* CreateTimeFormat(const ko::xel::StringBase& format);
MIVOSR_API ITimeFormat* CreateTimeFormat(const ko::xel::StringBase& format,
                                         const ko::xel::StringBase& letters);

// The same for the older dialect, which knows no AM/PM, writes and reads years as they are, and
// translates only the first seven of the caller's letters.
MIVOSR_API ITimeFormat* CreateTimeFormat_1_3(const ko::xel::StringBase& format);
MIVOSR_API ITimeFormat* CreateTimeFormat_1_3(const ko::xel::StringBase& format,
                                             const ko::xel::StringBase& letters);

} // namespace ko::util::conv
