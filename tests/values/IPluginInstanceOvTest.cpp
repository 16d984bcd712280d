/*
 * Pins the binary layout of the plugin instance interface: slots 0 to 10 of the virtual table, the
 * absence of a virtual destructor and the return type of GetKey.
 */
#include "values/IPluginInstanceOv.h"

#include "tests/VirtualSlot.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <type_traits>

namespace {

using Orvel::IPluginInstanceOv;

TEST(PluginInstanceInterface, SlotsKeepTheirNumbers) {
    EXPECT_EQ(VirtualSlot(&IPluginInstanceOv::QueryInterface), 0);
    EXPECT_EQ(VirtualSlot(&IPluginInstanceOv::AddRef), 1);
    EXPECT_EQ(VirtualSlot(&IPluginInstanceOv::Release), 2);
    // The reserved functions are checked as well, because they hold the places that keep GetKey at
    // 4 and GetEntity at 8.
    EXPECT_EQ(VirtualSlot(&IPluginInstanceOv::ReservedSlot3_), 3);
    EXPECT_EQ(VirtualSlot(&IPluginInstanceOv::GetKey), 4);
    EXPECT_EQ(VirtualSlot(&IPluginInstanceOv::GetEntityName), 5);
    EXPECT_EQ(VirtualSlot(&IPluginInstanceOv::ReservedSlot6_), 6);
    EXPECT_EQ(VirtualSlot(&IPluginInstanceOv::ReservedSlot7_), 7);
    EXPECT_EQ(VirtualSlot(&IPluginInstanceOv::GetEntity), 8);
    EXPECT_EQ(VirtualSlot(&IPluginInstanceOv::SetEntity), 9);
    EXPECT_EQ(VirtualSlot(&IPluginInstanceOv::IsSame), 10);
    static_assert(!std::has_virtual_destructor_v<IPluginInstanceOv>);
    // Checked at compile time without an object: the key must stay an unsigned integer of pointer
    // width.
    static_assert(
        std::is_same_v<decltype(std::declval<IPluginInstanceOv&>().GetKey()), std::uintptr_t>);
}

} // namespace
