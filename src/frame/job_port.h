// The port of the calling thread's current job. The default job uses the
// port library's plain functions (its built-in default port), exactly as a
// single-job program always has; any other job uses the port library's
// handle functions on a port of its own, made on its first need; a job
// opened on the caller's writer (K_CreatePrnWriter) writes to the writer and
// reads nothing.
#pragma once

#include <cstdint>

#include "frame/export.h"
#include "platform/port_library.h"

namespace lqrx::job_port {

// Before the current job opens a port or sets the serial port through `api`:
// 0 when it can, the job's own port made if it had none yet; otherwise
// LQRX_OPEN_NO_PORT_HANDLES, reported under ex with message 115 and a detail
// naming the missing function (or the lack of memory).
int Prepare(const Export& ex, const port::Api& api);

// As the port library's PortOpen and PortOpenNumber with r1..r7 0 and last
// 1, on the current job's port (Prepare first).
int Open(const port::Api& api, int selection, const char* name);
int OpenNumber(const port::Api& api, int number);

// The settings of the current job's port.
void SetTimeouts(const port::Api& api, const int timeouts[5]);
int SetSerial(const port::Api& api, int baud, int byte_size, int parity, int stop_bits, int dsr, int cts,
              int xon_xoff);
// The progress display and the port library's error reports, from the
// switches the job holds.
void ShowProcess(const port::Api& api);
void ShowErrors(const port::Api& api);

// Opens the current job on the caller's writer, closing the port it had.
void UseWriter(K_Writer writer, void* user);
// True while the current job writes to the caller's writer.
bool OnWriter();

// Writes to the current job's port or writer: the count the port took, 0
// when no port is there. A writer's count below 0 or above `length` counts
// as 0.
int Write(uint16_t label, const unsigned char* bytes, uint32_t length);
// Reads into buffer: the count the port gave; 0 on a writer or without a port.
int Read(unsigned char* buffer, uint32_t room);

// Closes the current job's port (a writer is forgotten). The port library is
// not loaded for this.
void Close();
// Closes it and gives back the job's own port (K_Job_Free).
void Release();

}  // namespace lqrx::job_port
