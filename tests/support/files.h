// Files of the tests: whole files read and written, and fresh folders. In a
// header of their own so that test programs that do not link the library's
// fixture (the printer application's) use them too.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace lqrxtest {

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteFile(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A fresh directory for the test's files.
#if defined(_WIN32)
inline std::string TempDir() {
    // A new folder under the user's temporary folder (std::filesystem's
    // create_directory says whether it made it, so two tests never share one).
    std::error_code error;
    const std::filesystem::path base = std::filesystem::temp_directory_path(error);
    for (unsigned attempt = 0; attempt < 1000; ++attempt) {
        char name[48];
        std::snprintf(name, sizeof name, "lqrx-test-%u-%u", static_cast<unsigned>(std::rand()), attempt);
        const std::filesystem::path dir = base / name;
        if (std::filesystem::create_directory(dir, error)) return dir.generic_string();
    }
    return base.generic_string();
}
#else
inline std::string TempDir() {
    char pattern[] = "/tmp/lqrx-test-XXXXXX";
    const char* made = mkdtemp(pattern);
    return made ? made : "/tmp";
}
#endif

}  // namespace lqrxtest
