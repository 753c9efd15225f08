// lqrx-printer-app: what its parts share.
#pragma once

#include <pappl/pappl.h>

#include <cstddef>
#include <functional>

namespace lqrxapp {

inline constexpr const char* kFormat = "application/vnd.lqrx";
inline constexpr std::size_t kMaxPagePixels = std::size_t(1) << 26;  // as the library's pictures

// The drivers: resolution and print method.
struct DriverInfo {
    const char* name;
    const char* description;
    int dpi;
    bool thermal_transfer;
};
// Print speed: 1 to 15 inches per second, the printer's letters A to O.
inline constexpr int kSpeedStep = 2540;  // hundredths of millimetres per second in an inch per second
inline constexpr int kSpeedLetters = 15;


// The drivers (drivers.cpp).
const DriverInfo* FindDriver(const char* name);
int NumDrivers();
pappl_pr_driver_t* Drivers();  // the names and descriptions, as PAPPL lists them
bool DriverCallback(pappl_system_t* system, const char* driver_name, const char* device_uri,
                    const char* device_id, pappl_pr_driver_data_t* data, ipp_t** attrs, void* data_arg);

// Documents to labels (labels.cpp).
bool StartJob(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device);
bool EndJob(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device);
bool StartPage(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device, unsigned page);
bool EndPage(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device, unsigned page);
bool WriteLine(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device, unsigned y,
               const unsigned char* line);
bool PrintFile(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device);
bool PrintPng(pappl_job_t* job, pappl_device_t* device, void* data);

// Printers on the library's own ports (devices.cpp): the schemes lqrx-tcp,
// lqrx-usb, lqrx-serial, lqrx-parallel and lqrx-file beside PAPPL's own.
void RegisterDeviceSchemes();
// The "devices" sub-command: its exit status, or -1 when argv asks for
// another (or has options for PAPPL to refuse).
int DevicesCommand(int argc, char* argv[]);
// False for a URI of the library's schemes that names no port.
bool DeviceUriAccepted(const char* device_uri);
bool IsLibraryDevice(pappl_device_t* device);
// Writes to a device of the library's schemes: the bytes the port took.
unsigned WriteTaken(pappl_device_t* device, const unsigned char* bytes, unsigned length, unsigned short label);
// Whether the port of the device URI opens now (never for a file).
bool ProbeDevice(const char* device_uri);

// Offline printers and jobs that wait for them (status.cpp).
inline constexpr int kFirstPauseMs = 500;  // the first pause before sending again
inline constexpr int kLastPauseMs = 5000;  // the pause doubles up to this
// Shows the job's printer offline and pauses (pause_ms, which then grows);
// false when the job is to wait no longer (cancelled, printer deleted,
// server stopping).
bool WaitForPrinter(pappl_job_t* job, int& pause_ms);
// The printer took what was sent: it is not offline.
void PrinterTookIt(pappl_job_t* job);
// send (a library call that prints) until the printer took its label whole:
// on a device of the library's schemes a short write (LQRX_SHORT_WRITE, the
// label kept by the library) is sent again, the kept label alone, while the
// job waits; its last result.
int SendUntilTaken(pappl_job_t* job, pappl_device_t* device, const std::function<int()>& send);
bool PrinterStatus(pappl_printer_t* printer);

}  // namespace lqrxapp
