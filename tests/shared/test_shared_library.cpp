// The shared library as an application uses it: linked normally, with the
// default port library found beside it.
#include <dlfcn.h>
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

// K_Get_Graphic_ColorBMP_Mem is published under its decorated symbol only,
// and an application compiled with the header binds to it.
TEST(SharedLibrary, PictureFromMemoryUnderItsDecoratedSymbol) {
    void* library = dlopen(LQRX_SO_PATH, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(library, nullptr);
    EXPECT_NE(dlsym(library, "_Z26K_Get_Graphic_ColorBMP_MemiiiiicPKcPKh"), nullptr);
    EXPECT_EQ(dlsym(library, "K_Get_Graphic_ColorBMP_Mem"), nullptr);
    dlclose(library);

    unsetenv("LQRX_PORT_LIBRARY");
    char pattern[] = "/tmp/lqrx-shared-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    std::string out = std::string(pattern) + "/label.lqrx";
    // A packed 24-bit picture of one black pixel.
    unsigned char dib[44] = {40, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 24};
    ASSERT_EQ(K_CreatePrn(0, out.c_str()), 0);
    ASSERT_EQ(K_Get_Graphic_ColorBMP_Mem(0, 0, 0, 0, 1, 'B', "dot", dib), 0);
    ASSERT_EQ(K_Print_Out(1, 1, 1, 1), 0);
    K_ClosePrn();
    std::ifstream in(out, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    EXPECT_EQ(content.str().substr(0, 17), "\x02xAGdot\r\n\x02IAPdot\r");
    unlink(out.c_str());
    rmdir(pattern);
}

}  // namespace
