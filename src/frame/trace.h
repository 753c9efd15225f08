// Trace records in the command log.
//
// A record is built by a temporary and written when the full expression
// ends, so that it is on disk before the export does its work:
//
//     TraceRecord("K_Print_Out()").Int("width", width).Int("height", height);
//
// While the command log does not exist the record costs one clock read.
//
// Each record is composed in its own buffer and handed to the log in one
// append, so that the records of jobs on different threads never interleave
// within a record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace lqrx {

class TraceRecord {
public:
    explicit TraceRecord(const char* header);
    ~TraceRecord();
    TraceRecord(const TraceRecord&) = delete;
    TraceRecord& operator=(const TraceRecord&) = delete;

    TraceRecord& Int(const char* key, long long value);
    TraceRecord& Unsigned(const char* key, unsigned long long value);
    TraceRecord& Char(const char* key, char value);
    TraceRecord& Text(const char* key, const char* text);
    TraceRecord& Bytes(const char* key, const void* bytes, std::size_t count);
    // key without its " address" ending: Address("pbuf", p) logs "pbuf address: 0x...".
    TraceRecord& Address(const char* key, const void* address);
    TraceRecord& IntRef(const char* key, const int* value);

    bool active() const { return fd_ >= 0; }

private:
    void Key(const char* key);
    int fd_;
    std::string text_;
};

// The command log's path: LQRX_COMMANDLOG or the host's default
// (/tmp/commandlog.dat, c:\commandlog.dat on Windows).
const char* CommandLogPath();

namespace testing {
// Forgets that the command log was found absent, so that the next record
// looks for it at once.
void ForgetCommandLogState();
}  // namespace testing

}  // namespace lqrx
