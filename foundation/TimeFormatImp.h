// The current dialect of the time format: AM/PM fields (p, P) with the hour on a 12-hour clock,
// two-letter years written modulo 100 and read as 1960 to 2059, hours added up when parsed.
#pragma once

#include "foundation/TimeFormatBase.h"

namespace ko::util::conv {

// A time format of the current dialect.
class TimeFormatImp final : public TimeFormatBase {
public:
    TimeFormatImp() noexcept;
};

} // namespace ko::util::conv
