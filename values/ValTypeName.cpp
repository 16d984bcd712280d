/*
 * Translates value-type codes to names and back with two constant tables. Writing a name checks
 * the code's range in RowOf and takes a column of the row found; reading one searches linearly,
 * through a separate table for type names because several of them share a code. Sequence names are
 * looked up only after SequenceValType has replaced the code. Codes and names that are not found
 * fall back to DT_UNKNOWN, empty text or TYP_NONE.
 */
#include "values/ValTypeName.h"

#include <cstdint>
#include <iterator>
#include <string_view>

namespace Orvel {

namespace {

// One row per code 0 to 14, indexed by the code.
struct TypeNames {
    const char16_t* written;
    const char16_t* attributeKind;
    const char16_t* sequence; // of the code as a sequence type; empty where it is none
};

// Row order must match the cValTypOv values, since the position is the code. Not every code
// survives a round trip: TYP_REF is written as DT_UNKNOWN, which reads back as TYP_NONE.
constexpr TypeNames NamesByCode[] = {
    {u"DT_UNKNOWN", u"", u""},
    {u"DT_BYTE", u"byte_attribute", u"byte_sequence"},
    {u"DT_SHORT", u"short_attribute", u"short_sequence"},
    {u"DT_LONG", u"long_attribute", u"long_sequence"},
    {u"DT_LONGLONG", u"", u""},
    {u"DT_FLOAT", u"float_attribute", u"float_sequence"},
    {u"DT_DOUBLE", u"double_attribute", u"double_sequence"},
    {u"DT_DATE", u"time_attribute", u"time_sequence"},
    {u"DT_STRING", u"string_attribute", u"string_sequence"},
    {u"DT_UNKNOWN", u"", u""},
    {u"DT_BLOB", u"", u""},
    {u"DT_UNKNOWN", u"", u""},
    {u"DT_UNKNOWN", u"", u""},
    {u"DT_UNKNOWN", u"", u""},
    {u"DT_UNKNOWN", u"", u""},
};

// Every type name that reads as a code, including those never written.
struct NameCode {
    std::u16string_view name;
    cValTypOv code;
};

constexpr NameCode TypeNamesRead[] = {
    {u"DT_UNKNOWN", TYP_NONE},  {u"DT_BYTE", TYP_U8},      {u"DT_BYTESTR", TYP_U8},
    {u"DT_SHORT", TYP_I16},     {u"DT_BOOLEAN", TYP_I16},  {u"DT_LONG", TYP_I32},
    {u"DT_LONGLONG", TYP_I64},  {u"DT_FLOAT", TYP_F32},    {u"DT_COMPLEX", TYP_F32},
    {u"DT_DOUBLE", TYP_F64},    {u"DT_DCOMPLEX", TYP_F64}, {u"DT_DATE", TYP_TIME},
    {u"DT_STRING", TYP_STRING}, {u"DT_ID", TYP_REF},       {u"DT_BLOB", TYP_BLOB},
};

const TypeNames* RowOf(cValTypOv type) noexcept {
    // The unsigned cast lets one comparison reject negative codes too: -1 becomes 4294967295.
    const auto index = static_cast<std::uint32_t>(type);
    return index < std::size(NamesByCode) ? &NamesByCode[index] : nullptr;
}

} // namespace

ko::xel::StringBase ValTypeName(cValTypOv type) {
    const TypeNames* row = RowOf(type);
    return ko::xel::StringBase(row != nullptr ? row->written : u"DT_UNKNOWN");
}

cValTypOv ValTypeFromName(const char16_t* name) noexcept {
    // Must precede the view, which cannot be built from null.
    if (name == nullptr) {
        return TYP_NONE;
    }
    const std::u16string_view text(name);
    for (const NameCode& entry : TypeNamesRead) {
        if (entry.name == text) {
            return entry.code;
        }
    }
    return TYP_NONE;
}

ko::xel::StringBase AttributeKindName(cValTypOv type) {
    const TypeNames* row = RowOf(type);
    return ko::xel::StringBase(row != nullptr ? row->attributeKind : u"");
}

cValTypOv AttributeKindFromName(const char16_t* name) noexcept {
    // Rows without an attribute kind hold empty text, so an empty name would match one of them.
    if (name == nullptr || *name == u'\0') {
        return TYP_NONE;
    }
    const std::u16string_view text(name);
    for (std::uint32_t code = 0; code < std::size(NamesByCode); ++code) {
        if (NamesByCode[code].attributeKind == text) {
            return static_cast<cValTypOv>(code);
        }
    }
    return TYP_NONE;
}

cValTypOv SequenceValType(cValTypOv type) noexcept {
    switch (type) {
    // A double holds 16-bit and 32-bit integers exactly, but 64-bit ones only up to 2^53 without
    // gaps.
    case TYP_I64:
    case TYP_U64:
    case TYP_U32:
    case TYP_U16:
        return TYP_F64;
    case TYP_I8:
        return TYP_I16;
    default:
        return type;
    }
}

ko::xel::StringBase SequenceName(cValTypOv type) {
    // TYP_U32 becomes TYP_F64 here and gives "double_sequence", although its own row has no
    // sequence name.
    const TypeNames* row = RowOf(SequenceValType(type));
    return ko::xel::StringBase(row != nullptr ? row->sequence : u"");
}

} // namespace Orvel
