/*
 * Selects the current dialect by handing a constant description to the base constructor; the class
 * adds no code of its own.
 */
#include "foundation/TimeFormatImp.h"

namespace ko::util::conv {

namespace {

constexpr TimeFormatDialect kCurrentDialect = {u"YMDhmsfpP", /*amPm*/ true, /*twoDigitYears*/ true,
                                               /*addsHours*/ true};

} // namespace

TimeFormatImp::TimeFormatImp() noexcept : TimeFormatBase(kCurrentDialect) {}

} // namespace ko::util::conv
