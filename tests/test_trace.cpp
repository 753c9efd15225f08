// Trace records in the command log.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "fixture.h"
#include "frame/trace.h"

namespace {

using lqrxtest::ReadFile;

// Checks when the command log is written, what a record looks like and which files are left alone.
// Logging is switched on by the log file being there; a call never creates it. What was found out
// about the file is remembered for a short time, so a test that puts a file in place by hand
// either calls ForgetCommandLogState or waits. K_Set_ErrorDlg serves in many tests as a simple
// call that leaves a record with one value.
class Trace : public lqrxtest::LqrxTest {};

TEST_F(Trace, NoFileNoRecordAndNothingCreated) {
    EXPECT_EQ(K_Get_DLL_VersionA(0), 410);
    EXPECT_FALSE(std::filesystem::exists(log_path));
}

TEST_F(Trace, VersionRecordInAnEmptyLog) {
    EnableCommandLog();
    EXPECT_EQ(K_Get_DLL_VersionA(0), 410);
    EXPECT_BYTES(CommandLog(), "K_Get_DLL_VersionA()\r\n\tnShowMessage: 0\r\n");
}

TEST_F(Trace, RecordsAreAppendedBehindExistingContent) {
    lqrxtest::WriteFile(log_path, "kept\r\n");
    // Drops what is remembered about the log, so that the file just written is looked up afresh.
    lqrx::testing::ForgetCommandLogState();
    K_Set_DebugDialog(1);
    K_Set_DebugDialog(-3);
    EXPECT_BYTES(CommandLog(),
                 "kept\r\n"
                 "K_Set_DebugDialog()\r\n\tnEnable: 1\r\n"
                 "K_Set_DebugDialog()\r\n\tnEnable: -3\r\n");
}

// Each kind of value as it is written.
TEST_F(Trace, ValueKinds) {
    EnableCommandLog();
    int five = 5;
    // Holds a zero, a lone CR and a byte above 127: Bytes goes by the given length and must write
    // them unchanged.
    const unsigned char raw[] = {'a', 0, '\r', 0xff};
    // The record is a temporary that ends with this statement, so the log is read only once it is
    // complete. The smallest int is written as a subtraction because 2147483648 does not fit an
    // int. The null block is given a length of 9, which must not be used.
    lqrx::TraceRecord("K_Probe()")
        .Int("signed", -2147483647 - 1)
        .Unsigned("unsigned", 4294967295u)
        .Char("mode", 'n')
        .Text("text", "tab\there")
        .Text("null text", nullptr)
        .Bytes("block", raw, sizeof raw)
        .Bytes("null block", nullptr, 9)
        .IntRef("ref", &five)
        .IntRef("null ref", nullptr)
        .Address("p", reinterpret_cast<const void*>(uintptr_t{0xab12}));
    // The raw bytes are added as a string of explicit length 3, since a plain literal would end at
    // the zero. The address is padded to the full pointer width: with 8-byte pointers, 12 zeros
    // before AB12.
    EXPECT_BYTES(CommandLog(), std::string("K_Probe()\r\n"
                                           "\tsigned: -2147483648\r\n"
                                           "\tunsigned: 4294967295\r\n"
                                           "\tmode: n\r\n"
                                           "\ttext: tab\there\r\n"
                                           "\tnull text: (NULL)\r\n"
                                           "\tblock: a") +
                                   std::string("\0\r\xff", 3) +
                                   "\r\n"
                                   "\tnull block: (NULL)\r\n"
                                   "\tref: 5\r\n"
                                   "\tnull ref: (NULL)\r\n"
                                   "\tp address: 0x" +
                                   std::string(2 * sizeof(void*) - 4, '0') + "AB12\r\n");
}

TEST_F(Trace, RecordIsOnDiskBeforeTheWorkAndSurvivesFailures) {
    EnableCommandLog();
    EXPECT_EQ(K_CreatePrn(2, nullptr), 0);
    // Width 3 is refused, yet the call has its record. The log is read while the job is still
    // open, so records cannot wait for K_ClosePrn.
    EXPECT_EQ(K_Print_Out(3, 1, 1, 1), LQRX_PRINT_OUT_ARGUMENT);
    EXPECT_BYTES(CommandLog(),
                 "K_CreatePrn()\r\n\tselection: 2\r\n\tfilename: (NULL)\r\n"
                 "K_Print_Out()\r\n\twidth: 3\r\n\theight: 1\r\n\tcopies: 1\r\n\tamount: 1\r\n");
}

TEST_F(Trace, DeletingTheFileStopsTracingAtOnce) {
    EnableCommandLog();
    K_Set_ErrorDlg(1);
    // Renaming takes the file from its path but keeps it readable. A log held open would still get
    // the second record in the renamed file.
    std::filesystem::rename(log_path, log_path + ".old");
    K_Set_ErrorDlg(0);
    EXPECT_BYTES(ReadFile(log_path + ".old"), "K_Set_ErrorDlg()\r\n\tnShow: 1\r\n");
    EXPECT_FALSE(std::filesystem::exists(log_path));
}

TEST_F(Trace, ACreatedFileIsFoundWithinAMillisecond) {
    K_Set_ErrorDlg(1);  // finds no file
    lqrxtest::WriteFile(log_path, "");
    // 2000 microseconds, twice the time a missing file may go unnoticed. ForgetCommandLogState
    // would defeat the test, as the waiting is what it checks.
    usleep(2000);
    K_Set_ErrorDlg(0);
    EXPECT_BYTES(CommandLog(), "K_Set_ErrorDlg()\r\n\tnShow: 0\r\n");
}

// Only a regular file of the calling user is written, never through a link.
TEST_F(Trace, LinksAndOtherFilesAreNotFollowed) {
    std::string target = dir + "/target";
    lqrxtest::WriteFile(target, "");
    ASSERT_EQ(symlink(target.c_str(), log_path.c_str()), 0);
    lqrx::testing::ForgetCommandLogState();
    K_Set_ErrorDlg(1);
    EXPECT_EQ(ReadFile(target), "");

    // The link has to go first: mkfifo fails on a name that exists.
    std::filesystem::remove(log_path);
    ASSERT_EQ(mkfifo(log_path.c_str(), 0600), 0);
    lqrx::testing::ForgetCommandLogState();
    K_Set_ErrorDlg(1);  // must not block on the FIFO
    // Getting here is the check: opening a FIFO for writing normally waits until a reader opens
    // it.
    SUCCEED();
}

// A log with a second name (a hard link to somebody's file) or reached
// through a linked folder is not written; the same file under its own
// folder is, and so is a log given without a folder.
TEST_F(Trace, HardLinksAndLinkedFoldersAreNotWritten) {
    const std::string real = dir + "/real";
    std::filesystem::create_directory(real);
    ASSERT_EQ(symlink(real.c_str(), (dir + "/linked").c_str()), 0);
    const std::string other = dir + "/other";
    lqrxtest::WriteFile(other, "");
    ASSERT_EQ(link(other.c_str(), (real + "/hard.dat").c_str()), 0);
    lqrxtest::WriteFile(real + "/log.dat", "");
    // The result is read through target, not through log. Rows 1 and 2 reach the same file, so
    // only the path decides between them.
    struct Row {
        std::string log;     // LQRX_COMMANDLOG
        std::string target;  // the file it reaches
        bool written;
    } rows[] = {
        /* 0 */ {real + "/hard.dat", other, false},
        /* 1 */ {dir + "/linked/log.dat", real + "/log.dat", false},
        /* 2 */ {real + "/log.dat", real + "/log.dat", true},
        /* 3 */ {"log.dat", real + "/log.dat", true},  // relative to the working folder
    };
    const auto cwd = std::filesystem::current_path();
    // Needed for row 3, whose path is relative; the others are absolute. The working folder
    // belongs to the whole process and is put back after the loop, which has no ASSERT that could
    // leave the test early.
    std::filesystem::current_path(real);
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(i);
        // Rows 1 to 3 share a target, so the record written by row 2 must be gone before row 3.
        lqrxtest::WriteFile(rows[i].target, "");
        setenv("LQRX_COMMANDLOG", rows[i].log.c_str(), 1);
        lqrx::testing::ForgetCommandLogState();
        K_Set_ErrorDlg(1);
        EXPECT_EQ(ReadFile(rows[i].target), rows[i].written ? "K_Set_ErrorDlg()\r\n\tnShow: 1\r\n" : "");
    }
    std::filesystem::current_path(cwd);
}

TEST_F(Trace, PathComesFromTheEnvironment) {
    unsetenv("LQRX_COMMANDLOG");
    EXPECT_STREQ(lqrx::CommandLogPath(), "/tmp/commandlog.dat");
    // An empty value counts as unset. The path follows each change of the variable without a call
    // to ForgetCommandLogState.
    setenv("LQRX_COMMANDLOG", "", 1);
    EXPECT_STREQ(lqrx::CommandLogPath(), "/tmp/commandlog.dat");
    setenv("LQRX_COMMANDLOG", log_path.c_str(), 1);
    EXPECT_EQ(lqrx::CommandLogPath(), log_path);
}

}  // namespace
