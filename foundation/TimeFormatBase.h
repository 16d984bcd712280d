// The implementation both dialects of the time format share; each dialect is this class with its
// own set of rules (TimeFormatImp, compatibility::TimeFormatImp_1_3).
#pragma once

#include "foundation/StringBase.h"
#include "foundation/TimeFormat.h"
#include "foundation/Vector.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace ko::util::conv {

// The rules in which the dialects differ.
struct TimeFormatDialect {
    // The canonical field letters, in the order onto which SetFormatLetters maps the caller's.
    std::u16string_view fieldLetters;
    // p and P are AM/PM fields: formatted and parsed, with the hour on a 12-hour clock.
    bool amPm;
    // A two-letter Y token writes the year modulo 100 and reads 0 to 100 as 1960 to 2059.
    bool twoDigitYears;
    // Parsed hours are added to the hour rather than assigned.
    bool addsHours;
};

// Tokens, the parse mode and the reference count of one time format, with the formatting and
// parsing that both dialects run under their rules.
class TimeFormatBase : public ITimeFormat {
public:
    TimeFormatBase(const TimeFormatBase&) = delete;
    TimeFormatBase& operator=(const TimeFormatBase&) = delete;

    std::int32_t Release() override;
    std::int32_t AddRef() override;
    ko::xel::StringBase Format(const TimeFields& fields) override;
    TimeFields Parse(const ko::xel::StringBase& text) override;
    bool SetFormatLetters(const ko::xel::StringBase& format,
                          const ko::xel::StringBase& letters) override;
    bool SetFormat(const ko::xel::StringBase& format) override;
    void ParseBuffer(TimeFields& out, const char16_t* buffer, const std::uint32_t* length) override;
    void Parse(TimeFields& out, const ko::xel::StringBase& text) override;
    void Format(ko::xel::StringBase& out, const TimeFields& fields) override;

    // Format objects live on the library's allocator, so its failure hook reaches them.
    static void* operator new(std::size_t bytes);
    static void operator delete(void* p) noexcept;

protected:
    explicit TimeFormatBase(const TimeFormatDialect& dialect) noexcept : dialect_(dialect) {}
    virtual ~TimeFormatBase();

private:
    // A piece of the parsed text, one per token.
    struct Piece {
        const char16_t* first = nullptr;
        const char16_t* last = nullptr;
    };

    // The AM/PM marker met while parsing.
    enum class Meridiem : std::int32_t { None, Am, Pm };

    bool IsField_(char16_t letter) const noexcept;
    bool IsAmPm_(char16_t letter) const noexcept;
    void DecideByWidth_();
    void AppendField_(ko::xel::StringBase& out, const ko::xel::StringBase& token,
                      const TimeFields& fields) const;
    void SplitBySeparators_(const char16_t* buffer, std::uint32_t count);
    void ReadPiece_(const ko::xel::StringBase& token, Piece piece, TimeFields& out,
                    Meridiem& meridiem) const;

    const TimeFormatDialect& dialect_;
    ko::xel::Vector<ko::xel::StringBase> tokens_;
    // Text is parsed by token widths (two fields touch in the format), else by separators.
    bool byWidth = true;
    // The format has an AM/PM field: hours are written on a 12-hour clock.
    bool twelveHour = false;
    // Scratch list of the separator parse, kept so that parsing does not allocate every time.
    std::vector<Piece> pieces_;
    std::int32_t refCount_ = 1;
};

} // namespace ko::util::conv
