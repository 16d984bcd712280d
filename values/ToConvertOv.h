// The converter of a store: turns runs of values of one value type into another (numbers,
// times, texts and enumeration item names), and holds the store's no-value markers, the texts of
// not-a-number and the infinities, the format strings of float, double and time values, the
// allowed range of times and the time formatter that writes and reads time texts.
//
// The store writes the public marker and text fields directly; the format strings change only
// through SetFormatString, which keeps the time formatter in step.
#pragma once

#include "foundation/MivosrApi.h"
#include "foundation/StringBase.h"
#include "values/ErrCodeOv.h"
#include "values/ToTimeOv.h"
#include "values/ValTypOv.h"

#include <cstdint>

class ToInstOv;

namespace ko::util::conv {
class ITimeFormat;
}

namespace Orvel {

class IEnumOv;

class MIVOSR_API ToConvertOv {
public:
    // Markers and formats as a new converter has them (a store sets its own markers at once).
    // Throws the allocation failure of the time formatter.
    ToConvertOv();
    ~ToConvertOv();
    ToConvertOv(const ToConvertOv&) = delete;
    ToConvertOv& operator=(const ToConvertOv&) = delete;

    // 20 for a type outside 1 to 11 and for 10. Types 5 and 6 take the text, or "%g" when it
    // holds no '%'; type 7 takes it as the time format; other types accept it and keep nothing.
    cErrCodeOv SetFormatString(const ko::xel::StringBase& format, cValTypOv type);
    // The float format for 5, the time format for 7, the double format for every other type.
    const ko::xel::StringBase& GetFormatString(cValTypOv type) const;

    // Converts element i of source into element i of destination for i below count. A pair of
    // types the converter does not know gives 1 and touches nothing; an element that fails is
    // left unwritten and the last element failure is the answer. enumeration (or null) turns
    // numbers and times into item names and texts into item values.
    cErrCodeOv Convert(void* destination, cValTypOv destinationType, const void* source,
                       cValTypOv sourceType, std::int32_t count, IEnumOv* enumeration) const;

    // One text into a time by the time format; a no-value text gives the time marker. Always 0.
    cErrCodeOv StringToTime(ToTimeOv& time, const ko::xel::StringBase& text) const;
    // One time into text: by the time formatter, or by FormatTimeByPattern when the time format
    // holds '%' (then 20 although the text is written), or the item name of its whole seconds.
    cErrCodeOv TimeToString(ko::xel::StringBase& text, const ToTimeOv& time,
                            IEnumOv* enumeration) const;

    // Converts with a temporary converter whose destination-type format is format (when not
    // empty), without enumeration.
    static cErrCodeOv ConvertValuesOnce(void* destination, cValTypOv destinationType,
                                        const void* source, cValTypOv sourceType,
                                        std::int32_t count, const ko::xel::StringBase& format);

    // The time written by a printf-like pattern of '%' fields (Y, m, d, H, I, M, S, p, s, %).
    static ko::xel::StringBase FormatTimeByPattern(const ToTimeOv& time,
                                                   const ko::xel::StringBase& pattern);

    // 9999-09-09 09:09:09.000, the time marker of a new converter.
    static ToTimeOv DefaultNoValueTime();

    // No-value markers by value type.
    std::uint8_t NoValueByte = 0;
    std::int16_t NoValueShort = -32767;
    std::int32_t NoValueLong = 1234567890;
    std::int64_t NoValueInt64 = 1234567890;
    std::uint64_t NoValueUInt64 = 1234567890;
    float NoValueFloat;
    double NoValueDouble;
    ToTimeOv NoValueTime;
    ko::xel::StringBase NoValueString;
    ToInstOv* NoValueReference = nullptr;

    // Texts written for not-a-number and the infinities. Reading recognises the fixed texts
    // "Nan", "INF", "-INF" and "NoValue" whatever these hold.
    ko::xel::StringBase NanText;
    ko::xel::StringBase PosInfText;
    ko::xel::StringBase NegInfText;

    // Times outside [LowestTime, HighestTime] do not convert into times.
    ToTimeOv LowestTime;
    ToTimeOv HighestTime;

private:
    ko::xel::StringBase floatFormat_;
    ko::xel::StringBase doubleFormat_;
    ko::xel::StringBase timeFormat_;
    ko::util::conv::ITimeFormat* timeFormatter_;
};

} // namespace Orvel
