// Label and motion settings. Each one checks its argument and composes one
// line for its destination: the label header (darkness, speed, margin),
// the job buffer (system commands led by STX), the field buffer (mirror) or
// the process-wide cut record.
#include <cstring>

#include "frame/field_record.h"

using namespace lqrx;

namespace {

constexpr Export kSetDarkness{"K_Set_Darkness()"};
constexpr Export kSetSpeed{"K_Set_Speed()"};
constexpr Export kSetFeed{"K_Set_Feed()"};
constexpr Export kSetBackfeed{"K_Set_Backfeed()"};
constexpr Export kSetCutting{"K_Set_Cutting()"};
constexpr Export kSetGap{"K_Set_Gap()"};
constexpr Export kSetMargin{"K_Set_Margin()"};
constexpr Export kSetUnit{"K_Set_Unit()"};
constexpr Export kSetSensorMode{"K_Set_Sensor_Mode()"};
constexpr Export kSetLabelVer{"K_Set_LabelVer()", "K_Set_VerCer()"};
constexpr Export kSetMirror{"K_Set_Mirror()"};
constexpr Export kFeedLabel{"K_Feed_Label()"};

constexpr char kStx = '\x02';

// The printer counts the start position from 220; the field holds four digits.
constexpr int kPositionOffset = 220;

}  // namespace

