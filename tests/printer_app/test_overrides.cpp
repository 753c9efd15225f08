// Page overrides: a job's "overrides" change the darkness, the reduction to
// one bit and the copies of the pages they name, and only of those, as the
// labels lqrx-render draws show (their settings line, copy line and pixels);
// overrides that cannot be honoured are refused with the job.
#include "app_fixture.h"

namespace {

using namespace apptest;

// Writes the collections as the values of one attribute: the first opens with " {", each later one
// with ",{". Two texts A and B become " ATTR collection overrides {\nA },{\nB }\n". Each text has
// to end its own last line, since the closing brace is put straight after it. An empty list would
// leave the attribute without a value, so callers with no overrides pass no attribute at all.
std::string OverridesAttribute(const std::vector<std::string>& collections) {
    std::string text = " ATTR collection overrides";
    for (std::size_t i = 0; i < collections.size(); ++i) text += (i ? ",{\n" : " {\n") + collections[i] + " }";
    return text + "\n";
}

// The blacks of the label's picture, as a share of the page's pixels.
double BlackShare(const std::string& path) {
    Gray label;
    // A picture that cannot be read, or is smaller than the page, gives -1. No real share has that
    // value, so it fails both the comparison with 0 and the one with 6/16.
    if (!ReadPng(path, label) || label.width < kWidth || label.height < kHeight) return -1;
    std::size_t black = 0;
    // A label may be larger than the page. Counting and dividing over the page's area alone keeps
    // white around the picture from thinning the share.
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) black += label.at(x, y) < 128;
    return double(black) / (double(kWidth) * kHeight);
}

// Prints the same three-page document for each case, so any difference between its labels comes
// from the overrides. Because the pages are equal, how they merge shows too: left alike they make
// one label of three copies, and an override on one of them splits them into labels of their own.
class Overrides : public PrinterApp {
protected:
    // Three pages of a uniform mid grey (160): the threshold leaves it
    // white, the dither makes about six pixels of sixteen black.
    void SetUp() override {
        PrinterApp::SetUp();
        // A fatal assertion in the base SetUp returns only from that function, so its failure has
        // to be looked for here before the directory is used.
        if (HasFatalFailure()) return;
        const Gray grey{kWidth, kHeight, std::vector<unsigned char>(std::size_t(kWidth) * kHeight, 160)};
        ASSERT_TRUE(WritePwgRaster(dir_ + "/three.pwg", {grey, grey, grey}));
    }
    // The overrides text goes in as extra job attributes, and an empty string adds none. Content
    // is "auto" and no quality is given, which leaves the grey undithered unless an override says
    // otherwise.
    int PrintThree(const std::string& overrides, int copies = 1) {
        return Print(dir_ + "/three.pwg", "image/pwg-raster", copies, "auto", "lab", overrides);
    }
    // The job's state once it has ended, within about ten seconds.
    int JobEnds(int job, int state) {
        // ipptool asks up to 100 times, 0.1 seconds apart, for as long as the state differs. The
        // result is 0 once the state is seen. A job that ended in another state is therefore
        // reported only after all the tries.
        return Ipp("print/lab", "job-state.test",
                   PrinterRequest("Get-Job-Attributes", " ATTR integer job-id " + std::to_string(job) +
                                                            "\n DELAY 0.1\n EXPECT job-state WITH-VALUE " +
                                                            std::to_string(state) + " REPEAT-LIMIT 100 REPEAT-NO-MATCH\n"));
    }
};

// What one drawn label is expected to show.
struct Label {
    std::string darkness;  // the settings line's "darkness N"
    std::string copy;      // the copy line
    bool dithered;
};

// Cuts from "darkness " up to the next comma, so "..., darkness 10, sensor e, ..." gives "darkness
// 10". A line without the word comes back whole, so that the failed comparison prints it.
std::string Darkness(const std::string& settings) {
    const auto at = settings.find("darkness ");
    return at == std::string::npos ? settings : settings.substr(at, settings.find(',', at) - at);
}

