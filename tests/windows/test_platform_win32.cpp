// The Win32 side of the platform layer under Wine: the command log's file
// rules, reading files whole and by records, the message language and the
// text a box would show, narrow code pages, the port library found beside
// the DLL, HBITMAP pictures and the application's device context.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "frame/job_state.h"
#include "frame/messages.h"
#include "frame/trace.h"
#include "graphics/one_bit.h"
#include "graphics/mono.h"
#include "graphics/reference_device.h"
#include "lqrx.h"
#include "platform/device_context.h"
#include "platform/picture_files.h"
#include "platform/platform.h"
#include "platform/port_library.h"
#include "platform/text_layer.h"
#include "platform/win32/messages.h"
#include "environment.h"
#include "fixture.h"
#include "pictures.h"

namespace fs = std::filesystem;
namespace platform = lqrx::platform;

namespace {

// A fresh folder of the test's own, removed with it.
class TempFolder {
public:
    TempFolder() {
        static int serial = 0;
        path_ = fs::temp_directory_path() /
                ("lqrx-win32-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++serial));
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~TempFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }
    std::string operator/(const char* name) const { return (path_ / name).string(); }

private:
    fs::path path_;
};

// A named pipe with a server waiting for a client: a path at which opening
// succeeds at once and reading would wait for ever.
class WaitingPipe {
public:
    WaitingPipe() {
        name_ = "\\\\.\\pipe\\lqrx-win32-" + std::to_string(GetCurrentProcessId());
        pipe_ = CreateNamedPipeA(name_.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_WAIT, 4, 512, 512, 0,
                                 nullptr);
    }
    ~WaitingPipe() {
        if (pipe_ != INVALID_HANDLE_VALUE) CloseHandle(pipe_);
    }
    bool ok() const { return pipe_ != INVALID_HANDLE_VALUE; }
    const std::string& name() const { return name_; }

private:
    std::string name_;
    HANDLE pipe_ = INVALID_HANDLE_VALUE;
};

using lqrxtest::Message;

// The test fixture of the project (a fresh job, messages kept instead of
// shown, so that no box ever waits for a click, the command log in its own
// folder), with the log's path to hand and a folder for the test's files.
class Win32Platform : public lqrxtest::LqrxTest {
protected:
    void SetUp() override {
        LqrxTest::SetUp();
        log = log_path;
    }
    void TearDown() override {
        lqrxtest::UnsetEnv("LQRX_COMMANDLOG");
        lqrx::testing::ForgetCommandLogState();
        LqrxTest::TearDown();
    }

    // Points the command log at `path`.
    void LogAt(const std::string& path) {
        log = path;
        lqrxtest::SetEnv("LQRX_COMMANDLOG", log.c_str());
        lqrx::testing::ForgetCommandLogState();
    }

