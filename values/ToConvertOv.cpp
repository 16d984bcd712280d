#include "values/ToConvertOv.h"

#include "foundation/AsciiText.h"
#include "foundation/TextToDouble.h"
#include "foundation/TimeFormat.h"
#include "values/ClassifyFloat.h"
#include "values/IEnumOv.h"
#include "values/NoValueMarker.h"
#include "values/RealsNearlyEqual.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <emmintrin.h>
#include <locale.h>
#include <utility>
#include <vector>

namespace Orvel {

namespace {

// The NaNs written for not-a-number values of the two widths.
constexpr float kFloatNan = std::bit_cast<float>(0x7FE00000u);
constexpr double kDoubleNan = std::bit_cast<double>(0x7FFC000000000000ull);

// The texts every converter recognises when reading, whatever its own texts are.
const ko::xel::StringBase kNanConstant(u"Nan");
const ko::xel::StringBase kInfConstant(u"INF");
const ko::xel::StringBase kNegInfConstant(u"-INF");
const ko::xel::StringBase kNoValueConstant(u"NoValue");

// The converter's own time-format alphabet: year, month, day, hour, minute (n), second, fraction.
const ko::xel::StringBase kTimeLetters(u"ymdhnsf");

// ---------------------------------------------------------------------------------------------
// Value types as element types.

template <cValTypOv Code> struct CellOf;
template <> struct CellOf<TYP_U8> { using type = std::uint8_t; };
template <> struct CellOf<TYP_I16> { using type = std::int16_t; };
template <> struct CellOf<TYP_I32> { using type = std::int32_t; };
template <> struct CellOf<TYP_I64> { using type = std::int64_t; };
template <> struct CellOf<TYP_F32> { using type = float; };
template <> struct CellOf<TYP_F64> { using type = double; };
template <> struct CellOf<TYP_TIME> { using type = ToTimeOv; };
template <> struct CellOf<TYP_STRING> { using type = ko::xel::StringBase; };
template <> struct CellOf<TYP_U64> { using type = std::uint64_t; };
template <> struct CellOf<TYP_U32> { using type = std::uint32_t; };
template <> struct CellOf<TYP_U16> { using type = std::uint16_t; };
template <> struct CellOf<TYP_I8> { using type = std::int8_t; };
template <cValTypOv Code> using Cell = typename CellOf<Code>::type;

constexpr bool IsInteger(cValTypOv code) {
    return code == TYP_U8 || code == TYP_I16 || code == TYP_I32 || code == TYP_I64 ||
           code == TYP_U64 || code == TYP_U32 || code == TYP_U16 || code == TYP_I8;
}
constexpr bool IsReal(cValTypOv code) {
    return code == TYP_F32 || code == TYP_F64;
}
constexpr bool IsNumber(cValTypOv code) {
    return IsInteger(code) || IsReal(code);
}

// The pairs (destination, source) the converter knows; every other pair answers 1.
constexpr bool IsListedPair(cValTypOv destination, cValTypOv source) {
    const bool common = (source >= TYP_U8 && source <= TYP_STRING) || source == TYP_U64;
    switch (destination) {
    case TYP_U8:
    case TYP_I64:
    case TYP_F32:
    case TYP_TIME:
    case TYP_STRING:
    case TYP_U64:
        return common;
    case TYP_I16:
        return common || source == TYP_I8;
    case TYP_I32:
        return common || source == TYP_U16;
    case TYP_F64:
        return common || source == TYP_U32 || source == TYP_U16;
    default:
        return false;
    }
}

// Unsigned 64-bit values take part in range tests and arithmetic as signed 64-bit numbers.
template <cValTypOv Code> auto AsNumber(Cell<Code> value) {
    if constexpr (Code == TYP_U64) {
        return static_cast<std::int64_t>(value);
    } else {
        return value;
    }
}

// Whether an integer fits an integer destination. Signed 64-bit takes every value; unsigned
// 64-bit takes every value sign-extended.
template <cValTypOv Code> constexpr bool IntegerFits(std::int64_t value) {
    if constexpr (Code == TYP_U8) {
        return value >= 0 && value <= 255;
    } else if constexpr (Code == TYP_I16) {
        return value >= -32768 && value <= 32767;
    } else if constexpr (Code == TYP_I32) {
        return value >= -2147483648LL && value <= 2147483647LL;
    } else {
        static_assert(Code == TYP_I64 || Code == TYP_U64);
        return true;
    }
}

// The reals an integer destination takes before truncation, as an inclusive range of doubles.
// Every bound is exact (the largest double below 2^63, not 2^63 - 1, which rounds up to 2^63);
// real destinations take every value.
struct RealRange {
    double lowest;
    double highest;
};

template <cValTypOv Code> constexpr RealRange RealRangeOf() {
    if constexpr (Code == TYP_U8) {
        return {0.0, 255.0};
    } else if constexpr (Code == TYP_I16) {
        return {-32768.0, 32767.0};
    } else if constexpr (Code == TYP_I32) {
        return {-2147483648.0, 2147483647.0};
    } else if constexpr (Code == TYP_I64) {
        return {-0x1p63, 0x1p63 - 1024.0};
    } else if constexpr (Code == TYP_U64) {
        return {0.0, 0x1p63 - 1024.0};
    } else {
        static_assert(IsReal(Code));
        return {-INFINITY, INFINITY};
    }
}

// Whether a real fits an integer destination; NaN fits nowhere.
template <cValTypOv Code> constexpr bool RealFitsInteger(double value) {
    constexpr RealRange range = RealRangeOf<Code>();
    return value >= range.lowest && value <= range.highest;
}

// Whether a real fits a float destination.
inline bool RealFitsFloat(double value) {
    return std::fabs(value) <= 3.4028235e38;
}

// A real into a number destination: checked against an integer's range or the float range and
// truncated for integers; doubles take every value.
template <cValTypOv Code> cErrCodeOv StoreReal(Cell<Code>& out, double value) {
    if constexpr (IsInteger(Code)) {
        if (!RealFitsInteger<Code>(value)) {
            return ERR_TYPE_NOT_ALLOWED;
        }
    } else if constexpr (Code == TYP_F32) {
        if (!RealFitsFloat(value)) {
            return ERR_TYPE_NOT_ALLOWED;
        }
    }
    out = static_cast<Cell<Code>>(value);
    return ERR_OK;
}

template <cValTypOv Code> constexpr Cell<Code> NanOf() {
    if constexpr (Code == TYP_F32) {
        return kFloatNan;
    } else {
        return kDoubleNan;
    }
}

// ---------------------------------------------------------------------------------------------
// Recognising the source's no-value marker.

// Integers match their marker exactly; floats and doubles by SinglesNearlyEqual and
// RealsNearlyEqual, so that any NaN matches a NaN marker; bytes, shorts and the types 12 to 14
// are plain numbers whose markers are not recognised.
//
// For blocks of reals, Center and Bound give a cheap screen: every value Matches accepts, and every
// NaN, fails |v - center| > bound. A NaN marker gives bound -1 (only NaNs fail), an infinite
// marker center infinity (only that infinity and NaNs), a marker at or below the floor center 0
// and twice the floor, any other marker itself and twice the tolerance.
template <cValTypOv Code> class SourceMarker {
public:
    explicit SourceMarker(const ToConvertOv& converter) {
        if constexpr (kRecognised) {
            marker_ = NoValueMarker<Cell<Code>>(converter);
        }
        if constexpr (IsReal(Code)) {
            constexpr double floor = Code == TYP_F32 ? 1e-38 : 1e-300;
            constexpr double tolerance = Code == TYP_F32 ? 0x1p-23 : 0x1p-52;
            const double m = marker_;
            if (std::isnan(m)) {
                bound_ = -1.0;
            } else if (std::isinf(m)) {
                center_ = m;
            } else if (std::fabs(m) <= floor) {
                bound_ = 2 * floor;
            } else {
                center_ = m;
                bound_ = std::fabs(m) * (4 * tolerance);
            }
        }
    }

    bool Matches(const Cell<Code>& value) const {
        if constexpr (Code == TYP_F32) {
            return SinglesNearlyEqual(value, marker_);
        } else if constexpr (Code == TYP_F64) {
            return RealsNearlyEqual(&value, &marker_);
        } else if constexpr (kRecognised) {
            return value == marker_;
        } else {
            return false;
        }
    }

    double Center() const { return center_; }
    double Bound() const { return bound_; }

private:
    static constexpr bool kRecognised =
        Code == TYP_I32 || Code == TYP_I64 || Code == TYP_U64 || IsReal(Code);

    struct Nothing {};
    [[no_unique_address]] std::conditional_t<kRecognised, Cell<Code>, Nothing> marker_{};
    double center_ = 0.0;
    double bound_ = 0.0;
};

// ---------------------------------------------------------------------------------------------
// Text helpers.

// snprintf of one real in the "C" locale, whatever locale the process has chosen.
int FormatRealInCLocale(char* buffer, std::size_t size, const char* format, double value) {
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    const locale_t previous = uselocale(cLocale);
    const int written = std::snprintf(buffer, size, format, value);
    uselocale(previous);
    return written;
}

template <class Integer> void WriteInteger(ko::xel::StringBase& out, Integer value) {
    char digits[ko::xel::kIntegerTextCapacity];
    const ko::xel::AsciiUnits units(digits, ko::xel::FormatInteger(digits, value));
    out.Assign(units.Data(), units.Count());
}

bool IsOneOf(char16_t unit, const char* set) {
    return unit != 0 && unit < 0x80 && std::strchr(set, static_cast<char>(unit)) != nullptr;
}

// A host's float or double format, checked once per call. Accepted: literal text and "%%"
// around exactly one floating conversion (f F e E g G a A) with flags, a width and a precision
// of at most four digits each, and an optional 'l' or 'L' length; 'L' is dropped, since it meant
// double where these formats were written. Anything else ("%s", "%n", '*', a second conversion)
// writes "%g", so no host text can misuse printf. The converter's stored text stays unchanged.
class RealFormat {
public:
    explicit RealFormat(const ko::xel::StringBase& format) {
        if (!Parse_(format.CStr(), format.Length())) {
            prefix_.clear();
            suffix_.clear();
            std::strcpy(spec_, "%g");
        }
    }

