#include "foundation/TimeFormat.h"

#include "foundation/StringBase.h"
#include "foundation/osdep/TaskAllocator.h"
#include "tests/VirtualSlot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <new>
#include <ostream>
#include <string>
#include <string_view>

namespace ko::util::conv {

void PrintTo(const TimeFields& f, std::ostream* os) {
    *os << f.year << '-' << f.month << '-' << f.day << ' ' << f.hour << ':' << f.minute << ':'
        << f.second << " + " << f.fraction;
}

} // namespace ko::util::conv

namespace {

using ko::util::conv::ITimeFormat;
using ko::util::conv::TimeFields;
using ko::xel::StringBase;

struct ReleaseFormat {
    void operator()(ITimeFormat* format) const { format->Release(); }
};
using FormatPtr = std::unique_ptr<ITimeFormat, ReleaseFormat>;

enum class Dialect { Current, Old };

FormatPtr Make(Dialect dialect, const char16_t* format) {
    return FormatPtr(dialect == Dialect::Current ? ko::util::conv::CreateTimeFormat(format)
                                                 : ko::util::conv::CreateTimeFormat_1_3(format));
}

FormatPtr MakeWithLetters(Dialect dialect, const char16_t* format, const char16_t* letters) {
    return FormatPtr(dialect == Dialect::Current
                         ? ko::util::conv::CreateTimeFormat(format, letters)
                         : ko::util::conv::CreateTimeFormat_1_3(format, letters));
}

std::u16string Text(const StringBase& s) {
    return std::u16string(s.CStr(), s.Size());
}

// The ASCII text as 8-bit, for messages.
std::string Narrow(std::u16string_view text) {
    return std::string(text.begin(), text.end());
}

TimeFields Parse(ITimeFormat& format, const char16_t* text) {
    return format.Parse(StringBase(text));
}

TimeFields Fields(std::int32_t year, std::int32_t month, std::int32_t day, std::int32_t hour,
                  std::int32_t minute, std::int32_t second, double fraction = 0.0) {
    return TimeFields{year, month, day, hour, minute, second, fraction};
}

struct FormatCase {
    const char16_t* format;
    TimeFields fields;
    const char16_t* current; // text of the current dialect
    const char16_t* old;     // text of the older dialect
};

TEST(TimeFormat, FormatsFieldsInBothDialects) {
    const TimeFields morning = Fields(2024, 1, 5, 9, 3, 7);
    const FormatCase cases[] = {
        {u"YYYY-MM-DD hh:mm:ss", morning, u"2024-01-05 09:03:07", u"2024-01-05 09:03:07"},
        {u"YY", morning, u"24", u"2024"},
        {u"YYYYYY", morning, u"002024", u"002024"},
        {u"D", Fields(2024, 1, 15, 0, 0, 0), u"15", u"15"}, // a longer number is not cut
        // Literal text before the first and after the last field is not written.
        {u"[hh]", morning, u"09", u"09"},
        // AM/PM and the 12-hour clock; the older dialect takes p and P for literal text.
        {u"hh:mm pp", Fields(0, 0, 0, 0, 0, 0), u"12:00 am", u"00:00"},
        {u"hh:mm pp", Fields(0, 0, 0, 13, 0, 0), u"01:00 pm", u"13:00"},
        {u"hh pp", Fields(0, 0, 0, 12, 0, 0), u"12 pm", u"12"},
        {u"hh pp", Fields(0, 0, 0, 23, 0, 0), u"11 pm", u"23"},
        {u"PP", Fields(0, 0, 0, 13, 0, 0), u"PM", u""},
        {u"PP", Fields(0, 0, 0, 1, 0, 0), u"AM", u""},
        {u"pppp", Fields(0, 0, 0, 13, 0, 0), u"p.m.", u""},
        {u"pppp", Fields(0, 0, 0, 1, 0, 0), u"a.m.", u""},
        {u"Pp", Fields(0, 0, 0, 13, 0, 0), u"Pm", u""},
        {u"Pp", Fields(0, 0, 0, 1, 0, 0), u"Am", u""},
        {u"hh P", Fields(0, 0, 0, 1, 0, 0), u"01 A", u"01"},
        // Fraction digits: the token's width, one more when the next decimal is not 0, cut.
        {u"ss.fff", Fields(0, 0, 0, 0, 0, 7, 0.1234), u"07.1234", u"07.1234"},
        {u"ss.fff", Fields(0, 0, 0, 0, 0, 7, 0.1230), u"07.123", u"07.123"},
        {u"ss.fff", Fields(0, 0, 0, 0, 0, 7, 0.5), u"07.500", u"07.500"},
        {u"ss.f", Fields(0, 0, 0, 0, 0, 7, 0.05), u"07.05", u"07.05"},
        {u"s.ffffffffffff", Fields(0, 0, 0, 0, 0, 7, 0.5), u"7.500000000000", u"7.500000000000"},
        // Rounding to ten decimals must not turn the end of a second into its start.
        {u"ss.fff", Fields(0, 0, 0, 0, 0, 7, 0.99999999999), u"07.9999", u"07.9999"},
        {u"ss.fff", Fields(0, 0, 0, 0, 0, 7, 0.99951), u"07.9995", u"07.9995"},
        // Outside 0 to 1 only the decimals of the fraction count; not a number writes zeros.
        {u"ss.fff", Fields(0, 0, 0, 0, 0, 7, 1.25), u"07.250", u"07.250"},
        {u"ss.fff", Fields(0, 0, 0, 0, 0, 7, std::nan("")), u"07.000", u"07.000"},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(Narrow(c.format));
        EXPECT_EQ(std::u16string(c.current),
                  Text(Make(Dialect::Current, c.format)->Format(c.fields)));
        EXPECT_EQ(std::u16string(c.old), Text(Make(Dialect::Old, c.format)->Format(c.fields)));
    }
}

struct ParseCase {
    const char16_t* format;
    const char16_t* text;
    TimeFields current; // fields of the current dialect
    TimeFields old;     // fields of the older dialect
};

void ExpectParses(const ParseCase& c) {
    SCOPED_TRACE(Narrow(c.format) + " <- " + Narrow(c.text));
    EXPECT_EQ(c.current, Parse(*Make(Dialect::Current, c.format), c.text));
    EXPECT_EQ(c.old, Parse(*Make(Dialect::Old, c.format), c.text));
}

// Formats in which two fields touch: the text is cut into pieces as wide as the tokens.
TEST(TimeFormat, ParsesByWidths) {
    const ParseCase cases[] = {
        {u"YYYYMMDDhhmmss", u"20240105090307", Fields(2024, 1, 5, 9, 3, 7),
         Fields(2024, 1, 5, 9, 3, 7)},
        {u"YYYYMMDDhhmmss", u"2024010509", Fields(2024, 1, 5, 9, 0, 0),
         Fields(2024, 1, 5, 9, 0, 0)},
        // A last piece shorter than its token is dropped.
        {u"YYYYMMDD", u"2024010", Fields(2024, 1, 0, 0, 0, 0), Fields(2024, 1, 0, 0, 0, 0)},
        {u"hhmm pp", u"0130 pm", Fields(0, 0, 0, 13, 30, 0), Fields(0, 0, 0, 1, 30, 0)},
        {u"hhmm pp", u"1230 AM", Fields(0, 0, 0, 0, 30, 0), Fields(0, 0, 0, 12, 30, 0)},
        {u"YYMMDD", u"590102", Fields(2059, 1, 2, 0, 0, 0), Fields(59, 1, 2, 0, 0, 0)},
        // Zeros at the front of the fraction keep their places.
        {u"hhmmss.fff", u"090307.050", Fields(0, 0, 0, 9, 3, 7, 0.05),
         Fields(0, 0, 0, 9, 3, 7, 0.05)},
        // A piece is read like a C long: blanks and a sign, digits up to another character.
        {u"YYYYMM", u"-12301", Fields(-123, 1, 0, 0, 0, 0), Fields(-123, 1, 0, 0, 0, 0)},
        {u"YYYYMM", u" 7x912", Fields(7, 12, 0, 0, 0, 0), Fields(7, 12, 0, 0, 0, 0)},
        {u"hhmm", u"ab12", Fields(0, 0, 0, 0, 12, 0), Fields(0, 0, 0, 0, 12, 0)},
        // U+0131 has the low byte of "1" but is no digit.
        {u"hhmm", u"\u0131\u013130", Fields(0, 0, 0, 0, 30, 0), Fields(0, 0, 0, 0, 30, 0)},
    };
    for (const ParseCase& c : cases) {
        ExpectParses(c);
    }
}

// Formats whose fields are all apart: digit runs are read between separators.
TEST(TimeFormat, ParsesBySeparators) {
    const ParseCase cases[] = {
        {u"DD.MM.YYYY", u"5.1.2024", Fields(2024, 1, 5, 0, 0, 0), Fields(2024, 1, 5, 0, 0, 0)},
        {u"DD.MM.YY", u"01.02.59", Fields(2059, 2, 1, 0, 0, 0), Fields(59, 2, 1, 0, 0, 0)},
        {u"DD.MM.YY", u"01.02.60", Fields(1960, 2, 1, 0, 0, 0), Fields(60, 2, 1, 0, 0, 0)},
        {u"DD.MM.YY", u"01.02.100", Fields(2000, 2, 1, 0, 0, 0), Fields(100, 2, 1, 0, 0, 0)},
        {u"DD.MM.YY", u"01.02.101", Fields(101, 2, 1, 0, 0, 0), Fields(101, 2, 1, 0, 0, 0)},
        {u"hh:mm pp", u"12:30 am", Fields(0, 0, 0, 0, 30, 0), Fields(0, 0, 0, 12, 30, 0)},
        {u"hh:mm pp", u"01:30 PM", Fields(0, 0, 0, 13, 30, 0), Fields(0, 0, 0, 1, 30, 0)},
        {u"hh:mm pp", u"12:30 pm", Fields(0, 0, 0, 12, 30, 0), Fields(0, 0, 0, 12, 30, 0)},
        // An AM/PM field right after the hour still leaves the text to separators.
        {u"hhpp", u"1pm", Fields(0, 0, 0, 13, 0, 0), Fields(0, 0, 0, 1, 0, 0)},
        {u"YYYY-MM-DD hh:mm:ss.fff", u"2024-01-05 09:03:07.050", Fields(2024, 1, 5, 9, 3, 7, 0.05),
         Fields(2024, 1, 5, 9, 3, 7, 0.05)},
        // A separator found further on realigns: the number before it goes to the field before
        // it, and the fields passed over stay 0.
        {u"YYYY/MM/DD hh", u"2024/01 09", Fields(2024, 0, 1, 9, 0, 0), Fields(2024, 0, 1, 9, 0, 0)},
        // Hours add up in the current dialect; the older one keeps the last.
        {u"hh:hh", u"01:02", Fields(0, 0, 0, 3, 0, 0), Fields(0, 0, 0, 2, 0, 0)},
        {u"YYYY", u"99999999999", Fields(2147483647, 0, 0, 0, 0, 0),
         Fields(2147483647, 0, 0, 0, 0, 0)},
        // Adding hours and the PM correction stop at the 32-bit limit.
        {u"hh:hh", u"2147483647:5", Fields(0, 0, 0, 2147483647, 0, 0), Fields(0, 0, 0, 5, 0, 0)},
        {u"hh pp", u"2147483647 pm", Fields(0, 0, 0, 2147483647, 0, 0),
         Fields(0, 0, 0, 2147483647, 0, 0)},
        {u"DD.MM.YYYY", u"", Fields(0, 0, 0, 0, 0, 0), Fields(0, 0, 0, 0, 0, 0)},
        {u"DD.MM.YYYY", u"x.y.z", Fields(0, 0, 0, 0, 0, 0), Fields(0, 0, 0, 0, 0, 0)},
    };
    for (const ParseCase& c : cases) {
        ExpectParses(c);
    }
}

TEST(TimeFormat, TranslatesTheCallersLetters) {
    const char16_t* letters = u"ymdhnsf";
    for (Dialect dialect : {Dialect::Current, Dialect::Old}) {
        SCOPED_TRACE(dialect == Dialect::Current ? "current" : "1.3");
        const FormatPtr format = MakeWithLetters(dialect, u"yyyy-mm-dd hh:nn:ss.f", letters);
        EXPECT_EQ(u"2024-01-05 09:03:07.25",
                  Text(format->Format(Fields(2024, 1, 5, 9, 3, 7, 0.25))));
        EXPECT_EQ(Fields(2024, 1, 5, 9, 3, 7, 0.25), Parse(*format, u"2024-01-05 09:03:07.25"));
        // Canonical letters outside the caller's keep their meaning.
        format->SetFormatLetters(u"DD.MM.YYYY", letters);
        EXPECT_EQ(Fields(2024, 1, 5, 0, 0, 0), Parse(*format, u"5.1.2024"));
    }

    // The eighth and ninth letters stand for p and P in the current dialect only.
    const TimeFields afternoon = Fields(2024, 0, 0, 13, 0, 0);
    const char16_t* amPmLetters = u"ymdhnsfaY";
    EXPECT_EQ(u"01:00 pm",
              Text(MakeWithLetters(Dialect::Current, u"hh:nn aa", amPmLetters)->Format(afternoon)));
    EXPECT_EQ(u"13:00",
              Text(MakeWithLetters(Dialect::Old, u"hh:nn aa", amPmLetters)->Format(afternoon)));
    EXPECT_EQ(u"PM",
              Text(MakeWithLetters(Dialect::Current, u"YY", amPmLetters)->Format(afternoon)));
    EXPECT_EQ(u"2024", Text(MakeWithLetters(Dialect::Old, u"YY", amPmLetters)->Format(afternoon)));
    // The first occurrence of a letter counts.
    EXPECT_EQ(u"03", Text(MakeWithLetters(Dialect::Current, u"mm", u"ymdhmsf")
                              ->Format(Fields(0, 3, 0, 0, 4, 0))));
}

TEST(TimeFormat, SetFormatReplacesTokensAndParseMode) {
    const FormatPtr format = Make(Dialect::Current, u"hhmm pp");
    EXPECT_EQ(Fields(0, 0, 0, 13, 30, 0), Parse(*format, u"0130 pm"));
    EXPECT_TRUE(format->SetFormat(u"hh:mm"));
    EXPECT_EQ(u"13:30", Text(format->Format(Fields(0, 0, 0, 13, 30, 0))));
    EXPECT_EQ(Fields(0, 0, 0, 1, 3, 0), Parse(*format, u"1:3"));
    EXPECT_TRUE(format->SetFormat(u""));
    EXPECT_EQ(u"", Text(format->Format(Fields(2024, 1, 5, 9, 3, 7))));
    EXPECT_EQ(Fields(0, 0, 0, 0, 0, 0), Parse(*format, u"2024"));
}

TEST(TimeFormat, SetFormatThatRunsOutOfMemoryKeepsTheOldFormat) {
    const TimeFields time = Fields(2024, 1, 5, 13, 3, 7);
    for (std::uint32_t n = 1;; ++n) {
        SCOPED_TRACE(testing::Message() << "allocation " << n << " fails");
        const FormatPtr format = Make(Dialect::Current, u"DD.MM.YYYY");
        bool threw = false;
        bool fired = false;
        {
            ko::xel::osdep::ScopedAllocationFailure failure(n);
            try {
                format->SetFormatLetters(u"yyyy-mm-dd hh:nn pp", u"ymdhnsf");
            } catch (const std::bad_alloc&) {
                threw = true;
            }
            fired = failure.Fired();
        }
        EXPECT_EQ(threw, fired);
        EXPECT_EQ(threw ? u"05.01.2024" : u"2024-01-05 01:03 pm", Text(format->Format(time)));
        EXPECT_EQ(threw ? Fields(2024, 1, 5, 0, 0, 0) : Fields(2024, 1, 5, 13, 3, 0),
                  Parse(*format, threw ? u"05.01.2024" : u"2024-01-05 01:03 pm"));
        if (!fired) {
            break;
        }
    }
}

TEST(TimeFormat, ParseBufferReadsOnlyTheGivenUnits) {
    const FormatPtr format = Make(Dialect::Current, u"YYYY-MM");
    const char16_t text[] = u"2024-07";
    TimeFields fields = Fields(1, 2, 3, 4, 5, 6, 0.5);
    const std::uint32_t four = 4;
    format->ParseBuffer(fields, text, &four);
    EXPECT_EQ(Fields(2024, 0, 0, 0, 0, 0), fields);
    format->ParseBuffer(fields, text, nullptr);
    EXPECT_EQ(Fields(0, 0, 0, 0, 0, 0), fields);
    StringBase out(u"old text");
    format->Format(out, Fields(2024, 7, 0, 0, 0, 0));
    EXPECT_EQ(u"2024-07", Text(out));
}

// Callers reach the operations by slot number, so the order is part of the interface.
TEST(TimeFormat, SlotsKeepTheirNumbers) {
    using FormatToString = StringBase (ITimeFormat::*)(const TimeFields&);
    using ParseToFields = TimeFields (ITimeFormat::*)(const StringBase&);
    using ParseIntoFields = void (ITimeFormat::*)(TimeFields&, const StringBase&);
    using FormatIntoString = void (ITimeFormat::*)(StringBase&, const TimeFields&);
    EXPECT_EQ(0, VirtualSlot(&ITimeFormat::Release));
    EXPECT_EQ(1, VirtualSlot(&ITimeFormat::AddRef));
    EXPECT_EQ(2, VirtualSlot(static_cast<FormatToString>(&ITimeFormat::Format)));
    EXPECT_EQ(3, VirtualSlot(static_cast<ParseToFields>(&ITimeFormat::Parse)));
    EXPECT_EQ(4, VirtualSlot(&ITimeFormat::SetFormatLetters));
    EXPECT_EQ(5, VirtualSlot(&ITimeFormat::SetFormat));
    EXPECT_EQ(6, VirtualSlot(&ITimeFormat::ParseBuffer));
    EXPECT_EQ(7, VirtualSlot(static_cast<ParseIntoFields>(&ITimeFormat::Parse)));
    EXPECT_EQ(8, VirtualSlot(static_cast<FormatIntoString>(&ITimeFormat::Format)));
}

TEST(TimeFormat, CountsReferences) {
    ITimeFormat* format = ko::util::conv::CreateTimeFormat(u"hh");
    EXPECT_EQ(2, format->AddRef());
    EXPECT_EQ(3, format->AddRef());
    EXPECT_EQ(2, format->Release());
    EXPECT_EQ(1, format->Release());
    EXPECT_EQ(0, format->Release()); // freed; the leak checker sees any object left behind
}

TEST(TimeFormat, FactoriesThrowBadAllocAndLeakNothing) {
    const StringBase format(u"YYYY-MM-DD hh:mm:ss.fff pp");
    const StringBase letters(u"ymdhnsf");
    for (std::uint32_t n = 1;; ++n) {
        SCOPED_TRACE(testing::Message() << "allocation " << n << " fails");
        ko::xel::osdep::ScopedAllocationFailure failure(n);
        ITimeFormat* created = nullptr;
        try {
            created = ko::util::conv::CreateTimeFormat(format, letters);
        } catch (const std::bad_alloc&) {
            EXPECT_TRUE(failure.Fired());
            continue;
        }
        ASSERT_FALSE(failure.Fired());
        EXPECT_EQ(0, created->Release());
        EXPECT_GT(n, 2u); // the object and at least one token were allocated
        break;
    }
}

} // namespace
