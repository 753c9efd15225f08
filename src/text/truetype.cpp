// TrueType text on the label: the text is rendered into a one-bit graphic,
// downloaded ahead of the label under the caller's name and placed with a
// field record.
#include <cstring>
#include <string>

#include "frame/export.h"
#include "frame/field_record.h"
#include "graphics/place_graphic.h"
#include "text/font_to_graphic.h"
#include "text/truetype.h"
#include "platform/thread_own.h"
#include "text/unicode_input.h"

namespace lqrx {

namespace {

constexpr Export kTextTrueType{"On_Text_TrueType()"};
constexpr Export kPrnText{"K_Prn_Text_TrueType()"};
constexpr Export kPrnTextW{"K_Prn_Text_TrueType_W()"};
constexpr Export kPrnTextUni{"K_Prn_Text_TrueType_Uni()"};
constexpr Export kPrnTextUniB{"K_Prn_Text_TrueType_UniB()"};

// Counts the terminating zero: a face name of 31 bytes passes the check below, one of 32 is
// refused.
constexpr std::size_t kFaceNameField = 32;

// The converted Unicode text and its trace bytes, kept between the calls of
// a thread (jobs on other threads convert at the same time).
struct Converted {
    // On_Text_TrueType gets a pointer into this string, so it must stay unchanged until that call
    // returns; the next conversion on the same thread overwrites it.
    std::u16string text;
    std::string trace_bytes;
};

}  // namespace

// Runs in a fixed order: arguments, open job, rendering, then download and placement. The first
// nonzero code ends the call, so a refused call renders nothing and a failed rendering never
// reaches the download. Size, rotation, weight and style go to On_FontToGraphic without a check
// here.
int On_Text_TrueType(int x, int y, int height, int width, const char* face, int rotation, int weight, int italic,
                     int underline, int strike_out, unsigned char charset, const char* id_name, const char* narrow,
                     const char16_t* wide, int mem_mode, int opaque, uint32_t text_colour, uint32_t back_colour) {
    const Export& ex = kTextTrueType;
    // The placement holds four digits each; the font description holds a
    // face name of 31 characters.
    if (int rc = Check(ex, LQRX_TRUETYPE_ARGUMENT)
                     .AtLeast("x", x, 0)
                     .AtLeast("y", y, 0)
                     .Text("id_name", id_name)
                     .NotNull("data", narrow ? static_cast<const void*>(narrow) : static_cast<const void*>(wide))
                     .Range("mem_mode", mem_mode, 1, 2)
                     .Position(x, y)
                     .That(!face || std::strlen(face) < kFaceNameField, "face name of %zu bytes is longer than %zu",
                           face ? std::strlen(face) : 0, kFaceNameField - 1)
                     .result())
        return rc;
    // Asked after the arguments, so a bad argument is reported first even with no job open, and
    // before the rendering, whose result is read from the job's buffer.
    if (int rc = ex.RequireJob(LQRX_TRUETYPE_ARGUMENT)) return rc;

    if (int rc = On_FontToGraphic(wide ? nullptr : narrow, wide, height, width, face, rotation, weight, italic,
                                  underline, strike_out, charset, opaque, text_colour, back_colour))
        return rc;
    // The rendered graphic is taken from the job's shared buffer, so nothing that reuses
    // ScratchBuffer may come between the rendering and this hand-over.
    const GrowBuffer& scratch = Job().ScratchBuffer;
    return DownloadAndPlaceGraphic(ex, LQRX_TRUETYPE_ARGUMENT, mem_mode, 'P', id_name, scratch.block, scratch.length,
                                   x, y);
}

}  // namespace lqrx

using lqrx::On_Text_TrueType;

extern "C" LQRX_API int LQRX_CALL K_Prn_Text_TrueType(int x, int y, int FSize, const char* FType, int Fspin,
                                                      int FWeight, int FItalic, int FUnline, int FStrikeOut,
                                                      const char* id_name, const char* data, int mem_mode) {
    lqrx::kPrnText.Trace()
        .Int("x", x)
        .Int("y", y)
        .Int("FSize", FSize)
        .Text("FType", FType)
        .Int("Fspin", Fspin)
        .Int("FWeight", FWeight)
        .Int("FItalic", FItalic)
        .Int("FUnline", FUnline)
        .Int("FStrikeOut", FStrikeOut)
        .Text("id_name", id_name)
        .Text("data", data)
        .Int("mem_mode", mem_mode);
    // FSize becomes the height and the width is passed as 0. The 1 after FStrikeOut is the
    // charset, and the closing zeros are opaque, text_colour and back_colour.
    return On_Text_TrueType(x, y, FSize, 0, FType, Fspin, FWeight, FItalic, FUnline, FStrikeOut, 1, id_name, data,
                            nullptr, mem_mode, 0, 0, 0);
}