    // The value as the format writes it, with every ',' then made '.'.
    void Write(ko::xel::StringBase& out, double value) {
        char stack[512];
        const char* text = stack;
        int count = FormatRealInCLocale(stack, sizeof stack, spec_, value);
        if (count >= static_cast<int>(sizeof stack)) {
            large_.resize(static_cast<std::size_t>(count) + 1);
            count = FormatRealInCLocale(large_.data(), large_.size(), spec_, value);
            text = large_.data();
        }
        units_.assign(prefix_.begin(), prefix_.end());
        for (int i = 0; i < count; ++i) {
            units_.push_back(static_cast<unsigned char>(text[i]));
        }
        units_.insert(units_.end(), suffix_.begin(), suffix_.end());
        for (char16_t& unit : units_) {
            if (unit == u',') {
                unit = u'.';
            }
        }
        out.Assign(units_.data(), static_cast<std::uint32_t>(units_.size()));
    }

private:
    static constexpr int kMaxDigits = 4;
    static constexpr std::size_t kMaxFlags = 8;

    bool Parse_(const char16_t* format, std::uint32_t length) {
        bool converted = false;
        std::uint32_t i = 0;
        while (i < length) {
            const char16_t unit = format[i];
            std::vector<char16_t>& literal = converted ? suffix_ : prefix_;
            if (unit != u'%') {
                literal.push_back(unit);
                ++i;
            } else if (i + 1 < length && format[i + 1] == u'%') {
                literal.push_back(u'%');
                i += 2;
            } else if (converted || !ParseConversion_(format, length, i)) {
                return false;
            } else {
                converted = true;
            }
        }
        return converted;
    }

