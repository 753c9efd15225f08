// The Line keeps its own promise: it holds exactly the record its pieces
// make, or it is failed and the export refuses the call.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "fixture.h"
#include "frame/export.h"
#include "frame/field_record.h"
#include "frame/line.h"
#include "frame/printing.h"
#include "symbols/symbols.h"

using lqrx::Job;

namespace {

class LineRules : public lqrxtest::LqrxTest {};

// Every formatter, at the ends of its range and one step beyond them. The
// line is "<" before the formatter and ">" behind it: a failed line takes
// no more pieces, so it reads "<" alone.
TEST(LineFormatters, WriteTheirRangeAndFailBeyondIt) {
    using Apply = void (*)(lqrx::Line&, long long);
    const Apply digit = [](lqrx::Line& l, long long v) { l.Digit(static_cast<int>(v)); };
    const Apply factor = [](lqrx::Line& l, long long v) { l.Factor(static_cast<int>(v)); };
    const Apply pad2 = [](lqrx::Line& l, long long v) { l.Pad2(v); };
    const Apply pad3 = [](lqrx::Line& l, long long v) { l.Pad3(v); };
    const Apply pad4 = [](lqrx::Line& l, long long v) { l.Pad4(v); };
    const Apply pad5 = [](lqrx::Line& l, long long v) { l.Pad5(v); };
    const Apply hex2 = [](lqrx::Line& l, long long v) { l.Hex2(v); };
    const Apply dec = [](lqrx::Line& l, long long v) { l.Dec(static_cast<unsigned long long>(v)); };
    struct Row {
        const char* what;
        Apply apply;
        long long value;
        const char* text;  // the whole line; "<" alone when it failed
    } rows[] = {
        {"Digit", digit, -1, "<"},          {"Digit", digit, 0, "<0>"},         {"Digit", digit, 9, "<9>"},
        {"Digit", digit, 10, "<"},          {"Digit", digit, 12, "<"},          {"Factor", factor, -1, "<"},
        {"Factor", factor, 0, "<0>"},       {"Factor", factor, 9, "<9>"},       {"Factor", factor, 10, "<A>"},
        {"Factor", factor, 25, "<P>"},      {"Factor", factor, 26, "<"},        {"Factor", factor, INT_MIN, "<"},
        {"Pad2", pad2, -1, "<"},            {"Pad2", pad2, 0, "<00>"},          {"Pad2", pad2, 99, "<99>"},
        {"Pad2", pad2, 100, "<"},           {"Pad3", pad3, -1, "<"},            {"Pad3", pad3, 7, "<007>"},
        {"Pad3", pad3, 999, "<999>"},       {"Pad3", pad3, 1000, "<"},          {"Pad4", pad4, -1, "<"},
        {"Pad4", pad4, 0, "<0000>"},        {"Pad4", pad4, 9999, "<9999>"},     {"Pad4", pad4, 10000, "<"},
        {"Pad4", pad4, LLONG_MIN, "<"},     {"Pad5", pad5, -1, "<"},            {"Pad5", pad5, 99999, "<99999>"},
        {"Pad5", pad5, 100000, "<"},        {"Hex2", hex2, -1, "<"},            {"Hex2", hex2, 0, "<00>"},
        {"Hex2", hex2, 10, "<0a>"},         {"Hex2", hex2, 99, "<63>"},         {"Hex2", hex2, 100, "<"},
        {"Hex2", hex2, 256, "<"},           {"Dec", dec, 0, "<0>"},             {"Dec", dec, -1, "<18446744073709551615>"},
    };
    for (const Row& row : rows) {
        lqrx::Line line;
        line.Put('<');
        row.apply(line, row.value);
        line.Put('>');
        const bool fits = std::string(row.text) != "<";
        EXPECT_EQ(line.ok(), fits) << row.what << "(" << row.value << ")";
        EXPECT_EQ(std::string(line.view()), row.text) << row.what << "(" << row.value << ")";
    }
}

// The field heads write each value through its formatter: one value they
// cannot hold fails the line, whatever the caller checked.
TEST(LineFormatters, FieldHeadsFailOnAValueTheyCannotHold) {
    struct Row {
        const char* what;
        int rotation, horizontal, vertical, size, y, x;
        const char* field;  // PutFieldHead with type 'X'; "" when it fails
        const char* w1;     // PutW1Head with symbol 'c'
    } rows[] = {
        {"in range", 1, 1, 25, 999, 9999, 0, "1X1P99999990000", "1W1c1P99999990000"},
        {"rotation 12", 12, 1, 1, 0, 0, 0, "", ""},
        {"rotation -1", -1, 1, 1, 0, 0, 0, "", ""},
        {"factor 26", 1, 26, 1, 0, 0, 0, "", ""},
        {"factor -1", 1, 1, -1, 0, 0, 0, "", ""},
        {"size 1000", 1, 1, 1, 1000, 0, 0, "", ""},
        {"y 10000", 1, 1, 1, 0, 10000, 0, "", ""},
        {"x -1", 1, 1, 1, 0, 0, -1, "", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        {
            lqrx::Line line;
            lqrx::PutFieldHead(line, r.rotation, 'X', r.horizontal, r.vertical, r.size, r.y, r.x);
            EXPECT_EQ(line.ok(), *r.field != '\0');
            EXPECT_EQ(line.view(), r.field);  // a failed head writes nothing
        }
        lqrx::Line line;
        lqrx::PutW1Head(line, r.rotation, 'c', r.horizontal, r.vertical, r.size, r.y, r.x);
        EXPECT_EQ(line.ok(), *r.w1 != '\0');
        if (line.ok()) {
            EXPECT_EQ(line.view(), r.w1);
        }
    }
}

// Two Lines at once cannot share the LineBuffer silently: the newer one
// takes it and the older one is failed, reads as empty and is refused when
// sent. A LocalLine keeps its text beside them.
TEST_F(LineRules, ANewerLineFailsTheOneWhoseBufferItTook) {
    OpenJob();
    constexpr lqrx::Export kExport{"K_Test()"};
    lqrx::LocalLine local;
    local.Put("local\r\n");
    lqrx::Line first;
    first.Put("first\r\n");
    ASSERT_TRUE(first.ok());

    lqrx::Line second;
    second.Put("second\r\n");
    first.Put("more");
    EXPECT_FALSE(first.ok());
    EXPECT_EQ(first.size(), 0u);
    EXPECT_EQ(first.view(), "");
    EXPECT_TRUE(second.ok());
    EXPECT_EQ(second.view(), "second\r\n");
    EXPECT_TRUE(local.ok());
    EXPECT_EQ(local.view(), "local\r\n");

    EXPECT_EQ(kExport.ToFields(first, 7777), 7777);
    EXPECT_EQ(kExport.ToHeader(first, 7778), 7778);
    EXPECT_EQ(kExport.ToJob(first, 7779), 7779);
    EXPECT_EQ(MessageIds(), (std::vector<int>{101, 101, 101}));
    EXPECT_EQ(Job().FieldBuffer.length, 0u);
    EXPECT_EQ(Job().LabelHeader.length, 4u);
    EXPECT_EQ(Job().JobBuffer.length, 0u);

    EXPECT_EQ(kExport.ToFields(local, 7777), 0);
    EXPECT_EQ(kExport.ToFields(second, 7777), 0);
    EXPECT_BYTES(std::string(reinterpret_cast<const char*>(Job().FieldBuffer.block), Job().FieldBuffer.length),
                 "local\r\nsecond\r\n");
}

// A graphic's placement is composed once and survives the download head
// composed after it: the stream holds both records whole.
TEST_F(LineRules, AGraphicIsPlacedByTheFieldItWasCheckedWith) {
    OpenJob();
    ASSERT_EQ(K_Draw_Ellipse(1, 12, 34, 8, 8, 1, 0, "ring"), 0);
    const std::string fields(reinterpret_cast<const char*>(Job().FieldBuffer.block), Job().FieldBuffer.length);
    EXPECT_BYTES(fields, "1Y1100000340012ring\r\n");
    const std::string job(reinterpret_cast<const char*>(Job().JobBuffer.block), Job().JobBuffer.length);
    EXPECT_BYTES(job.substr(0, 19), "\x02xAGring\r\n\x02IAPring\r");
}

// The trailer refuses copies and amount it cannot hold, even past the
// exports' own checks: nothing is sent and the label stays as it was.
TEST_F(LineRules, ALabelIsNotClosedWithCopiesOrAmountTheTrailerCannotHold) {
    OpenJob();
    struct Row {
        int copies, amount;
    } rows[] = {{10000, 1}, {-1, 1}, {1, 100}, {1, -1}};
    for (const Row& r : rows) {
        EXPECT_EQ(lqrx::CloseLabel(1, 1, r.copies, r.amount, ""), lqrx::kCloseLabelDoesNotFit)
            << r.copies << " " << r.amount;
        EXPECT_EQ(Job().JobBuffer.length, 0u);
        EXPECT_EQ(Job().LabelHeader.length, 4u);
        EXPECT_EQ(Job().LabelCounter, 0);
    }
    EXPECT_EQ(lqrx::CloseLabel(1, 1, 9999, 99, ""), 0);
    EXPECT_BYTES(LastWrite(), "\x02L\r\nD11\r\n^99\r\nQ9999\r\nE\r\n");
}

}  // namespace
