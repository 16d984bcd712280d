#include "foundation/TimeFormatBase.h"

#include "foundation/AsciiText.h"
#include "foundation/DecimalsToFraction.h"
#include "foundation/MemAlloc.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace ko::util::conv {

using ko::xel::StringBase;

namespace {

constexpr std::uint32_t kFractionDecimals = 10;

std::int32_t SaturatingAdd(std::int32_t a, std::int32_t b) {
    const std::int64_t sum = static_cast<std::int64_t>(a) + b;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, INT32_MIN, INT32_MAX));
}

// Appends the ASCII text widened.
void AppendNarrow(StringBase& out, const char* text, int count) {
    const ko::xel::AsciiUnits units(text, count);
    out.Append(units.Data(), units.Count());
}

// Appends the number in decimal, padded on the left with "0" to width (never cut).
void AppendNumber(StringBase& out, std::int64_t value, std::uint32_t width) {
    char text[ko::xel::kIntegerTextCapacity];
    const int length = ko::xel::FormatInteger(text, value);
    if (static_cast<std::uint32_t>(length) < width) {
        out.Append(width - static_cast<std::uint32_t>(length), u'0');
    }
    AppendNarrow(out, text, length);
}

// The fields that are written in decimal ("%u") and read back as they are: month, day, minute
// and second; null for the other letters.
std::int32_t TimeFields::*PlainField(char16_t letter) {
    switch (letter) {
    case u'M':
        return &TimeFields::month;
    case u'D':
        return &TimeFields::day;
    case u'm':
        return &TimeFields::minute;
    case u's':
        return &TimeFields::second;
    default:
        return nullptr;
    }
}

// The hour on a 12-hour clock: 0 is 12, 13 to 23 are 1 to 11.
std::int32_t TwelveHourClock(std::int32_t hour) {
    if (hour == 0) {
        return 12;
    }
    return hour >= 13 && hour <= 23 ? hour - 12 : hour;
}

// "a"/"p" in the case of the token's first letter, then ".m." for a token of four letters and
// "m" for one of two, three or more than four, each upper-case unless the letter at the place
// of the "m" is p.
void AppendMeridiem(StringBase& out, const StringBase& token, std::int32_t hour) {
    const char16_t* letters = token.CStr();
    const bool lower = letters[0] == u'p';
    if (static_cast<std::uint32_t>(hour) < 12) {
        out.Append(lower ? u'a' : u'A');
    } else {
        out.Append(lower ? u'p' : u'P');
    }
    if (token.Size() == 4) {
        out.Append(letters[2] == u'p' ? u".m." : u".M.");
    } else if (token.Size() >= 2) {
        out.Append(letters[1] == u'p' ? u'm' : u'M');
    }
}

// The decimals of the fraction for a token of width letters: the fraction rounded to ten
// decimals, of which width are written, and one more while the next decimals are not all 0;
// positions beyond the ten are "0".
void AppendFraction(StringBase& out, double fraction, std::uint32_t width) {
    double whole = 0.0;
    double part = std::fabs(std::modf(fraction, &whole));
    if (std::isnan(part)) {
        part = 0.0;
    }
    char text[24];
    std::to_chars(text, text + sizeof text, part, std::chars_format::fixed, kFractionDecimals);
    const char* decimals = text + 2; // after "0."
    if (text[0] != '0') {
        // Rounded up to a whole second: that would write ".000" of the same second, almost a
        // second off, so the largest ten decimals stand for it.
        std::fill_n(text + 2, kFractionDecimals, '9');
    }
    const std::uint32_t kept = std::min(width, kFractionDecimals - 1) + 1;
    std::uint32_t significant = kept;
    while (significant > 0 && decimals[significant - 1] == '0') {
        --significant;
    }
    const std::uint32_t written = std::max(significant, width);
    const std::uint32_t fromText = std::min(written, kFractionDecimals);
    AppendNarrow(out, decimals, static_cast<int>(fromText));
    out.Append(written - fromText, u'0');
}

} // namespace

TimeFormatBase::~TimeFormatBase() = default;

void* TimeFormatBase::operator new(std::size_t bytes) {
    return ko::xel::MemAlloc(bytes);
}

void TimeFormatBase::operator delete(void* p) noexcept {
    ko::xel::MemFree(p);
}

std::int32_t TimeFormatBase::Release() {
    const std::int32_t count = --refCount_;
    if (count == 0) {
        delete this;
    }
    return count;
}

std::int32_t TimeFormatBase::AddRef() {
    return ++refCount_;
}