    // Reads one conversion at format[i] ('%') into spec_ and moves i past it.
    bool ParseConversion_(const char16_t* format, std::uint32_t length, std::uint32_t& i) {
        std::size_t n = 0;
        spec_[n++] = '%';
        ++i;
        while (i < length && IsOneOf(format[i], "-+ #0") && n <= kMaxFlags) {
            spec_[n++] = static_cast<char>(format[i++]);
        }
        if (!CopyDigits_(format, length, i, n)) {
            return false;
        }
        if (i < length && format[i] == u'.') {
            spec_[n++] = '.';
            ++i;
            if (!CopyDigits_(format, length, i, n)) {
                return false;
            }
        }
        if (i < length && (format[i] == u'l' || format[i] == u'L')) {
            ++i;
        }
        if (i >= length || !IsOneOf(format[i], "fFeEgGaA")) {
            return false;
        }
        spec_[n++] = static_cast<char>(format[i++]);
        spec_[n] = '\0';
        return true;
    }

    bool CopyDigits_(const char16_t* format, std::uint32_t length, std::uint32_t& i,
                     std::size_t& n) {
        int digits = 0;
        while (i < length && ko::xel::IsAsciiDigit(format[i])) {
            if (++digits > kMaxDigits) {
                return false;
            }
            spec_[n++] = static_cast<char>(format[i++]);
        }
        return true;
    }

