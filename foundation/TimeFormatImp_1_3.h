// The older dialect of the time format, kept for data written with it: no AM/PM fields (p and P
// are literal text), the hour always on a 24-hour clock, years written and read as they are.
#pragma once

#include "foundation/TimeFormatBase.h"

namespace ko::util::conv::compatibility {

// A time format of the older dialect.
class TimeFormatImp_1_3 final : public TimeFormatBase {
public:
    TimeFormatImp_1_3() noexcept;
};

} // namespace ko::util::conv::compatibility
