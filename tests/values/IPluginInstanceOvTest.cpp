#include "values/IPluginInstanceOv.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <type_traits>

namespace {

using Orvel::IPluginInstanceOv;

// Table slot of a virtual member function: under the Itanium C++ ABI a pointer to a virtual
// member holds 1 plus the byte offset of its entry in the virtual table.
template <class Member> std::ptrdiff_t SlotOf(Member member) {
    struct Representation {
        std::uintptr_t pointer;
        std::ptrdiff_t adjustment;
    };
    static_assert(sizeof(Member) == sizeof(Representation));
    Representation representation;
    std::memcpy(&representation, &member, sizeof representation);
    EXPECT_EQ(representation.pointer % sizeof(void*), 1u) << "not a virtual member";
    return static_cast<std::ptrdiff_t>((representation.pointer - 1) / sizeof(void*));
}

TEST(PluginInstanceInterface, SlotsKeepTheirNumbers) {
    EXPECT_EQ(SlotOf(&IPluginInstanceOv::QueryInterface), 0);
    EXPECT_EQ(SlotOf(&IPluginInstanceOv::AddRef), 1);
    EXPECT_EQ(SlotOf(&IPluginInstanceOv::Release), 2);
    EXPECT_EQ(SlotOf(&IPluginInstanceOv::ReservedSlot3_), 3);
    EXPECT_EQ(SlotOf(&IPluginInstanceOv::GetKey), 4);
    EXPECT_EQ(SlotOf(&IPluginInstanceOv::GetEntityName), 5);
    EXPECT_EQ(SlotOf(&IPluginInstanceOv::ReservedSlot6_), 6);
    EXPECT_EQ(SlotOf(&IPluginInstanceOv::ReservedSlot7_), 7);
    EXPECT_EQ(SlotOf(&IPluginInstanceOv::GetEntity), 8);
    EXPECT_EQ(SlotOf(&IPluginInstanceOv::SetEntity), 9);
    EXPECT_EQ(SlotOf(&IPluginInstanceOv::IsSame), 10);
    static_assert(!std::has_virtual_destructor_v<IPluginInstanceOv>);
    static_assert(
        std::is_same_v<decltype(std::declval<IPluginInstanceOv&>().GetKey()), std::uintptr_t>);
}

} // namespace