    std::vector<char16_t> prefix_;
    std::vector<char16_t> suffix_;
    // '%', up to eight flags, width, '.', precision, the letter and the terminator.
    char spec_[24];
    std::vector<char16_t> units_;
    std::vector<char> large_;
};

// The texts that stand for not-a-number, the infinities and a missing value when read.
enum class SpecialText { None, Nan, Infinity, NegativeInfinity, NoValue };

SpecialText MatchSpecialText(const ko::xel::StringBase& text,
                             const ko::xel::StringBase& stringMarker) {
    if (text.EqualsNoCase(kNanConstant)) {
        return SpecialText::Nan;
    }
    if (text.EqualsNoCase(kInfConstant)) {
        return SpecialText::Infinity;
    }
    if (text.EqualsNoCase(kNegInfConstant)) {
        return SpecialText::NegativeInfinity;
    }
    if (text.EqualsNoCase(kNoValueConstant) || text.EqualsNoCase(stringMarker)) {
        return SpecialText::NoValue;
    }
    return SpecialText::None;
}

// Whether the whole text (commas already made points) is one number: blanks, a sign, digits with
// at most one point and at least one digit, and an exponent letter with at least one digit. The
// empty text counts as a number (0).
bool IsNumberText(const char16_t* text, std::uint32_t length) {
    if (length == 0) {
        return true;
    }
    std::uint32_t i = 0;
    const auto skipSign = [&] {
        if (i < length && (text[i] == u'+' || text[i] == u'-')) {
            ++i;
        }
    };
    // How many digits were passed.
    const auto skipDigits = [&] {
        const std::uint32_t first = i;
        while (i < length && ko::xel::IsAsciiDigit(text[i])) {
            ++i;
        }
        return i - first;
    };
    while (i < length && ko::xel::IsAsciiBlank(text[i])) {
        ++i;
    }
    skipSign();
    std::uint32_t digits = skipDigits();
    if (i < length && text[i] == u'.') {
        ++i;
        digits += skipDigits();
    }
    if (digits == 0) {
        return false;
    }
    if (i < length && (text[i] == u'D' || text[i] == u'E' || text[i] == u'd' || text[i] == u'e')) {
        ++i;
        skipSign();
        if (skipDigits() == 0) {
            return false;
        }
    }
    return i == length;
}

// A text of fewer than 255 characters that is one number (',' read as '.'), read by the decimal
// scanner. False for any other text.
bool ReadNumberText(const ko::xel::StringBase& text, double& value) {
    constexpr std::uint32_t kMaxLength = 254;
    const std::uint32_t length = text.Length();
    if (length > kMaxLength) {
        return false;
    }
    char16_t units[kMaxLength + 1];
    const char16_t* source = text.CStr();
    for (std::uint32_t i = 0; i < length; ++i) {
        units[i] = source[i] == u',' ? u'.' : source[i];
    }
    units[length] = u'\0';
    if (!IsNumberText(units, length)) {
        return false;
    }
    value = TextToDouble(units);
    return true;
}

// The enumeration's answers; a code it throws becomes the element's result.
cErrCodeOv NameOfValue(IEnumOv* enumeration, std::int32_t value, ko::xel::StringBase& name) {
    try {
        name = enumeration->GetEnumName(value);
    } catch (cErrCodeOv code) {
        return code;
    }
    return ERR_OK;
}

cErrCodeOv ValueOfName(IEnumOv* enumeration, const ko::xel::StringBase& name, std::int32_t& value) {
    try {
        value = enumeration->GetEnumValue(name);
    } catch (cErrCodeOv code) {
        return code;
    }
    return ERR_OK;
}

// ---------------------------------------------------------------------------------------------
// Screening blocks of reals.

// Real source values that convert by the plain cast: |v - center| > bound (away from the source
// marker, and not NaN) and lowest <= v <= highest (within the destination's range).
struct RealScreen {
    double center;
    double bound;
    double lowest;
    double highest;
};

// Whether every one of count values (a multiple of four) passes the screen, compared in double.
// Written with SSE2, the x86-64 baseline, two values at a time: the compiler does not vectorise
// this reduction over 64-bit lanes by itself, and a scalar screen costs more than the cast.
template <bool CheckRange, class Real>
bool AllPass(const Real* values, std::int32_t count, const RealScreen& screen) {
    const __m128d center = _mm_set1_pd(screen.center);
    const __m128d bound = _mm_set1_pd(screen.bound);
    const __m128d lowest = _mm_set1_pd(screen.lowest);
    const __m128d highest = _mm_set1_pd(screen.highest);
    const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(INT64_MAX));
    __m128d passed = _mm_castsi128_pd(_mm_set1_epi64x(-1));
    auto test = [&](__m128d v) {
        const __m128d distance = _mm_and_pd(_mm_sub_pd(v, center), magnitude);
        passed = _mm_and_pd(passed, _mm_cmpgt_pd(distance, bound));
        if constexpr (CheckRange) {
            passed = _mm_and_pd(passed, _mm_cmpge_pd(v, lowest));
            passed = _mm_and_pd(passed, _mm_cmple_pd(v, highest));
        }
    };
    for (std::int32_t i = 0; i < count; i += 4) {
        if constexpr (std::is_same_v<Real, float>) {
            const __m128 four = _mm_loadu_ps(values + i);
            test(_mm_cvtps_pd(four));
            test(_mm_cvtps_pd(_mm_movehl_ps(four, four)));
        } else {
            test(_mm_loadu_pd(values + i));
            test(_mm_loadu_pd(values + i + 2));
        }
    }
    return _mm_movemask_pd(passed) == 3;
}

// ---------------------------------------------------------------------------------------------
// Element rules, one class per kind of pair. Element converts one value and answers its code,
// leaving the destination alone on failure. Numeric pairs also offer Plain with PlainOk (integer
// sources) or Screen (real sources): for a value that passes, Element would write Plain of it
// and answer 0, so blocks of such values run a loop the compiler can vectorise.

// Numbers into numbers of another type.
template <cValTypOv D, cValTypOv S> class NumberToNumber {
public:
    explicit NumberToNumber(const ToConvertOv& c)
        : source_(c), marker_(NoValueMarker<Cell<D>>(c)) {}

    // Integer sources: not the marker and within the destination's range.
    bool PlainOk(Cell<S> value) const requires(IsInteger(S)) {
        return !source_.Matches(value) && Fits_(value);
    }

    // Real sources: away from the marker, not NaN, and within the destination's range (integer
    // destinations only; reals take every value).
    static constexpr bool kScreensRange = IsInteger(D);
    RealScreen Screen() const requires(IsReal(S)) {
        constexpr RealRange range = RealRangeOf<D>();
        return {source_.Center(), source_.Bound(), range.lowest, range.highest};
    }

    static Cell<D> Plain(Cell<S> value) {
        if constexpr (IsInteger(S)) {
            return static_cast<Cell<D>>(AsNumber<S>(value));
        } else {
            return static_cast<Cell<D>>(value);
        }
    }

    cErrCodeOv Element(Cell<D>& out, Cell<S> value) const {
        if (source_.Matches(value)) {
            out = marker_;
            return ERR_OK;
        }
        if constexpr (IsReal(S) && IsReal(D)) {
            if (std::isnan(value)) {
                out = NanOf<D>();
                return ERR_OK;
            }
        }
        if (!Fits_(value)) {
            return ERR_TYPE_NOT_ALLOWED;
        }
        out = Plain(value);
        return ERR_OK;
    }

private:
    static bool Fits_(Cell<S> value) {
        if constexpr (IsInteger(S) && IsInteger(D)) {
            return IntegerFits<D>(AsNumber<S>(value));
        } else if constexpr (IsReal(S) && IsInteger(D)) {
            return RealFitsInteger<D>(value);
        } else {
            return true;
        }
    }

    SourceMarker<S> source_;
    Cell<D> marker_;
};

// Numbers into times: the number counts absolute seconds.
template <cValTypOv S> class NumberToTime {
public:
    explicit NumberToTime(const ToConvertOv& c) : source_(c), marker_(c.NoValueTime) {}

    cErrCodeOv Element(ToTimeOv& out, Cell<S> value) const {
        if constexpr (IsReal(S)) {
            if (!std::isfinite(value)) {
                out = marker_;
                return ERR_OK;
            }
        }
        if (source_.Matches(value)) {
            out = marker_;
        } else {
            out = ToTimeOv(static_cast<double>(AsNumber<S>(value)));
        }
        return ERR_OK;
    }

private:
    SourceMarker<S> source_;
    ToTimeOv marker_;
};

// Times into numbers: the absolute seconds, truncated for integers.
template <cValTypOv D> class TimeToNumber {
public:
    explicit TimeToNumber(const ToConvertOv& c)
        : source_(c.NoValueTime), marker_(NoValueMarker<Cell<D>>(c)) {}

    cErrCodeOv Element(Cell<D>& out, const ToTimeOv& time) const {
        if (time == source_) {
            out = marker_;
            return ERR_OK;
        }
        return StoreReal<D>(out, time.GetAbsoluteSeconds());
    }

private:
    ToTimeOv source_;
    Cell<D> marker_;
};

// Times into times: only times within the allowed range.
class TimeToTime {
public:
    explicit TimeToTime(const ToConvertOv& c)
        : marker_(c.NoValueTime), lowest_(c.LowestTime), highest_(c.HighestTime) {}

