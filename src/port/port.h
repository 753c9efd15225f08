// The default port library: one open port at a time behind the C interface
// of lqrx_port.h. Each kind of port is a Port of its own file.
#pragma once

#include <memory>

namespace lqrxport {

struct Timeouts {
    int read_interval = 0;
    int read_multiplier = 0;
    int read_constant = 0;
    int write_multiplier = 0;
    int write_constant = 0;
};

struct Settings {
    Timeouts timeouts;
    bool error_dialog = true;
    bool process_dialog = true;
};

class Port {
public:
    virtual ~Port() = default;
    // Bytes the port took, at most length.
    virtual unsigned Write(const unsigned char* bytes, unsigned length) = 0;
    // Bytes placed in buffer, at most room; 0 when nothing came.
    virtual unsigned Read(unsigned char* buffer, unsigned room) = 0;
};

// Opens a file (created or truncated); "-" is standard output. Null with
// *error set when it cannot be opened.
std::unique_ptr<Port> OpenFilePort(const char* path, const Settings& settings, int* error);

}  // namespace lqrxport
