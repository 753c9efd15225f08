// lqrx-printer-app: an IPP Everywhere printer application for LQRX label
// printers. One program runs the server ("server") and the sub-commands of
// PAPPL's main loop (add, delete, devices, drivers, printers, jobs, submit,
// cancel, options, status, shutdown).
//
// Every page of a raster document (PWG or Apple raster, and the PNG and JPEG
// pictures PAPPL turns into raster) becomes one label: the page reduced to
// one bit, downloaded as a graphic and printed through the library's calls
// on a job object of the library whose writer writes to the printer's
// device. Copies are the label quantity; the graphic goes out once. Raw LQRX
// (application/vnd.lqrx) goes to the device untouched.
#include <pappl/pappl.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app.h"
#include "lqrx.h"

using namespace lqrxapp;

namespace {

void LogMessage(int message_id, const char* caption, const char* text, int, void*) {
    std::fprintf(stderr, "lqrx-printer-app: library message %d: %s: %s\n", message_id, caption ? caption : "",
                 text ? text : "");
}

// A printer made (added, or loaded from the state): its attributes and its pages.
void PrinterMade(pappl_printer_t* printer, void* data) {
    PrinterCreated(printer, data);
    AddPrinterPages(printer, data);
}

std::string OptionOrEnv(int num_options, cups_option_t* options, const char* option, const char* env,
                        const char* fallback) {
    if (const char* v = cupsGetOption(option, num_options, options)) return v;
    if (const char* v = std::getenv(env); v != nullptr && *v) return v;
    return fallback;
}

std::string& g_state_file = *new std::string;  // never destroyed: PAPPL saves to it to the end

pappl_system_t* SystemCallback(int num_options, cups_option_t* options, void*) {
    // The state folder: -o state-directory=DIR or LQRX_PRINTER_APP_STATE.
    const std::string dir = OptionOrEnv(num_options, options, "state-directory", "LQRX_PRINTER_APP_STATE",
                                        "/var/lib/lqrx-printer-app");
    const std::string port_text = OptionOrEnv(num_options, options, "server-port", "LQRX_PRINTER_APP_PORT", "8631");
    const std::string listen = OptionOrEnv(num_options, options, "listen-hostname", "LQRX_PRINTER_APP_LISTEN",
                                           "localhost");
    const std::string log_file = OptionOrEnv(num_options, options, "log-file", "LQRX_PRINTER_APP_LOG", "-");
    char* end = nullptr;
    const long port = std::strtol(port_text.c_str(), &end, 10);
    if (end == port_text.c_str() || *end != '\0' || port < 1 || port > 65535) {
        std::fprintf(stderr, "lqrx-printer-app: bad server-port \"%s\"\n", port_text.c_str());
        return nullptr;
    }
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        std::fprintf(stderr, "lqrx-printer-app: cannot create %s: %s\n", dir.c_str(), std::strerror(errno));
        return nullptr;
    }
    const std::string spool = dir + "/spool";
    if (mkdir(spool.c_str(), 0700) != 0 && errno != EEXIST) return nullptr;
    pappl_system_t* system = papplSystemCreate(
        PAPPL_SOPTIONS_MULTI_QUEUE | PAPPL_SOPTIONS_WEB_INTERFACE | PAPPL_SOPTIONS_NO_TLS, "LQRX Printer App",
        int(port), "_print,_universal", spool.c_str(), log_file.c_str(), PAPPL_LOGLEVEL_INFO, nullptr, false);
    if (system == nullptr) return nullptr;
    if (!papplSystemAddListeners(system, listen.c_str())) {
        std::fprintf(stderr, "lqrx-printer-app: cannot listen on %s port %ld\n", listen.c_str(), port);
        papplSystemDelete(system);
        return nullptr;
    }
    // DNS-SD registration: -o dnssd=off or LQRX_DNSSD=0 turns it off.
    if (!DnsSdWanted(OptionOrEnv(num_options, options, "dnssd", "LQRX_DNSSD", "on").c_str())) TurnDnsSdOff(system);
    papplSystemAddMIMEFilter(system, "image/png", kFormat, PrintPng, nullptr);
    papplSystemAddMIMEFilter(system, "image/jpeg", kFormat, PrintJpeg, nullptr);
    papplSystemSetPrinterDrivers(system, NumDrivers(), Drivers(), nullptr, PrinterMade, DriverCallback, nullptr);
    AddWebInterface(system);
    g_state_file = dir + "/state";
    papplSystemLoadState(system, g_state_file.c_str());
    papplSystemSetSaveCallback(system, SaveState, const_cast<char*>(g_state_file.c_str()));
    return system;
}

}  // namespace

int main(int argc, char* argv[]) {
    K_Set_MessageSink(LogMessage, nullptr);
    RegisterDeviceSchemes();
    if (const int status = DevicesCommand(argc, argv); status >= 0) return status;
    const int status = papplMainloop(argc, argv, LQRX_PRINTER_APP_VERSION, nullptr, NumDrivers(), Drivers(), nullptr,
                                     DriverCallback, nullptr, nullptr, SystemCallback, nullptr, nullptr);
    RemovePagePictures();
    return status;
}
