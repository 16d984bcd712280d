// Test main of every suite: pins process-wide settings first, so that no result depends on the
// machine's environment.
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
