/*
 * Turns PCX, BMP and IMG pictures into one-bit images, and finds where such a picture ends in a
 * stream. A decoder takes the bytes from the picture's start and answers Ok with the length used,
 * NeedMore when bytes are lacking, or Bad with a reason; it keeps nothing between calls, so a new
 * try needs all the bytes again. PictureScan walks the same codes without storing pixels and
 * remembers its place between calls. A change to how a decoder measures a picture's length must be
 * made in the scan too.
 */
#include "emulator/images.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "emulator/reading.h"

namespace lqrxemu {
namespace {

// The cast keeps bytes from 0x80 up positive where char is signed. The position is not checked
// here: callers test the length first.
unsigned U8(std::string_view b, std::size_t at) { return static_cast<unsigned char>(b[at]); }
unsigned Le16(std::string_view b, std::size_t at) { return U8(b, at) | U8(b, at + 1) << 8; }
uint32_t Le32(std::string_view b, std::size_t at) { return Le16(b, at) | uint32_t(Le16(b, at + 2)) << 16; }

// length stays 0 while the picture's end is unknown; DecodeBmp passes the file size once it has
// checked it, so the extent of a refused picture is known.
DecodedImage Fail(std::string error, std::size_t length = 0) {
    DecodedImage d;
    d.status = DecodedImage::Bad;
    d.error = std::move(error);
    d.length = length;
    return d;
}

DecodedImage More() {
    DecodedImage d;
    d.status = DecodedImage::NeedMore;
    return d;
}

// The weights add up to 1000, so the limit is a brightness of 128: grey 127 gives 127000 and is
// dark, grey 128 gives 128000 and is not.
bool Dark(unsigned r, unsigned g, unsigned b) { return r * 299 + g * 587 + b * 114 < 128000; }

}  // namespace

namespace {

// The run-length bytes of a PCX image: a byte of 0xC0 or more counts the
// byte behind it (its low six bits times); any other byte stands for itself.
// Runs may cross from one line into the next.
class PcxRuns {
public:
    PcxRuns(std::string_view b, std::size_t in) : b_(b), in_(in) {}
    // Finds where the runs that make `total` bytes end, without decoding.
    bool Skip(std::size_t total) {
        // Only output bytes are counted. The last run may go past total; the surplus is accepted,
        // and the position still ends behind the whole run.
        std::size_t out = 0;
        while (out < total) {
            if (in_ >= b_.size()) return false;
            unsigned count = 1;
            if (U8(b_, in_++) >= 0xC0) {
                if (in_ >= b_.size()) return false;
                // in_ already stands on the value byte, so the count comes from the byte before
                // it: 0xC5 0x00 stands for five zero bytes.
                count = U8(b_, in_ - 1) & 0x3F;
                ++in_;
            }
            out += count;
        }
        return true;
    }
    // The next decoded byte; the runs were found complete by Skip.
    uint8_t Next() {
        // This is a loop because 0xC0 is a run of no bytes, after which the next code must be
        // read. There is no length check, so Skip must have succeeded for at least as many bytes
        // as are taken here.
        while (left_ == 0) {
            unsigned c = U8(b_, in_++);
            left_ = 1;
            if (c >= 0xC0) {
                left_ = c & 0x3F;
                c = U8(b_, in_++);
            }
            value_ = uint8_t(c);
        }
        --left_;
        return value_;
    }
    std::size_t position() const { return in_; }

private:
    std::string_view b_;
    std::size_t in_;
    unsigned left_ = 0;
    uint8_t value_ = 0;
};

// Decoded line bytes a PCX image may need, all planes together.
constexpr std::size_t kMaxPcxBytes = std::size_t(1) << 27;

// What a PCX header says, checked as the decoder and the scan both need it.
struct PcxHeader {
    enum Status { Ok, NeedMore, Bad } status = Ok;
    std::string error;  // when Bad
    unsigned bpp = 0, planes = 0, bpl = 0;
    std::size_t w = 0, h = 0;
    std::size_t line = 0, total = 0;  // decoded bytes a line (all planes) and in all
};

// Wants the whole 128 bytes of the header, but refuses at once when the first byte is already
// wrong. A header that passes has a width and height of at least 1 and lines long enough for its
// pixels.
PcxHeader ReadPcxHeader(std::string_view b) {
    PcxHeader p;
    auto fail = [&](std::string error) {
        p.status = PcxHeader::Bad;
        p.error = std::move(error);
        return p;
    };
    if (b.size() < 128) {
        if (!b.empty() && U8(b, 0) != 0x0A) return fail("not a PCX image");
        p.status = PcxHeader::NeedMore;
        return p;
    }
    if (U8(b, 0) != 0x0A || U8(b, 2) != 1) return fail("not a run-length PCX image");
    p.bpp = U8(b, 3);
    p.planes = U8(b, 65);
    p.bpl = Le16(b, 66);
    const unsigned xmin = Le16(b, 4), ymin = Le16(b, 6), xmax = Le16(b, 8), ymax = Le16(b, 10);
    if (xmax < xmin || ymax < ymin) return fail("PCX image with a negative size");
    p.w = xmax - xmin + 1;
    p.h = ymax - ymin + 1;
    const bool supported =
        (p.bpp == 1 && p.planes >= 1 && p.planes <= 4) || (p.bpp == 8 && (p.planes == 1 || p.planes == 3));
    if (!supported)
        return fail("PCX image of " + std::to_string(p.bpp) + " bits in " + std::to_string(p.planes) + " planes");
    // Compared in bits: 640 pixels of 1 bit need 80 bytes a line, 640 pixels of 8 bits need 640.
    // The pixel loop in DecodePcx relies on this when it indexes a plane.
    if (std::size_t(p.bpl) * 8 < p.w * p.bpp) return fail("PCX line shorter than the image width");
    p.line = std::size_t(p.bpl) * p.planes;
    p.total = p.line * p.h;
    return p;
}

}  // namespace

DecodedImage DecodePcx(std::string_view b) {
    const PcxHeader header = ReadPcxHeader(b);
    if (header.status == PcxHeader::NeedMore) return More();
    if (header.status == PcxHeader::Bad) return Fail(header.error);
    const unsigned bpp = header.bpp, planes = header.planes, bpl = header.bpl;
    const std::size_t w = header.w, h = header.h, line = header.line, total = header.total;
    if (w * h > kMaxImagePixels || total > kMaxPcxBytes) return Fail("PCX image too large");
    // The picture ends where its runs end (and, for 256 colours, behind the
    // palette that follows them): find that before anything is allocated.
    PcxRuns runs(b, 128);
    if (!runs.Skip(total)) return More();
    std::size_t end = runs.position();
    unsigned palette[256][3] = {};
    if (bpp == 8 && planes == 1) {
        // One marker byte and 256 times 3 colour bytes make 769. Without the marker the pixel
        // values are taken as greys, from 0 for black to 255 for white.
        if (end < b.size() && U8(b, end) == 0x0C) {
            if (b.size() - end < 769) return More();
            for (int i = 0; i < 256; ++i)
                for (int k = 0; k < 3; ++k) palette[i][k] = U8(b, end + 1 + i * 3 + k);
            end += 769;
        } else {
            for (int i = 0; i < 256; ++i) palette[i][0] = palette[i][1] = palette[i][2] = i;
        }
    } else if (bpp == 1 && planes > 1) {
        // These colours lie in the header itself, from byte 16 on; two planes can reach only the
        // first 4 of them, four planes all 16.
        for (int i = 0; i < 16; ++i)
            for (int k = 0; k < 3; ++k) palette[i][k] = U8(b, 16 + i * 3 + k);
    }
    DecodedImage d;
    d.status = DecodedImage::Ok;
    d.length = end;
    d.image = Bitmap(int(w), int(h));
    // Skip has moved the first reader to the end of the runs, so decoding starts with a fresh one
    // at byte 128.
    PcxRuns decoder(b, 128);
    std::vector<uint8_t> row(line);
    for (std::size_t y = 0; y < h; ++y) {
        for (uint8_t& byte : row) byte = decoder.Next();
        for (std::size_t x = 0; x < w; ++x) {
            bool black;
            if (bpp == 1 && planes == 1) {
                black = !((row[x >> 3] >> (7 - (x & 7))) & 1);  // 1 is white
            } else if (bpp == 1) {
                unsigned index = 0;
                // A plane gives one bit of the colour number, the first plane the lowest: bits set
                // in planes 0 and 2 give colour 5.
                for (unsigned p = 0; p < planes; ++p) index |= ((row[p * bpl + (x >> 3)] >> (7 - (x & 7))) & 1u) << p;
                black = Dark(palette[index][0], palette[index][1], palette[index][2]);
            } else if (planes == 1) {
                const unsigned i = row[x];
                black = Dark(palette[i][0], palette[i][1], palette[i][2]);
            } else {
                // The red, green and blue bytes of a line lie one group behind the other, bpl
                // bytes apart.
                black = Dark(row[x], row[bpl + x], row[2 * bpl + x]);
            }
            d.image.at(int(x), int(y)) = black;
        }
    }
    return d;
}

DecodedImage DecodeBmp(std::string_view b) {
    if (b.size() < 2) return More();
    if (b.substr(0, 2) != "BM") return Fail("not a BMP image");
    if (b.size() < 54) return More();
    const uint32_t file_size = Le32(b, 2);
    if (file_size < 54 || file_size > (std::size_t(1) << 30)) return Fail("BMP file size field out of range");
    if (b.size() < file_size) return More();
    // From here on only the file's own bytes are seen, so the checks below hold against the size
    // it states and not against what follows it in the stream.
    const std::string_view f = b.substr(0, file_size);
    if (Le32(f, 14) != 40) return Fail("BMP information header is not 40 bytes", file_size);
    const int32_t sw = int32_t(Le32(f, 18)), sh = int32_t(Le32(f, 22));
    const unsigned bits = Le16(f, 28);
    const uint32_t compression = Le32(f, 30), offset = Le32(f, 10);
    if (sw <= 0 || sh == 0 || sh == INT32_MIN) return Fail("BMP with an empty size", file_size);
    if (compression != 0) return Fail("compressed BMP", file_size);
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return Fail("BMP of " + std::to_string(bits) + " bits a pixel", file_size);
    // A negative height means that the top row comes first; it is widened to 64 bits before its
    // sign is turned.
    const std::size_t w = std::size_t(sw), h = std::size_t(sh < 0 ? -int64_t(sh) : sh);
    if (w * h > kMaxImagePixels) return Fail("BMP image too large", file_size);
    uint32_t colours = Le32(f, 46);
    if (colours == 0 && bits <= 8) colours = 1u << bits;
    if (colours > 256) return Fail("BMP colour table too large", file_size);
    // Rows are padded to whole groups of four bytes: 10 pixels of 24 bits take 30 bytes, and (240
    // + 31) / 32 * 4 gives 32.
    const std::size_t stride = ((w * bits + 31) / 32) * 4;
    // The pixel loop reads without further length checks and depends on these. offset is compared
    // with the size before the subtraction, which would wrap round if offset were larger.
    if (std::size_t(14) + 40 + colours * 4 > f.size() || offset > f.size() || f.size() - offset < stride * h)
        return Fail("BMP pixel data beyond the file's end", file_size);
    DecodedImage d;
    d.status = DecodedImage::Ok;
    d.length = file_size;
    d.image = Bitmap(int(w), int(h));
    for (std::size_t y = 0; y < h; ++y) {
        // For a positive height the bottom row is stored first: of 100 rows, y = 0 reads row 99.
        const std::size_t src_row = sh > 0 ? h - 1 - y : y;
        const std::size_t row = offset + src_row * stride;
        for (std::size_t x = 0; x < w; ++x) {
            unsigned r, g, bl;
            if (bits <= 8) {
                const std::size_t bit = x * bits;
                // At 4 bits, x = 3 begins at bit 12: byte 1, shifted by 8 - 4 - 4 = 0, gives the
                // low half.
                const unsigned index = (U8(f, row + bit / 8) >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
                // A colour number beyond the table counts as white, which also keeps the read
                // below inside the table.
                if (index >= colours) {
                    r = g = bl = 255;
                } else {
                    const std::size_t e = 54 + index * 4;
                    bl = U8(f, e);
                    g = U8(f, e + 1);
                    r = U8(f, e + 2);
                }
            } else if (bits == 16) {
                const unsigned v = Le16(f, row + x * 2);
                // Five bits are stretched to the range 0 to 255: 31 gives 255, 16 gives 131.
                r = ((v >> 10) & 31) * 255 / 31;
                g = ((v >> 5) & 31) * 255 / 31;
                bl = (v & 31) * 255 / 31;
            } else {
                const std::size_t p = row + x * (bits / 8);
                bl = U8(f, p);
                g = U8(f, p + 1);
                r = U8(f, p + 2);
            }
            d.image.at(int(x), int(y)) = Dark(r, g, bl);
        }
    }
    return d;
}

// Checks the header, then follows codes that build scan lines: runs of 0x00 or 0xFF, literal
// bytes, repeated patterns and line repeats. One scan line holds its planes one after the other,
// and a code may run across the end of a line.
DecodedImage DecodeImg(std::string_view b) {
    if (b.size() < 16) return More();
    const unsigned header_words = Be16(b, 2), planes = Be16(b, 4), pattern = Be16(b, 6);
    const unsigned w = Be16(b, 12), h = Be16(b, 14);
    if (header_words < 8) return Fail("IMG header shorter than 8 words");
    if (planes < 1 || planes > 8) return Fail("IMG with " + std::to_string(planes) + " planes");
    if (w == 0 || h == 0) return Fail("IMG with an empty size");
    if (std::size_t(w) * h > kMaxImagePixels) return Fail("IMG image too large");
    const std::size_t start = std::size_t(header_words) * 2;
    if (b.size() < start) return More();
    const std::size_t line = (w + 7) / 8, scan = line * planes;
    std::vector<uint8_t> cur(scan), image;
    std::size_t in = start, fill = 0, lines = 0;
    unsigned repeat = 1;
    // Collects bytes until a scan line is full, then appends it repeat times, but not beyond the
    // height h. repeat goes back to 1 because it holds for one line only.
    auto put = [&](uint8_t v) {
        if (fill < scan) cur[fill++] = v;
        if (fill == scan) {
            for (unsigned r = 0; r < repeat && lines < h; ++r, ++lines) image.insert(image.end(), cur.begin(), cur.end());
            repeat = 1;
            fill = 0;
        }
    };
    while (lines < h) {
        if (in >= b.size()) return More();
        const unsigned c = U8(b, in);
        if (c == 0) {
            if (b.size() - in < 2) return More();
            const unsigned n = U8(b, in + 1);
            if (n == 0) {
                if (b.size() - in < 4) return More();
                if (U8(b, in + 2) != 0xFF) return Fail("IMG line repeat without its marker");
                // A repeat counts only at the start of a scan line; inside one its four bytes are
                // passed without effect. A count of 0 is taken as 1.
                if (fill == 0) repeat = std::max(1u, U8(b, in + 3));
                in += 4;
            } else {
                if (b.size() - in - 2 < pattern) return More();
                for (unsigned k = 0; k < n && lines < h; ++k)
                    for (unsigned p = 0; p < pattern && lines < h; ++p) put(uint8_t(U8(b, in + 2 + p)));
                in += 2 + pattern;
            }
        } else if (c == 0x80) {
            if (b.size() - in < 2) return More();
            const unsigned n = U8(b, in + 1);
            if (b.size() - in - 2 < n) return More();
            for (unsigned k = 0; k < n && lines < h; ++k) put(uint8_t(U8(b, in + 2 + k)));
            in += 2 + n;
        } else {
            // The high bit picks the value and the low seven bits the count: 0x83 puts three bytes
            // of 0xFF, 0x05 puts five of 0x00.
            const uint8_t v = c & 0x80 ? 0xFF : 0x00;
            for (unsigned k = 0; k < (c & 0x7F) && lines < h; ++k) put(v);
            in += 1;
        }
    }
    DecodedImage d;
    d.status = DecodedImage::Ok;
    d.length = in;
    d.image = Bitmap(int(w), int(h));
    for (std::size_t y = 0; y < h; ++y)
        for (std::size_t x = 0; x < w; ++x) {
            // A pixel is black as soon as one plane has its bit set.
            bool black = false;
            for (unsigned p = 0; p < planes && !black; ++p)
                black = (image[y * scan + p * line + (x >> 3)] >> (7 - (x & 7))) & 1;
            d.image.at(int(x), int(y)) = black;
        }
    return d;
}

DecodedImage DecodeByFormat(char format, std::string_view bytes) {
    switch (format) {
    case 'P': case 'p': return DecodePcx(bytes);
    case 'B': case 'b': return DecodeBmp(bytes);
    case 'I': case 'i': return DecodeImg(bytes);
    default: return Fail(std::string("unknown picture format letter ") + format);
    }
}

PictureScan::Status PictureScan::Fail(std::string error) {
    error_ = std::move(error);
    return Bad;
}

// The checks the decoders make of the header, in the same order, so that a
// picture is refused for the same reason either way.
PictureScan::Status PictureScan::Header(std::string_view b) {
    // Takes b as the picture's first bytes. A picture over the size limit is marked in too_large_
    // and error_ but still answers Complete, so that Scan can go on to find its end.
    switch (format_) {
    case 'P': case 'p': {
        const PcxHeader header = ReadPcxHeader(b);
        if (header.status == PcxHeader::NeedMore) return NeedMore;
        if (header.status == PcxHeader::Bad) return Fail(header.error);
        total_ = header.total;
        if (header.w * header.h > std::min(kMaxImagePixels, max_pixels_) || total_ > kMaxPcxBytes) {
            too_large_ = true;
            error_ = "PCX image too large";
        }
        palette_ = header.bpp == 8 && header.planes == 1;
        in_ = 128;
        return Complete;
    }
    case 'B': case 'b': {
        if (b.size() < 2) return NeedMore;
        if (b.substr(0, 2) != "BM") return Fail("not a BMP image");
        if (b.size() < 54) return NeedMore;
        file_size_ = Le32(b, 2);
        if (file_size_ < 54 || file_size_ > (std::size_t(1) << 30)) return Fail("BMP file size field out of range");
        const int32_t sw = int32_t(Le32(b, 18)), sh = int32_t(Le32(b, 22));
        const unsigned bits = Le16(b, 28);
        const bool plain = Le32(b, 14) == 40 && sw > 0 && sh != 0 && sh != INT32_MIN && Le32(b, 30) == 0 &&
                           (bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32);
        const std::size_t h = std::size_t(sh < 0 ? -int64_t(sh) : sh);
        if (plain && std::size_t(sw) * h > std::min(kMaxImagePixels, max_pixels_)) {
            too_large_ = true;
            error_ = "BMP image too large";
        }
        in_ = 0;
        return Complete;
    }
    case 'I': case 'i': {
        if (b.size() < 16) return NeedMore;
        const unsigned header_words = Be16(b, 2), planes = Be16(b, 4);
        const unsigned w = Be16(b, 12), h = Be16(b, 14);
        if (header_words < 8) return Fail("IMG header shorter than 8 words");
        if (planes < 1 || planes > 8) return Fail("IMG with " + std::to_string(planes) + " planes");
        if (w == 0 || h == 0) return Fail("IMG with an empty size");
        if (std::size_t(w) * h > std::min(kMaxImagePixels, max_pixels_)) {
            too_large_ = true;
            error_ = "IMG image too large";
        }
        pattern_ = Be16(b, 6);
        scan_ = std::size_t((w + 7) / 8) * planes;
        height_ = h;
        in_ = std::size_t(header_words) * 2;
        return Complete;
    }
    default: return Fail(std::string("unknown picture format letter ") + format_);
    }
}

// bytes starts at position from of the picture, and in_ counts from the picture's start. Until the
// header is done, bytes must begin at the picture's start, as Header reads from byte 0; afterwards
// from must not lie beyond in_. In the run-coded formats, NeedMore leaves in_ on the first code
// not yet passed, and the next call goes on there.
PictureScan::Status PictureScan::Scan(std::string_view bytes, std::size_t from) {
    if (!header_done_) {
        const Status s = Header(bytes);
        if (s != Complete) return s;
        header_done_ = true;
    }
    const std::size_t end = from + bytes.size();
    auto at = [&](std::size_t i) { return U8(bytes, i - from); };
    const std::size_t start = in_;
    // The destructor adds the distance covered to looked_, whichever return is taken.
    struct Count {
        PictureScan& s;
        std::size_t start;
        ~Count() { s.looked_ += s.in_ - start; }
    } count{*this, start};
    switch (format_) {
    case 'P': case 'p':
        while (out_ < total_) {
            if (in_ >= end) return NeedMore;
            // A marker without its value byte is left unread as a whole; otherwise the next call
            // would take the value for a code.
            if (at(in_) >= 0xC0) {
                if (in_ + 1 >= end) return NeedMore;
                out_ += at(in_) & 0x3F;
                in_ += 2;
            } else {
                ++out_;
                ++in_;
            }
        }
        if (palette_) {
            // Only the byte behind the runs tells whether a palette follows, so the scan waits for
            // it.
            if (in_ >= end) return NeedMore;
            if (at(in_) == 0x0C) {
                if (end - in_ < 769) return NeedMore;
                in_ += 769;
            }
            palette_ = false;
        }
        return Complete;
    case 'B': case 'b':
        // The file's size is given: a refused picture is given up as it
        // comes, a stored one waits for all of it.
        if (too_large_) {
            in_ = std::min(end, file_size_);
            return in_ == file_size_ ? Complete : NeedMore;
        }
        if (end < file_size_) return NeedMore;
        in_ = file_size_;
        return Complete;
    default: {
        // Adds n bytes to the scan lines, as the decoder does.
        auto put = [&](std::size_t n) {
            // Counts in blocks where DecodeImg goes byte by byte: with scan_ 10, fill_ 8 and n 15
            // it takes 2, then 10, then 3, which completes two scan lines and leaves fill_ at 3.
            while (n > 0 && lines_ < height_) {
                const std::size_t take = std::min(n, scan_ - fill_);
                fill_ += take;
                n -= take;
                if (fill_ == scan_) {
                    lines_ = std::min(height_, lines_ + repeat_);
                    repeat_ = 1;
                    fill_ = 0;
                }
            }
        };
        while (lines_ < height_) {
            if (in_ >= end) return NeedMore;
            const unsigned c = at(in_);
            if (c == 0) {
                if (end - in_ < 2) return NeedMore;
                const unsigned n = at(in_ + 1);
                if (n == 0) {
                    if (end - in_ < 4) return NeedMore;
                    if (at(in_ + 2) != 0xFF) return Fail("IMG line repeat without its marker");
                    if (fill_ == 0) repeat_ = std::max(1u, at(in_ + 3));
                    in_ += 4;
                } else {
                    if (end - in_ - 2 < pattern_) return NeedMore;
                    // Only the number of bytes matters here, not their values: 3 repeats of an
                    // 8-byte pattern add 24.
                    put(std::size_t(n) * pattern_);
                    in_ += 2 + pattern_;
                }
            } else if (c == 0x80) {
                if (end - in_ < 2) return NeedMore;
                const unsigned n = at(in_ + 1);
                if (end - in_ - 2 < n) return NeedMore;
                put(n);
                in_ += 2 + n;
            } else {
                put(c & 0x7F);
                in_ += 1;
            }
        }
        return Complete;
    }
    }
}

}  // namespace lqrxemu
