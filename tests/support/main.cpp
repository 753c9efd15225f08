// Test runner: the library loads the recording port library, messages are
// in English unless a test asks for another language, and the network
// printer list never browses DNS-SD nor reads the machine's printers files.
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    setenv("LQRX_PORT_LIBRARY", RECPORT_PATH, 1);
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG", "LQRX_NET_PRINTERS"}) unsetenv(name);
    setenv("LQRX_DNSSD", "0", 1);
    setenv("LQRX_SYSTEM_PRINTERS", "/nonexistent/printers", 1);
    setenv("XDG_CONFIG_HOME", "/nonexistent", 1);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
