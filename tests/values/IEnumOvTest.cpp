/*
 * Pins the binary layout of the enumeration interface: its functions must hold slots 0 to 17 of
 * the virtual table in this order. Code built apart calls a virtual function by its slot, so
 * inserting, removing or reordering one would make such callers reach the wrong function.
 */
#include "values/IEnumOv.h"

#include "tests/VirtualSlot.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <type_traits>

namespace {

using ko::xel::StringBase;
using Orvel::IEnumOv;

TEST(EnumerationInterface, SlotsKeepTheirNumbers) {
    EXPECT_EQ(VirtualSlot(&IEnumOv::QueryInterface), 0);
    EXPECT_EQ(VirtualSlot(&IEnumOv::AddRef), 1);
    EXPECT_EQ(VirtualSlot(&IEnumOv::Release), 2);
    EXPECT_EQ(VirtualSlot(&IEnumOv::GetName), 3);
    // GetEnumName is overloaded, so the cast has to name the signature: the text overload holds
    // slot 4, the integer one slot 5.
    EXPECT_EQ(
        VirtualSlot(static_cast<StringBase (IEnumOv::*)(const StringBase&)>(&IEnumOv::GetEnumName)),
        4);
    EXPECT_EQ(
        VirtualSlot(static_cast<StringBase (IEnumOv::*)(std::int32_t)>(&IEnumOv::GetEnumName)), 5);
    EXPECT_EQ(VirtualSlot(&IEnumOv::GetEnumValue), 6);
    EXPECT_EQ(VirtualSlot(&IEnumOv::CountItems), 7);
    EXPECT_EQ(VirtualSlot(&IEnumOv::GetItemName), 8);
    EXPECT_EQ(VirtualSlot(&IEnumOv::GetItemValue), 9);
    EXPECT_EQ(VirtualSlot(&IEnumOv::AppendItem), 10);
    EXPECT_EQ(VirtualSlot(&IEnumOv::CreateItem), 11);
    EXPECT_EQ(VirtualSlot(&IEnumOv::AddItem), 12);
    EXPECT_EQ(VirtualSlot(&IEnumOv::GetModel), 13);
    EXPECT_EQ(VirtualSlot(&IEnumOv::IsBaseElement), 14);
    EXPECT_EQ(VirtualSlot(&IEnumOv::GetNamespace), 15);
    EXPECT_EQ(VirtualSlot(&IEnumOv::IsValidEnumName), 16);
    EXPECT_EQ(VirtualSlot(&IEnumOv::IsValidEnumValue), 17);
    // A virtual destructor would take up slots of its own in the table.
    static_assert(!std::has_virtual_destructor_v<IEnumOv>);
}

} // namespace
