// lqrx-printer-app: what its parts share.
#pragma once

#include <pappl/pappl.h>

#include <cstddef>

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

}  // namespace lqrxapp
