/*
 * Passes the base seven field letters and three switches all off, where the current dialect passes
 * nine letters and all on.
 */
#include "foundation/TimeFormatImp_1_3.h"

namespace ko::util::conv::compatibility {

namespace {

constexpr TimeFormatDialect kDialect_1_3 = {u"YMDhmsf", /*amPm*/ false, /*twoDigitYears*/ false,
                                            /*addsHours*/ false};

} // namespace

TimeFormatImp_1_3::TimeFormatImp_1_3() noexcept : TimeFormatBase(kDialect_1_3) {}

} // namespace ko::util::conv::compatibility