    TempFolder folder;
    std::string log;
};

constexpr const char* kVersionRecord = "K_Get_DLL_VersionA()\r\n\tnShowMessage: 0\r\n";

// ---------------------------------------------------------------- command log

TEST_F(Win32Platform, CommandLogThatIsAbsentIsNeverCreated) {
    EXPECT_EQ(K_Get_DLL_VersionA(0), 410);
    EXPECT_EQ(platform::OpenCommandLog(log.c_str()), -1);
    EXPECT_FALSE(fs::exists(log));
    // Without LQRX_COMMANDLOG the path is the host's.
    lqrxtest::UnsetEnv("LQRX_COMMANDLOG");
    EXPECT_STREQ(lqrx::CommandLogPath(), "c:\\commandlog.dat");
}

TEST_F(Win32Platform, CommandLogThatExistsHasEachRecordAppended) {
    lqrxtest::WriteFile(log, "earlier\r\n");
    EXPECT_EQ(K_Get_DLL_VersionA(0), 410);
    EXPECT_EQ(K_Set_DebugDialog(1), 0);
    EXPECT_BYTES(lqrxtest::ReadFile(log),
                 std::string("earlier\r\n") + kVersionRecord + "K_Set_DebugDialog()\r\n\tnEnable: 1\r\n");
}

TEST_F(Win32Platform, CommandLogIsSharedWithOtherReadersAndWriters) {
    lqrxtest::WriteFile(log, "");
    const std::wstring wide = fs::path(log).wstring();
    {
        // Another program holding the log open for reading and writing, as
        // a viewer or a second library does, does not keep records out.
        HANDLE other = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(other, INVALID_HANDLE_VALUE);
        EXPECT_EQ(K_Get_DLL_VersionA(0), 410);
        CloseHandle(other);
    }
    EXPECT_BYTES(lqrxtest::ReadFile(log), kVersionRecord);
    {
        // One that shares nothing: no record, and the call goes on as always.
        HANDLE exclusive =
            CreateFileW(wide.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(exclusive, INVALID_HANDLE_VALUE);
        EXPECT_EQ(K_Get_DLL_VersionA(0), 410);
        CloseHandle(exclusive);
    }
    EXPECT_BYTES(lqrxtest::ReadFile(log), kVersionRecord);
}

// What each case plants at (or around) the log's path; `target` is a file
// that must stay empty. Returns the log path to use, or "" when this host
// cannot make what the case needs.
struct Planted {
    const char* what;
    std::function<std::string(const TempFolder&, std::string& target)> plant;
};

// The log is not written, nor anything through it, and the export works as
// without a log.
void ExpectRefused(const Planted& c, std::string& log) {
    SCOPED_TRACE(c.what);
    TempFolder place;
    std::string target;
    log = c.plant(place, target);
    ASSERT_FALSE(log.empty());
    lqrxtest::SetEnv("LQRX_COMMANDLOG", log.c_str());
    lqrx::testing::ForgetCommandLogState();
    EXPECT_EQ(platform::OpenCommandLog(log.c_str()), -1);
    EXPECT_EQ(K_Get_DLL_VersionA(0), 410);
    if (!target.empty()) {
        EXPECT_EQ(lqrxtest::ReadFile(target), "");
    }
}

TEST_F(Win32Platform, CommandLogRefusesFoldersSecondNamesAndDevices) {
    const Planted cases[] = {
        {"a folder",
         [](const TempFolder& f, std::string&) {
             fs::create_directory(f / "log");
             return f / "log";
         }},
        {"a second name of another file (hard link)",
         [](const TempFolder& f, std::string& target) {
             target = f / "other.dat";
             lqrxtest::WriteFile(target, "");
             EXPECT_TRUE(CreateHardLinkW(fs::path(f / "log").wstring().c_str(), fs::path(target).wstring().c_str(),
                                         nullptr))
                 << GetLastError();
             return f / "log";
         }},
        {"the null device", [](const TempFolder&, std::string&) { return std::string("NUL"); }},
        {"a console device", [](const TempFolder&, std::string&) { return std::string("CONOUT$"); }},
    };
    for (const Planted& c : cases) ExpectRefused(c, log);
    // A named pipe with a server: refused at once, nothing waits for it.
    WaitingPipe pipe;
    ASSERT_TRUE(pipe.ok());
    LogAt(pipe.name());
    EXPECT_EQ(platform::OpenCommandLog(log.c_str()), -1);
    EXPECT_EQ(K_Get_DLL_VersionA(0), 410);
}

// A symbolic link made by CreateSymbolicLinkW, or "" when the host makes
// none (Wine 8 reports success and makes nothing).
std::string MadeLink(const std::string& link, const std::string& target, DWORD flags) {
    if (!CreateSymbolicLinkW(fs::path(link).wstring().c_str(), fs::path(target).wstring().c_str(), flags)) return "";
    const DWORD attributes = GetFileAttributesW(fs::path(link).wstring().c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return "";
    return link;
}

TEST_F(Win32Platform, CommandLogRefusesReparsePoints) {
    {
        TempFolder probe;
        lqrxtest::WriteFile(probe / "file", "");
        if (MadeLink(probe / "link", probe / "file", 0).empty())
            GTEST_SKIP() << "this host makes no symbolic links (Wine 8 has no reparse points)";
    }
    const Planted cases[] = {
        {"a symbolic link to a file",
         [](const TempFolder& f, std::string& target) {
             target = f / "other.dat";
             lqrxtest::WriteFile(target, "");
             return MadeLink(f / "log", target, 0);
         }},
        {"a file in a linked folder",
         [](const TempFolder& f, std::string& target) {
             fs::create_directory(f / "real");
             target = f / "real\\commandlog.dat";
             lqrxtest::WriteFile(target, "");
             const std::string linked = MadeLink(f / "linked", f / "real", SYMBOLIC_LINK_FLAG_DIRECTORY);
             return linked.empty() ? linked : linked + "\\commandlog.dat";
         }},
    };
    for (const Planted& c : cases) ExpectRefused(c, log);
}

// ------------------------------------------------------------ reading files

void* CountingAllocate(std::size_t size);
void CountingRelease(void* block) { std::free(block); }
int g_allocations = 0;
void* CountingAllocate(std::size_t size) {
    ++g_allocations;
    return std::malloc(size ? size : 1);
}

TEST_F(Win32Platform, ReadWholeFileTakesOnlyDiskFilesWithinTheLimit) {
    using R = platform::ReadResult;
    WaitingPipe pipe;
    ASSERT_TRUE(pipe.ok());
    lqrxtest::WriteFile(folder / "empty", "");
    lqrxtest::WriteFile(folder / "ten", "0123456789");
    fs::create_directory(folder / "dir");
    struct Case {
        std::string path;
        std::size_t limit;
        R result;
        const char* content;  // on Ok
    };
    const Case cases[] = {
        {folder / "ten", 10, R::Ok, "0123456789"},   // exactly the limit
        {folder / "ten", 100, R::Ok, "0123456789"},
        {folder / "ten", 9, R::TooLarge, nullptr},   // one byte more than the limit
        {folder / "empty", 0, R::Ok, ""},
        {folder / "missing", 10, R::CannotOpen, nullptr},
        {folder / "dir", 10, R::NotRegularFile, nullptr},
        {"NUL", 10, R::NotRegularFile, nullptr},
        {pipe.name(), 10, R::NotRegularFile, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " limit " + std::to_string(c.limit));
        unsigned char* block = reinterpret_cast<unsigned char*>(1);
        std::size_t length = 99;
        g_allocations = 0;
        EXPECT_EQ(platform::ReadWholeFile(c.path.c_str(), c.limit, CountingAllocate, CountingRelease, &block, &length),
                  c.result);
        if (c.result == R::Ok) {
            ASSERT_NE(block, nullptr);
            EXPECT_EQ(std::string(reinterpret_cast<char*>(block), length), c.content);
            CountingRelease(block);
        } else {
            // Refused before any memory is taken for it.
            EXPECT_EQ(block, nullptr);
            EXPECT_EQ(length, 0u);
            EXPECT_EQ(g_allocations, 0);
        }
    }
}

TEST_F(Win32Platform, RecordFilesAndPictureFilesOpenOnlyDiskFiles) {
    WaitingPipe pipe;
    ASSERT_TRUE(pipe.ok());
    lqrxtest::WriteFile(folder / "records", "abcdefgh");
    fs::create_directory(folder / "dir");
    const std::string refused[] = {folder / "dir", folder / "missing", "NUL", pipe.name()};
    for (const std::string& path : refused) {
        SCOPED_TRACE(path);
        EXPECT_EQ(platform::OpenRecordFile(path.c_str()), nullptr);
        platform::InputFile input;
        EXPECT_FALSE(input.Open(path.c_str()));
    }

    std::FILE* records = platform::OpenRecordFile((folder / "records").c_str());
    ASSERT_NE(records, nullptr);
    char four[4];
    ASSERT_EQ(std::fseek(records, 4, SEEK_SET), 0);
    ASSERT_EQ(std::fread(four, 1, 4, records), 4u);
    EXPECT_EQ(std::string(four, 4), "efgh");
    std::fclose(records);

    platform::InputFile input;
    ASSERT_TRUE(input.Open((folder / "records").c_str()));
    EXPECT_EQ(input.Length(), 8);
    ASSERT_TRUE(input.Seek(6));
    unsigned char tail[8];
    EXPECT_EQ(input.Read(tail, sizeof tail), 2u);  // fewer at the end
    EXPECT_EQ(std::string(reinterpret_cast<char*>(tail), 2), "gh");
    input.Close();

    // The save file is replaced whole by the two parts.
    const std::string save = folder / "save.bmp";
    lqrxtest::WriteFile(save, "a longer old content");
    ASSERT_TRUE(platform::WriteFileParts(save.c_str(), "BM", 2, "\0\1", 2));
    EXPECT_BYTES(lqrxtest::ReadFile(save), std::string("BM\0\1", 4));
    EXPECT_FALSE(platform::WriteFileParts((folder / "dir").c_str(), "x", 1, "y", 1));
}

// ---------------------------------------------------------------- messages

// The thread's user-interface language and locale, put back at the end.
class ThreadLanguage {
public:
    ThreadLanguage() : ui_(GetThreadUILanguage()), locale_(GetThreadLocale()) {}
    ~ThreadLanguage() {
        SetThreadUILanguage(ui_);
        SetThreadLocale(locale_);
    }

private:
    LANGID ui_;
    LCID locale_;
};

TEST_F(Win32Platform, MessageLanguageOfEachInterfaceLanguage) {
    const struct {
        LANGID language;
        int messages;
    } cases[] = {
        {0x0404, 1028}, {0x0C04, 1028}, {0x1404, 1028}, {0x7C04, 1028},  // Taiwan, Hong Kong, Macao, Hant
        {0x0804, 2052}, {0x1004, 2052}, {0x0004, 2052},                  // China, Singapore, Hans
        {0x0409, 1033}, {0x0411, 1033}, {0x0407, 1033}, {0x0000, 1033},  // English, Japanese, German, none
    };
    for (const auto& c : cases) EXPECT_EQ(platform::win32::MessageLanguageOf(c.language), c.messages) << c.language;

}

// The text of message 101 in each language of the messages.
std::string ArgumentText(int language) {
    return language == 1028 ? "參數錯誤。" : language == 2052 ? "参数错误。" : "The argument is error.";
}

// The sink gets the text in the language of the calling thread's interface,
// in UTF-8, and no box is shown. Wine takes the interface language from the
// locale it was started in (LC_ALL=zh_TW.UTF-8 gives 1028) and does not
// change it for a thread; LQRX_TEST_UI_LANGUAGE names the language that the
// run was started for (1033 when not set).
TEST_F(Win32Platform, MessagesComeInTheThreadsInterfaceLanguage) {
    const char* asked = std::getenv("LQRX_TEST_UI_LANGUAGE");
    const int expected = asked && *asked ? std::atoi(asked) : 1033;
    EXPECT_EQ(platform::UserInterfaceLanguage(), expected);
    EXPECT_EQ(K_Set_DebugDialog(2), LQRX_DEBUG_DIALOG_ARGUMENT);
    EXPECT_EQ(messages, (std::vector<Message>{{101, "K_Set_DebugDialog()", ArgumentText(expected), LQRX_ICON_WARNING}}));

    // Where a thread can change its interface language (Windows), each
    // message follows the language of the moment.
    ThreadLanguage restore;
    for (const auto& [language, messages_in] : {std::pair<LANGID, int>{0x0804, 2052}, {0x0404, 1028}, {0x0409, 1033}}) {
        SetThreadUILanguage(language);
        if (GetThreadUILanguage() != language) continue;  // Wine keeps the language it started in
        messages.clear();
        EXPECT_EQ(K_Set_DebugDialog(2), LQRX_DEBUG_DIALOG_ARGUMENT);
        EXPECT_EQ(messages,
                  (std::vector<Message>{{101, "K_Set_DebugDialog()", ArgumentText(messages_in), LQRX_ICON_WARNING}}));
    }
}

TEST_F(Win32Platform, BoxTextPassesThroughTheThreadsAnsiCodePage) {
    ThreadLanguage restore;
    const char* traditional = "參數錯誤。";
    // Code page 1252 has none of these characters: the box shows what a
    // narrow box would, its default character for each.
    ASSERT_TRUE(SetThreadLocale(MAKELCID(0x0409, SORT_DEFAULT)));
    EXPECT_EQ(platform::win32::ShownText(traditional), L"?????");
    EXPECT_EQ(platform::win32::ShownText("Version: 4.10 QV"), L"Version: 4.10 QV");
    EXPECT_EQ(platform::win32::ShownText("caf\xC3\xA9"), L"caf\u00E9");  // é is in 1252
    // Code page 950 has them all.
    ASSERT_TRUE(SetThreadLocale(MAKELCID(0x0404, SORT_DEFAULT)));
    EXPECT_EQ(platform::win32::ShownText(traditional), L"\u53C3\u6578\u932F\u8AA4\u3002");
}

// --------------------------------------------------------------- code pages

TEST_F(Win32Platform, SingleByteFontsReadTheThreadsAnsiCodePage) {
    ThreadLanguage restore;
    const struct {
        LANGID locale;  // its ANSI code page
        unsigned char byte;
        char16_t expected;
    } cases[] = {
        {0x0409, 0x41, u'A'},      {0x0409, 0x80, u'\u20AC'}, {0x0409, 0xE9, u'\u00E9'},
        {0x0409, 0x81, u'\u0081'},                              // 1252 leaves it undefined: the C1 control
        {0x0408, 0xE1, u'\u03B1'}, {0x0408, 0xC4, u'\u0394'},  // Greek, 1253
        {0x0419, 0xC0, u'\u0410'},                              // Russian, 1251
        {0x0404, 0xE1, u'\u00E1'}, {0x0404, 0x80, u'\u20AC'},  // 950 is double-byte: Windows-1252 instead
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(SetThreadLocale(MAKELCID(c.locale, SORT_DEFAULT)));
        EXPECT_EQ(static_cast<unsigned>(lqrx::text::SingleByteToUtf16(c.byte)), static_cast<unsigned>(c.expected))
            << "locale " << c.locale << " byte " << static_cast<unsigned>(c.byte);
    }
}

TEST_F(Win32Platform, NarrowTextIsInTheAnsiCodePage) {
    // The process's ANSI code page is the one Wine was started in (1252 for
    // C.UTF-8 or English, 950 for zh_TW, 936 for zh_CN). A byte that starts
    // no character stands for itself as U+FFFD, and the rest converts on.
    const struct {
        UINT code_page;
        std::string bytes;
        std::u16string expected;
    } cases[] = {
        {1252, "A\x80\xE9\x81 end", u"A\u20AC\u00E9\u0081 end"},
        {950, "A\xA4\xA4\xFF\xA4\xA4\xA4", u"A\u4E2D\uFFFD\u4E2D\uFFFD"},
        {936, "A\xD6\xD0\xFF\xD6\xD0\xD6", u"A\u4E2D\uFFFD\u4E2D\uFFFD"},
    };
    bool tried = false;
    for (const auto& c : cases) {
        if (c.code_page != GetACP()) continue;
        tried = true;
        std::u16string out;
        lqrx::text::NarrowToUtf16(c.bytes.data(), c.bytes.size(), out);
        EXPECT_EQ(out, c.expected) << "code page " << c.code_page;
    }
    // Nothing beyond the count is read, and a null text is empty.
    std::u16string out;
    lqrx::text::NarrowToUtf16("AB", 1, out);
    EXPECT_EQ(out, u"A");
    lqrx::text::NarrowToUtf16(nullptr, 3, out);
    EXPECT_EQ(out, u"");
    if (!tried) GTEST_SKIP() << "no case for code page " << GetACP();
}

// ------------------------------------------------------------- port library

fs::path ProgramFolder() {
    wchar_t name[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, name, MAX_PATH);
    return fs::path(std::wstring(name, n)).parent_path();
}

fs::path ModulePath(const wchar_t* name) {
    HMODULE module = GetModuleHandleW(name);
    if (!module) return {};
    wchar_t path[MAX_PATH];
    const DWORD n = GetModuleFileNameW(module, path, MAX_PATH);
    return fs::path(std::wstring(path, n));
}

// A sink for the messages of a DLL loaded by a test: no box waits.
void IgnoreMessage(int, const char*, const char*, int, void*) {}

// LQRX_PORT_LIBRARY for the length of a test (the test program sets it).
class PortLibraryVariable {
public:
    PortLibraryVariable() {
        const char* value = std::getenv("LQRX_PORT_LIBRARY");
        saved_ = value ? value : "";
    }
    ~PortLibraryVariable() {
        lqrxtest::SetEnv("LQRX_PORT_LIBRARY", saved_.c_str());
        lqrx::port::testing::Forget();
    }
    void Set(const std::string& value) {
        lqrxtest::SetEnv("LQRX_PORT_LIBRARY", value.c_str());
        lqrx::port::testing::Forget();
    }

private:
    std::string saved_;
};

TEST_F(Win32Platform, LibraryBesideTheCodeIsLoadedByItsFullPath) {
    const void* here = reinterpret_cast<const void*>(&ProgramFolder);
    HMODULE beside = static_cast<HMODULE>(platform::LoadSharedLibraryBeside(here, "incomplete_port.dll"));
    ASSERT_NE(beside, nullptr);
    wchar_t path[MAX_PATH];
    const DWORD n = GetModuleFileNameW(beside, path, MAX_PATH);
    EXPECT_EQ(fs::path(std::wstring(path, n)), ProgramFolder() / "incomplete_port.dll");
    FreeLibrary(beside);
    // Only a name: nothing else is looked for, and nothing elsewhere is taken.
    for (const char* name : {"missing.dll", "..\\tests\\incomplete_port.dll", "kernel32.dll", ""}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(platform::LoadSharedLibraryBeside(here, name), nullptr);
    }
}

TEST_F(Win32Platform, PortLibraryVariableNamesTheLibraryAndIsNeverReplaced) {
    const fs::path recording = ProgramFolder() / "recording_port.dll";
    ASSERT_TRUE(fs::exists(recording));
    PortLibraryVariable variable;
    variable.Set(recording.string());
    EXPECT_NE(lqrx::port::Get(), nullptr);
    variable.Set((folder / "missing.dll"));
    EXPECT_EQ(lqrx::port::Get(), nullptr);
    // A library that lacks a function is none.
    variable.Set((ProgramFolder() / "incomplete_port.dll").string());
    EXPECT_EQ(lqrx::port::Get(), nullptr);
}

#ifdef LQRX_DLL_PATH
// The DLL as an application loads it: lqrxport.dll is taken from the DLL's
// own folder, never from the current directory.
TEST_F(Win32Platform, PortLibraryIsFoundBesideTheDllNeverInTheCurrentDirectory) {
    const fs::path recording = ProgramFolder() / "recording_port.dll";
    const fs::path incomplete = ProgramFolder() / "incomplete_port.dll";
    ASSERT_TRUE(fs::exists(recording));
    ASSERT_TRUE(fs::exists(incomplete));
    const struct {
        const char* what;
        const wchar_t* folder;    // of lqrx.dll
        const fs::path* beside;   // copied as lqrxport.dll beside lqrx.dll, or none
        const fs::path* current;  // copied as lqrxport.dll into the current directory
        bool unspellable;         // the folder's name has no form in the ANSI code page
    } cases[] = {
        {"beside: a whole one, current directory: an incomplete one", L"dll", &recording, &incomplete, false},
        // ("Labels" in Chinese: a name that code page 1252 cannot spell.)
        {"the same in a folder the ANSI code page cannot name", L"\u6A19\u7C64", &recording, &incomplete, true},
        {"none beside, current directory: a whole one", L"dll", nullptr, &recording, false},
    };
    PortLibraryVariable variable;
    variable.Set("");
    wchar_t before[MAX_PATH];
    ASSERT_GT(GetCurrentDirectoryW(MAX_PATH, before), 0u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A name the ANSI code page can spell (a Chinese one can spell the
        // second) is an ordinary folder: the case shows nothing new.
        BOOL unspellable = FALSE;
        WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, c.folder, -1, nullptr, 0, nullptr, &unspellable);
        if (c.unspellable && !unspellable) continue;
        TempFolder place, current;
        const fs::path dll_folder = place.path() / c.folder;
        fs::create_directory(dll_folder);
        fs::copy_file(LQRX_DLL_PATH, dll_folder / "lqrx.dll");
        if (c.beside) fs::copy_file(*c.beside, dll_folder / "lqrxport.dll");
        fs::copy_file(*c.current, current.path() / "lqrxport.dll");
        ASSERT_TRUE(SetCurrentDirectoryW(current.path().wstring().c_str()));
        HMODULE lqrx = LoadLibraryW((dll_folder / "lqrx.dll").wstring().c_str());
        ASSERT_NE(lqrx, nullptr);
        auto set_sink = reinterpret_cast<decltype(&K_Set_MessageSink)>(
            reinterpret_cast<void (*)()>(GetProcAddress(lqrx, "K_Set_MessageSink")));
        auto create = reinterpret_cast<decltype(&K_CreatePrn)>(
            reinterpret_cast<void (*)()>(GetProcAddress(lqrx, "K_CreatePrn")));
        auto close = reinterpret_cast<decltype(&K_ClosePrn)>(
            reinterpret_cast<void (*)()>(GetProcAddress(lqrx, "K_ClosePrn")));
        ASSERT_TRUE(set_sink && create && close);
        set_sink(IgnoreMessage, nullptr);
        const std::string out = current / "label.out";
        const int opened = create(0, out.c_str());
        const fs::path loaded = ModulePath(L"lqrxport.dll");
        if (c.beside) {
            EXPECT_EQ(opened, 0);
            EXPECT_EQ(loaded, dll_folder / "lqrxport.dll");
        } else {
            // Not the current directory's; without another one, no port.
            EXPECT_NE(loaded, current.path() / "lqrxport.dll");
            if (loaded.empty()) {
                EXPECT_EQ(opened, 2043);
            }
        }
        if (opened == 0) close();
        set_sink(nullptr, nullptr);
        SetCurrentDirectoryW(before);
        FreeLibrary(lqrx);
        if (HMODULE port = GetModuleHandleW(L"lqrxport.dll")) FreeLibrary(port);
    }
}
#endif

// ---------------------------------------------------------------- pictures

// Pixels of a test picture, bytes blue, green, red, unused, top row first:
// dark and light in a pattern that no turn or mirror leaves alike.
std::vector<unsigned char> Pattern(int width, int height) {
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 4, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            unsigned char* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
            const bool dark = (x * 7 + y * 3) % 5 < 2 || (x == 0 && y == 0);
            p[0] = dark ? 0x10 : 0xF0;
            p[1] = dark ? 0x40 : 0x90;  // sums near the threshold of 383
            p[2] = dark ? 0x60 : 0x70;
        }
    return pixels;
}

// A DIB section of `bits` per pixel holding `pixels` (32-bit); for 24 bits
// the colours are the same, for 1 bit black where the pixel is dark.
HBITMAP MakeDib(int width, int height, int bits, const std::vector<unsigned char>& pixels) {
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colours[2];
    } info{};
    info.header.biSize = sizeof info.header;
    info.header.biWidth = width;
    info.header.biHeight = -height;
    info.header.biPlanes = 1;
    info.header.biBitCount = static_cast<WORD>(bits);
    info.header.biCompression = BI_RGB;
    info.colours[1] = RGBQUAD{0xFF, 0xFF, 0xFF, 0};
    void* data = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &data, nullptr, 0);
    if (!bitmap) return nullptr;
    const std::size_t stride = ((static_cast<std::size_t>(width) * bits + 31) / 32) * 4;
    auto* rows = static_cast<unsigned char*>(data);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const unsigned char* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
            unsigned char* row = rows + static_cast<std::size_t>(y) * stride;
            if (bits == 32) std::memcpy(row + x * 4, p, 4);
            if (bits == 24) std::memcpy(row + x * 3, p, 3);
            if (bits == 1 && p[0] + p[1] + p[2] >= 383) row[x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
        }
    GdiFlush();
    return bitmap;
}

std::string Scratch() {
    auto& scratch = lqrx::Job().ScratchBuffer;
    std::string bytes(reinterpret_cast<const char*>(scratch.block), scratch.length);
    scratch.length = 0;
    return bytes;
}

TEST_F(Win32Platform, HBitmapGivesTheStreamOfTheSameKBitmap) {
    const struct {
        int width, height, bits;
        int to_width, to_height, rotation;
    } cases[] = {
        {3, 2, 32, 0, 0, 0},   {3, 2, 32, 0, 0, 2},   {17, 9, 32, 0, 0, 1},  {17, 9, 32, 40, 21, 3},
        {17, 9, 24, 0, 0, 0},  {33, 5, 24, 7, 12, 1}, {16, 16, 1, 0, 0, 0},  {19, 3, 1, 19, 30, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " at " + std::to_string(c.bits) +
                     " bits, rotation " + std::to_string(c.rotation));
        std::vector<unsigned char> pixels = Pattern(c.width, c.height);
        if (c.bits == 1)
            for (std::size_t i = 0; i < pixels.size(); i += 4) {
                const bool light = pixels[i] + pixels[i + 1] + pixels[i + 2] >= 383;
                pixels[i] = pixels[i + 1] = pixels[i + 2] = light ? 0xFF : 0x00;
            }
        HBITMAP bitmap = MakeDib(c.width, c.height, c.bits, pixels);
        ASSERT_NE(bitmap, nullptr);
        const KBitmap same{c.width, c.height, c.width * 4, pixels.data()};
        ASSERT_EQ(lqrx::ConvertBySurfaces(nullptr, &same, c.to_width, c.to_height, c.rotation), 0);
        const std::string expected = Scratch();
        ASSERT_EQ(lqrx::On_ConvertHBitmapToMonoBmp(bitmap, c.to_width, c.to_height, c.rotation), 0);
        EXPECT_BYTES(Scratch(), expected);
        DeleteObject(bitmap);
    }
    EXPECT_TRUE(messages.empty());
}

TEST_F(Win32Platform, HBitmapThatGdiCannotReadIsRefused) {
    HBITMAP deleted = MakeDib(4, 4, 32, Pattern(4, 4));
    ASSERT_NE(deleted, nullptr);
    DeleteObject(deleted);
    HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));  // a GDI object, but no bitmap
    const HBITMAP unreadable[] = {deleted, reinterpret_cast<HBITMAP>(brush)};
    for (HBITMAP handle : unreadable) {
        messages.clear();
        EXPECT_EQ(lqrx::On_ConvertHBitmapToMonoBmp(handle, 0, 0, 0), LQRX_BMP_NOT_BMP);
        EXPECT_EQ(messages, (std::vector<Message>{{LQRX_MSG_NOT_BMP, "On_ConvertHBitmapToMonoBmp()",
                                               lqrx::MessageText(LQRX_MSG_NOT_BMP, lqrx::MessageLanguage()),
                                               LQRX_ICON_WARNING}}));
    }
    DeleteObject(brush);
    EXPECT_EQ(K_Get_Graphic_ColorBMP_HBitmap(0, 0, 0, 0, 0, 1, 'B', "h", nullptr), LQRX_COLOR_BMP_ARGUMENT);
}

