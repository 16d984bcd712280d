#include "values/ToConvertOv.h"

#include "foundation/osdep/TaskAllocator.h"
#include "tests/DecimalLocale.h"
#include "values/GibWertLaenge.h"
#include "values/IEnumOv.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <new>
#include <ostream>
#include <string>

namespace {

using namespace Orvel;
using ko::xel::StringBase;

std::u16string Text(const StringBase& s) {
    return std::u16string(s.CStr(), s.Length());
}

// An enumeration of a few items; unknown names and values throw 27 as the model's do.
class FakeEnum final : public IEnumOv {
public:
    FakeEnum() {
        Add(u"Red", 1);
        Add(u"Green", 2);
        Add(u"Blue", 300);
        Add(u"Minus", -1);
    }
    ko::com::HRESULT QueryInterface(const ko::com::Guid&, void** object) override {
        *object = nullptr;
        return ko::com::E_NOINTERFACE;
    }
    std::uint32_t AddRef() override { return 1; }
    std::uint32_t Release() override { return 1; }
    StringBase GetName() override { return StringBase(u"colour"); }
    StringBase GetEnumName(const StringBase& itemName) override {
        return GetEnumName(GetEnumValue(itemName));
    }
    StringBase GetEnumName(std::int32_t value) override {
        const auto found = byValue_.find(value);
        if (found == byValue_.end()) {
            throw ERR_ENUMERATION;
        }
        return StringBase(found->second.c_str());
    }
    std::int32_t GetEnumValue(const StringBase& itemName) override {
        for (const auto& [value, name] : byValue_) {
            if (itemName.EqualsNoCase(name.c_str())) {
                return value;
            }
        }
        throw ERR_ENUMERATION;
    }
    std::int32_t CountItems() override { return static_cast<std::int32_t>(byValue_.size()); }
    StringBase GetItemName(std::int32_t) override { throw ERR_NOT_SUPPORTED; }
    std::int32_t GetItemValue(std::int32_t) override { throw ERR_NOT_SUPPORTED; }
    void AppendItem(const StringBase&) override { throw ERR_NOT_SUPPORTED; }
    void CreateItem(const StringBase&, std::int32_t) override { throw ERR_NOT_SUPPORTED; }
    void AddItem(const StringBase&, const std::int32_t*) override { throw ERR_NOT_SUPPORTED; }
    IModelOv* GetModel() override { return nullptr; }
    bool IsBaseElement() override { return false; }
    IModelNamespaceOv* GetNamespace() override { return nullptr; }
    bool IsValidEnumName(const StringBase&) override { return false; }
    bool IsValidEnumValue(std::int32_t) override { return false; }

private:
    void Add(const char16_t* name, std::int32_t value) { byValue_[value] = name; }
    std::map<std::int32_t, std::u16string> byValue_;
};

ToTimeOv Time(int year, int month, int day, int hour, int minute, int second, int milli = 0) {
    ToTimeOv time;
    time.SetParts(static_cast<std::int16_t>(year), static_cast<std::int16_t>(month),
                  static_cast<std::int16_t>(day), static_cast<std::int16_t>(hour),
                  static_cast<std::int16_t>(minute), static_cast<std::int16_t>(second),
                  static_cast<std::int16_t>(milli), 0, 0);
    return time;
}

// One value of any convertible type: numbers by their bits, texts and times as objects.
struct Value {
    cValTypOv type = TYP_NONE;
    std::uint64_t bits = 0;
    std::u16string text;
    ToTimeOv time;
};

template <class T> Value Number(cValTypOv type, T number) {
    Value v;
    v.type = type;
    std::memcpy(&v.bits, &number, sizeof number);
    return v;
}
template <class T, cValTypOv Code> Value Typed(T number) {
    return Number(Code, number);
}
constexpr auto U8 = Typed<std::uint8_t, TYP_U8>;
constexpr auto I16 = Typed<std::int16_t, TYP_I16>;
constexpr auto I32 = Typed<std::int32_t, TYP_I32>;
constexpr auto I64 = Typed<std::int64_t, TYP_I64>;
constexpr auto U64 = Typed<std::uint64_t, TYP_U64>;
constexpr auto U32 = Typed<std::uint32_t, TYP_U32>;
constexpr auto U16 = Typed<std::uint16_t, TYP_U16>;
constexpr auto I8 = Typed<std::int8_t, TYP_I8>;
constexpr auto F32 = Typed<float, TYP_F32>;
constexpr auto F64 = Typed<double, TYP_F64>;
Value F32Bits(std::uint32_t bits) {
    return F32(std::bit_cast<float>(bits));
}
Value F64Bits(std::uint64_t bits) {
    return F64(std::bit_cast<double>(bits));
}
Value Str(const char16_t* text) {
    Value v;
    v.type = TYP_STRING;
    v.text = text;
    return v;
}
Value Tim(const ToTimeOv& time) {
    Value v;
    v.type = TYP_TIME;
    v.time = time;
    return v;
}
Value Seconds(double absoluteSeconds) {
    return Tim(ToTimeOv(absoluteSeconds));
}

// What an element the converter leaves alone still holds.
Value Untouched(cValTypOv type) {
    if (type == TYP_STRING) {
        return Str(u"untouched");
    }
    if (type == TYP_TIME) {
        return Seconds(4242.0);
    }
    Value v;
    v.type = type;
    v.bits = 0xA5A5A5A5A5A5A5A5ull >> (64 - 8 * GibWertLaenge(type));
    return v;
}

bool operator==(const Value& a, const Value& b) {
    return a.type == b.type && a.bits == b.bits && a.text == b.text && a.time == b.time;
}

std::ostream& operator<<(std::ostream& os, const Value& v) {
    os << "type " << v.type << " bits 0x" << std::hex << v.bits << std::dec << " text \"";
    for (char16_t unit : v.text) {
        os << (unit < 0x80 ? static_cast<char>(unit) : '?');
    }
    return os << "\" seconds " << std::fixed << v.time.GetAbsoluteSeconds();
}

// A typed buffer of n elements of one value, laid out as the converter expects.
class Buffer {
public:
    Buffer(const Value& v, int n) : type_(v.type), strings_(n), times_(n) {
        for (int i = 0; i < n; ++i) {
            Set(i, v);
        }
    }
    void Set(int i, const Value& v) {
        if (type_ == TYP_STRING) {
            strings_[i] = StringBase(v.text.c_str(), static_cast<std::uint32_t>(v.text.size()));
        } else if (type_ == TYP_TIME) {
            times_[i] = v.time;
        } else {
            std::memcpy(bytes_ + i * GibWertLaenge(type_), &v.bits, GibWertLaenge(type_));
        }
    }
    Value Get(int i) const {
        Value v;
        v.type = type_;
        if (type_ == TYP_STRING) {
            v.text = Text(strings_[i]);
        } else if (type_ == TYP_TIME) {
            v.time = times_[i];
        } else {
            std::memcpy(&v.bits, bytes_ + i * GibWertLaenge(type_), GibWertLaenge(type_));
        }
        return v;
    }
    void* Data() {
        if (type_ == TYP_STRING) {
            return strings_.data();
        }
        if (type_ == TYP_TIME) {
            return times_.data();
        }
        return bytes_;
    }

private:
    cValTypOv type_;
    alignas(8) unsigned char bytes_[8 * 8] = {};
    std::vector<StringBase> strings_;
    std::vector<ToTimeOv> times_;
};

struct Outcome {
    cErrCodeOv code;
    Value value;
};

Outcome ConvertOne(const ToConvertOv& converter, cValTypOv destinationType, const Value& source,
                   IEnumOv* enumeration = nullptr) {
    Buffer in(source, 1);
    Buffer out(Untouched(destinationType), 1);
    const cErrCodeOv code =
        converter.Convert(out.Data(), destinationType, in.Data(), source.type, 1, enumeration);
    return {code, out.Get(0)};
}

// The markers a store sets (they are not NaNs), beside the constructor's.
void SetStoreMarkers(ToConvertOv& c) {
    c.NoValueLong = -1234567890;
    c.NoValueInt64 = -1234567890;
    c.NoValueFloat = 1.111111e30f;
    c.NoValueDouble = 1.1111111e300;
}

class Converter : public testing::Test {
protected:
    Converter() { SetStoreMarkers(store); }
    ToConvertOv fresh;
    ToConvertOv store;
    FakeEnum colours;
};

// ---------------------------------------------------------------------------------------------

TEST_F(Converter, ConvertsExactlyTheListedPairs) {
    // Row: destination type 0 to 15; column: source type 0 to 15. '.' converts (0), 'x' is not
    // supported (1) and leaves the destination untouched.
    const char* const matrix[16] = {
        //  source 0123456789ABCDEF
        /* 0 */ "xxxxxxxxxxxxxxxx",
        /* 1 */ "x........xx.xxxx",
        /* 2 */ "x........xx.xx.x",
        /* 3 */ "x........xx.x.xx",
        /* 4 */ "x........xx.xxxx",
        /* 5 */ "x........xx.xxxx",
        /* 6 */ "x........xx...xx",
        /* 7 */ "x........xx.xxxx",
        /* 8 */ "x........xx.xxxx",
        /* 9 */ "xxxxxxxxxxxxxxxx",
        /* A */ "xxxxxxxxxxxxxxxx",
        /* B */ "x........xx.xxxx",
        /* C */ "xxxxxxxxxxxxxxxx",
        /* D */ "xxxxxxxxxxxxxxxx",
        /* E */ "xxxxxxxxxxxxxxxx",
        /* F */ "xxxxxxxxxxxxxxxx",
    };
    // A source value every destination takes: the number 1, one second, the text "1".
    auto sample = [](cValTypOv type) {
        if (type == TYP_STRING) {
            return Str(u"1");
        }
        if (type == TYP_TIME) {
            return Seconds(1.0);
        }
        Value v = Number(TYP_U8, std::uint8_t{1});
        v.type = type;
        if (type == TYP_F32) {
            v = F32(1.0f);
        } else if (type == TYP_F64) {
            v = F64(1.0);
        }
        return v;
    };
    for (int d = 0; d < 16; ++d) {
        for (int s = 0; s < 16; ++s) {
            const auto destination = static_cast<cValTypOv>(d);
            const auto source = static_cast<cValTypOv>(s);
            SCOPED_TRACE(testing::Message() << "destination " << d << " source " << s);
            const bool listed = matrix[d][s] == '.';
            // Types without elements get a neutral buffer; the converter must not touch it.
            const bool hasElements = GibWertLaenge(destination) > 0 && d != TYP_REF;
            Value in;
            in.type = source;
            if (GibWertLaenge(source) > 0) {
                in = sample(source);
            }
            Buffer input(in, 1);
            Buffer output(hasElements ? Untouched(destination) : Untouched(TYP_I64), 1);
            const cErrCodeOv code =
                fresh.Convert(output.Data(), destination, input.Data(), source, 1, nullptr);
            EXPECT_EQ(code, listed ? ERR_OK : ERR_NOT_SUPPORTED);
            if (!listed) {
                EXPECT_EQ(output.Get(0), hasElements ? Untouched(destination) : Untouched(TYP_I64));
            }
        }
    }
}

TEST_F(Converter, ConvertsElementsByTheRules) {
    const double below2p63 = std::nextafter(0x1p63, 0.0);
    struct Case {
        const char* what;
        const ToConvertOv* converter;
        cValTypOv destination;
        Value source;
        cErrCodeOv code;
        Value expected;
    };
    const ToConvertOv* F = &fresh;
    const ToConvertOv* S = &store;
    const Case cases[] = {
        // Same type: copied unchanged, NaN payloads included.
        {"float copy", F, TYP_F32, F32Bits(0x7FC00001), ERR_OK, F32Bits(0x7FC00001)},
        {"u64 copy", F, TYP_U64, U64(~0ull), ERR_OK, U64(~0ull)},
        // Integers into integers.
        {"long 300 into byte", F, TYP_U8, I32(300), ERR_TYPE_NOT_ALLOWED, Untouched(TYP_U8)},
        {"long -1 into byte", F, TYP_U8, I32(-1), ERR_TYPE_NOT_ALLOWED, Untouched(TYP_U8)},
        {"long 255 into byte", F, TYP_U8, I32(255), ERR_OK, U8(255)},
        {"long 32768 into short", F, TYP_I16, I32(32768), ERR_TYPE_NOT_ALLOWED, Untouched(TYP_I16)},
        {"short marker is a plain number", F, TYP_I32, I16(-32767), ERR_OK, I32(-32767)},
        {"byte 0 is a plain number", F, TYP_I32, U8(0), ERR_OK, I32(0)},
        {"long -1 into u64", F, TYP_U64, I32(-1), ERR_OK, U64(~0ull)},
        {"u64 max into i64 bit for bit", F, TYP_I64, U64(~0ull), ERR_OK, I64(-1)},
        {"u64 max reads as -1 into long", F, TYP_I32, U64(~0ull), ERR_OK, I32(-1)},
        {"u64 2^63 into long", F, TYP_I32, U64(1ull << 63), ERR_TYPE_NOT_ALLOWED,
         Untouched(TYP_I32)},
        {"u16 into long unsigned", F, TYP_I32, U16(65535), ERR_OK, I32(65535)},
        {"i8 into short signed", F, TYP_I16, I8(-5), ERR_OK, I16(-5)},
        {"i64 into long", F, TYP_I32, I64(-2147483648LL), ERR_OK, I32(-2147483647 - 1)},
        // Markers of long, 64-bit, float, double and time sources become the destination's.
        {"long marker into double", F, TYP_F64, I32(1234567890), ERR_OK,
         F64Bits(0x7FFC000000000000)},
        {"long marker into byte", F, TYP_U8, I32(1234567890), ERR_OK, U8(0)},
        {"i64 marker into string", F, TYP_STRING, I64(1234567890), ERR_OK, Str(u"NoValue")},
        {"u64 marker into short", F, TYP_I16, U64(1234567890), ERR_OK, I16(-32767)},
        {"store long marker into i64", S, TYP_I64, I32(-1234567890), ERR_OK, I64(-1234567890)},
        {"any NaN matches the NaN marker", F, TYP_I32, F64Bits(0xFFF8000000000123), ERR_OK,
         I32(1234567890)},
        // The classes of the tolerant comparison decide: a signalling NaN is not the quiet marker.
        {"signalling NaN is no quiet marker", F, TYP_I32, F64Bits(0x7FF0000000000001),
         ERR_TYPE_NOT_ALLOWED, Untouched(TYP_I32)},
        {"signalling float NaN is written as NaN", F, TYP_STRING, F32Bits(0x7F800001), ERR_OK,
         Str(u"Nan")},
        {"store double marker into float", S, TYP_F32, F64(1.1111111e300), ERR_OK,
         F32(1.111111e30f)},
        {"one unit above the store double marker", S, TYP_F32,
         F64(std::nextafter(1.1111111e300, INFINITY)), ERR_OK, F32(1.111111e30f)},
        {"beyond the store double marker", S, TYP_STRING, F64(1.1111111e300 * (1 + 0x1p-40)),
         ERR_OK, Str(u"1.11111e+300")},
        {"store float marker into long", S, TYP_I32, F32(1.111111e30f), ERR_OK, I32(-1234567890)},
        {"time marker into long", F, TYP_I32, Tim(ToConvertOv::DefaultNoValueTime()), ERR_OK,
         I32(1234567890)},
        // Integers into reals.
        {"u32 max into double", F, TYP_F64, U32(4294967295u), ERR_OK, F64(4294967295.0)},
        {"u64 2^63 counts as negative", F, TYP_F64, U64(1ull << 63), ERR_OK, F64(-0x1p63)},
        {"i64 rounds into float", F, TYP_F32, I64(16777217), ERR_OK, F32(16777216.0f)},
        // Reals into reals.
        {"float NaN into double", S, TYP_F64, F32Bits(0x7F800001), ERR_OK,
         F64Bits(0x7FFC000000000000)},
        {"double NaN into float", S, TYP_F32, F64Bits(0x7FF8000000000000), ERR_OK,
         F32Bits(0x7FE00000)},
        {"double NaN meets the NaN marker", F, TYP_F32, F64Bits(0x7FF8000000000000), ERR_OK,
         F32Bits(0x7FE00000)},
        {"double infinity into float", S, TYP_F32, F64(-INFINITY), ERR_OK, F32(-INFINITY)},
        {"double beyond float range", S, TYP_F32, F64(1e300), ERR_OK, F32(INFINITY)},
        {"float into double", S, TYP_F64, F32(0.1f), ERR_OK, F64(static_cast<double>(0.1f))},
        // Reals into integers: exact bounds, truncation, NaN out of every range.
        {"double 2147483647 into long", F, TYP_I32, F64(2147483647.0), ERR_OK, I32(2147483647)},
        {"double 2147483647.5 into long", F, TYP_I32, F64(2147483647.5), ERR_TYPE_NOT_ALLOWED,
         Untouched(TYP_I32)},
        {"float 2^31 into long", F, TYP_I32, F32(2147483648.0f), ERR_TYPE_NOT_ALLOWED,
         Untouched(TYP_I32)},
        {"double -3.9 into long", F, TYP_I32, F64(-3.9), ERR_OK, I32(-3)},
        {"double -0.5 into u64", F, TYP_U64, F64(-0.5), ERR_TYPE_NOT_ALLOWED, Untouched(TYP_U64)},
        {"double -0.5 into byte", F, TYP_U8, F64(-0.5), ERR_TYPE_NOT_ALLOWED, Untouched(TYP_U8)},
        {"double 2^63 into i64", F, TYP_I64, F64(0x1p63), ERR_TYPE_NOT_ALLOWED, Untouched(TYP_I64)},
        {"double 2^63 into u64", F, TYP_U64, F64(0x1p63), ERR_TYPE_NOT_ALLOWED, Untouched(TYP_U64)},
        {"double below 2^63 into i64", F, TYP_I64, F64(below2p63), ERR_OK,
         I64(static_cast<std::int64_t>(below2p63))},
        {"double below 2^63 into u64", F, TYP_U64, F64(below2p63), ERR_OK,
         U64(static_cast<std::uint64_t>(below2p63))},
        {"double -2^63 into i64", F, TYP_I64, F64(-0x1p63), ERR_OK,
         I64(std::numeric_limits<std::int64_t>::min())},
        {"double below -2^63 into i64", F, TYP_I64, F64(std::nextafter(-0x1p63, -INFINITY)),
         ERR_TYPE_NOT_ALLOWED, Untouched(TYP_I64)},
        {"float 2^63 into i64", F, TYP_I64, F32(0x1p63f), ERR_TYPE_NOT_ALLOWED, Untouched(TYP_I64)},
        {"double NaN into long", S, TYP_I32, F64Bits(0x7FF8000000000000), ERR_TYPE_NOT_ALLOWED,
         Untouched(TYP_I32)},
        {"float NaN into byte", S, TYP_U8, F32Bits(0x7FC00000), ERR_TYPE_NOT_ALLOWED,
         Untouched(TYP_U8)},
        {"double NaN into u64", S, TYP_U64, F64Bits(0xFFF0000000000001), ERR_TYPE_NOT_ALLOWED,
         Untouched(TYP_U64)},
        {"double infinity into i64", S, TYP_I64, F64(INFINITY), ERR_TYPE_NOT_ALLOWED,
         Untouched(TYP_I64)},
        // Numbers into times and back: absolute seconds.
        {"long into time", F, TYP_TIME, I32(100), ERR_OK, Seconds(100.0)},
        {"u64 into time as signed", F, TYP_TIME, U64(~0ull), ERR_OK, Seconds(-1.0)},
        {"double NaN into time", S, TYP_TIME, F64(std::nan("")), ERR_OK,
         Tim(ToConvertOv::DefaultNoValueTime())},
        {"double infinity into time", S, TYP_TIME, F64(-INFINITY), ERR_OK,
         Tim(ToConvertOv::DefaultNoValueTime())},
        {"time into byte", F, TYP_U8, Seconds(254.75), ERR_OK, U8(254)},
        {"time just beyond byte", F, TYP_U8, Seconds(255.25), ERR_TYPE_NOT_ALLOWED,
         Untouched(TYP_U8)},
        {"time beyond byte", F, TYP_U8, Seconds(256.0), ERR_TYPE_NOT_ALLOWED, Untouched(TYP_U8)},
        {"negative time into u64", F, TYP_U64, Seconds(-1.0), ERR_TYPE_NOT_ALLOWED,
         Untouched(TYP_U64)},
        {"time into double", F, TYP_F64, Seconds(60084288000.5), ERR_OK, F64(60084288000.5)},
        {"time into float", F, TYP_F32, Seconds(300.0), ERR_OK, F32(300.0f)},
        {"time beyond 2^63 seconds into i64", F, TYP_I64, Seconds(0x1p63 + 0x1p35),
         ERR_TYPE_NOT_ALLOWED, Untouched(TYP_I64)},
        {"time beyond 2^63 seconds into u64", F, TYP_U64, Seconds(0x1p63 + 0x1p35),
         ERR_TYPE_NOT_ALLOWED, Untouched(TYP_U64)},
        {"time within range", F, TYP_TIME, Seconds(1e15), ERR_OK, Seconds(1e15)},
        {"time above the highest", F, TYP_TIME, Seconds(1.5e15), ERR_TYPE_NOT_ALLOWED,
         Untouched(TYP_TIME)},
        {"time below the lowest", F, TYP_TIME, Seconds(-1.5e15), ERR_TYPE_NOT_ALLOWED,
         Untouched(TYP_TIME)},
        // Numbers into texts.
        {"byte text", F, TYP_STRING, U8(255), ERR_OK, Str(u"255")},
        {"short text", F, TYP_STRING, I16(-32768), ERR_OK, Str(u"-32768")},
        {"i64 text", F, TYP_STRING, I64(std::numeric_limits<std::int64_t>::min()), ERR_OK,
         Str(u"-9223372036854775808")},
        {"u64 text", S, TYP_STRING, U64(~0ull), ERR_OK, Str(u"18446744073709551615")},
        {"double 0.25 text", F, TYP_STRING, F64(0.25), ERR_OK, Str(u"0.25")},
        {"float 0.1 text", F, TYP_STRING, F32(0.1f), ERR_OK, Str(u"0.1")},
        {"NaN with a NaN marker", F, TYP_STRING, F64(std::nan("")), ERR_OK, Str(u"NoValue")},
        {"NaN with a store marker", S, TYP_STRING, F64(std::nan("")), ERR_OK, Str(u"Nan")},
        {"float infinity text", S, TYP_STRING, F32(INFINITY), ERR_OK, Str(u"INF")},
        {"double -infinity text", S, TYP_STRING, F64(-INFINITY), ERR_OK, Str(u"-INF")},
        // Texts into numbers.
        {"text 12,5 with blanks", F, TYP_F64, Str(u"  12,5"), ERR_OK, F64(12.5)},
        {"trailing blank", F, TYP_F64, Str(u"12.5 "), ERR_TYPE_NOT_ALLOWED, Untouched(TYP_F64)},
        {"exponent without digits", F, TYP_F64, Str(u"1e"), ERR_TYPE_NOT_ALLOWED,
         Untouched(TYP_F64)},
        {"nan into float", F, TYP_F32, Str(u"nan"), ERR_OK, F32Bits(0x7FE00000)},
        {"inf into double", F, TYP_F64, Str(u"inf"), ERR_OK, F64(INFINITY)},
        {"-Inf into float", F, TYP_F32, Str(u"-Inf"), ERR_OK, F32(-INFINITY)},
        {"novalue into long", F, TYP_I32, Str(u"novalue"), ERR_OK, I32(1234567890)},
        {"INF into byte", F, TYP_U8, Str(u"INF"), ERR_OK, U8(0)},
        {"novalue into double", S, TYP_F64, Str(u"NOVALUE"), ERR_OK, F64(1.1111111e300)},
        {"text into long truncates", F, TYP_I32, Str(u"-3.9"), ERR_OK, I32(-3)},
        {"text beyond byte", F, TYP_U8, Str(u"256"), ERR_TYPE_NOT_ALLOWED, Untouched(TYP_U8)},
        {"text of 2^63 - 1 rounds to 2^63", F, TYP_I64, Str(u"9223372036854775807"),
         ERR_TYPE_NOT_ALLOWED, Untouched(TYP_I64)},
        {"text below 2^63", F, TYP_U64, Str(u"9223372036854774784"), ERR_OK,
         U64(9223372036854774784ull)},
        {"text beyond float", F, TYP_F32, Str(u"1e39"), ERR_TYPE_NOT_ALLOWED, Untouched(TYP_F32)},
        {"text beyond double stays", F, TYP_F64, Str(u"1e400"), ERR_OK, F64(INFINITY)},
        {"text 1e400 into long", F, TYP_I32, Str(u"1e400"), ERR_TYPE_NOT_ALLOWED,
         Untouched(TYP_I32)},
        // Texts and times.
        {"text into time", F, TYP_TIME, Str(u"20240229123456"), ERR_OK,
         Tim(Time(2024, 2, 29, 12, 34, 56))},
        {"novalue into time", F, TYP_TIME, Str(u"NoValue"), ERR_OK,
         Tim(ToConvertOv::DefaultNoValueTime())},
        {"time into text", F, TYP_STRING, Tim(Time(2024, 2, 29, 12, 34, 56)), ERR_OK,
         Str(u"20240229123456")},
        {"time marker into text", F, TYP_STRING, Tim(ToConvertOv::DefaultNoValueTime()), ERR_OK,
         Str(u"NoValue")},
        {"text copy", F, TYP_STRING, Str(u"as it is"), ERR_OK, Str(u"as it is")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome outcome = ConvertOne(*c.converter, c.destination, c.source);
        EXPECT_EQ(outcome.code, c.code);
        EXPECT_EQ(outcome.value, c.expected);
    }
}

TEST_F(Converter, ConvertsThroughAnEnumeration) {
    struct Case {
        const char* what;
        cValTypOv destination;
        Value source;
        cErrCodeOv code;
        Value expected;
    };
    const Case cases[] = {
        {"long into name", TYP_STRING, I32(2), ERR_OK, Str(u"Green")},
        {"unknown value", TYP_STRING, I32(5), ERR_ENUMERATION, Untouched(TYP_STRING)},
        {"double truncated", TYP_STRING, F64(2.9), ERR_OK, Str(u"Green")},
        {"negative double truncated", TYP_STRING, F64(-1.5), ERR_OK, Str(u"Minus")},
        {"double beyond 32 bits", TYP_STRING, F64(4294967298.0), ERR_TYPE_NOT_ALLOWED,
         Untouched(TYP_STRING)},
        {"float beyond 32 bits", TYP_STRING, F32(-3e9f), ERR_TYPE_NOT_ALLOWED,
         Untouched(TYP_STRING)},
        {"i64 by its low 32 bits", TYP_STRING, I64((1LL << 32) + 2), ERR_OK, Str(u"Green")},
        {"u64 by its low 32 bits", TYP_STRING, U64(~0ull), ERR_OK, Str(u"Minus")},
        {"NaN is written as NaN", TYP_STRING, F64(std::nan("")), ERR_OK, Str(u"Nan")},
        {"marker stays the marker", TYP_STRING, I32(-1234567890), ERR_OK, Str(u"NoValue")},
        {"time by its whole seconds", TYP_STRING, Seconds(300.5), ERR_OK, Str(u"Blue")},
        {"time beyond 32 bits", TYP_STRING, Seconds(3e9), ERR_TYPE_NOT_ALLOWED,
         Untouched(TYP_STRING)},
        {"name into long", TYP_I32, Str(u"green"), ERR_OK, I32(2)},
        {"name into short", TYP_I16, Str(u"BLUE"), ERR_OK, I16(300)},
        {"name beyond byte", TYP_U8, Str(u"Blue"), ERR_TYPE_NOT_ALLOWED, Untouched(TYP_U8)},
        {"negative into u64", TYP_U64, Str(u"minus"), ERR_TYPE_NOT_ALLOWED, Untouched(TYP_U64)},
        {"negative into i64", TYP_I64, Str(u"minus"), ERR_OK, I64(-1)},
        {"name into double", TYP_F64, Str(u"red"), ERR_OK, F64(1.0)},
        {"unknown name", TYP_I32, Str(u"purple"), ERR_ENUMERATION, Untouched(TYP_I32)},
        {"digits are no name", TYP_I32, Str(u"2"), ERR_ENUMERATION, Untouched(TYP_I32)},
        {"no-value text before the items", TYP_I32, Str(u"NoValue"), ERR_OK, I32(-1234567890)},
        {"canonical name", TYP_STRING, Str(u"gReEn"), ERR_OK, Str(u"Green")},
        {"unknown name into text", TYP_STRING, Str(u"purple"), ERR_ENUMERATION,
         Untouched(TYP_STRING)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome outcome = ConvertOne(store, c.destination, c.source, &colours);
        EXPECT_EQ(outcome.code, c.code);
        EXPECT_EQ(outcome.value, c.expected);
    }
}

TEST_F(Converter, ValidatesNumberTexts) {
    struct Case {
        std::u16string text;
        bool valid;
        double value;
    };
    const Case cases[] = {
        {u"", true, 0.0},
        {u" \t\n\v\f\r7", true, 7.0},
        {u"+.5", true, 0.5},
        {u"-5.", true, -5.0},
        {u"1,5e1", true, 15.0},
        {u"1d2", true, 100.0},
        {u"2E-3", true, 0.002},
        {u"1e+5", true, 100000.0},
        {std::u16string(253, u'0') + u"1", true, 1.0}, // 254 characters
        {std::u16string(254, u'0') + u"1", false, 0},  // 255 characters
        {u"   ", false, 0},
        {u"+", false, 0},
        {u".", false, 0},
        {u"1.2.3", false, 0},
        {u"1,2.3", false, 0},
        {u"1e+", false, 0},
        {u"1e 5", false, 0},
        {u"0x10", false, 0},
        {u"12abc", false, 0},
        {u"\uFF11", false, 0}, // a full-width digit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "length " << c.text.size());
        const Outcome outcome = ConvertOne(fresh, TYP_F64, Str(c.text.c_str()));
        EXPECT_EQ(outcome.code, c.valid ? ERR_OK : ERR_TYPE_NOT_ALLOWED);
        EXPECT_EQ(outcome.value, c.valid ? F64(c.value) : Untouched(TYP_F64));
    }
}

TEST_F(Converter, RecognisesTheFixedTextsNotItsOwnCopies) {
    store.NanText = StringBase(u"not a number");
    store.NoValueString = StringBase(u"empty");
    EXPECT_EQ(ConvertOne(store, TYP_F64, Str(u"NAN")).value, F64Bits(0x7FFC000000000000));
    EXPECT_EQ(ConvertOne(store, TYP_F64, Str(u"not a number")).code, ERR_TYPE_NOT_ALLOWED);
    EXPECT_EQ(ConvertOne(store, TYP_F64, Str(u"Empty")).value, F64(1.1111111e300));
    EXPECT_EQ(ConvertOne(store, TYP_F64, Str(u"NoValue")).value, F64(1.1111111e300));
    EXPECT_EQ(ConvertOne(store, TYP_STRING, F64(std::nan(""))).value, Str(u"not a number"));
    EXPECT_EQ(ConvertOne(store, TYP_STRING, I32(-1234567890)).value, Str(u"empty"));
}

TEST_F(Converter, ConvertsEveryElementAndAnswersTheLastFailure) {
    const std::int32_t in[] = {1, 300, 2, -1, 3};
    std::uint8_t out[5] = {9, 9, 9, 9, 9};
    EXPECT_EQ(fresh.Convert(out, TYP_U8, in, TYP_I32, 5, nullptr), ERR_TYPE_NOT_ALLOWED);
    const std::uint8_t expected[5] = {1, 9, 2, 9, 3};
    EXPECT_EQ(std::memcmp(out, expected, sizeof out), 0);

    const char16_t* names[] = {u"Red", u"purple", u"2"};
    StringBase texts[3] = {StringBase(names[0]), StringBase(names[1]), StringBase(names[2])};
    std::int32_t values[3] = {0, 0, 0};
    EXPECT_EQ(fresh.Convert(values, TYP_I32, texts, TYP_STRING, 3, &colours), ERR_ENUMERATION);
    EXPECT_EQ(values[0], 1);
}

TEST_F(Converter, TakesLongRunsBlockByBlock) {
    // Long runs go block by block; markers, NaNs and failures deep inside must still be seen.
    constexpr int n = 1000;
    std::vector<double> in(n);
    for (int i = 0; i < n; ++i) {
        in[i] = i * 0.5;
    }
    in[300] = std::nan("");
    in[700] = 1.1111111e300;
    in[999] = 1e10;
    std::vector<float> floats(n, -1.0f);
    EXPECT_EQ(store.Convert(floats.data(), TYP_F32, in.data(), TYP_F64, n, nullptr), ERR_OK);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(floats[300]), 0x7FE00000u);
    EXPECT_EQ(floats[700], 1.111111e30f);
    EXPECT_EQ(floats[299], 149.5f);
    std::vector<std::int32_t> longs(n, 7);
    EXPECT_EQ(store.Convert(longs.data(), TYP_I32, in.data(), TYP_F64, n, nullptr),
              ERR_TYPE_NOT_ALLOWED);
    EXPECT_EQ(longs[300], 7);
    EXPECT_EQ(longs[700], -1234567890);
    EXPECT_EQ(longs[999], 7);
    EXPECT_EQ(longs[998], 499);
}

TEST_F(Converter, RefusesBadCountsAndMissingBuffers) {
    std::int32_t in = 1;
    double out = 0.0;
    EXPECT_EQ(fresh.Convert(&out, TYP_F64, &in, TYP_I32, -1, nullptr), ERR_RANGE);
    EXPECT_EQ(fresh.Convert(&out, TYP_F64, &in, TYP_I32, 0, nullptr), ERR_OK);
    EXPECT_EQ(fresh.Convert(nullptr, TYP_F64, nullptr, TYP_I32, 0, nullptr), ERR_OK);
    EXPECT_EQ(fresh.Convert(nullptr, TYP_F64, &in, TYP_I32, 1, nullptr), ERR_NO_DATA);
    EXPECT_EQ(fresh.Convert(&out, TYP_F64, nullptr, TYP_I32, 1, nullptr), ERR_NO_DATA);
    // An unknown pair is refused first.
    EXPECT_EQ(fresh.Convert(&out, TYP_REF, &in, TYP_I32, -1, nullptr), ERR_NOT_SUPPORTED);
    EXPECT_EQ(fresh.Convert(&out, static_cast<cValTypOv>(-3), &in, TYP_I32, 1, nullptr),
              ERR_NOT_SUPPORTED);
    EXPECT_EQ(out, 0.0);
}

TEST_F(Converter, KeepsFormatStringsPerType) {
    struct Case {
        int type;
        cErrCodeOv code;
    };
    const Case cases[] = {{-1, ERR_TYPE_NOT_ALLOWED},
                          {0, ERR_TYPE_NOT_ALLOWED},
                          {1, ERR_OK},
                          {8, ERR_OK},
                          {9, ERR_OK},
                          {10, ERR_TYPE_NOT_ALLOWED},
                          {11, ERR_OK},
                          {12, ERR_TYPE_NOT_ALLOWED},
                          {15, ERR_TYPE_NOT_ALLOWED}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(fresh.SetFormatString(StringBase(u"%e"), static_cast<cValTypOv>(c.type)), c.code);
    }
    // Only float, double and time keep a format; the rest read the double format.
    EXPECT_EQ(Text(fresh.GetFormatString(TYP_F32)), u"%g");
    EXPECT_EQ(Text(fresh.GetFormatString(TYP_I32)), u"%g");
    EXPECT_EQ(Text(fresh.GetFormatString(TYP_TIME)), u"yyyymmddhhnnss");

    EXPECT_EQ(fresh.SetFormatString(StringBase(u"%.3f"), TYP_F32), ERR_OK);
    EXPECT_EQ(fresh.SetFormatString(StringBase(u"no percent"), TYP_F64), ERR_OK);
    EXPECT_EQ(fresh.SetFormatString(StringBase(u"dd.mm.yyyy"), TYP_TIME), ERR_OK);
    EXPECT_EQ(Text(fresh.GetFormatString(TYP_F32)), u"%.3f");
    EXPECT_EQ(Text(fresh.GetFormatString(TYP_F64)), u"%g");
    EXPECT_EQ(Text(fresh.GetFormatString(TYP_STRING)), u"%g");
    EXPECT_EQ(Text(fresh.GetFormatString(TYP_TIME)), u"dd.mm.yyyy");
    // A format that would misuse printf is kept as the host set it.
    EXPECT_EQ(fresh.SetFormatString(StringBase(u"%s%n"), TYP_F64), ERR_OK);
    EXPECT_EQ(Text(fresh.GetFormatString(TYP_F64)), u"%s%n");
}

TEST(ConverterFormats, FormatChangeThatRunsOutOfMemoryChangesNothing) {
    const ToTimeOv time = Time(2024, 2, 29, 12, 34, 56);
    const struct {
        cValTypOv type;
        const char16_t* before;
        const char16_t* after;
    } cases[] = {
        {TYP_TIME, u"yyyymmddhhnnss", u"dd.mm.yyyy hh:nn:ss"},
        {TYP_F32, u"%g", u"%.3f"},
        {TYP_F64, u"%g", u"%12.4e"},
    };
    for (const auto& c : cases) {
        for (std::uint32_t n = 1;; ++n) {
            SCOPED_TRACE(testing::Message() << "type " << c.type << ", allocation " << n);
            ToConvertOv converter;
            bool threw = false;
            bool fired = false;
            {
                ko::xel::osdep::ScopedAllocationFailure failure(n);
                try {
                    converter.SetFormatString(StringBase(c.after), c.type);
                } catch (const std::bad_alloc&) {
                    threw = true;
                }
                fired = failure.Fired();
            }
            EXPECT_EQ(threw, fired);
            const char16_t* expected = threw ? c.before : c.after;
            EXPECT_EQ(Text(converter.GetFormatString(c.type)), expected);
            if (c.type == TYP_TIME) {
                // The formatter writes by the format the converter reports.
                ToConvertOv reference;
                reference.SetFormatString(StringBase(expected), TYP_TIME);
                StringBase written;
                StringBase wanted;
                EXPECT_EQ(converter.TimeToString(written, time, nullptr), ERR_OK);
                EXPECT_EQ(reference.TimeToString(wanted, time, nullptr), ERR_OK);
                EXPECT_EQ(Text(written), Text(wanted));
            }
            if (!fired) {
                break;
            }
        }
    }
}

TEST_F(Converter, WritesRealsOnlyThroughSafeFormats) {
    struct Case {
        const char16_t* format;
        double value;
        std::u16string text;
    };
    const Case cases[] = {
        {u"%g", 0.25, u"0.25"},
        {u"%5.2f", 0.25, u" 0.25"},
        {u"%-+8.1e|", 0.25, u"+2.5e-01|"},
        {u"%#.0f", 3.0, u"3."},
        {u"%.3Lf", 0.25, u"0.250"},
        {u"%lG", 1e-10, u"1E-10"},
        {u"%a", 1.0, u"0x1p+0"},
        {u"value=%+.1e%%", 0.25, u"value=+2.5e-01%"},
        {u"Wert %g \u00B0C", 0.25, u"Wert 0.25 \u00B0C"},
        {u"%g,x", 0.25, u"0.25.x"}, // every ',' becomes '.', literal text included
        {u"%.600f", 1e300, std::u16string()},
        // Formats that printf must never see fall back to "%g".
        {u"%s", 0.25, u"0.25"},
        {u"%n", 0.25, u"0.25"},
        {u"%*g", 0.25, u"0.25"},
        {u"%.*g", 0.25, u"0.25"},
        {u"%d", 0.25, u"0.25"},
        {u"%g%g", 0.25, u"0.25"},
        {u"%hg", 0.25, u"0.25"},
        {u"%'g", 0.25, u"0.25"},
        {u"%10000g", 0.25, u"0.25"},
        {u"%.10000g", 0.25, u"0.25"},
        {u"50%", 0.25, u"0.25"},
        {u"%%", 0.25, u"0.25"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "format index " << (&c - cases));
        ToConvertOv converter;
        converter.SetFormatString(StringBase(c.format), TYP_F64);
        const Outcome outcome = ConvertOne(converter, TYP_STRING, F64(c.value));
        EXPECT_EQ(outcome.code, ERR_OK);
        if (c.text.empty()) {
            // 301 digits, the point and 600 decimals: far beyond any fixed buffer.
            ASSERT_EQ(outcome.value.text.size(), 902u);
            EXPECT_EQ(outcome.value.text.substr(0, 4), u"1000");
            EXPECT_EQ(outcome.value.text.substr(301, 3), u".00");
        } else {
            EXPECT_EQ(outcome.value.text, c.text);
        }
    }
    // The float format is its own.
    fresh.SetFormatString(StringBase(u"%.2f"), TYP_F32);
    EXPECT_EQ(ConvertOne(fresh, TYP_STRING, F32(0.125f)).value, Str(u"0.12"));
    EXPECT_EQ(ConvertOne(fresh, TYP_STRING, F64(0.125)).value, Str(u"0.125"));
}

TEST_F(Converter, IgnoresTheProcessLocale) {
    // Under this locale printf writes the decimal separator U+066B, which the comma replacement
    // does not catch.
    fresh.SetFormatString(StringBase(u"%.1f;%%"), TYP_F64);
    const DecimalLocale arabic("ps_AF");
    if (!arabic.Active()) {
        GTEST_SKIP() << "no locale with another decimal point can be set on this machine";
    }
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 0.5);
    ASSERT_STRNE(probe, "0.5") << "printf now writes another decimal point";
    EXPECT_EQ(ConvertOne(fresh, TYP_STRING, F64(1234.5)).value, Str(u"1234.5;%"));
    EXPECT_EQ(ConvertOne(fresh, TYP_STRING, F32(0.25f)).value, Str(u"0.25"));
    EXPECT_EQ(ConvertOne(fresh, TYP_F64, Str(u"1234.5")).value, F64(1234.5));
}

TEST_F(Converter, WritesTimesByFormatOrPattern) {
    struct Case {
        const char16_t* format;
        ToTimeOv time;
        cErrCodeOv code;
        const char16_t* text;
    };
    const ToTimeOv leapDay = Time(2024, 2, 29, 12, 34, 56, 500);
    const Case cases[] = {
        {u"yyyymmddhhnnss", leapDay, ERR_OK, u"20240229123456"},
        {u"dd.mm.yyyy hh:nn:ss.fff", leapDay, ERR_OK, u"29.02.2024 12:34:56.500"},
        {u"yy-m-d", Time(2003, 4, 5, 6, 7, 8), ERR_OK, u"03-4-5"},
        {u"%Y-%m-%d %H:%M:%S.%3s", leapDay, ERR_TYPE_NOT_ALLOWED, u"2024-02-29 12:34:56.500"},
        {u"%H:%M:%3s", leapDay, ERR_TYPE_NOT_ALLOWED, u"12:34:500"},
        {u"%I%p", Time(2024, 1, 1, 12, 0, 0), ERR_TYPE_NOT_ALLOWED, u"12AM"},
        {u"%I%p", Time(2024, 1, 1, 13, 0, 0), ERR_TYPE_NOT_ALLOWED, u"01PM"},
        {u"%I:%M %p", Time(2024, 1, 1, 0, 5, 0), ERR_TYPE_NOT_ALLOWED, u"00:05 AM"},
        {u"%2Y|%Y", Time(1999, 1, 1, 0, 0, 0), ERR_TYPE_NOT_ALLOWED, u"99|1999"},
        {u"%s|%0s|%9s", leapDay, ERR_TYPE_NOT_ALLOWED, u"5|5|500000000"},
        {u"%S.%6s", Time(2024, 1, 1, 0, 0, 7, 123), ERR_TYPE_NOT_ALLOWED, u"07.123000"},
        {u"100%% %x%4q", leapDay, ERR_TYPE_NOT_ALLOWED, u"100% xq"},
        {u"%Y%", leapDay, ERR_TYPE_NOT_ALLOWED, u"Format Error!"},
        {u"%Y %3", leapDay, ERR_TYPE_NOT_ALLOWED, u"Format Error!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "format index " << (&c - cases));
        ToConvertOv converter;
        converter.SetFormatString(StringBase(c.format), TYP_TIME);
        const Outcome outcome = ConvertOne(converter, TYP_STRING, Tim(c.time));
        EXPECT_EQ(outcome.code, c.code);
        EXPECT_EQ(outcome.value, Str(c.text));
    }
}

TEST_F(Converter, ReadsTimesByFormat) {
    fresh.SetFormatString(StringBase(u"dd.mm.yyyy hh:nn:ss.fff"), TYP_TIME);
    ToTimeOv time;
    EXPECT_EQ(fresh.StringToTime(time, StringBase(u"29.02.2024 12:34:56.500")), ERR_OK);
    EXPECT_EQ(time, Time(2024, 2, 29, 12, 34, 56, 500));
    EXPECT_EQ(fresh.StringToTime(time, StringBase(u"-inf")), ERR_OK);
    EXPECT_EQ(time, fresh.NoValueTime);
}

TEST(ToConvertOvStatic, ConvertsOnceWithTheFormatOfTheDestination) {
    const StringBase text(u"29.02.2024");
    ToTimeOv time;
    EXPECT_EQ(ToConvertOv::ConvertValuesOnce(&time, TYP_TIME, &text, TYP_STRING, 1,
                                             StringBase(u"dd.mm.yyyy")),
              ERR_OK);
    EXPECT_EQ(time, Time(2024, 2, 29, 0, 0, 0));
    // The format belongs to the destination type: texts written from numbers keep "%g".
    const double value = 0.125;
    StringBase out;
    EXPECT_EQ(
        ToConvertOv::ConvertValuesOnce(&out, TYP_STRING, &value, TYP_F64, 1, StringBase(u"%.1f")),
        ERR_OK);
    EXPECT_EQ(Text(out), u"0.125");
}

TEST(ToConvertOvStatic, HasTheConstructorDefaults) {
    const ToConvertOv c;
    EXPECT_EQ(c.NoValueByte, 0);
    EXPECT_EQ(c.NoValueShort, -32767);
    EXPECT_EQ(c.NoValueLong, 1234567890);
    EXPECT_EQ(c.NoValueInt64, 1234567890);
    EXPECT_EQ(c.NoValueUInt64, 1234567890u);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(c.NoValueFloat), 0x7FE00000u);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(c.NoValueDouble), 0x7FFC000000000000u);
    EXPECT_EQ(c.NoValueTime, Time(9999, 9, 9, 9, 9, 9));
    EXPECT_EQ(c.NoValueTime, ToConvertOv::DefaultNoValueTime());
    EXPECT_EQ(Text(c.NoValueString), u"NoValue");
    EXPECT_EQ(c.NoValueReference, nullptr);
    EXPECT_EQ(Text(c.NanText), u"Nan");
    EXPECT_EQ(Text(c.PosInfText), u"INF");
    EXPECT_EQ(Text(c.NegInfText), u"-INF");
    EXPECT_EQ(c.LowestTime, ToTimeOv(-1e15));
    EXPECT_EQ(c.HighestTime, ToTimeOv(1e15));
}

} // namespace
