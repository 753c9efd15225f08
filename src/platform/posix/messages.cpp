// Messages on a POSIX host: the default display is one line on standard
// error, and the language comes from the locale variables.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/platform.h"

namespace lqrx::platform {

namespace {

bool StartsWith(const char* value, const char* prefix) {
    return std::strncmp(value, prefix, std::strlen(prefix)) == 0;
}

}  // namespace

void ShowMessage(const char* caption, const char* text, const char* detail, int /*icon*/) {
    // One write of one line, never waiting for anybody.
    std::string line;
    line.reserve(std::strlen(caption) + std::strlen(text) + (detail ? std::strlen(detail) + 3 : 0) + 3);
    line.append(caption).append(": ").append(text);
    if (detail) line.append(" (").append(detail).push_back(')');
    line.push_back('\n');
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

int UserInterfaceLanguage() {
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (!value || !*value) continue;
        if (StartsWith(value, "zh_TW") || StartsWith(value, "zh_HK")) return 1028;
        if (StartsWith(value, "zh_CN") || StartsWith(value, "zh_SG")) return 2052;
        return 1033;
    }
    return 1033;
}

}  // namespace lqrx::platform
