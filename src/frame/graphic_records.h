// The records of a stored graphic: the delete record that precedes every
// download, the download record with its image, and the placement field.
// Every command that sends or places a graphic goes through these
// (graphics/place_graphic.h sends a download and its placement together).
#pragma once

#include <cstdint>
#include <string_view>

#include "frame/export.h"
#include "frame/line.h"

namespace lqrx {

// The memory module letter: "A" for mem_mode 1, "B" for any other value.
inline char MemoryLetter(int mem_mode) { return mem_mode == 1 ? 'A' : 'B'; }

// STX "x", module letter, "G", name, CR LF.
inline Line& PutGraphicDelete(Line& line, char memory, std::string_view name) {
    return line.Put('\x02').Put('x').Put(memory).Put('G').Put(name).Crlf();
}

// STX "I", module letter, format letter, name, CR (the image follows).
inline Line& PutGraphicDownloadHead(Line& line, char memory, char format, std::string_view name) {
    return line.Put('\x02').Put('I').Put(memory).Put(format).Put(name).Put('\r');
}

// "1Y11000", ZeroPad4 of y, ZeroPad4 of x, name, CR LF. An x or y outside
// 0..9999 fails the line.
inline Line& PutGraphicPlacement(Line& line, int x, int y, std::string_view name) {
    return line.Put("1Y11000").Pad4(y).Pad4(x).Put(name).Crlf();
}

}  // namespace lqrx
