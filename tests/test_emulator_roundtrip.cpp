// The library's own output read by the virtual printer: what a job queues
// ahead of a label and the label K_Print_Out closes.
#include <gtest/gtest.h>

#include "emulator/printer.h"
#include "emulator/render.h"
#include "emulator_streams.h"
#include "fixture.h"

namespace {

using namespace emutest;

class EmulatorRoundTrip : public lqrxtest::LqrxTest {};

TEST_F(EmulatorRoundTrip, QueuedDownloadsAndSettingsReachThePrinterAheadOfTheLabel) {
    OpenJob();
    const std::string picture = Download("LOGO", Pcx(8, 4, [](int x, int) { return x < 4; }));
    ASSERT_EQ(K_WriteData(0, reinterpret_cast<const unsigned char*>(picture.data()), unsigned(picture.size())), 0);
    ASSERT_EQ(K_Initial_Setting(0, "\x02KW0150\r\n\x02n\r\n"), 0);
    const std::string stream = PrintLabel(2, 3, 4, 2);
    ASSERT_FALSE(stream.empty());

    lqrxemu::Printer printer;
    auto labels = Interpret(printer, stream);
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_TRUE(printer.notes().empty());
    const lqrxemu::LabelFormat& label = *labels[0];
    EXPECT_EQ(label.offset, picture.size() + 13);
    EXPECT_EQ(label.quantity, 4);
    EXPECT_EQ(label.amount, 2);
    EXPECT_EQ(label.settings.dot_width, 2);
    EXPECT_EQ(label.settings.dot_height, 3);
    EXPECT_EQ(label.settings.label_length, 150);
    EXPECT_EQ(label.settings.unit, lqrxemu::Unit::Inch);
    ASSERT_EQ(printer.graphics('A').count("LOGO"), 1u);
    EXPECT_EQ(printer.graphics('A').at("LOGO")->image.Ink(), 16u);

    lqrxemu::Renderer renderer;
    const lqrxemu::RenderedLabel r = renderer.Render(label, 3);
    EXPECT_EQ(r.image.height, 304);  // 1.5 inches at 203 dpi, whatever the dots
    EXPECT_EQ(r.image.Ink(), 0u);    // the label has no fields
}

TEST_F(EmulatorRoundTrip, EveryLabelOfAJobIsItsOwnFormat) {
    OpenJob();
    std::string stream = PrintLabel(1, 1, 1, 1);
    stream += PrintLabel(1, 2, 3, 1);
    lqrxemu::Printer printer;
    auto labels = Interpret(printer, stream);
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(labels[0]->quantity, 1);
    EXPECT_EQ(labels[1]->quantity, 3);
    EXPECT_EQ(labels[1]->settings.dot_height, 2);
    EXPECT_EQ(labels[1]->offset, lqrxtest::kEmptyLabel.size());
    EXPECT_TRUE(printer.notes().empty());
}

}  // namespace
