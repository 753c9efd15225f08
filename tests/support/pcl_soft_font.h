// A reader of PCL bitmap soft-font downloads, for tests and fuzz targets:
// the font header command, then character commands (code, descriptor,
// bitmap), then whatever follows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pcl {

struct Character {
    int code = 0;
    std::string descriptor;  // the 16 bytes
    std::string bitmap;      // the bytes behind the descriptor
    int left = 0, top = 0, width = 0, height = 0, delta_x = 0;  // descriptor fields (signed)
};

struct SoftFont {
    int font_id = 0;
    std::string header;  // the bytes announced by ESC ")s" n "W"
    std::vector<Character> characters;
    std::string rest;  // what follows the last character command
    std::string error; // empty when the download parsed

    // Big-endian fields of the header.
    unsigned U16(std::size_t at) const {
        return static_cast<unsigned>(static_cast<unsigned char>(header[at]) << 8 |
                                     static_cast<unsigned char>(header[at + 1]));
    }
    const Character* Find(int code) const {
        for (const Character& c : characters)
            if (c.code == code) return &c;
        return nullptr;
    }
};

namespace detail {
inline int16_t S16(std::string_view b, std::size_t at) {
    return static_cast<int16_t>(static_cast<unsigned char>(b[at]) << 8 | static_cast<unsigned char>(b[at + 1]));
}

// ESC prefix, decimal digits, the final letter; advances pos.
inline std::optional<long long> Command(std::string_view bytes, std::size_t& pos, std::string_view prefix,
                                        char final) {
    if (bytes.substr(pos, prefix.size()) != prefix) return std::nullopt;
    std::size_t p = pos + prefix.size();
    long long value = 0;
    std::size_t digits = 0;
    while (p < bytes.size() && bytes[p] >= '0' && bytes[p] <= '9' && digits < 12) {
        value = value * 10 + (bytes[p] - '0');
        ++p, ++digits;
    }
    if (digits == 0 || p >= bytes.size() || bytes[p] != final) return std::nullopt;
    pos = p + 1;
    return value;
}
}  // namespace detail

inline SoftFont ReadSoftFont(std::string_view bytes) {
    SoftFont font;
    std::size_t pos = 0;
    auto id = detail::Command(bytes, pos, "\x1b*c", 'D');
    auto size = id ? detail::Command(bytes, pos, "\x1b)s", 'W') : std::nullopt;
    if (!size || static_cast<std::size_t>(*size) > bytes.size() - pos) {
        font.error = "no font header command";
        return font;
    }
    font.font_id = static_cast<int>(*id);
    font.header = std::string(bytes.substr(pos, static_cast<std::size_t>(*size)));
    pos += static_cast<std::size_t>(*size);
    for (;;) {
        std::size_t p = pos;
        auto code = detail::Command(bytes, p, "\x1b*c", 'E');
        if (!code) break;
        auto n = detail::Command(bytes, p, "\x1b(s", 'W');
        if (!n || *n < 16 || static_cast<std::size_t>(*n) > bytes.size() - p) {
            font.error = "bad character command for code " + std::to_string(*code);
            return font;
        }
        Character c;
        c.code = static_cast<int>(*code);
        c.descriptor = std::string(bytes.substr(p, 16));
        c.bitmap = std::string(bytes.substr(p + 16, static_cast<std::size_t>(*n) - 16));
        c.left = detail::S16(c.descriptor, 6);
        c.top = detail::S16(c.descriptor, 8);
        c.width = detail::S16(c.descriptor, 10);
        c.height = detail::S16(c.descriptor, 12);
        c.delta_x = detail::S16(c.descriptor, 14);
        font.characters.push_back(std::move(c));
        pos = p + static_cast<std::size_t>(*n);
    }
    font.rest = std::string(bytes.substr(pos));
    return font;
}

}  // namespace pcl
