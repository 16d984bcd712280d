// Test helper: the table slot of a virtual member function, so tests can pin the slot order of an
// interface that separately built plugins rely on. Under the Itanium C++ ABI a pointer to a
// virtual member holds 1 plus the byte offset of its entry in the virtual table.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

template <class Member> std::ptrdiff_t VirtualSlot(Member member) {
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
