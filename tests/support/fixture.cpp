/*
 * Gives each test a clean library state and records what the library sends and reports. SetUp
 * resets the job, the port and the recorded writes, points the message sink at the test's own list
 * and names a command log inside a fresh folder. A test then opens a job, prints, and compares
 * recorded bytes through Escape. TearDown detaches the sink, resets the job and deletes the
 * folder.
 */
#include "fixture.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "environment.h"
#include "frame/job_state.h"
#include "frame/trace.h"
#include "platform/port_library.h"

namespace lqrxtest {

std::string Escape(std::string_view bytes) {
    std::string out;
    // Unsigned, so that high bytes do not sign-extend in the hex form: 0xE9 gives \xE9, not
    // \xFFFFFFE9.
    for (unsigned char c : bytes) {
        switch (c) {
        case 0x02: out += "<STX>"; break;
        case '\r': out += "<CR>"; break;
        case '\n': out += "<LF>\n"; break;
        case '\t': out += "<TAB>"; break;
        case 0x1b: out += "<ESC>"; break;
        default:
            if (c >= 0x20 && c < 0x7f) {
                out += static_cast<char>(c);
            } else {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\x%02X", c);
                out += hex;
            }
        }
    }
    return out;
}

std::ostream& operator<<(std::ostream& out, const Message& m) {
    return out << "{" << m.id << ", \"" << m.caption << "\", \"" << m.text << "\", icon " << m.icon << "}";
}

namespace {
void KeepMessage(int id, const char* caption, const char* text, int icon, void* user) {
    static_cast<std::vector<Message>*>(user)->push_back({id, caption, text, icon});
}
}  // namespace

void LqrxTest::SetUp() {
    lqrx::testing::ResetJobState();
    lqrx::port::testing::Forget();
    recport::Reset();
    messages.clear();
    K_Set_MessageSink(KeepMessage, &messages);
    dir = TempDir();
    // SetUp only names the log; EnableCommandLog creates it.
    log_path = dir + "/commandlog.dat";
    SetEnv("LQRX_COMMANDLOG", log_path.c_str());
    lqrx::testing::ForgetCommandLogState();
}

void LqrxTest::TearDown() {
    // The sink holds a pointer to messages, which dies with the fixture.
    K_Set_MessageSink(nullptr, nullptr);
    lqrx::testing::ResetJobState();
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}

void LqrxTest::OpenJob(int selection, const char* name) {
    // A failed assertion leaves only this function; the calling test goes on.
    ASSERT_EQ(K_CreatePrn(selection, name), 0);
    recport::Reset();
    messages.clear();
}

std::string LqrxTest::PrintLabel(int width, int height, int copies, int amount) {
    // With 2 writes before and still 2 after, the result is empty, not the older bytes.
    std::size_t before = recport::Writes().size();
    K_Print_Out(width, height, copies, amount);
    return recport::Writes().size() > before ? recport::Writes().back().bytes : std::string();
}

std::string LqrxTest::LastWrite() const { return recport::Writes().empty() ? "" : recport::Writes().back().bytes; }

std::string LqrxTest::EnableCommandLog() {
    WriteFile(log_path, "");
    lqrx::testing::ForgetCommandLogState();
    return log_path;
}

std::string LqrxTest::CommandLog() const { return ReadFile(log_path); }

std::vector<int> LqrxTest::MessageIds() const {
    std::vector<int> ids;
    for (const Message& m : messages) ids.push_back(m.id);
    return ids;
}

}  // namespace lqrxtest
