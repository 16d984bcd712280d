// Code-page names of the 8-bit conversions (WideToAnsi, AnsiToWide): the empty name is the
// ANSI code page, "US-ASCII" is code page 20127 and "cp932" code page 932 (ICU's "windows-31j",
// put right where the platform's table differs). Names are matched exactly; any other name is an
// error. The ANSI code page is windows-1252 unless the process sets another. Towards a code page
// the best fit comes before "?".
#pragma once

#include "foundation/MivosrApi.h"

#include <cstdint>

namespace ko::xel::osdep {

// The code page of a name: "" 0 (ANSI), "US-ASCII" 20127, "cp932" 932. Any other name (null
// included) throws ko::xel::exception::InvalidLocale.
MIVOSR_API std::uint32_t _GetCodePageID(const char* name);

// Makes the ICU converter icuName ("windows-1252", "ISO-8859-15", "UTF-8") the ANSI code page of
// the process; null or "" restores windows-1252. A name ICU cannot open throws InvalidLocale and
// keeps the current one.
MIVOSR_API void SetAnsiCodePage(const char* icuName);

} // namespace ko::xel::osdep
