// Setting and clearing environment variables in the test process, the same
// way on POSIX and on Windows.
#pragma once

#include <cstdlib>

namespace lqrxtest {

inline void SetEnv(const char* name, const char* value) {
#if defined(_WIN32)
    _putenv_s(name, value);
#else
    setenv(name, value, 1);
#endif
}

inline void UnsetEnv(const char* name) {
#if defined(_WIN32)
    _putenv_s(name, "");  // an empty value removes the variable
#else
    unsetenv(name);
#endif
}

}  // namespace lqrxtest
