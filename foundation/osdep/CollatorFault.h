// Test seam of the name comparison (foundation/osdep/CompareNoCase.h), kept out of the installed
// headers: makes the collator fail to open, or every collator call fail, so that the
// case-folding order can be checked.
#pragma once

#include "foundation/MivosrApi.h"

#include <cstdint>

namespace ko::xel::osdep {

// None restores normal service.
enum class CollatorFault : std::int32_t { None, OpenFails, CallFails };
MIVOSR_API void SetCollatorFault(CollatorFault fault) noexcept;

} // namespace ko::xel::osdep