    cErrCodeOv Element(ToTimeOv& out, const ToTimeOv& time) const {
        if (time == marker_) {
            out = marker_;
            return ERR_OK;
        }
        if (time < lowest_ || time > highest_) {
            return ERR_TYPE_NOT_ALLOWED;
        }
        out = time;
        return ERR_OK;
    }

private:
    ToTimeOv marker_;
    ToTimeOv lowest_;
    ToTimeOv highest_;
};

// Numbers into texts: the string marker, the texts of NaN and the infinities, the item name of
// the value, or the number written by its type's form.
template <cValTypOv S> class NumberToString {
public:
    NumberToString(const ToConvertOv& c, IEnumOv* enumeration)
        : converter_(c), source_(c), enumeration_(enumeration), format_(c.GetFormatString(S)) {}

    cErrCodeOv Element(ko::xel::StringBase& out, Cell<S> value) {
        if (source_.Matches(value)) {
            out = converter_.NoValueString;
            return ERR_OK;
        }
        if constexpr (IsReal(S)) {
            switch (ClassifyFloat(value)) {
            case FloatClassSignalingNan:
            case FloatClassQuietNan:
                out = converter_.NanText;
                return ERR_OK;
            case FloatClassNegativeInfinity:
                out = converter_.NegInfText;
                return ERR_OK;
            case FloatClassPositiveInfinity:
                out = converter_.PosInfText;
                return ERR_OK;
            default:
                break;
            }
        }
        if (enumeration_ != nullptr) {
            std::int32_t key;
            if constexpr (IsReal(S)) {
                if (!RealFitsInteger<TYP_I32>(value)) {
                    return ERR_TYPE_NOT_ALLOWED;
                }
                key = static_cast<std::int32_t>(value);
            } else {
                // 64-bit values by their low 32 bits.
                key = static_cast<std::int32_t>(value);
            }
            return NameOfValue(enumeration_, key, out);
        }
        if constexpr (IsReal(S)) {
            format_.Write(out, value);
        } else {
            WriteInteger(out, value);
        }
        return ERR_OK;
    }

private:
    const ToConvertOv& converter_;
    SourceMarker<S> source_;
    IEnumOv* enumeration_;
    // Integer sources write their fixed forms and need no format.
    struct NoFormat {
        explicit NoFormat(const ko::xel::StringBase&) {}
    };
    [[no_unique_address]] std::conditional_t<IsReal(S), RealFormat, NoFormat> format_;
};

// Texts into numbers: the no-value texts, the item value, or the number the text writes.
template <cValTypOv D> class StringToNumber {
public:
    StringToNumber(const ToConvertOv& c, IEnumOv* enumeration)
        : stringMarker_(c.NoValueString), marker_(NoValueMarker<Cell<D>>(c)),
          enumeration_(enumeration) {}

    cErrCodeOv Element(Cell<D>& out, const ko::xel::StringBase& text) const {
        switch (MatchSpecialText(text, stringMarker_)) {
        case SpecialText::Nan:
            out = Special_(NanOf<TYP_F64>());
            return ERR_OK;
        case SpecialText::Infinity:
            out = Special_(INFINITY);
            return ERR_OK;
        case SpecialText::NegativeInfinity:
            out = Special_(-INFINITY);
            return ERR_OK;
        case SpecialText::NoValue:
            out = marker_;
            return ERR_OK;
        case SpecialText::None:
            break;
        }
        if (enumeration_ != nullptr) {
            std::int32_t item;
            const cErrCodeOv code = ValueOfName(enumeration_, text, item);
            if (code != ERR_OK) {
                return code;
            }
            if constexpr (D == TYP_U8 || D == TYP_I16) {
                if (!IntegerFits<D>(item)) {
                    return ERR_TYPE_NOT_ALLOWED;
                }
            } else if constexpr (D == TYP_U64) {
                if (item < 0) {
                    return ERR_TYPE_NOT_ALLOWED;
                }
            }
            out = static_cast<Cell<D>>(item);
            return ERR_OK;
        }
        double value;
        if (!ReadNumberText(text, value)) {
            return ERR_TYPE_NOT_ALLOWED;
        }
        return StoreReal<D>(out, value);
    }

private:
    // NaN and the infinities for reals (NaN by its bit pattern); integers take their marker.
    Cell<D> Special_(double real) const {
        if constexpr (IsReal(D)) {
            return std::isnan(real) ? NanOf<D>() : static_cast<Cell<D>>(real);
        } else {
            return marker_;
        }
    }

    const ko::xel::StringBase& stringMarker_;
    Cell<D> marker_;
    IEnumOv* enumeration_;
};

// Texts into texts: a copy, or the canonical item name of the text.
class StringToString {
public:
    explicit StringToString(IEnumOv* enumeration) : enumeration_(enumeration) {}

