// Unicode text input: arbitrary bytes in any of the four formats go through
// the encoding choice, the conversion, the trace record and the renderer.
// Input: byte 0 picks the format (low two bits), the export (bit 2) and
// the rotation (bits 3 to 5); byte 1 the font size; the rest is the text,
// to which the harness adds the terminator (three zero bytes, so that a
// UTF-16 text of either parity ends in a zero code unit).
//
// Checked against the trace record, which is known but for the translated
// text: the record ends after id_name when the input is refused, else it
// holds the input's bytes up to the terminator, then the translated text in
// whole code units: the little-endian input unchanged, the big-endian one
// with each unit's bytes swapped, UTF-8 in at most one unit per byte.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "lqrx.h"
#include "memory_port.h"

namespace {

std::string g_dir;
std::string g_log;

void RemoveLog() {
    unlink(g_log.c_str());
    rmdir(g_dir.c_str());
}

std::string ReadLog() {
    std::ifstream in(g_log, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void ClearLog() {
    if (FILE* f = std::fopen(g_log.c_str(), "wb")) std::fclose(f);
}

// The bytes of a UTF-16 text up to its zero code unit.
std::string Utf16Bytes(const unsigned char* text) {
    std::size_t n = 0;
    while (text[n] || text[n + 1]) n += 2;
    return std::string(reinterpret_cast<const char*>(text), n);
}

void Check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static bool ready = [] {
        char dir[] = "/tmp/lqrx-fuzz-unicode-XXXXXX";
        if (!mkdtemp(dir)) std::abort();
        g_dir = dir;
        g_log = g_dir + "/commandlog.dat";
        std::atexit(RemoveLog);
        setenv("LQRX_COMMANDLOG", g_log.c_str(), 1);
        ClearLog();  // tracing on from the start
        memport::Install();
        K_Set_DebugDialog(0);
        return true;
    }();
    (void)ready;
    if (size < 2 || size > 4096) return 0;
    const int format = data[0] & 3;
    const bool unib = (data[0] & 4) != 0;
    const int spin = (data[0] >> 3) % 5;
    const int size_px = 6 + data[1] % 40;
    std::vector<unsigned char> text(data + 2, data + size);
    text.insert(text.end(), 3, 0);
    const unsigned char* t = text.data();

    K_CreatePrn(0, "fuzz");
    ClearLog();
    const int rc = unib ? K_Prn_Text_TrueType_UniB(1, 2, size_px, nullptr, spin, 0, 0, 0, 0, "U", t, format, 1)
                        : K_Prn_Text_TrueType_Uni(1, 2, size_px, nullptr, spin, 0, 0, 0, 0, "U", t, format, 1);
    const std::string log = ReadLog();
    K_ClosePrn();

    const std::string head = std::string(unib ? "K_Prn_Text_TrueType_UniB()" : "K_Prn_Text_TrueType_Uni()") +
                             "\r\n\tx: 1\r\n\ty: 2\r\n\tFSize: " + std::to_string(size_px) +
                             "\r\n\tFType: (NULL)\r\n\tFspin: " + std::to_string(spin) +
                             "\r\n\tFWeight: 0\r\n\tFItalic: 0\r\n\tFUnline: 0\r\n\tFStrikeOut: 0\r\n"
                             "\tid_name: U\r\n";
    if (log == head) {  // refused before rendering
        Check(rc == LQRX_TRUETYPE_ARGUMENT);
        return 0;
    }
    const bool le = format == 1 || (format == 0 && t[0] == 0xFF && t[1] == 0xFE);
    const bool be = !le && (format == 2 || (format == 0 && t[0] == 0xFE && t[1] == 0xFF));
    std::string raw;
    const char* key = "UTF-8 data";
    if (le || be) {
        raw = Utf16Bytes(t);
        key = le ? "UTF-16 data" : "UTF-16 BE data";
    } else {
        raw.assign(reinterpret_cast<const char*>(t));
    }
    const std::string before = head + "\t" + key + ": " + raw + "\r\n\tTranslated UTF-16 data: ";
    const std::string after = "\r\n\tmem_mode: 1\r\n";
    Check(log.size() >= before.size() + after.size());
    Check(log.compare(0, before.size(), before) == 0);
    Check(log.compare(log.size() - after.size(), after.size(), after) == 0);
    const std::string translated = log.substr(before.size(), log.size() - before.size() - after.size());
    Check(translated.size() % 2 == 0);
    if (le) Check(translated == raw);
    if (be) {
        Check(translated.size() == raw.size());
        for (std::size_t i = 0; i < raw.size(); i += 2) Check(raw[i] == translated[i + 1] && raw[i + 1] == translated[i]);
    }
    if (!le && !be) Check(translated.size() / 2 <= raw.size());
    return 0;
}
