// The printer application's tests: skipped (77) where ipptool is missing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (access(IPPTOOL_PATH, X_OK) != 0) {
        std::printf("ipptool is missing (%s): skipped\n", IPPTOOL_PATH);
        return 77;
    }
    setenv("LQRX_DNSSD", "0", 1);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