// Through the export and the port: an HBITMAP gives the records and the
// label that a KBitmap of the same pixels gives on Linux, byte for byte.
class HBitmapExport : public lqrxtest::LqrxTest {
protected:
    void SetUp() override {
        LqrxTest::SetUp();
        OpenJob();
    }
};

// The PCX image the library makes of a picture given as its one-bit rows.
std::string PcxOf(int width, int height, const pictures::Pattern& black) {
    lqrx::OneBitImage image;
    EXPECT_TRUE(image.Create(width, height));
    const std::string rows = pictures::OneBitRows(width, height, black);
    std::copy(rows.begin(), rows.end(), image.data());
    EXPECT_EQ(lqrx::EncodePcxImage(image), 0);
    return Scratch();
}

TEST_F(HBitmapExport, SendsTheRecordsOfTheSameKBitmap) {
    // 3 x 2, white but for the top-left pixel, turned by a half turn.
    std::vector<unsigned char> pixels(3 * 4 * 2, 0xFF);
    pixels[0] = pixels[1] = pixels[2] = 0;
    for (int bits : {32, 24}) {
        SCOPED_TRACE(std::to_string(bits) + " bits");
        HBITMAP bitmap = MakeDib(3, 2, bits, pixels);
        ASSERT_NE(bitmap, nullptr);
        EXPECT_EQ(K_Get_Graphic_ColorBMP_HBitmap(5, 6, 0, 0, 2, 2, 'b', "hb", bitmap), 0);
        DeleteObject(bitmap);
        const std::string pcx = PcxOf(3, 2, [](int x, int y) { return x == 2 && y == 1; });
        EXPECT_BYTES(PrintLabel(), "\x02xBGhb\r\n\x02IBPhb\r" + pcx +
                                       "\x02L\r\nD11\r\n1Y1100000060005hb\r\n^01\r\nQ0001\r\nE\r\n");
    }
    EXPECT_TRUE(messages.empty());
}

