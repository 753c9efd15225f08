// DNS-SD registration, on unless turned off (-o dnssd=off or LQRX_DNSSD=0):
// PAPPL registers the system and every printer that has a DNS-SD name, so
// with registration off none of them keeps one (a printer reports an empty
// printer-dns-sd-name then).
#include <atomic>
#include <cstring>

#include "app.h"

namespace lqrxapp {
namespace {

std::atomic<bool> g_dnssd_off{false};

}  // namespace

bool DnsSdWanted(const char* setting) {
    if (setting == nullptr) return true;
    for (const char* off : {"0", "off", "no", "false"})
        if (std::strcmp(setting, off) == 0) return false;
    return true;
}

void TurnDnsSdOff(pappl_system_t* system) {
    g_dnssd_off = true;
    papplSystemSetDNSSDName(system, nullptr);
}

void ApplyDnsSd(pappl_printer_t* printer) {
    if (g_dnssd_off) papplPrinterSetDNSSDName(printer, nullptr);
}

}  // namespace lqrxapp
