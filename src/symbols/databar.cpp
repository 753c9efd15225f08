// GS1 DataBar symbols.
//
//   ori "W1k" scale scale height(3) row(y) column(x) type mult "00"
//   [seg(2), type E only] data1 ["|" data2] CR LF
//
// DataBar has no field mode.
#include "frame/export.h"
#include "frame/field_record.h"
#include "lqrx.h"
#include "symbols/symbols.h"

namespace lqrx {
namespace {

constexpr Export kRss{"K_Bar2d_RSS()"};
constexpr int kMaxHeight = 999;
constexpr int kMaxSegments = 22;

// R, L, S, T, D or E, upper case only.
bool IsDataBarType(char type) {
    return type == 'R' || type == 'L' || type == 'S' || type == 'T' || type == 'D' || type == 'E';
}


}  // namespace
}  // namespace lqrx

using namespace lqrx;

extern "C" LQRX_API int LQRX_CALL K_Bar2d_RSS(int x, int y, int ori, int scale, int height, char type, int mult,
                                              int seg, const char* data1, const char* data2) {
    kRss.Trace()
        .Int("x", x)
        .Int("y", y)
        .Int("ori", ori)
        .Int("scale", scale)
        .Int("height", height)
        .Char("type", type)
        .Int("mult", mult)
        .Int("seg", seg)
        .Text("data1", data1)
        .Text("data2", data2);
    const bool expanded = type == 'E';
    if (int rc = Check(kRss, LQRX_RSS_ARGUMENT)
                     .Position(x, y)
                     .Range("ori", ori, 1, 4)
                     .Range("scale", scale, 0, 9)
                     .Range("mult", mult, 0, 9)
                     .Range("height", height, 0, kMaxHeight)
                     .That(IsDataBarType(type), "type '%c' is not one of R, L, S, T, D, E", type)
                     .Range("seg", expanded ? seg : 0, 0, kMaxSegments)
                     .That(!expanded || seg % 2 == 0, "seg %d is odd", seg)
                     .NotNull("data1", data1)
                     .result())
        return rc;

    Line line;
    PutW1Head(line, ori, 'k', scale, scale, height, y, x);
    line.Put(type).Digit(mult).Put("00");
    if (expanded) line.Pad2(seg);
    line.Put(data1);
    if (data2 && *data2) line.Put('|').Put(data2);
    line.Crlf();
    return kRss.ToFields(line, LQRX_RSS_ARGUMENT);
}