StringBase TimeFormatBase::Format(const TimeFields& fields) {
    StringBase text;
    Format(text, fields);
    return text;
}

TimeFields TimeFormatBase::Parse(const StringBase& text) {
    TimeFields fields;
    Parse(fields, text);
    return fields;
}

bool TimeFormatBase::SetFormatLetters(const StringBase& format, const StringBase& letters) {
    StringBase canonical(format);
    const std::u16string_view fieldLetters = dialect_.fieldLetters;
    for (std::uint32_t i = 0; i < canonical.Size(); ++i) {
        const std::uint32_t at = letters.Find(*canonical.At(i));
        if (at < fieldLetters.size()) {
            *canonical.At(i) = fieldLetters[at];
        }
    }
    return SetFormat(canonical);
}

bool TimeFormatBase::SetFormat(const StringBase& format) {
    // The tokens are built aside and swapped in, so that a format that runs out of memory leaves
    // the old one whole.
    ko::xel::Vector<StringBase> tokens;
    bool amPmField = false;
    const char16_t* text = format.CStr();
    const std::uint32_t size = format.Size();
    // Each token is a run of one code unit; a run of p and P in any mix is one AM/PM token.
    for (std::uint32_t first = 0; first < size;) {
        const char16_t unit = text[first];
        const bool amPm = IsAmPm_(unit);
        std::uint32_t last = first + 1;
        while (last < size && (amPm ? IsAmPm_(text[last]) : text[last] == unit)) {
            ++last;
        }
        tokens.PushBack(StringBase(text + first, last - first));
        amPmField = amPmField || amPm;
        first = last;
    }
    tokens_.Swap(tokens);
    twelveHour = amPmField;
    DecideByWidth_();
    return true;
}

void TimeFormatBase::DecideByWidth_() {
    // Two fields that touch can only be told apart by their widths; an AM/PM field right after
    // another field starts with a letter, so it still ends the number before it.
    byWidth = false;
    bool afterField = false;
    for (std::uint32_t i = 0; i < tokens_.Size(); ++i) {
        const char16_t letter = *tokens_.At(i)->CStr();
        if (!IsField_(letter)) {
            afterField = false;
        } else if (!afterField) {
            afterField = true;
        } else if (!IsAmPm_(letter)) {
            byWidth = true;
            return;
        }
    }
}

bool TimeFormatBase::IsField_(char16_t letter) const noexcept {
    return dialect_.fieldLetters.find(letter) != std::u16string_view::npos;
}

bool TimeFormatBase::IsAmPm_(char16_t letter) const noexcept {
    return dialect_.amPm && (letter == u'p' || letter == u'P');
}

void TimeFormatBase::Format(StringBase& out, const TimeFields& fields) {
    out.Erase();
    // Literal tokens are written only between two fields: those after the last field written
    // are pending until the next field comes.
    std::uint32_t pending = 0;
    for (std::uint32_t i = 0; i < tokens_.Size(); ++i) {
        const StringBase& token = *tokens_.At(i);
        if (!IsField_(*token.CStr())) {
            continue;
        }
        if (!out.IsEmpty()) {
            for (; pending < i; ++pending) {
                out.Append(*tokens_.At(pending));
            }
        }
        pending = i + 1;
        AppendField_(out, token, fields);
    }
}

void TimeFormatBase::AppendField_(StringBase& out, const StringBase& token,
                                  const TimeFields& fields) const {
    const std::uint32_t width = token.Size();
    const char16_t letter = *token.CStr();
    if (std::int32_t TimeFields::*field = PlainField(letter)) {
        AppendNumber(out, static_cast<std::uint32_t>(fields.*field), width);
        return;
    }
    switch (letter) {
    case u'Y':
        AppendNumber(out, width == 2 && dialect_.twoDigitYears ? fields.year % 100 : fields.year,
                     width);
        break;
    case u'h':
        if (twelveHour) {
            AppendNumber(out, TwelveHourClock(fields.hour), width);
        } else {
            AppendNumber(out, static_cast<std::uint32_t>(fields.hour), width);
        }
        break;
    case u'f':
        AppendFraction(out, fields.fraction, width);
        break;
    default: // p or P
        AppendMeridiem(out, token, fields.hour);
        break;
    }
}

void TimeFormatBase::Parse(TimeFields& out, const StringBase& text) {
    const std::uint32_t length = text.Size();
    ParseBuffer(out, text.CStr(), &length);
}

