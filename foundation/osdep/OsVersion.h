// Which Windows version the system runs on. The comparison of the original design needed one
// fallback on Windows 2000; on this platform no Windows version runs, so every test answers false.
#pragma once

#include "foundation/MivosrApi.h"

namespace ko::xel::osdep {

MIVOSR_API bool IsWindows2000() noexcept;
MIVOSR_API bool IsWindowsXP() noexcept;
MIVOSR_API bool IsWindowsVista() noexcept;

} // namespace ko::xel::osdep
