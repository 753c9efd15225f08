// Test runner: the library loads the recording port library, messages are
// in English unless a test asks for another language, and the network
// printer list never browses DNS-SD nor reads the machine's printers files.
#include <gtest/gtest.h>

#include <cstdlib>

#include "environment.h"

using lqrxtest::SetEnv;
using lqrxtest::UnsetEnv;

int main(int argc, char** argv) {
    SetEnv("LQRX_PORT_LIBRARY", RECPORT_PATH);
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG", "LQRX_NET_PRINTERS"}) UnsetEnv(name);
    SetEnv("LQRX_DNSSD", "0");
    SetEnv("LQRX_SYSTEM_PRINTERS", "/nonexistent/printers");
    SetEnv("XDG_CONFIG_HOME", "/nonexistent");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
