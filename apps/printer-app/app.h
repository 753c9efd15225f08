// lqrx-printer-app: what its parts share.
#pragma once

#include <pappl/pappl.h>

#include <cstddef>
#include <functional>
#include <string>

#include "one_bit.h"

namespace lqrxapp {

inline constexpr const char* kFormat = "application/vnd.lqrx";
inline constexpr std::size_t kMaxPagePixels = std::size_t(1) << 26;  // as the library's pictures
// The widest roll, 4.1 inches (media roll_max_4.1x39in): a wider page, a
// sheet of A4 or Letter say, cannot be printed on any label.
inline constexpr int kMaxRollWidthMils = 4100;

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
bool PrintJpeg(pappl_job_t* job, pappl_device_t* device, void* data);
inline constexpr std::size_t kMaxJpegBytes = std::size_t(64) << 20;
// The label settings of the printer's driver data and of a job's options
// (print method, label mode, darkness, speed, media sensing), through the
// library's calls on the current job: 0, or the first call's refusal.
int SetLabelSettings(const pappl_pr_driver_data_t& data, const pappl_pr_options_t& options);

// Printers on the library's own ports (devices.cpp): the schemes lqrx-tcp,
// lqrx-usb, lqrx-serial, lqrx-parallel and lqrx-file beside PAPPL's own.
void RegisterDeviceSchemes();
// The "devices" sub-command: its exit status, or -1 when argv asks for
// another (or has options for PAPPL to refuse).
int DevicesCommand(int argc, char* argv[]);
// False for a URI of the library's schemes that names no port.
bool DeviceUriAccepted(const char* device_uri);
// A device of the library's ports whose printer may be away and come back
// (all but a file, where a refused write is a full disk).
bool WaitsForPrinter(pappl_device_t* device);
// Writes to a printer's device: the bytes it took (on the library's ports
// what the port took; on PAPPL's own devices what their write reported,
// flushed at once).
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
// on a device that waits for its printer (WaitsForPrinter) a short write (LQRX_SHORT_WRITE, the
// label kept by the library) is sent again, the kept label alone, while the
// job waits; its last result.
int SendUntilTaken(pappl_job_t* job, pappl_device_t* device, const std::function<int()>& send);
bool PrinterStatus(pappl_printer_t* printer);

// The printer's web page, its test label and the preview of its last job (web.cpp).
inline constexpr std::size_t kMaxKeptJob = std::size_t(16) << 20;  // bytes of a job the preview keeps
void AddWebInterface(pappl_system_t* system);
void AddPrinterPages(pappl_printer_t* printer, void* data);                // when a printer is made
void ForgetPrinter(pappl_printer_t* printer, pappl_pr_driver_data_t* data);  // when it is deleted
const char* TestLabel(pappl_printer_t* printer, char* buffer, std::size_t bufsize);

// What a job sent to its printer (the bytes the device took), which becomes
// the printer's last job when the job ends; a job longer than kMaxKeptJob
// keeps only its length.
class JobCopy {
public:
    void Start(pappl_job_t* job);
    void Add(const void* bytes, std::size_t length);
    void Keep();

private:
    int printer_id_ = 0;
    int job_id_ = 0;
    std::size_t length_ = 0;
    std::string bytes_;
};

// How a page becomes a label (label_options.cpp): the reduction to one bit
// for the print content and quality and the document's format; the
// printer's cut/peel switch for its label mode (none, the cutter, the peel-off
// sensor); the media sensing of the media type and tracking (K_Set_Sensor_Mode).
inline constexpr int kCutPeelNone = 0, kCutPeelCutter = 1, kCutPeelPeel = 4;
struct Sensing {
    char type;
    int continuous_length;
};
Reduction ChooseReduction(pappl_content_t content, ipp_quality_t quality, const char* format);
int CutPeel(pappl_label_mode_t mode);
Sensing ChooseSensing(const pappl_media_col_t& media);
// The state saved to the file path, every printer's label mode one it has first.
bool SaveState(pappl_system_t* system, void* path);

// DNS-SD registration (dnssd.cpp): wanted unless the setting is 0, off, no
// or false; turned off for the system and every printer created after.
bool DnsSdWanted(const char* setting);
void TurnDnsSdOff(pappl_system_t* system);
void ApplyDnsSd(pappl_printer_t* printer);

// PAPPL's own definition of a function of PAPPL's the program stands in for
// (job_threads.cpp, overrides.cpp); the program stops when PAPPL has none.
void* PapplNext(const char* name);

// Attributes beyond PAPPL's own and the identify action (printer_attributes.cpp).
void AddPrinterAttributes(ipp_t** attrs);
void PrinterCreated(pappl_printer_t* printer, void* data);
void IdentifyPrinter(pappl_printer_t* printer, pappl_identify_actions_t actions, const char* message);

// The file a printer's page picture is written to for the library to
// download ("" when it cannot be had), named so that the graphic is LQRXPAGE
// (page_files.cpp).
inline constexpr const char* kPagePictureFile = "LQRXPAGE.img";
std::string PagePicturePath(pappl_printer_t* printer);
// Removes the page pictures and their folders (when the server has ended).
void RemovePagePictures();

}  // namespace lqrxapp
