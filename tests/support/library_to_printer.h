// The library's own output read and drawn by the virtual printer: a job on
// the recording port, printed with K_Print_Out, then interpreted and every
// copy of every label rendered.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "emulator/printer.h"
#include "emulator/render.h"
#include "emulator_checks.h"
#include "emulator_streams.h"
#include "fixture.h"
#include "frame/job_state.h"
#include "platform/port_library.h"

namespace emutest {

struct Received {
    std::string stream;
    std::shared_ptr<lqrxemu::Printer> printer;
    std::vector<std::shared_ptr<const lqrxemu::LabelFormat>> labels;
    std::vector<lqrxemu::RenderedLabel> copies;  // every copy of every label, in order

    // What the printer did not understand, one note a line ("" for nothing).
    std::string notes() const { return Joined(printer->notes()); }
    const lqrxemu::Bitmap& image(std::size_t copy = 0) const {
        static const lqrxemu::Bitmap none;
        return copy < copies.size() ? copies[copy].image : none;
    }
    // What the renderer drew only approximately or not at all.
    std::string drawn_notes(std::size_t copy = 0) const {
        return copy < copies.size() ? Joined(copies[copy].notes) : "";
    }
};

// The printer reads the stream (a printer that has read earlier jobs keeps
// what they stored) and every copy is drawn.
inline Received Receive(const std::string& stream, std::shared_ptr<lqrxemu::Printer> printer = nullptr,
                        lqrxemu::RenderOptions options = {}) {
    Received r;
    r.stream = stream;
    r.printer = printer ? std::move(printer) : std::make_shared<lqrxemu::Printer>();
    r.labels = Interpret(*r.printer, stream);
    lqrxemu::Renderer renderer(options);
    for (const auto& label : r.labels)
        for (int copy = 0; copy < label->quantity; ++copy) r.copies.push_back(renderer.Render(*label, copy));
    return r;
}

// Rows of '#' and '.' as an image.
inline lqrxemu::Bitmap FromRows(const std::vector<std::string>& rows) {
    lqrxemu::Bitmap b(rows.empty() ? 0 : int(rows[0].size()), int(rows.size()));
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x) b.at(x, y) = rows[std::size_t(y)][std::size_t(x)] == '#';
    return b;
}

// The image with a white border of one dot, as Picture draws it: what a
// label must show around (x - 1, y - 1) when the image lies at (x, y).
inline std::string Framed(const lqrxemu::Bitmap& b) {
    lqrxemu::Bitmap framed(b.width + 2, b.height + 2);
    lqrxemu::Blit(framed, b, 1, 1, lqrxemu::Logic::Or);
    return Picture(framed, 0, 0, framed.width, framed.height);
}

// Whether the picture shows b at (x, y) with nothing black right around it.
inline std::string Around(const lqrxemu::Bitmap& image, int x, int y, int w, int h) {
    return Picture(image, x - 1, y - 1, w + 2, h + 2);
}

// The part of the picture at (x, y), w by h.
inline lqrxemu::Bitmap Crop(const lqrxemu::Bitmap& image, int x, int y, int w, int h) {
    lqrxemu::Bitmap part(w, h);
    lqrxemu::Blit(part, image, -x, -y, lqrxemu::Logic::Or);
    return part;
}

// The default port library instead of the recording one while it lives
// (also for the programs the test starts); the job it opened is closed.
struct UseDefaultPortLibrary {
    const char* before = std::getenv("LQRX_PORT_LIBRARY");
    std::string saved = before ? before : "";
    UseDefaultPortLibrary() {
        setenv("LQRX_PORT_LIBRARY", LQRXPORT_PATH, 1);
        lqrx::port::testing::Forget();
    }
    ~UseDefaultPortLibrary() {
        K_ClosePrn();
        setenv("LQRX_PORT_LIBRARY", saved.c_str(), 1);
        lqrx::port::testing::Forget();
    }
    UseDefaultPortLibrary(const UseDefaultPortLibrary&) = delete;
    UseDefaultPortLibrary& operator=(const UseDefaultPortLibrary&) = delete;
};

class LibraryToPrinter : public lqrxtest::LqrxTest {
protected:
    void SetUp() override {
        LqrxTest::SetUp();
        OpenJob();
    }
    // A job of its own for each case of a table, with nothing left of the
    // settings that hold for the process (logic, cut record).
    void NewJob() {
        lqrx::testing::ResetJobState();
        OpenJob();
    }
    // K_Print_Out, and what the printer made of the job it sent.
    Received Print(int copies = 1, int amount = 1, std::shared_ptr<lqrxemu::Printer> printer = nullptr) {
        const std::string stream = PrintLabel(1, 1, copies, amount);
        EXPECT_FALSE(stream.empty());
        return Receive(stream, std::move(printer));
    }
};

}  // namespace emutest
