// Where a lqrx-printer-app server started by a test or a benchmark keeps
// its things and listens: its environment, set before it starts.
#pragma once

#include <cstdlib>
#include <string>

namespace apptest {

// The state folder dir/state, loopback port port on localhost only, the log
// in the file log, and temporary files in dir.
inline void SetServerEnvironment(const std::string& dir, int port, const std::string& log) {
    setenv("LQRX_PRINTER_APP_STATE", (dir + "/state").c_str(), 1);
    setenv("LQRX_PRINTER_APP_PORT", std::to_string(port).c_str(), 1);
    setenv("LQRX_PRINTER_APP_LISTEN", "localhost", 1);
    setenv("LQRX_PRINTER_APP_LOG", log.c_str(), 1);
    setenv("TMPDIR", dir.c_str(), 1);
}

}  // namespace apptest
