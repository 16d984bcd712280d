// What the exchange tests share: a fixed clock and time zone for the files' time stamps, the
// golden files in tests/data, and file comparison.
#pragma once

#include "exchange/StepTimeStamp.h"
#include "tests/TestFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace mivosr_test {

// Wed, 02. Jan 1980 / 02:03:55 in UTC.
inline std::int64_t FixedClock() {
    return 315626635;
}

// Pins the time stamps: the fixed clock read in UTC; the system clock and the old zone after.
class FixedStampScope {
public:
    FixedStampScope() {
        if (const char* tz = std::getenv("TZ")) {
            oldZone_ = tz;
        }
        ::setenv("TZ", "UTC0", 1);
        SetStepClock_(&FixedClock);
    }
    FixedStampScope(const FixedStampScope&) = delete;
    FixedStampScope& operator=(const FixedStampScope&) = delete;
    ~FixedStampScope() {
        SetStepClock_(nullptr);
        if (oldZone_) {
            ::setenv("TZ", oldZone_->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
    }

private:
    std::optional<std::string> oldZone_;
};

inline std::string Golden(const std::string& name) {
    return ReadAll(std::filesystem::path(MIVOSR_TEST_DATA_DIR) / name);
}

} // namespace mivosr_test