TEST_F(Overrides, AnOverrideChangesItsPagesOnly) {
    // The pattern rejects a keyword outside the list, and the count notices when one is added or
    // dropped.
    EXPECT_EQ(Ipp("print/lab", "overrides-supported.test",
                  PrinterRequest("Get-Printer-Attributes",
                                 " ATTR keyword requested-attributes overrides-supported\n"
                                 " EXPECT overrides-supported OF-TYPE keyword COUNT 7 WITH-ALL-VALUES "
                                 "\"/^(document-number|document-numbers|pages|copies|print-content-optimize|"
                                 "print-darkness|print-quality)$/\"\n")),
              0)
        << ReadAll(dir_ + "/ipptool-errors");
    // Only neighbouring pages merge. With two copies of pages 1 and 3, those pages are alike but
    // page 2 stands between them, so 2 + 1 + 2 = 5 labels are expected. A print-darkness of 50
    // moves the label from darkness 10 to 20, and -50 moves it to 0. Overrides for documents 2 to
    // 5 are accepted but touch nothing in a job of one document, so its pages still merge into
    // three copies.
    struct Case {
        const char* what;
        std::vector<std::string> overrides;
        std::vector<Label> labels;  // one per label drawn, in order
    } cases[] = {
        // Pages that make the same label are one label, their copies its quantity.
        {"no overrides", {}, {{"darkness 10", "label: copy 1 of 3", false}, {"darkness 10", "label: copy 2 of 3", false},
                              {"darkness 10", "label: copy 3 of 3", false}}},
        {"photo on page 2",
         {" MEMBER rangeOfInteger pages 2-2\n MEMBER keyword print-content-optimize photo\n"},
         {{"darkness 10", "label: copy 1 of 1", false}, {"darkness 10", "label: copy 1 of 1", true},
          {"darkness 10", "label: copy 1 of 1", false}}},
        {"high quality on page 2 of document 1",
         {" MEMBER rangeOfInteger document-numbers 1-1\n MEMBER rangeOfInteger pages 2-2\n MEMBER enum print-quality 5\n"},
         {{"darkness 10", "label: copy 1 of 1", false}, {"darkness 10", "label: copy 1 of 1", true},
          {"darkness 10", "label: copy 1 of 1", false}}},
        {"darker page 2, lighter page 3",
         {" MEMBER rangeOfInteger pages 2-2\n MEMBER integer print-darkness 50\n",
          " MEMBER rangeOfInteger pages 3-3\n MEMBER integer print-darkness -50\n"},
         {{"darkness 10", "label: copy 1 of 1", false}, {"darkness 20", "label: copy 1 of 1", false},
          {"darkness 0", "label: copy 1 of 1", false}}},
        {"two copies of pages 1 and 3",
         {" MEMBER rangeOfInteger pages 1-1,3-3\n MEMBER integer copies 2\n"},
         {{"darkness 10", "label: copy 1 of 2", false}, {"darkness 10", "label: copy 2 of 2", false},
          {"darkness 10", "label: copy 1 of 1", false}, {"darkness 10", "label: copy 1 of 2", false},
          {"darkness 10", "label: copy 2 of 2", false}}},
        {"a document the job lacks", {" MEMBER rangeOfInteger document-numbers 2-5\n MEMBER integer print-darkness 50\n"},
         {{"darkness 10", "label: copy 1 of 3", false}, {"darkness 10", "label: copy 2 of 3", false},
          {"darkness 10", "label: copy 3 of 3", false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(PrintThree(c.overrides.empty() ? "" : OverridesAttribute(c.overrides)), 0) << ReadAll(dir_ + "/ipptool-errors");
        // Labels are taken strictly in order, so one label too many in a case would be read as the
        // first of the next case.
        for (std::size_t i = 0; i < c.labels.size(); ++i) {
            SCOPED_TRACE("label " + std::to_string(i + 1));
            const auto [path, copy] = NextLabel();
            ASSERT_NE(path, "") << Log();
            // The line read here belongs to the label NextLabel() has just returned, so the two
            // calls must keep this order.
            EXPECT_EQ(Darkness(render_->Line()), c.labels[i].darkness);
            EXPECT_EQ(copy, c.labels[i].copy);
            const double share = BlackShare(path);
            // Grey 160 lacks 95 of 255 parts of white, about 0.37, which is close to 6/16 = 0.375.
            // An undithered page has no black pixel at all, so its share is exactly 0 and can be
            // compared without a tolerance.
            if (c.labels[i].dithered) EXPECT_NEAR(share, 6.0 / 16, 0.05);
            else EXPECT_EQ(share, 0.0);
        }
    }
}

// Create-Job keeps the overrides for the document Send-Document brings.
TEST_F(Overrides, CreateJobKeepsTheOverridesForItsDocument) {
    // Both requests stand in one ipptool file so that $job-id in the second is the id the first
    // one returned. Send-Document carries no overrides itself, so whatever the labels show was
    // kept with the job.
    ASSERT_EQ(Ipp("print/lab", "create-send.test",
                  PrinterRequest("Create-Job", " GROUP job-attributes-tag\n" +
                                                   OverridesAttribute({" MEMBER rangeOfInteger pages 2-2\n"
                                                                       " MEMBER keyword print-content-optimize photo\n"
                                                                       " MEMBER integer print-darkness 50\n"}) +
                                                   " EXPECT job-id\n") +
                      "{\n OPERATION Send-Document\n GROUP operation-attributes-tag\n"
                      " ATTR charset attributes-charset utf-8\n ATTR naturalLanguage attributes-natural-language en\n"
                      " ATTR uri printer-uri $uri\n ATTR integer job-id $job-id\n ATTR name requesting-user-name test\n"
                      " ATTR mimeMediaType document-format image/pwg-raster\n ATTR boolean last-document true\n"
                      " FILE $filename\n STATUS successful-ok\n}\n",
                  {"-f", dir_ + "/three.pwg"}),
              0)
        << ReadAll(dir_ + "/ipptool-errors");
    // One override sets both content and darkness, so page 2 must show both changes on the same
    // label, while pages 1 and 3 keep the defaults.
    const Label expected[] = {{"darkness 10", "label: copy 1 of 1", false},
                              {"darkness 20", "label: copy 1 of 1", true},
                              {"darkness 10", "label: copy 1 of 1", false}};
    for (const Label& label : expected) {
        const auto [path, copy] = NextLabel();
        ASSERT_NE(path, "") << Log();
        EXPECT_EQ(Darkness(render_->Line()), label.darkness);
        EXPECT_EQ(copy, label.copy);
        if (label.dithered) EXPECT_NEAR(BlackShare(path), 6.0 / 16, 0.05);
        else EXPECT_EQ(BlackShare(path), 0.0);
    }
}

TEST_F(Overrides, OverridesThatCannotBeHonouredRefuseTheJob) {
    // Several values lie just past a limit: darkness 101, quality 6, copies 0 and 10000. The last
    // two cases clash although their overrides change different things: pages 1-2 and 2-3 share
    // page 2, and an override that names only document 1 holds for all its pages, page 1 included.
    struct Case {
        std::vector<std::string> overrides;
        const char* why;  // in the job's log line
    } cases[] = {
        {{" MEMBER rangeOfInteger pages 0-1\n MEMBER integer print-darkness 10\n"},
         "override 1: pages has a range that is empty or starts before 1"},
        {{" MEMBER integer pages 2\n MEMBER integer print-darkness 10\n"}, "override 1: pages must be 1 to 100 ranges"},
        {{" MEMBER rangeOfInteger pages 2-2\n MEMBER integer print-darkness 101\n"},
         "override 1: print-darkness must be one integer from -100 to 100"},
        {{" MEMBER rangeOfInteger pages 2-2\n MEMBER enum print-quality 6\n"},
         "override 1: print-quality must be one of draft, normal and high"},
        {{" MEMBER rangeOfInteger pages 2-2\n MEMBER integer copies 0\n"}, "override 1: copies must be one integer from 1 to 9999"},
        {{" MEMBER rangeOfInteger pages 2-2\n MEMBER integer copies 10000\n"}, "override 1: copies must be one integer from 1 to 9999"},
        {{" MEMBER rangeOfInteger pages 2-2\n MEMBER keyword print-content-optimize sepia\n"},
         "override 1: print-content-optimize must be one keyword the printer supports"},
        {{" MEMBER rangeOfInteger pages 2-2\n MEMBER keyword media na_index-4x6_4x6in\n"}, "override 1: media cannot be overridden"},
        {{" MEMBER integer print-darkness 10\n"}, "override 1: an override names neither pages nor documents"},
        {{" MEMBER rangeOfInteger pages 2-2\n"}, "override 1: an override changes nothing"},
        {{" MEMBER rangeOfInteger pages 1-2\n MEMBER integer print-darkness 10\n",
          " MEMBER rangeOfInteger pages 2-3\n MEMBER integer copies 2\n"},
         "overrides 1 and 2 hold for the same pages"},
        {{" MEMBER rangeOfInteger pages 1-1\n MEMBER integer print-darkness 10\n",
          " MEMBER rangeOfInteger document-numbers 1-1\n MEMBER integer copies 2\n"},
         "overrides 1 and 2 hold for the same pages"},
    };
    // Refused with the overrides among the unsupported attributes, and no
    // job made: the next job is job 1.
    for (const Case& c : cases)
        for (const char* operation : {"Print-Job", "Validate-Job", "Create-Job"}) {
            SCOPED_TRACE(std::string(operation) + ": " + c.why);
            // Only Print-Job carries the document in its own request; the other two operations are
            // sent without one.
            const std::string document = std::string(operation) == "Print-Job" ? " FILE $filename\n" : "";
            EXPECT_EQ(Ipp("print/lab", "refused.test",
                          "{\n OPERATION " + std::string(operation) +
                              "\n GROUP operation-attributes-tag\n ATTR charset attributes-charset utf-8\n"
                              " ATTR naturalLanguage attributes-natural-language en\n ATTR uri printer-uri $uri\n"
                              " ATTR name requesting-user-name test\n ATTR mimeMediaType document-format image/pwg-raster\n"
                              " GROUP job-attributes-tag\n" +
                              OverridesAttribute(c.overrides) + document +
                              " STATUS client-error-attributes-or-values-not-supported\n"
                              " EXPECT overrides IN-GROUP unsupported-attributes-tag\n EXPECT !job-id\n}\n",
                          {"-f", dir_ + "/three.pwg"}),
                      0)
                << ReadAll(dir_ + "/ipptool-errors");
            // The full stop is part of the search, so the logged reason must end where the
            // expected one does.
            EXPECT_NE(Log().find(std::string("The overrides are refused: ") + c.why + "."), std::string::npos) << Log();
        }
    const int job = 0;
    // None of them printed a label; a good job after them prints its first
    // (its three same pages one label of three copies).
    ASSERT_EQ(PrintThree(""), 0);
    // State 9 is completed. Had a refused request used up a job id, the good job would not be job
    // 1.
    EXPECT_EQ(JobEnds(job + 1, 9), 0) << Log();
    for (int page = 1; page <= 3; ++page) {
        const auto [path, copy] = NextLabel();
        EXPECT_NE(path, "") << "page " << page;
        EXPECT_EQ(copy, "label: copy " + std::to_string(page) + " of 3");
    }
    // The loop above reads just three labels, so the directory is listed as well to catch any
    // drawn beyond them.
    const std::string labels = dir_ + "/labels";
    std::vector<std::string> pictures;
    for (const auto& entry : std::filesystem::directory_iterator(labels))
        if (entry.path().extension() == ".png") pictures.push_back(entry.path().filename().string());
    // Directory iteration has no set order; the zero-padded numbers make sorting by name the same
    // as sorting by number.
    std::sort(pictures.begin(), pictures.end());
    // Each copy is drawn as a picture of its own, so one label of three copies leaves three files.
    // Numbering from 0001 shows that nothing was drawn before the good job.
    EXPECT_EQ(pictures, (std::vector<std::string>{"label-0001.png", "label-0002.png", "label-0003.png"}))
        << "only the good job's labels";
}

}  // namespace
