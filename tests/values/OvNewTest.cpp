/*
 * Checks the buffers that OvNew makes from a type code and a count, and that OvDelete frees from
 * the type code and the pointer. The two calls must name the same type, since the code decides how
 * the elements are built and destroyed. Times and strings are constructed and carry their count
 * just before the first element; for the other types the test checks plain writable memory.
 */
#include "values/OvNew.h"
#include "values/GibWertLaenge.h"
#include "values/ToTimeOv.h"

#include "GenValsTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

using namespace Orvel;

// Reads the 32 bits directly in front of the first element. Use it for time and string buffers
// only.
std::uint32_t CountWordOf(const void* elements) {
    return static_cast<const std::uint32_t*>(elements)[-1];
}

TEST(OvNew, MakesBuffersOfEveryElementType) {
    for (const cValTypOv type : ElementTypes()) {
        SCOPED_TRACE(type);
        // A count of 0 must also give a buffer that is not null and that OvDelete accepts, since
        // null is the sign of refusal.
        for (const std::uint32_t count : {0u, 1u, 5u}) {
            void* buffer = OvNew(type, count);
            ASSERT_NE(buffer, nullptr);
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(buffer) % 8, 0u);
            if (type == TYP_TIME || type == TYP_STRING) {
                EXPECT_EQ(CountWordOf(buffer), count);
            } else { // the whole block is there to be written
                // Writes every byte the elements may use, so a block that is too short shows under
                // a memory checker.
                std::memset(buffer, 0xA5, std::size_t{count} * GibWertLaenge(type));
            }
            OvDelete(type, buffer);
        }
    }
}

TEST(OvNew, RefusesTypesWithoutElements) {
    for (const std::uint32_t type : {0u, 10u, 15u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(type);
        EXPECT_EQ(OvNew(type, 1), nullptr);
        EXPECT_EQ(OvNew(type, 0), nullptr);
        // Nothing to free, and nothing is touched.
        int notABuffer = 0;
        // The address is that of a local variable, so an attempt to free it would corrupt the heap
        // or end the program.
        OvDelete(type, &notABuffer);
    }
    for (const cValTypOv type : ElementTypes())
        OvDelete(type, nullptr);
}

TEST(OvNew, ConstructsTimesAndStrings) {
    auto* times = static_cast<ToTimeOv*>(OvNew(TYP_TIME, 3));
    ASSERT_NE(times, nullptr);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(times[i] == ToTimeOv());
    OvDelete(TYP_TIME, times);

    auto* strings = static_cast<ko::xel::StringBase*>(OvNew(TYP_STRING, 3));
    ASSERT_NE(strings, nullptr);
    EXPECT_EQ(CountWordOf(strings), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(strings[i].IsEmpty());
        // Text that needs a buffer of its own, which OvDelete must free with the string.
        strings[i] = u"a text long enough to own a buffer";
    }
    OvDelete(TYP_STRING, strings);
}

// The byte size, header included, must fit 32 bits: the first count refused per type.
TEST(OvNew, RefusesByteSizesBeyond32Bits) {
    struct Case {
        cValTypOv type;
        std::uint32_t firstRefused;
    };
    // With 2-byte elements 0x80000000 of them take 2^32 bytes, and so do 0x20000000 elements of 8
    // bytes; in 32 bits both products would wrap to 0 and a tiny block would be made. The one-byte
    // types have no row because their limit is not reached by the element bytes alone.
    const Case cases[] = {
        {TYP_I16, 0x80000000u}, {TYP_U16, 0x80000000u},   {TYP_I32, 0x40000000u},
        {TYP_U32, 0x40000000u}, {TYP_F32, 0x40000000u},   {TYP_I64, 0x20000000u},
        {TYP_U64, 0x20000000u}, {TYP_F64, 0x20000000u},   {TYP_REF, 0x20000000u},
        {TYP_TIME, 268435456u}, {TYP_STRING, 178956971u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(OvNew(c.type, c.firstRefused), nullptr);
        EXPECT_EQ(OvNew(c.type, 0xFFFFFFFFu), nullptr);
    }
}

} // namespace
