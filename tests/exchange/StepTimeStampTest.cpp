// The files' time stamps: local time, English names, whatever the process locale.
#include "exchange/StepTimeStamp.h"

#include "tests/exchange/ExchangeTestSupport.h"

#include <gtest/gtest.h>

namespace {

std::int64_t NewYear2026() {
    return 1767225600 + 5 * 3600 + 7 * 60 + 9;
} // Thu 2026-01-01 05:07:09 UTC

TEST(StepTimeStamp, GivesTheLocalTimeInItsOwnLayout) {
    mivosr_test::FixedStampScope stamp;
    EXPECT_EQ(StepTimeStamp(), u"Wed, 02. Jan 1980 / 02:03:55");
    SetStepClock_(&NewYear2026);
    ::setenv("TZ", "XYZ+9", 1); // nine hours west: still the last day of 2025
    EXPECT_EQ(StepTimeStamp(), u"Wed, 31. Dec 2025 / 20:07:09");
}

} // namespace
