// What a stream may cost the virtual printer: notes, stored forms, soft
// fonts, pictures refused for their size and records that arrive in many
// pieces all stay bounded by the stream's size or by a fixed limit.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "emulator/printer.h"
#include "emulator/render.h"
#include "emulator_streams.h"

using lqrxemu::Limits;
using lqrxemu::Printer;
using namespace emutest;

namespace {

std::string Le16(int v) { return {char(v & 0xFF), char((v >> 8) & 0xFF)}; }

// A label whose bytes a refused picture hides; its commands must not run.
const std::string kHidden = "\x02L\r\n1X1100000000000l00500005\r\nE\r\n";

// One-bit PCX of 8192 x 8193 pixels (more than a picture may hold): white
// runs, with the hidden label's bytes as literal line bytes among them.
std::string HugePcx() {
    std::string h = Pcx(8, 1, [](int, int) { return false; }).substr(0, 128);
    h.replace(8, 4, Le16(8191) + Le16(8192));
    h.replace(66, 2, Le16(1024));
    std::string runs = kHidden;
    const std::size_t total = std::size_t(1024) * 8193 - kHidden.size();
    for (std::size_t n = 0; n < total;) {
        const std::size_t run = std::min<std::size_t>(63, total - n);
        runs += char(0xC0 + run);
        runs += char(0xFF);
        n += run;
    }
    return h + runs;
}

// GEM IMG of 8192 x 8193 pixels, one plane: each group of lines one line
// repeated, the first line holding the hidden label as bit-string bytes.
std::string HugeImg() {
    std::string out = {0, 1, 0, 8, 0, 1, 0, 1, 0, 85, 0, 85, char(0x20), 0, char(0x20), 1};
    std::size_t lines = 0;
    bool first = true;
    while (lines < 8193) {
        const std::size_t repeat = std::min<std::size_t>(255, 8193 - lines);
        out += std::string{0, 0, char(0xFF), char(repeat)};
        std::size_t fill = 0;
        if (first) {
            out += std::string{char(0x80), char(kHidden.size())} + kHidden;
            fill = kHidden.size();
            first = false;
        }
        while (fill < 1024) {
            const std::size_t n = std::min<std::size_t>(127, 1024 - fill);
            out += char(n);
            fill += n;
        }
        lines += repeat;
    }
    return out;
}

// BMP of 8192 x 8193 pixels, one bit, whose declared file holds the hidden label.
std::string HugeBmp() {
    std::string body = std::string(8, '\0') + kHidden;
    std::string h = "BM";
    auto le32 = [](uint32_t v) { return Le16(int(v & 0xFFFF)) + Le16(int(v >> 16)); };
    h += le32(uint32_t(54 + body.size())) + le32(0) + le32(62) + le32(40) + le32(8192) + le32(8193) + Le16(1) + Le16(1) +
         le32(0) + le32(0) + le32(0) + le32(0) + le32(2) + le32(0);
    return h + body;
}

TEST(EmulatorLimits, APictureRefusedForItsSizeIsSkippedWhole) {
    struct Case {
        char format;
        std::string picture;
        const char* note;
    };
    const Case cases[] = {
        {'P', HugePcx(), "graphic HUGE not stored: PCX image too large"},
        {'I', HugeImg(), "graphic HUGE not stored: IMG image too large"},
        {'B', HugeBmp(), "graphic HUGE not stored: BMP image too large"},
    };
    const std::string after = Label({"1X1100000000000l00100001"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        const std::string stream = std::string("\x02IAP") + "HUGE\r" + c.picture + after;
        std::string s = stream;
        s[3] = c.format;
        // Whole, and in pieces: a refused picture is not kept while it
        // arrives.
        for (std::size_t piece : {s.size(), std::size_t(4096)}) {
            SCOPED_TRACE(piece);
            Printer p;
            std::size_t held = 0;
            for (std::size_t at = 0; at < s.size(); at += piece) {
                p.Feed(std::string_view(s).substr(at, piece));
                held = std::max(held, at + std::min(piece, s.size() - at) - p.consumed());
            }
            p.Finish();
            const auto labels = p.TakeLabels();
            ASSERT_EQ(labels.size(), 1u) << NotesText(p);
            EXPECT_EQ(labels[0]->offset, s.size() - after.size());
            EXPECT_EQ(NotesText(p), std::string("0: ") + c.note + "\n");
            EXPECT_LT(held, std::size_t(64) << 10);
            EXPECT_TRUE(p.graphics('A').empty());
        }
    }
}

TEST(EmulatorLimits, APictureFoundBadPartWayIsNotReadAgainAsCommands) {
    // GEM IMG of 64 x 8 pixels: its first lines hold the hidden label as
    // bit-string bytes, then comes a line repeat that lacks its marker.
    std::string img = {0, 1, 0, 8, 0, 1, 0, 1, 0, 85, 0, 85, 0, 64, 0, 8};
    img += std::string{char(0x80), char(kHidden.size())} + kHidden + std::string{0, 0, char(0xFE), 1};
    const std::string after = Label({"1X1100000000000l00100001"});
    const std::string stream = std::string(1, STX) + "IAIBAD\r" + img + after;
    for (std::size_t piece : {stream.size(), std::size_t(7)}) {
        SCOPED_TRACE(piece);
        Printer p;
        for (std::size_t at = 0; at < stream.size(); at += piece) p.Feed(std::string_view(stream).substr(at, piece));
        p.Finish();
        const auto labels = p.TakeLabels();
        ASSERT_EQ(labels.size(), 1u) << NotesText(p);
        EXPECT_EQ(labels[0]->offset, stream.size() - after.size());
        // Reading goes on at the fault.
        EXPECT_EQ(NotesText(p), "0: graphic BAD not stored: IMG line repeat without its marker\n"
                                "61: 2 bytes not understood: \\xfe\\x01\n");
    }
}

TEST(EmulatorLimits, AStoredFormsFaultsAreNotedOnceWhenItIsStored) {
    Printer p;
    const std::string form = std::string(1, STX) + "L\r\nHxx\r\n12110000000\r\n121100000100010ok\r\nsAF\r\n";
    std::string stream = form;
    for (int i = 0; i < 3; ++i) stream += Label({"rF", "rF"});
    const auto labels = Interpret(p, stream);
    ASSERT_EQ(labels.size(), 3u);
    EXPECT_EQ(labels[2]->fields.size(), 2u);
    EXPECT_EQ(NotesText(p), "4: label line not understood: Hxx\n9: field record shorter than its head: 12110000000\n");
    // The notes came with the first label after the form, not with each.
    EXPECT_EQ(labels[0]->notes.size(), 2u);
    EXPECT_TRUE(labels[1]->notes.empty());
}

TEST(EmulatorLimits, NotesAreKeptUpToALimitAndTheRestCounted) {
    // Each "\x1bZZ" is an escape not understood, then two bytes not understood.
    std::string junk;
    for (int i = 0; i < 5000; ++i) junk += "\x1bZZ";
    Limits limits;
    limits.max_notes = 300;
    limits.max_label_notes = 20;
    Printer p(std::make_shared<lqrxemu::PrinterMemory>(), limits);
    const auto labels = Interpret(p, junk + Label({}) + "\x1bZZ" + Label({}));
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(p.notes().size(), 300u);
    EXPECT_EQ(p.notes_dropped(), 10002u - 300u);
    EXPECT_EQ(p.notes()[1].text, "2 bytes not understood: ZZ");
    EXPECT_EQ(labels[0]->notes.size(), 20u);
    EXPECT_EQ(labels[0]->more_notes, 10000u - 20u);
    EXPECT_EQ(labels[1]->notes.size(), 2u);
    EXPECT_EQ(labels[1]->more_notes, 0u);
    // The defaults bound them as well.
    Printer q;
    Interpret(q, junk + junk);
    EXPECT_EQ(q.notes().size(), Limits{}.max_notes);
    EXPECT_EQ(q.notes_dropped(), 20000u - Limits{}.max_notes);
}

TEST(EmulatorLimits, ANoteHoldsAShortPartOfALongName) {
    const std::string name(1 << 20, 'N');
    struct Case {
        const char* what;
        std::string stream;
        std::string starts;
    };
    const Case cases[] = {
        {"graphic", std::string(1, STX) + "ICP" + name + "\r" + Pcx(1, 1, [](int, int) { return true; }), "graphic NNN"},
        {"recall", Label({"r" + name}), "form NNN"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Printer p;
        Interpret(p, c.stream);
        ASSERT_EQ(p.notes().size(), 1u);
        EXPECT_EQ(p.notes()[0].text.rfind(c.starts, 0), 0u);
        EXPECT_LE(p.notes()[0].text.size(), 300u);
        EXPECT_TRUE(p.notes()[0].text.ends_with("NNN...")) << p.notes()[0].text.substr(0, 300);
    }
}

TEST(EmulatorLimits, ALabelKeepsTheSoftFontAsItWasAndSharesItsGlyphs) {
    // Glyphs and labels in turn: each label sees the glyphs downloaded
    // before it, and all of them share the glyph bitmaps.
    std::string stream = SoftFont(7, 7, 6, 9, {{'A', 0, 7, 3, 3, 4, {"###", "#.#", "###"}}});
    for (int c = 'B'; c <= 'K'; ++c)
        stream += Label({"191100700100010AB"}) + "\x1b*c" + std::to_string(c) +
                  "E\x1b(s17W" + std::string{4, 0, 14, 1, 0, 0, 0, 0, 0, 7, 0, 1, 0, 1, 0, 16} + "\x80";
    Printer p;
    const auto labels = Interpret(p, stream);
    ASSERT_EQ(labels.size(), 10u) << NotesText(p);
    EXPECT_EQ(NotesText(p), "");
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const auto& font = *labels[i]->fonts.at(7);
        EXPECT_EQ(font.glyphs.size(), i + 1);
        EXPECT_EQ(&font.glyphs.at('A'), &p.fonts().at(7)->glyphs.at('A'));
        if (i > 0) {
            EXPECT_EQ(&font.glyphs.at('B'), &labels[1]->fonts.at(7)->glyphs.at('B'));
        }
    }
    EXPECT_EQ(p.fonts().at(7)->glyphs.size(), 11u);
}

TEST(EmulatorLimits, ARecordInManyPiecesIsLookedThroughOnce) {
    std::string long_line(1 << 20, 'x');
    struct Case {
        const char* what;
        std::string stream;
    };
    const Case cases[] = {
        {"system line", "\x02" + long_line + "\r\n"},
        {"label line", Label({"121100000100010" + long_line})},
        {"terminated field", Label({"T41", "121100000100010" + long_line + "A"})},
        {"terminator not followed by the line end", Label({"T41", "121100000100010abAc" + long_line, "121100000100010d"})},
        {"download line", "\x02IAP" + long_line + "\n"},
        // IMG of 256 x 32767 pixels, each byte of each line a run of one.
        {"picture", "\x02IAIW\r" + std::string{0, 1, 0, 8, 0, 1, 0, 1, 0, 85, 0, 85, 1, 0, char(0x7F), char(0xFF)} +
                        std::string(32 * 32767, '\x01') + Label({"1Y1100000000000W"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Printer p, whole;
        for (std::size_t at = 0; at < c.stream.size(); at += 512) p.Feed(std::string_view(c.stream).substr(at, 512));
        p.Finish();
        EXPECT_LT(p.looked_through(), 3 * c.stream.size()) << NotesText(p).substr(0, 500);
        // Read the same as in one piece.
        const auto labels = Interpret(whole, c.stream);
        EXPECT_EQ(NotesText(p), NotesText(whole));
        if (c.what == std::string("picture")) {
            ASSERT_EQ(labels.size(), 1u);
            EXPECT_EQ(labels[0]->graphics.count("W"), 1u);
        }
        const auto pieces = p.TakeLabels();
        ASSERT_EQ(pieces.size(), labels.size());
        for (std::size_t i = 0; i < labels.size(); ++i) {
            EXPECT_EQ(pieces[i]->fields.size(), labels[i]->fields.size());
            EXPECT_EQ(pieces[i]->graphics.size(), labels[i]->graphics.size());
        }
    }
    // The pairs of an escape sequence already read are not read again: a
    // note for the first pair comes once however the bytes arrive.
    const std::string escape = "\x1b(s16w" + std::string(16, '\0') + "16W" + std::string(16, '\0');
    for (std::size_t cut = 1; cut < escape.size(); ++cut) {
        SCOPED_TRACE(cut);
        Printer p;
        p.Feed(escape.substr(0, cut));
        p.Feed(escape.substr(cut));
        p.Finish();
        EXPECT_EQ(NotesText(p), "0: character data for a font without its header\n"
                                "0: character data for a font without its header\n");
    }
}

TEST(EmulatorLimits, AStreamPastItsMemoryBudgetIsRefusedWithANote) {
    Limits limits;
    limits.max_memory = 1 << 20;
    auto memory = std::make_shared<lqrxemu::PrinterMemory>();
    const std::string line(3 << 20, 'x');
    {
        Printer p(memory, limits);
        const std::string stream = Label({"121100000100010a"}) + Label({"121100000100010" + line}) + Label({});
        for (std::size_t at = 0; at < stream.size(); at += 65536) p.Feed(std::string_view(stream).substr(at, 65536));
        p.Finish();
        EXPECT_TRUE(p.refused());
        EXPECT_EQ(p.TakeLabels().size(), 1u);
        ASSERT_EQ(p.notes().size(), 1u);
        EXPECT_EQ(p.notes()[0].offset, Label({"121100000100010a"}).size());
        EXPECT_NE(p.notes()[0].text.find("more than its memory budget of 1048576: the rest of it is not read"),
                  std::string::npos)
            << p.notes()[0].text;
    }
    // What the memory holds counts against the same budget: a form that
    // does not fit is not stored, and the stream goes on.
    Printer p(memory, limits);
    const std::string big_form = std::string(1, STX) + "L\r\n121100000100010" + std::string(700 << 10, 'y') + "\r\nsABIG\r\n";
    Interpret(p, big_form + big_form.substr(0, big_form.size() - 5) + "OTHER\r\n" + Label({"rBIG"}));
    EXPECT_FALSE(p.refused());
    EXPECT_EQ(p.forms().size(), 1u);
    EXPECT_NE(NotesText(p).find("memory full: form OTHER is not stored"), std::string::npos) << NotesText(p).substr(0, 300);
    EXPECT_EQ(memory->form_bytes, big_form.size() - 4 - 7);
}

TEST(EmulatorLimits, WhatTheMemoryHoldsCountsItsObjectsBesideTheirData) {
    // Objects whose data costs little or nothing: soft fonts without
    // glyphs, glyphs without bitmaps each on a page of its own, empty forms,
    // graphics of one pixel with long names.
    struct Case {
        const char* what;
        std::string stream;
        const char* note;
        std::function<std::size_t(const Printer&)> least_held;  // bytes the objects stored hold at least
    };
    std::string fonts, glyphs, forms, graphics;
    for (int i = 0; i < 5000; ++i) fonts += SoftFont(100 + i, 7, 6, 9, {});
    const std::string empty = {4, 0, 14, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (int font = 1; font <= 20; ++font) {
        glyphs += SoftFont(font, 7, 6, 9, {});
        for (int page = 0; page < 256; ++page)
            glyphs += "\x1b*c" + std::to_string(page * 256) + "E\x1b(s16W" + empty;
    }
    for (int i = 0; i < 20000; ++i) forms += std::string(1, STX) + "L\r\nsA" + std::to_string(i) + "\r\n";
    const std::string name(1000, 'N');
    for (int i = 0; i < 2000; ++i) graphics += Download(name + std::to_string(i), Pcx(1, 1, [](int, int) { return true; }));
    const Case cases[] = {
        {"fonts", fonts, "memory full: soft font",
         [](const Printer& p) { return p.fonts().size() * sizeof(lqrxemu::SoftFont); }},
        {"glyphs", glyphs, "memory full: character",
         [](const Printer& p) {
             std::size_t n = 0;
             for (const auto& [number, font] : p.fonts()) n += font->glyphs.size();
             return n * 256 * sizeof(std::shared_ptr<const lqrxemu::Glyph>);
         }},
        {"forms", forms, "memory full: form",
         [](const Printer& p) { return p.forms().size() * (sizeof(lqrxemu::Form) + sizeof(std::string)); }},
        {"graphics", graphics, "memory full: graphic",
         [&](const Printer& p) { return p.graphics('A').size() * 2 * name.size(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Limits limits;
        limits.max_memory = 1 << 20;
        Printer p(std::make_shared<lqrxemu::PrinterMemory>(), limits);
        Interpret(p, c.stream);
        EXPECT_NE(NotesText(p).find(c.note), std::string::npos) << NotesText(p).substr(0, 300);
        EXPECT_LE(p.memory()->bytes(), limits.max_memory);
        EXPECT_LE(c.least_held(p), limits.max_memory);
        EXPECT_GT(c.least_held(p), limits.max_memory / 4);
    }
}

TEST(EmulatorLimits, ARecordLongerThanThePrinterWaitsForEndsTheStream) {
    // A label format too long to wait for, whose fields' data hold system
    // commands: they must not run, nor anything after the format.
    const std::string form = std::string(1, STX) + "L\r\nsAF\r\n";
    std::string stream;
    stream.reserve(Printer::kMaxPending + (4 << 20));
    stream = form + Label({"121100000100010\x02KI70", "121100000100010\x02qC"});
    stream.resize(stream.size() - 15);  // up to its amount, quantity and print lines
    const std::string line = "121100000100010" + std::string(1 << 20, 'x') + "\r\n";
    while (stream.size() < form.size() + Printer::kMaxPending + (2 << 20)) stream += line;
    stream += "E\r\n" + Label({});
    auto feed = [](Printer& printer, std::string_view bytes) {
        for (std::size_t at = 0; at < bytes.size(); at += 1 << 20) printer.Feed(bytes.substr(at, 1 << 20));
        printer.Finish();
    };
    Printer p;
    feed(p, stream);
    EXPECT_TRUE(p.refused());
    EXPECT_TRUE(p.TakeLabels().empty());
    EXPECT_EQ(p.settings().transfer, -1);
    EXPECT_EQ(p.forms().count("F"), 1u);
    EXPECT_EQ(NotesText(p), std::to_string(form.size()) + ": a record longer than the " +
                                std::to_string(Printer::kMaxPending) +
                                " bytes the printer waits for: the rest of it is not read\n");
    // A picture says how long it is: it is waited for within the budget.
    std::string& download = stream;  // the same buffer: one large stream at a time
    download = std::string(1, STX) + "IABBIG\r" + HugeBmp();
    const std::size_t bmp = download.size() - HugeBmp().size();
    download.replace(bmp + 18, 8, Le16(8) + Le16(0) + Le16(8) + Le16(0));
    download.resize(bmp + Printer::kMaxPending + 1024, '\0');
    const std::size_t file = download.size() - bmp;
    download.replace(bmp + 2, 4, Le16(int(file & 0xFFFF)) + Le16(int(file >> 16)));
    download += Label({"1Y1100000000000BIG"});
    Printer q;
    feed(q, download);
    EXPECT_EQ(NotesText(q), "");
    const auto labels = q.TakeLabels();
    ASSERT_EQ(labels.size(), 1u);
    ASSERT_EQ(labels[0]->graphics.count("BIG"), 1u);
    EXPECT_EQ(labels[0]->graphics.at("BIG")->image.width, 8);
}

TEST(EmulatorLimits, StreamsReadIntoOneMemoryAtOnce) {
    // Each stream stores its own graphic, form and soft font, and prints
    // labels with them and with what the others share, while the others
    // read; each label sees its stream's objects as they were.
    auto memory = std::make_shared<lqrxemu::PrinterMemory>();
    constexpr int kStreams = 4, kRounds = 20;
    std::vector<std::string> problems(kStreams);
    std::vector<std::thread> threads;
    for (int t = 0; t < kStreams; ++t)
        threads.emplace_back([&, t] {
            Printer p(memory);
            lqrxemu::Renderer renderer;
            const std::string n = std::to_string(t);
            for (int round = 0; round < kRounds; ++round) {
                const int w = 8 + round;
                const std::string stream =
                    Download("G" + n, Pcx(w, 2, [](int, int) { return true; })) +
                    SoftFont(10 + t, 7, 6, 9, {{'A', 0, 7, 3, round % 3 + 1, 4, std::vector<std::string>(3, "###")}}) +
                    std::string(1, STX) + "L\r\n121100000100010form " + n + "\r\nsAF" + n + "\r\n" +
                    Label({"rF" + n, "1Y1100000000000G" + n, "19110" + std::to_string(10 + t) + "00100010A"});
                for (std::size_t at = 0; at < stream.size(); at += 37) p.Feed(std::string_view(stream).substr(at, 37));
                const auto labels = p.TakeLabels();
                if (labels.size() != 1) {
                    problems[t] += "no label; ";
                    continue;
                }
                const lqrxemu::LabelFormat& label = *labels[0];
                auto g = label.graphics.find("G" + n);
                auto f = label.fonts.find(10 + t);
                if (g == label.graphics.end() || g->second->image.width != w) problems[t] += "graphic of another round; ";
                if (f == label.fonts.end() || !f->second->glyphs.Find('A') ||
                    f->second->glyphs.Find('A')->height != round % 3 + 1)
                    problems[t] += "glyph of another round; ";
                if (label.fields.empty() || label.fields[0].data != "form " + n) problems[t] += "form of another stream; ";
                renderer.Render(label, 0);
                if (p.notes().size()) problems[t] += p.notes()[0].text + "; ";
            }
            p.Finish();
        });
    for (auto& t : threads) t.join();
    for (int t = 0; t < kStreams; ++t) EXPECT_EQ(problems[t], "") << t;
    Printer view(memory);
    EXPECT_EQ(view.forms().size(), std::size_t(kStreams));
    EXPECT_EQ(view.graphics('A').size(), std::size_t(kStreams));
    EXPECT_EQ(view.fonts().size(), std::size_t(kStreams));
}

}  // namespace
