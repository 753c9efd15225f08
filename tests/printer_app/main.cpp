// The printer application's tests: skipped (77) where ipptool is missing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (access(IPPTOOL_PATH, X_OK) != 0) {
        std::printf("ipptool is missing (%s): skipped\n", IPPTOOL_PATH);
        return 77;
    }
    setenv("LQRX_DNSSD", "0", 1);
    // PAPPL 1.3 keeps option lists it parses (loading its state, reading a
    // sub-command's options) and never frees them. Under AddressSanitizer
    // the programs the tests start unwind their allocations in full, through
    // libcups, so that the leak checker sees they come from libpappl
    // (scripts/lsan.supp) and still reports every other leak; the list of
    // suppressions used is not printed into their output.
    if (const char* asan = std::getenv("ASAN_OPTIONS"))
        setenv("ASAN_OPTIONS", (std::string(asan) + ":fast_unwind_on_malloc=0").c_str(), 1);
    if (const char* lsan = std::getenv("LSAN_OPTIONS"))
        setenv("LSAN_OPTIONS", (std::string(lsan) + ":print_suppressions=0").c_str(), 1);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