void TimeFormatBase::ParseBuffer(TimeFields& out, const char16_t* buffer,
                                 const std::uint32_t* length) {
    out = TimeFields{};
    if (buffer == nullptr || length == nullptr) {
        return;
    }
    const std::uint32_t count = *length;
    Meridiem meridiem = Meridiem::None;
    if (byWidth) {
        // One piece per token, as wide as the token; a last piece cut short is dropped.
        std::uint32_t offset = 0;
        for (std::uint32_t i = 0; i < tokens_.Size(); ++i) {
            const StringBase& token = *tokens_.At(i);
            if (count - offset < token.Size()) {
                break;
            }
            ReadPiece_(token, Piece{buffer + offset, buffer + offset + token.Size()}, out,
                       meridiem);
            offset += token.Size();
        }
    } else {
        SplitBySeparators_(buffer, count);
        const std::size_t pieces = std::min<std::size_t>(tokens_.Size(), pieces_.size());
        for (std::size_t i = 0; i < pieces; ++i) {
            ReadPiece_(*tokens_.At(static_cast<std::uint32_t>(i)), pieces_[i], out, meridiem);
        }
    }
    if (meridiem == Meridiem::Am && out.hour == 12) {
        out.hour = 0;
    } else if (meridiem == Meridiem::Pm && out.hour != 12) {
        out.hour = SaturatingAdd(out.hour, 12);
    }
}

void TimeFormatBase::SplitBySeparators_(const char16_t* buffer, std::uint32_t count) {
    // Digit runs and separator texts become pieces in turn; a separator equal to a literal token
    // further on realigns the pieces with the tokens, so missing fields are skipped.
    pieces_.clear();
    const std::uint32_t tokenCount = tokens_.Size();
    std::uint32_t cursor = 0;
    Piece number;
    for (std::uint32_t i = 0; i < count;) {
        if (ko::xel::IsAsciiDigit(buffer[i])) {
            if (number.first == nullptr) {
                number.first = buffer + i;
            }
            number.last = buffer + ++i;
            continue;
        }
        if (cursor < tokenCount && number.first != nullptr) {
            ++cursor;
        }
        Piece separator;
        if (twelveHour && cursor < tokenCount && IsAmPm_(*tokens_.At(cursor)->CStr())) {
            // An AM/PM text as wide as its token; the unit after it is passed over.
            const std::uint32_t width = std::min(tokens_.At(cursor)->Size(), count - i);
            separator = Piece{buffer + i, buffer + i + width};
            ++cursor;
            i += width;
            if (i < count) {
                ++i;
            }
        } else {
            std::uint32_t last = i + 1;
            while (last < count && buffer[last] == buffer[i]) {
                ++last;
            }
            separator = Piece{buffer + i, buffer + last};
            const std::u16string_view text(separator.first, last - i);
            i = last;
            while (cursor < tokenCount) {
                const StringBase& token = *tokens_.At(cursor++);
                if (std::u16string_view(token.CStr(), token.Size()) == text) {
                    if (cursor > 1) {
                        pieces_.resize(cursor - 2);
                    }
                    break;
                }
            }
        }
        if (number.first != nullptr) {
            pieces_.push_back(number);
            number = Piece{};
        }
        pieces_.push_back(separator);
    }
    if (number.first != nullptr) {
        pieces_.push_back(number);
    }
}

void TimeFormatBase::ReadPiece_(const StringBase& token, Piece piece, TimeFields& out,
                                Meridiem& meridiem) const {
    const char16_t letter = *token.CStr();
    if (piece.first == piece.last || !IsField_(letter)) {
        return;
    }
    if (std::int32_t TimeFields::*field = PlainField(letter)) {
        out.*field = ko::xel::ReadInt32(piece.first, piece.last);
        return;
    }
    switch (letter) {
    case u'Y': {
        std::int32_t year = ko::xel::ReadInt32(piece.first, piece.last);
        if (dialect_.twoDigitYears && token.Size() == 2 && year >= 0 && year <= 100) {
            year += year < 60 ? 2000 : 1900;
        }
        out.year = year;
        break;
    }
    case u'h': {
        const std::int32_t hour = ko::xel::ReadInt32(piece.first, piece.last);
        out.hour = dialect_.addsHours ? SaturatingAdd(out.hour, hour) : hour;
        break;
    }
    case u'f':
        out.fraction = DecimalsToFraction(piece.first, piece.last);
        break;
    default: // p or P
        if (*piece.first == u'A' || *piece.first == u'a') {
            meridiem = Meridiem::Am;
        } else if (*piece.first == u'P' || *piece.first == u'p') {
            meridiem = Meridiem::Pm;
        }
        break;
    }
}

} // namespace ko::util::conv
