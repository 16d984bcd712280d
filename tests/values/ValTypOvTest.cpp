/*
 * Table-driven checks that tie each numeric type code to its element size, its written name, its
 * attribute kind and its sequence type. The first test goes from code to size and names, the
 * second from written name to code, and the third sends attribute kind names there and back. The
 * two directions are not mirror images: several names read as the same code, and some codes have
 * no name of their own. The tests share only the Narrow helper, so they can run in any order.
 */
#include "values/ErrCodeOv.h"
#include "values/GibWertLaenge.h"
#include "values/ValTypeName.h"

#include "foundation/StringBase.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>

namespace {

using namespace Orvel;

// The casts from raw integers below rely on this: with a fixed 32-bit underlying type, codes the
// enumeration does not name, such as -1 or 0x7FFFFFFF, are still valid enum values.
static_assert(std::is_same_v<std::underlying_type_t<cValTypOv>, std::int32_t>);
static_assert(std::is_same_v<std::underlying_type_t<cErrCodeOv>, std::int32_t>);
static_assert(std::is_same_v<std::underlying_type_t<cAggregateDimOv>, std::int32_t>);

// Cuts each UTF-16 unit down to a char, which keeps the text intact only for ASCII. That is enough
// for the names compared here.
std::string Narrow(const ko::xel::StringBase& s) {
    return std::string(s.CStr(), s.CStr() + s.Length());
}

// One row of expectations. The code is a plain integer so that a row can also hold values outside
// the enumeration; an empty text means that no such name exists for the type.
struct TypeCase {
    std::int32_t code;
    std::int32_t size;
    const char* written;
    const char* attributeKind;
    std::int32_t sequenceType;
    const char* sequence;
};

TEST(ValueTypes, EveryCodeHasItsSizeAndNames) {
    const std::int32_t stringSize = sizeof(ko::xel::StringBase);
    const std::int32_t pointerSize = sizeof(void*);
    const TypeCase cases[] = {
        {0, 0, "DT_UNKNOWN", "", 0, ""},
        {1, 1, "DT_BYTE", "byte_attribute", 1, "byte_sequence"},
        {2, 2, "DT_SHORT", "short_attribute", 2, "short_sequence"},
        {3, 4, "DT_LONG", "long_attribute", 3, "long_sequence"},
        {4, 8, "DT_LONGLONG", "", 6, "double_sequence"},
        {5, 4, "DT_FLOAT", "float_attribute", 5, "float_sequence"},
        {6, 8, "DT_DOUBLE", "double_attribute", 6, "double_sequence"},
        {7, 16, "DT_DATE", "time_attribute", 7, "time_sequence"},
        {8, stringSize, "DT_STRING", "string_attribute", 8, "string_sequence"},
        {9, pointerSize, "DT_UNKNOWN", "", 9, ""},
        {10, 0, "DT_BLOB", "", 10, ""},
        {11, 8, "DT_UNKNOWN", "", 6, "double_sequence"},
        {12, 4, "DT_UNKNOWN", "", 6, "double_sequence"},
        {13, 2, "DT_UNKNOWN", "", 6, "double_sequence"},
        {14, 1, "DT_UNKNOWN", "", 2, "short_sequence"},
        // Codes the enumeration does not name.
        {15, 0, "DT_UNKNOWN", "", 15, ""},
        {-1, 0, "DT_UNKNOWN", "", -1, ""},
        {0x7FFFFFFF, 0, "DT_UNKNOWN", "", 0x7FFFFFFF, ""},
    };
    // For example, code 12 takes 4 bytes and is written DT_UNKNOWN, but its sequence type is 6, so
    // its sequence name is double_sequence. Codes without a mapping, such as 15, come back
    // unchanged as their own sequence type.
    for (const TypeCase& c : cases) {
        SCOPED_TRACE(c.code);
        const auto type = static_cast<cValTypOv>(c.code);
        EXPECT_EQ(GibWertLaenge(type), c.size);
        EXPECT_EQ(Narrow(ValTypeName(type)), c.written);
        EXPECT_EQ(Narrow(AttributeKindName(type)), c.attributeKind);
        EXPECT_EQ(SequenceValType(type), c.sequenceType);
        EXPECT_EQ(Narrow(SequenceName(type)), c.sequence);
    }
    // Pins the string object and pointer sizes to a 64-bit layout; the table rows for codes 8 and
    // 9 alone would follow any change in them.
    EXPECT_EQ(stringSize, 24);
    EXPECT_EQ(pointerSize, 8);
}

TEST(ValueTypes, TypeNamesRead) {
    const struct {
        const char16_t* name;
        std::int32_t code;
    } cases[] = {
        {u"DT_UNKNOWN", 0},
        {u"DT_BYTE", 1},
        {u"DT_BYTESTR", 1},
        {u"DT_SHORT", 2},
        {u"DT_BOOLEAN", 2},
        {u"DT_LONG", 3},
        {u"DT_LONGLONG", 4},
        {u"DT_FLOAT", 5},
        {u"DT_COMPLEX", 5},
        {u"DT_DOUBLE", 6},
        {u"DT_DCOMPLEX", 6},
        {u"DT_DATE", 7},
        {u"DT_STRING", 8},
        {u"DT_ID", 9},
        {u"DT_BLOB", 10},
        // Case-sensitive, whole text only.
        {u"dt_byte", 0},
        {u"DT_BYTE ", 0},
        {u"DT_", 0},
        {u"", 0},
        {nullptr, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(ValTypeFromName(c.name), c.code);
    }
    // Names only read are written as the type's own name.
    EXPECT_EQ(Narrow(ValTypeName(ValTypeFromName(u"DT_BOOLEAN"))), "DT_SHORT");
    // DT_ID reads as code 9, but code 9 is written as DT_UNKNOWN, so this type does not survive a
    // round trip through its written name.
    EXPECT_EQ(Narrow(ValTypeName(ValTypeFromName(u"DT_ID"))), "DT_UNKNOWN");
}

TEST(ValueTypes, AttributeKindNamesReadBack) {
    for (std::int32_t code = 0; code <= 15; ++code) {
        SCOPED_TRACE(code);
        const auto type = static_cast<cValTypOv>(code);
        const ko::xel::StringBase name = AttributeKindName(type);
        // Codes without an attribute kind, such as 4 or 9, give an empty name, and reading that
        // yields TYP_NONE instead of the code.
        EXPECT_EQ(AttributeKindFromName(name.CStr()), name.IsEmpty() ? TYP_NONE : type);
    }
    EXPECT_EQ(AttributeKindFromName(nullptr), TYP_NONE);
    EXPECT_EQ(AttributeKindFromName(u"Long_attribute"), TYP_NONE);
    EXPECT_EQ(AttributeKindFromName(u"long_sequence"), TYP_NONE);
}

} // namespace