// Differs from K_Prn_Text_TrueType in taking a width next to the height; data is still narrow text
// here, in spite of the W.
extern "C" LQRX_API int LQRX_CALL K_Prn_Text_TrueType_W(int x, int y, int FHeight, int FWidth, const char* FType,
                                                        int Fspin, int FWeight, int FItalic, int FUnline,
                                                        int FStrikeOut, const char* id_name, const char* data,
                                                        int mem_mode) {
    lqrx::kPrnTextW.Trace()
        .Int("x", x)
        .Int("y", y)
        .Int("FHeight", FHeight)
        .Int("FWidth", FWidth)
        .Text("FType", FType)
        .Int("Fspin", Fspin)
        .Int("FWeight", FWeight)
        .Int("FItalic", FItalic)
        .Int("FUnline", FUnline)
        .Int("FStrikeOut", FStrikeOut)
        .Text("id_name", id_name)
        .Text("data", data)
        .Int("mem_mode", mem_mode);
    return On_Text_TrueType(x, y, FHeight, FWidth, FType, Fspin, FWeight, FItalic, FUnline, FStrikeOut, 1, id_name,
                            data, nullptr, mem_mode, 0, 0, 0);
}

// Converts data to UTF-16 and draws it through the wide parameter. Problems with data or format
// are held in refusal until the trace block has closed. The other arguments are checked only
// afterwards, in On_Text_TrueType, so an encoding refusal comes before theirs.
extern "C" LQRX_API int LQRX_CALL K_Prn_Text_TrueType_Uni(int x, int y, int FSize, const char* FType, int Fspin,
                                                          int FWeight, int FItalic, int FUnline, int FStrikeOut,
                                                          const char* id_name, const unsigned char* data,
                                                          int format, int mem_mode) {
    using namespace lqrx;
    JobState& job = Job();
    // The UniB export lends this call its name for one call only.
    const Export& ex = job.UniBCall == 1 ? kPrnTextUniB : kPrnTextUni;
    // Cleared as soon as it is read, so that no early return below can leave the UniB name to a
    // later call.
    job.UniBCall = 0;

    Converted& converted = platform::ThreadOwn<Converted, Converted>();
    UnicodeEncoding encoding = UnicodeEncoding::Utf8;
    // 0 means go on, -1 stands for null data, and other values are the message number to refuse
    // with.
    int refusal = 0;
    {
        // The braces end the trace record's lifetime before any refusal or drawing starts.
        NoteExport(ex.name());
        TraceRecord trace(ex.name());
        trace.Int("x", x)
            .Int("y", y)
            .Int("FSize", FSize)
            .Text("FType", FType)
            .Int("Fspin", Fspin)
            .Int("FWeight", FWeight)
            .Int("FItalic", FItalic)
            .Int("FUnline", FUnline)
            .Int("FStrikeOut", FStrikeOut)
            .Text("id_name", id_name);
        // Must come before ChooseUnicodeEncoding, which reads data[0] without a test.
        if (!data) {
            refusal = -1;
        } else {
            std::size_t raw = 0;
            refusal = ChooseUnicodeEncoding(data, format, &encoding);
            if (!refusal) refusal = ConvertUnicode(data, encoding, converted.text, &raw);
            // Only the trace needs the byte copy, so it is skipped when tracing is off. mem_mode
            // is added here too and is therefore absent from the trace of refused data.
            if (!refusal && trace.active()) {
                const char* key = encoding == UnicodeEncoding::Utf16Le   ? "UTF-16 data"
                                  : encoding == UnicodeEncoding::Utf16Be ? "UTF-16 BE data"
                                                                         : "UTF-8 data";
                Utf16LeBytes(converted.text, converted.trace_bytes);
                trace.Bytes(key, data, raw)
                    .Bytes("Translated UTF-16 data", converted.trace_bytes.data(), converted.trace_bytes.size())
                    .Int("mem_mode", mem_mode);
            }
        }
    }
    // Null data is refused under the shared step's name, as for the narrow exports, while the
    // encoding refusals below carry the export's own name.
    if (refusal == -1) return kTextTrueType.RefuseNull(LQRX_TRUETYPE_ARGUMENT, "data");
    if (refusal == LQRX_MSG_UTF8_FORMAT)
        return ex.Refuse(LQRX_TRUETYPE_ARGUMENT, refusal, "data is not valid UTF-8 (format %d)", format);
    if (refusal) return ex.Refuse(LQRX_TRUETYPE_ARGUMENT, refusal, "format %d: the data has none of the encodings it allows", format);
    // Text holding nothing but its terminator still gives a non-null pointer, so it passes the
    // data check and goes to the renderer as an empty string.
    return On_Text_TrueType(x, y, FSize, 0, FType, Fspin, FWeight, FItalic, FUnline, FStrikeOut, 1, id_name,
                            nullptr, converted.text.c_str(), mem_mode, 0, 0, 0);
}

extern "C" LQRX_API int LQRX_CALL K_Prn_Text_TrueType_UniB(int x, int y, int FSize, const char* FType, int Fspin,
                                                           int FWeight, int FItalic, int FUnline, int FStrikeOut,
                                                           const char* id_name, const unsigned char* data,
                                                           int format, int mem_mode) {
    // One body serves both exports: the flag makes the next K_Prn_Text_TrueType_Uni call trace and
    // refuse as UniB.
    lqrx::Job().UniBCall = 1;
    const int rc = K_Prn_Text_TrueType_Uni(x, y, FSize, FType, Fspin, FWeight, FItalic, FUnline, FStrikeOut,
                                           id_name, data, format, mem_mode);
    lqrx::Job().UniBCall = 0;
    return rc;
}