    cErrCodeOv Element(ko::xel::StringBase& out, const ko::xel::StringBase& text) const {
        if (enumeration_ == nullptr) {
            out = text;
            return ERR_OK;
        }
        std::int32_t item;
        const cErrCodeOv code = ValueOfName(enumeration_, text, item);
        return code != ERR_OK ? code : NameOfValue(enumeration_, item, out);
    }

private:
    IEnumOv* enumeration_;
};

// Texts into times and back, by the converter's time format.
class StringToTimeRule {
public:
    explicit StringToTimeRule(const ToConvertOv& c) : converter_(c) {}

    cErrCodeOv Element(ToTimeOv& out, const ko::xel::StringBase& text) const {
        return converter_.StringToTime(out, text);
    }

private:
    const ToConvertOv& converter_;
};

class TimeToStringRule {
public:
    TimeToStringRule(const ToConvertOv& c, IEnumOv* enumeration)
        : converter_(c), enumeration_(enumeration) {}

    cErrCodeOv Element(ko::xel::StringBase& out, const ToTimeOv& time) const {
        return converter_.TimeToString(out, time, enumeration_);
    }

private:
    const ToConvertOv& converter_;
    IEnumOv* enumeration_;
};

// ---------------------------------------------------------------------------------------------
// Loops and dispatch.

template <class Rule, class Destination, class Source>
cErrCodeOv RunElements(Rule& rule, Destination* destination, const Source* source,
                       std::int32_t first, std::int32_t last) {
    cErrCodeOv result = ERR_OK;
    for (std::int32_t i = first; i < last; ++i) {
        const cErrCodeOv code = rule.Element(destination[i], source[i]);
        if (code != ERR_OK) {
            result = code;
        }
    }
    return result;
}

// Rules with a plain form: a screen for blocks of real sources, a per-value test for others.
template <class Rule>
concept Screened = requires(const Rule& rule) {
    rule.Screen();
};
template <class Rule, class Source>
concept Checked = requires(const Rule& rule, const Source& value) {
    rule.PlainOk(value);
};

// Runs a rule over count elements. Rules with a plain form go block by block: a block whose
// values all pass is converted by the plain loop, any other block element by element.
template <class Rule, class Destination, class Source>
cErrCodeOv RunRule(Rule&& rule, Destination* destination, const Source* source,
                   std::int32_t count) {
    using Kind = std::remove_reference_t<Rule>;
    if constexpr (!Screened<Kind> && !Checked<Kind, Source>) {
        return RunElements(rule, destination, source, 0, count);
    } else {
        constexpr std::int32_t kBlock = 256;
        RealScreen screen{};
        if constexpr (Screened<Kind>) {
            screen = rule.Screen();
        }
        cErrCodeOv result = ERR_OK;
        std::int32_t start = 0;
        for (; count - start >= kBlock; start += kBlock) {
            const Source* block = source + start;
            bool plain;
            if constexpr (Screened<Kind>) {
                plain = AllPass<Kind::kScreensRange>(block, kBlock, screen);
            } else {
                unsigned allOk = 1;
                for (std::int32_t i = 0; i < kBlock; ++i) {
                    allOk &= static_cast<unsigned>(rule.PlainOk(block[i]));
                }
                plain = allOk != 0;
            }
            if (plain) {
                Destination* out = destination + start;
                for (std::int32_t i = 0; i < kBlock; ++i) {
                    out[i] = Kind::Plain(block[i]);
                }
            } else {
                const cErrCodeOv code =
                    RunElements(rule, destination, source, start, start + kBlock);
                if (code != ERR_OK) {
                    result = code;
                }
            }
        }
        const cErrCodeOv code = RunElements(rule, destination, source, start, count);
        return code != ERR_OK ? code : result;
    }
}

template <cValTypOv D, cValTypOv S>
cErrCodeOv ConvertPair(const ToConvertOv& c, void* destination, const void* source,
                       std::int32_t count, IEnumOv* enumeration) {
    auto* out = static_cast<Cell<D>*>(destination);
    const auto* in = static_cast<const Cell<S>*>(source);
    if constexpr (D == S && IsNumber(D)) {
        std::memmove(out, in, static_cast<std::size_t>(count) * sizeof(Cell<D>));
        return ERR_OK;
    } else if constexpr (D == TYP_TIME && S == TYP_TIME) {
        return RunRule(TimeToTime(c), out, in, count);
    } else if constexpr (D == TYP_STRING && S == TYP_STRING) {
        return RunRule(StringToString(enumeration), out, in, count);
    } else if constexpr (D == TYP_TIME && S == TYP_STRING) {
        return RunRule(StringToTimeRule(c), out, in, count);
    } else if constexpr (S == TYP_STRING) {
        return RunRule(StringToNumber<D>(c, enumeration), out, in, count);
    } else if constexpr (D == TYP_STRING && S == TYP_TIME) {
        return RunRule(TimeToStringRule(c, enumeration), out, in, count);
    } else if constexpr (D == TYP_STRING) {
        return RunRule(NumberToString<S>(c, enumeration), out, in, count);
    } else if constexpr (S == TYP_TIME) {
        return RunRule(TimeToNumber<D>(c), out, in, count);
    } else if constexpr (D == TYP_TIME) {
        return RunRule(NumberToTime<S>(c), out, in, count);
    } else {
        return RunRule(NumberToNumber<D, S>(c), out, in, count);
    }
}

using PairConverter = cErrCodeOv (*)(const ToConvertOv&, void*, const void*, std::int32_t,
                                     IEnumOv*);

constexpr int kTypeCount = 15;

template <cValTypOv D, cValTypOv S> constexpr PairConverter PairEntry() {
    if constexpr (IsListedPair(D, S)) {
        return &ConvertPair<D, S>;
    } else {
        return nullptr;
    }
}

template <int D, int... S>
constexpr std::array<PairConverter, kTypeCount> PairRow(std::integer_sequence<int, S...>) {
    return {PairEntry<static_cast<cValTypOv>(D), static_cast<cValTypOv>(S)>()...};
}

template <int... D>
constexpr std::array<std::array<PairConverter, kTypeCount>, kTypeCount>
PairTable(std::integer_sequence<int, D...>) {
    return {PairRow<D>(std::make_integer_sequence<int, kTypeCount>())...};
}

// kPairs[destination][source]: the loop of each known pair, null for the others.
constexpr auto kPairs = PairTable(std::make_integer_sequence<int, kTypeCount>());

// Digits of a time's fraction: the first `width` of its nine decimal digits (milli-, micro- and
// nanoseconds as the time splits them).
std::int32_t FractionDigits(std::int16_t milli, std::int16_t micro, std::int16_t nano, int width) {
    std::int32_t value = (milli * 1000 + micro) * 1000 + nano;
    for (int i = width; i < 9; ++i) {
        value /= 10;
    }
    return value;
}

} // namespace