// ----------------------------------------------------------- device context

// The layout of a class-library CDC: the table of virtual functions, then
// the output and the attribute device handles.
struct ClassLibraryDc {
    virtual ~ClassLibraryDc() = default;
    virtual int Method() { return ++calls; }
    HDC m_hDC = nullptr;
    HDC m_hAttribDC = nullptr;
    int calls = 0;
};

TEST_F(Win32Platform, ApplicationsDeviceContextGivesItsOutputHandle) {
    ClassLibraryDc dc;
    dc.m_hDC = CreateCompatibleDC(nullptr);
    dc.m_hAttribDC = reinterpret_cast<HDC>(static_cast<intptr_t>(0x5A5A));
    ASSERT_NE(dc.m_hDC, nullptr);
    EXPECT_EQ(platform::OutputDevice(&dc, true), dc.m_hDC);
    EXPECT_EQ(platform::OutputDevice(nullptr, true), nullptr);

    // Handed to the job, it is kept and never released by the library, nor
    // is any of its methods called.
    EXPECT_EQ(K_Set_PrinterDC(&dc), 1);
    EXPECT_EQ(lqrx::Job().PrinterDC, &dc);
    lqrx::ReleasePrinterDC();
    EXPECT_EQ(GetObjectType(dc.m_hDC), static_cast<DWORD>(OBJ_MEMDC));
    EXPECT_EQ(dc.calls, 0);
    DeleteDC(dc.m_hDC);
}

TEST_F(Win32Platform, ReferenceDeviceIsAScreenMemoryDcGivenBackWithTheJob) {
    ASSERT_EQ(lqrx::On_CreatePrinterDC(), 0);
    auto* own = static_cast<KDeviceContext*>(lqrx::Job().PrinterDC);
    ASSERT_NE(own, nullptr);
    HDC output = static_cast<HDC>(platform::OutputDevice(own, false));
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(GetObjectType(output), static_cast<DWORD>(OBJ_MEMDC));
    EXPECT_EQ(GetDeviceCaps(output, TECHNOLOGY), DT_RASDISPLAY);
    lqrx::ReleasePrinterDC();
    EXPECT_EQ(GetObjectType(output), 0u);  // deleted: no device context is leaked
}

}  // namespace
