// The shared library as an application uses it: linked normally, with the
// default port library found beside it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "lqrx.h"

namespace {

TEST(SharedLibrary, FindsThePortLibraryBesideItself) {
    unsetenv("LQRX_PORT_LIBRARY");
    char pattern[] = "/tmp/lqrx-shared-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    std::string out = std::string(pattern) + "/label.lqrx";
    ASSERT_EQ(K_CreatePrn(0, out.c_str()), 0);
    ASSERT_EQ(K_WriteData(0, reinterpret_cast<const unsigned char*>("\x02n\r\n"), 4), 0);
    ASSERT_EQ(K_Print_Out(1, 1, 2, 1), 0);
    K_ClosePrn();
    std::ifstream in(out, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    EXPECT_EQ(content.str(), "\x02n\r\n\x02L\r\nD11\r\n^01\r\nQ0002\r\nE\r\n");
    unlink(out.c_str());
    rmdir(pattern);
}

TEST(SharedLibrary, Version) {
    EXPECT_EQ(K_Get_DLL_VersionA(0), 410);
    EXPECT_STREQ(K_Get_DLL_Version(0), "Version: 4.10 QV");
}

}  // namespace
