// Horizontal and vertical lines, boxes, and the overlay (logic) mode.
#include "frame/field_record.h"

using namespace lqrx;

namespace {

// Builds each line or box as one field record in a single Line and hands it to the field buffer in
// one call, so the switch to logic 2 and the return to logic 1 travel with the shape. Arguments
// are traced first and checked before anything is composed. The logic setter writes no record: it
// stores the mode in the job, and K_Print_Form turns it into a line behind the recall lines.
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

// Ends the data the caller has put behind the head. Pass the same overlay value as to
// PutShapeHead, or the label stays in logic 2 for the fields that follow.
Line& PutShapeEnd(Line& line, bool overlay) {
    line.Crlf();
    if (overlay) line.Put("A1\r\n");
    return line;
}

}  // namespace

extern "C" {

LQRX_API int LQRX_CALL K_Draw_Line(char mode, int x, int y, int width, int height) {
    kDrawLine.Trace().Char("mode", mode).Int("x", x).Int("y", y).Int("width", width).Int("height", height);
    if (int rc = Check(kDrawLine, LQRX_DRAW_LINE_ARGUMENT)
                     .Position(x, y)
                     .Range("width", width, 0, kMaxPosition)
                     .Range("height", height, 0, kMaxPosition)
                     .result())
        return rc;
    const char upper = UpperCase(mode);
    if (upper != 'A' && upper != 'N') return kDrawLine.RefuseLetter(LQRX_DRAW_LINE_MODE, "mode", mode, "A, N");
    Line line;
    // Mode 'a' with x 10, y 20, width 300, height 5 gives "A2", then "1X1100000200010l03000005",
    // then "A1", each with CR LF.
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
    // Pad4 fields hold four digits, hence the limit of 9999; zero passes.
    if (int rc = Check(kDrawBox, LQRX_DRAW_BOX_ARGUMENT)
                     .Position(x, y)
                     .Range("width", width, 0, kMaxPosition)
                     .Range("height", height, 0, kMaxPosition)
                     .Range("top", top, 0, kMaxPosition)
                     .Range("side", side, 0, kMaxPosition)
                     .result())
        return rc;
    const char upper = UpperCase(mode);
    if (upper != 'A' && upper != 'N') return kDrawBox.RefuseLetter(LQRX_DRAW_BOX_MODE, "mode", mode, "A, N");
    Line line;
    PutShapeHead(line, upper == 'A', x, y).Put('b').Pad4(width).Pad4(height).Pad4(top).Pad4(side);
    PutShapeEnd(line, upper == 'A');
    return kDrawBox.ToFields(line, LQRX_DRAW_BOX_ARGUMENT);
}

LQRX_API int LQRX_CALL K_Set_Logic(int Logic) {
    kSetLogic.Trace().Int("Logic", Logic);
    if (!InRange(Logic, 0, 2)) return kSetLogic.RefuseRange(LQRX_SET_LOGIC_ARGUMENT, "Logic", Logic, 0, 2);
    Job().LogicMode = Logic;
    return LQRX_OK;
}

}  // extern "C"