ToConvertOv::ToConvertOv()
    : NoValueFloat(kFloatNan), NoValueDouble(kDoubleNan), NoValueTime(DefaultNoValueTime()),
      NoValueString(u"NoValue"), NanText(u"Nan"), PosInfText(u"INF"), NegInfText(u"-INF"),
      LowestTime(-1e15), HighestTime(1e15), floatFormat_(u"%g"), doubleFormat_(u"%g"),
      timeFormat_(u"yyyymmddhhnnss"),
      timeFormatter_(ko::util::conv::CreateTimeFormat(timeFormat_, kTimeLetters)) {}

ToConvertOv::~ToConvertOv() {
    timeFormatter_->Release();
}

cErrCodeOv ToConvertOv::SetFormatString(const ko::xel::StringBase& format, cValTypOv type) {
    if (type < TYP_U8 || type > TYP_U64 || type == TYP_BLOB) {
        return ERR_TYPE_NOT_ALLOWED;
    }
    // Each new text is copied first and swapped in last, so that a change that runs out of
    // memory changes nothing: the time format and its formatter change together or not at all.
    if (type == TYP_F32 || type == TYP_F64) {
        ko::xel::StringBase text =
            format.Find(u'%') == ko::xel::StringBase::npos ? ko::xel::StringBase(u"%g") : format;
        (type == TYP_F32 ? floatFormat_ : doubleFormat_).Swap(text);
    } else if (type == TYP_TIME) {
        ko::xel::StringBase text(format);
        timeFormatter_->SetFormatLetters(format, kTimeLetters);
        timeFormat_.Swap(text);
    }
    return ERR_OK;
}

const ko::xel::StringBase& ToConvertOv::GetFormatString(cValTypOv type) const {
    switch (type) {
    case TYP_F32:
        return floatFormat_;
    case TYP_TIME:
        return timeFormat_;
    default:
        return doubleFormat_;
    }
}

