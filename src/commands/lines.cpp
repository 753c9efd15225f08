// Horizontal and vertical lines, boxes, and the overlay (logic) mode.
#include "frame/field_record.h"

using namespace lqrx;

namespace {

constexpr Export kDrawLine{"K_Draw_Line()"};
constexpr Export kDrawBox{"K_Draw_Box()"};
constexpr Export kSetLogic{"K_Set_Logic()", "K_Set_Locic()"};

// Lines and boxes share the head of a field of object type "X": rotation 1,
// factors 1 and 1, size field "000". In mode A the field is drawn in logic
// 2 and the label goes back to logic 1 behind it.
Line& PutShapeHead(Line& line, bool overlay, int x, int y) {
    if (overlay) line.Put("A2\r\n");
    return PutFieldHead(line, 1, 'X', 1, 1, 0, y, x);
}

Line& PutShapeEnd(Line& line, bool overlay) {
    line.Crlf();
    if (overlay) line.Put("A1\r\n");
    return line;
}

}  // namespace

extern "C" {

LQRX_API int LQRX_CALL K_Draw_Line(char mode, int x, int y, int width, int height) {
    kDrawLine.Trace().Char("mode", mode).Int("x", x).Int("y", y).Int("width", width).Int("height", height);
    if (!IsPosition(x) || !IsPosition(y) || !IsPosition(width) || !IsPosition(height))
        return kDrawLine.Refuse(LQRX_DRAW_LINE_ARGUMENT);
    const char upper = UpperCase(mode);
    if (upper != 'A' && upper != 'N') return kDrawLine.Refuse(LQRX_DRAW_LINE_MODE);
    Line line;
    PutShapeHead(line, upper == 'A', x, y).Put('l').Pad4(width).Pad4(height);
    PutShapeEnd(line, upper == 'A');
    return kDrawLine.ToFields(line, LQRX_DRAW_LINE_ARGUMENT);
}

LQRX_API int LQRX_CALL K_Draw_Box(char mode, int x, int y, int width, int height, int top, int side) {
    kDrawBox.Trace()
        .Char("mode", mode)
        .Int("x", x)
        .Int("y", y)
        .Int("width", width)
        .Int("height", height)
        .Int("top", top)
        .Int("side", side);
    if (!IsPosition(x) || !IsPosition(y) || !IsPosition(width) || !IsPosition(height) || !IsPosition(top) ||
        !IsPosition(side))
        return kDrawBox.Refuse(LQRX_DRAW_BOX_ARGUMENT);
    const char upper = UpperCase(mode);
    if (upper != 'A' && upper != 'N') return kDrawBox.Refuse(LQRX_DRAW_BOX_MODE);
    Line line;
    PutShapeHead(line, upper == 'A', x, y).Put('b').Pad4(width).Pad4(height).Pad4(top).Pad4(side);
    PutShapeEnd(line, upper == 'A');
    return kDrawBox.ToFields(line, LQRX_DRAW_BOX_ARGUMENT);
}

LQRX_API int LQRX_CALL K_Set_Logic(int Logic) {
    kSetLogic.Trace().Int("Logic", Logic);
    if (!InRange(Logic, 0, 2)) return kSetLogic.Refuse(LQRX_SET_LOGIC_ARGUMENT);
    Job().LogicMode = Logic;
    return LQRX_OK;
}

}  // extern "C"
