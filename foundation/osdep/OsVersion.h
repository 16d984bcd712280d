// Which Windows version the system runs on, for code that works around one of them. On this
// platform no Windows version runs, so every test answers false.
#pragma once

#include "foundation/MivosrApi.h"

namespace ko::xel::osdep {

// The version as the free tests below see it, read when the object is made.
class MIVOSR_API OsVersion {
public:
    bool IsWindows2000() const noexcept;
    bool IsWindowsXP() const noexcept;
    bool IsWindowsVista() const noexcept;
};

// The same tests for the running system.
MIVOSR_API bool IsWindows2000() noexcept;
MIVOSR_API bool IsWindowsXP() noexcept;
MIVOSR_API bool IsWindowsVista() noexcept;

} // namespace ko::xel::osdep
