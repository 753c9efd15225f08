// Little-endian fields of the picture file formats (BMP, PCX).
#pragma once

#include <cstdint>

namespace lqrx {

// Reads and writes integers byte by byte, low byte first, so host byte order and alignment do not
// matter: bytes 34 12 give 0x1234.
inline uint32_t Le16(const unsigned char* p) { return static_cast<uint32_t>(p[0] | (p[1] << 8)); }
inline uint32_t Le32(const unsigned char* p) {
    // Widening before the shift keeps a top byte from 0x80 on out of the sign bit.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
inline void PutLe16(unsigned char* p, uint32_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}
inline void PutLe32(unsigned char* p, uint32_t v) {
    PutLe16(p, v);
    PutLe16(p + 2, v >> 16);
}

}  // namespace lqrx