cErrCodeOv ToConvertOv::Convert(void* destination, cValTypOv destinationType, const void* source,
                                cValTypOv sourceType, std::int32_t count,
                                IEnumOv* enumeration) const {
    const int d = static_cast<int>(destinationType);
    const int s = static_cast<int>(sourceType);
    if (d < 0 || d >= kTypeCount || s < 0 || s >= kTypeCount || kPairs[d][s] == nullptr) {
        return ERR_NOT_SUPPORTED;
    }
    if (count < 0) {
        return ERR_RANGE;
    }
    if (count == 0) {
        return ERR_OK;
    }
    if (destination == nullptr || source == nullptr) {
        return ERR_NO_DATA;
    }
    return kPairs[d][s](*this, destination, source, count, enumeration);
}

cErrCodeOv ToConvertOv::StringToTime(ToTimeOv& time, const ko::xel::StringBase& text) const {
    if (MatchSpecialText(text, NoValueString) != SpecialText::None) {
        time = NoValueTime;
        return ERR_OK;
    }
    ko::util::conv::TimeFields fields;
    timeFormatter_->Parse(fields, text);
    time.SetFromFields(fields.year, fields.month, fields.day, fields.hour, fields.minute,
                       fields.second, fields.fraction);
    return ERR_OK;
}

cErrCodeOv ToConvertOv::TimeToString(ko::xel::StringBase& text, const ToTimeOv& time,
                                     IEnumOv* enumeration) const {
    if (time == NoValueTime) {
        text = NoValueString;
        return ERR_OK;
    }
    if (enumeration != nullptr) {
        const double seconds = time.GetAbsoluteSeconds();
        if (!RealFitsInteger<TYP_I32>(seconds)) {
            return ERR_TYPE_NOT_ALLOWED;
        }
        return NameOfValue(enumeration, static_cast<std::int32_t>(seconds), text);
    }
    if (timeFormat_.Find(u'%') != ko::xel::StringBase::npos) {
        text = FormatTimeByPattern(time, timeFormat_);
        return ERR_TYPE_NOT_ALLOWED;
    }
    std::int16_t year, month, day, hour, minute, second, milli, micro, nano;
    time.GetParts(year, month, day, hour, minute, second, milli, micro, nano);
    const ko::util::conv::TimeFields fields{
        year, month, day, hour, minute, second, time.GetFraction()};
    timeFormatter_->Format(text, fields);
    return ERR_OK;
}

cErrCodeOv ToConvertOv::ConvertValuesOnce(void* destination, cValTypOv destinationType,
                                          const void* source, cValTypOv sourceType,
                                          std::int32_t count, const ko::xel::StringBase& format) {
    ToConvertOv converter;
    if (!format.IsEmpty()) {
        converter.SetFormatString(format, destinationType);
    }
    return converter.Convert(destination, destinationType, source, sourceType, count, nullptr);
}

ko::xel::StringBase ToConvertOv::FormatTimeByPattern(const ToTimeOv& time,
                                                     const ko::xel::StringBase& pattern) {
    std::int16_t year, month, day, hour, minute, second, milli, micro, nano;
    time.GetParts(year, month, day, hour, minute, second, milli, micro, nano);
    const char16_t* units = pattern.CStr();
    const std::uint32_t length = pattern.Length();
    ko::xel::StringBase text;
    for (std::uint32_t i = 0; i < length; ++i) {
        if (units[i] != u'%') {
            text.Append(units[i]);
            continue;
        }
        int width = -1;
        if (++i < length && ko::xel::IsAsciiDigit(units[i])) {
            width = units[i++] - u'0';
        }
        if (i >= length) {
            return ko::xel::StringBase(u"Format Error!");
        }
        // Fields are written as printf's "%2.2hd" (at least two digits) and "%4.4hd" would.
        char field[ko::xel::kIntegerTextCapacity];
        int count = 0;
        switch (units[i]) {
        case u'Y':
            count = width == 2 ? ko::xel::FormatInteger(field, static_cast<short>(year % 100), 2)
                               : ko::xel::FormatInteger(field, year, 4);
            break;
        case u'm':
            count = ko::xel::FormatInteger(field, month, 2);
            break;
        case u'd':
            count = ko::xel::FormatInteger(field, day, 2);
            break;
        case u'H':
            count = ko::xel::FormatInteger(field, hour, 2);
            break;
        case u'I':
            count = ko::xel::FormatInteger(field, hour >= 13 ? hour - 12 : hour, 2);
            break;
        case u'M':
            count = ko::xel::FormatInteger(field, minute, 2);
            break;
        case u'S':
            count = ko::xel::FormatInteger(field, second, 2);
            break;
        case u'p':
            field[0] = hour < 13 ? 'A' : 'P';
            field[1] = 'M';
            count = 2;
            break;
        case u's': {
            const int digits = width <= 0 ? 1 : width;
            count =
                ko::xel::FormatInteger(field, FractionDigits(milli, micro, nano, digits), digits);
            break;
        }
        default:
            // '%%' and unknown letters stand for themselves.
            text.Append(units[i]);
            break;
        }
        const ko::xel::AsciiUnits fieldUnits(field, count);
        text.Append(fieldUnits.Data(), fieldUnits.Count());
    }
    return text;
}

ToTimeOv ToConvertOv::DefaultNoValueTime() {
    ToTimeOv time;
    time.SetParts(9999, 9, 9, 9, 9, 9, 0, 0, 0);
    return time;
}

} // namespace Orvel
