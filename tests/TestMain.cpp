// Test main of every suite: pins process-wide settings first, so that no result depends on the
// machine's environment.
#include "foundation/osdep/CompareNoCase.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Names compare under the root collation, whatever LANG or LC_ALL say.
    ko::xel::osdep::SetCollationLocale("root");
    return RUN_ALL_TESTS();
}
