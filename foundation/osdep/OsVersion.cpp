#include "foundation/osdep/OsVersion.h"

namespace ko::xel::osdep {

bool IsWindows2000() noexcept {
    return false;
}

bool IsWindowsXP() noexcept {
    return false;
}

bool IsWindowsVista() noexcept {
    return false;
}

} // namespace ko::xel::osdep