extern "C" {

LQRX_API int LQRX_CALL K_Set_Darkness(int heat) {
    kSetDarkness.Trace().Int("heat", heat);
    if (!InRange(heat, 0, 20)) return kSetDarkness.RefuseRange(LQRX_SET_DARKNESS_ARGUMENT, "heat", heat, 0, 20);
    Line line;
    line.Put('H').Pad2(heat).Crlf();
    return kSetDarkness.ToHeader(line, LQRX_SET_DARKNESS_ARGUMENT);
}

LQRX_API int LQRX_CALL K_Set_Speed(char speed) {
    kSetSpeed.Trace().Char("speed", speed);
    const char upper = UpperCase(speed);
    if (upper < 'A' || upper > 'O') return kSetSpeed.RefuseLetter(LQRX_SET_SPEED_ARGUMENT, "speed", speed, "A..O");
    Line line;
    line.Put('P').Put(upper).Crlf();
    return kSetSpeed.ToHeader(line, LQRX_SET_SPEED_ARGUMENT);
}

LQRX_API int LQRX_CALL K_Set_Feed(char rate) {
    kSetFeed.Trace().Char("rate", rate);
    const char upper = UpperCase(rate);
    if (upper < 'A' || upper > 'K') return kSetFeed.RefuseLetter(LQRX_SET_FEED_ARGUMENT, "rate", rate, "A..K");
    Line line;
    line.Put(kStx).Put('S').Put(upper).Crlf();
    return kSetFeed.ToJob(line, LQRX_SET_FEED_ARGUMENT);
}

LQRX_API int LQRX_CALL K_Set_Backfeed(int back) {
    kSetBackfeed.Trace().Int("back", back);
    if (!InRange(back, 220, 999))
        return kSetBackfeed.RefuseRange(LQRX_SET_BACKFEED_ARGUMENT, "back", back, 220, 999);
    Line line;
    line.Put(kStx).Put('f').Pad3(back).Crlf();
    return kSetBackfeed.ToJob(line, LQRX_SET_BACKFEED_ARGUMENT);
}

// Needs no job: the cut record belongs to the current job and every later
// label it prints carries it.
LQRX_API int LQRX_CALL K_Set_Cutting(int cutting) {
    kSetCutting.Trace().Int("cutting", cutting);
    if (!InRange(cutting, 1, 9999))
        return kSetCutting.RefuseRange(LQRX_SET_CUTTING_ARGUMENT, "cutting", cutting, 1, 9999);
    CutRecordText& cut = Job().CutRecord;
    std::memset(cut.text, 0, sizeof cut.text);
    cut.text[0] = ':';
    ZeroPad4(cutting, cut.text + 1);
    cut.text[5] = '\r';
    cut.text[6] = '\n';
    cut.flag = 1;
    return LQRX_OK;
}

LQRX_API int LQRX_CALL K_Set_Gap(int gap) {
    kSetGap.Trace().Int("gap", gap);
    if (!InRange(gap, 0, 36)) return kSetGap.RefuseRange(LQRX_SET_GAP_ARGUMENT, "gap", gap, 0, 36);
    Line line;
    line.Put(kStx).Put("KI5").Pad2(gap).Crlf();
    return kSetGap.ToJob(line, LQRX_SET_GAP_ARGUMENT);
}

// The position line goes to the job buffer; the margin line, unless margin
// is -1, to the label header. Both are checked before either is written.
LQRX_API int LQRX_CALL K_Set_Margin(int position, int margin) {
    kSetMargin.Trace().Int("position", position).Int("margin", margin);
    if (!InRange(position, 0, kMaxPosition - kPositionOffset))
        return kSetMargin.RefuseRange(LQRX_SET_MARGIN_ARGUMENT, "position", position, 0, kMaxPosition - kPositionOffset);
    if (!InRange(margin, -1, 9999)) return kSetMargin.RefuseRange(LQRX_SET_MARGIN_ARGUMENT, "margin", margin, -1, 9999);
    constexpr uint32_t kMarginLineLength = 7;  // "C", four digits, CR LF
    if (!Job().HasJob()) return kSetMargin.RefuseNoJob(LQRX_SET_MARGIN_ARGUMENT);
    if (margin != -1 && Job().LabelHeader.room() < kMarginLineLength)
        return kSetMargin.Refuse(LQRX_SET_MARGIN_ARGUMENT, "%s", "the margin record does not fit the label header");
    Line position_line;
    position_line.Put(kStx).Put('O').Pad4(position + kPositionOffset).Crlf();
    if (int rc = kSetMargin.ToJob(position_line, LQRX_SET_MARGIN_ARGUMENT)) return rc;
    if (margin == -1) return LQRX_OK;
    Line margin_line;
    margin_line.Put('C').Pad4(margin).Crlf();
    return kSetMargin.ToHeader(margin_line, LQRX_SET_MARGIN_ARGUMENT);
}

LQRX_API int LQRX_CALL K_Set_Unit(char unit) {
    kSetUnit.Trace().Char("unit", unit);
    const char lower = LowerCase(unit);
    if (lower != 'm' && lower != 'n') return kSetUnit.RefuseLetter(LQRX_SET_UNIT_ARGUMENT, "unit", unit, "m, n");
    Line line;
    line.Put(kStx).Put(lower).Crlf();
    return kSetUnit.ToJob(line, LQRX_SET_UNIT_ARGUMENT);
}

// c: continuous media with a label length of 0..9999; e and r: the two
// kinds of label sensing, which take no length.
LQRX_API int LQRX_CALL K_Set_Sensor_Mode(char type, int continuous) {
    kSetSensorMode.Trace().Char("type", type).Int("continuous", continuous);
    const char lower = LowerCase(type);
    if (lower != 'c' && lower != 'e' && lower != 'r')
        return kSetSensorMode.RefuseLetter(LQRX_SET_SENSOR_MODE_TYPE, "type", type, "c, e, r");
    if (lower == 'c' && !InRange(continuous, 0, 9999))
        return kSetSensorMode.RefuseRange(LQRX_SET_SENSOR_MODE_CONTINUOUS, "continuous", continuous, 0, 9999);
    Line line;
    line.Put(kStx).Put(lower);
    if (lower == 'c') line.Pad4(continuous);
    line.Crlf();
    return kSetSensorMode.ToJob(line, LQRX_SET_SENSOR_MODE_TYPE);
}

LQRX_API int LQRX_CALL K_Set_LabelVer(int centiInch) {
    kSetLabelVer.Trace().Int("centiInch", centiInch);
    if (!InRange(centiInch, 1, 9999))
        return kSetLabelVer.RefuseRange(LQRX_SET_LABEL_VER_ARGUMENT, "centiInch", centiInch, 1, 9999);
    Line line;
    line.Put(kStx).Put("KW").Pad4(centiInch).Crlf();
    return kSetLabelVer.ToJob(line, LQRX_SET_LABEL_VER_ARGUMENT);
}

// Without a job, or with a full field buffer, message 101 and nothing else.
LQRX_API void LQRX_CALL K_Set_Mirror(void) {
    kSetMirror.Trace();
    Line line;
    line.Put("M\r\n");
    (void)kSetMirror.ToFields(line, 0);
}

LQRX_API void LQRX_CALL K_Feed_Label(void) {
    kFeedLabel.Trace();
    Line line;
    line.Put(kStx).Put('F').Crlf();
    (void)kFeedLabel.ToJob(line, 0);
}

}  // extern "C"
