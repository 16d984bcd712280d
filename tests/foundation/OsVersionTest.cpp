/*
 * Checks that the questions about Windows versions are all answered with no on this platform,
 * whether asked through the free functions or through the members of an OsVersion object.
 */
#include "foundation/osdep/OsVersion.h"

#include <gtest/gtest.h>

namespace {

namespace osdep = ko::xel::osdep;

TEST(OsVersion, NoWindowsVersionRunsHere) {
    const osdep::OsVersion version;
    struct Test {
        const char* name;
        // Each row pairs a free function with the member of the same name, so both forms are held
        // to the same answer.
        bool (*free)() noexcept;
        bool (osdep::OsVersion::*member)() const noexcept;
    };
    const Test tests[] = {
        {"Windows 2000", osdep::IsWindows2000, &osdep::OsVersion::IsWindows2000},
        {"Windows XP", osdep::IsWindowsXP, &osdep::OsVersion::IsWindowsXP},
        {"Windows Vista", osdep::IsWindowsVista, &osdep::OsVersion::IsWindowsVista},
    };
    for (const Test& test : tests) {
        SCOPED_TRACE(test.name);
        EXPECT_FALSE(test.free());
        EXPECT_FALSE((version.*test.member)());
    }
}

} // namespace
