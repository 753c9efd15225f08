#include "text/font_to_graphic.h"

#include <cstring>
#include <string>
#include <vector>

#include "frame/job_state.h"
#include "frame/messages.h"
#include "graphics/one_bit.h"
#include "platform/raster.h"
#include "platform/thread_own.h"
#include "platform/text_layer.h"

namespace lqrx {

namespace {

constexpr const char* kCaption = "On_FontToGraphic()";
constexpr std::size_t kFaceNameField = 32;  // the face name and its terminator
constexpr char16_t kOne[] = u"1";
// More code units than the shaper counts in an int can never fit a work
// surface; such a text is refused like any image that is too large.
constexpr std::size_t kMaxTextUnits = std::size_t{1} << 28;

struct LineSpan {
    std::size_t start;
    std::size_t length;
    bool ends_in_crlf;
};

// The text as UTF-16, split at CR LF. Kept between the calls of a thread so
// that the hot path does not allocate; each thread has its own, for the
// jobs that compose on other threads meanwhile.
struct TextLines {
    std::u16string text;
    std::vector<LineSpan> lines;
};

void SplitLines(TextLines& t) {
    t.lines.clear();
    std::size_t start = 0;
    for (std::size_t i = 0; i + 1 < t.text.size(); ++i) {
        if (t.text[i] == u'\r' && t.text[i + 1] == u'\n') {
            t.lines.push_back({start, i - start, true});
            start = i + 2;
            ++i;
        }
    }
    t.lines.push_back({start, t.text.size() - start, false});
}

// A line as it is measured: an empty one as "1".
text::Extent MeasureLine(text::Font& font, const TextLines& t, const LineSpan& line) {
    if (line.length == 0) return text::MeasureText(font, kOne, 1);
    return text::MeasureText(font, t.text.data() + line.start, line.length);
}

uint32_t ColourOf(uint32_t colorref) {
    // 0x00BBGGRR as 0x00RRGGBB.
    return ((colorref & 0xFF) << 16) | (colorref & 0xFF00) | ((colorref >> 16) & 0xFF);
}

int TooLarge(const char* why) {
    ReportWhy(LQRX_MSG_ARGUMENT, kCaption, Icon::Warning, "%s", why);
    return LQRX_TRUETYPE_ARGUMENT;
}

int TooLarge(long long w, long long h) {
    ReportWhy(LQRX_MSG_ARGUMENT, kCaption, Icon::Warning, "the text of %lld x %lld dots is larger than a picture can be",
              w, h);
    return LQRX_TRUETYPE_ARGUMENT;
}

}  // namespace

TextGeometry GeometryFor(int rotation, int width, int height) {
    switch (rotation) {
    case 2: {
        const int side = RoundUpToByte(height);
        return {side, width + 1, side, 0, -1, 0, 2700};
    }
    case 3: {
        const int side = RoundUpToByte(width);
        return {side, height + 1, side, height, 0, -1, 1800};
    }
    case 4: return {RoundUpToByte(height), width + 1, 0, width, 1, 0, 900};
    default: return {RoundUpToByte(width), height + 1, 0, 0, 0, 1, 0};
    }
}

int On_FontToGraphic(const char* narrow, const char16_t* wide, int height, int width, const char* face,
                     int rotation, int weight, int italic, int underline, int strike_out,
                     unsigned char charset, int opaque, uint32_t text_colour, uint32_t back_colour) {
    (void)charset;  // every face is reached through Unicode here
    if (rotation < 0 || rotation > 4) {
        ReportWhy(LQRX_MSG_ARGUMENT, kCaption, Icon::Warning, "rotation %d is not 0..4", rotation);
        return LQRX_FONT_TO_GRAPHIC_FIRST;
    }
    if (weight == 0) weight = 400;
    if (weight < 0 || weight > 900) {
        ReportWhy(LQRX_MSG_ARGUMENT, kCaption, Icon::Warning, "weight %d is not 0..900", weight);
        return LQRX_FONT_TO_GRAPHIC_SECOND;
    }
    if (face && std::strlen(face) >= kFaceNameField) return TooLarge("the face name is longer than 31 bytes");

    text::FontSpec request;
    request.height = height;
    request.width = width;
    request.weight = weight;
    request.italic = (italic & 0xFF) != 0;
    request.underline = (underline & 0xFF) != 0;
    request.strike_out = (strike_out & 0xFF) != 0;
    request.face = face && *face ? face : text::kDefaultFace;

    if (!Job().PrinterDC) {
        if (int rc = On_CreatePrinterDC()) return rc;
    }
    text::Font* font = text::OpenFont(request);
    if (!font) return TooLarge("no face can be opened at the size asked for");

    TextLines& t = platform::ThreadOwn<TextLines, TextLines>();
    if (wide) {
        std::size_t n = 0;
        while (wide[n]) ++n;
        t.text.assign(wide, n);
    } else {
        text::NarrowToUtf16(narrow, narrow ? std::strlen(narrow) : 0, t.text);
    }
    if (t.text.size() > kMaxTextUnits) return TooLarge("the text is longer than can be drawn at once");
    SplitLines(t);

    // Measure: one line by itself; several line by line, the widest and the
    // sum of the heights.
    long long w = 0, h = 0;
    if (t.lines.size() == 1) {
        const text::Extent e = text::MeasureText(*font, t.text.data(), t.text.size());
        w = e.width;
        h = e.height;
    } else {
        for (const LineSpan& line : t.lines) {
            const text::Extent e = MeasureLine(*font, t, line);
            if (e.width > w) w = e.width;
            h += e.height;
        }
    }
    if (w >= raster::kMaxDimension || h >= raster::kMaxDimension) return TooLarge(w, h);
    const TextGeometry geo = GeometryFor(rotation, static_cast<int>(w), static_cast<int>(h));

    if (static_cast<uint64_t>(geo.surface_width) * static_cast<uint64_t>(geo.surface_height) > raster::kMaxPixels ||
        geo.surface_width > raster::kMaxDimension || geo.surface_height > raster::kMaxDimension)
        return TooLarge(geo.surface_width, geo.surface_height);
    raster::Surface surface;  // white from the start
    if (!surface.Create(geo.surface_width, geo.surface_height)) return ReportNoBufferMemory();
    const text::Canvas canvas{reinterpret_cast<uint32_t*>(surface.data()), surface.width(), surface.height(),
                              static_cast<std::size_t>(surface.width())};
    const uint32_t colour = ColourOf(text_colour);
    const uint32_t background = ColourOf(back_colour);
    const uint32_t* paint = opaque ? &background : nullptr;

    int x = geo.x, y = geo.y;
    for (const LineSpan& line : t.lines) {
        if (line.length > 0)
            text::DrawText(*font, canvas, x, y, geo.escapement, t.text.data() + line.start, line.length, colour,
                           paint);
        if (!line.ends_in_crlf) break;
        const int step = MeasureLine(*font, t, line).height;
        x += geo.step_x * step;
        y += geo.step_y * step;
    }
    return CaptureOneBitImage(surface);
}

}  // namespace lqrx
