#include "foundation/osdep/OsVersion.h"

namespace ko::xel::osdep {

bool OsVersion::IsWindows2000() const noexcept {
    return false;
}

bool OsVersion::IsWindowsXP() const noexcept {
    return false;
}

bool OsVersion::IsWindowsVista() const noexcept {
    return false;
}

namespace {

// The version every free test asks; with nothing to read, it needs no first-use step.
constexpr OsVersion kRunningVersion;

} // namespace

bool IsWindows2000() noexcept {
    return kRunningVersion.IsWindows2000();
}

bool IsWindowsXP() noexcept {
    return kRunningVersion.IsWindowsXP();
}

bool IsWindowsVista() noexcept {
    return kRunningVersion.IsWindowsVista();
}

} // namespace ko::xel::osdep
