// What driverless clients ask of a printer beyond the attributes PAPPL builds
// from the driver's data, and the printer's identify action.
#include <unistd.h>

#include <cstdio>

#include "app.h"
#include "lqrx.h"
#include "overrides.h"

namespace lqrxapp {
namespace {

int LQRX_CALL WriteIdentify(void* user, unsigned short, const unsigned char* bytes, unsigned int length) {
    const ssize_t n = papplDeviceWrite(static_cast<pappl_device_t*>(user), bytes, length);
    return n < 0 ? 0 : int(n);
}

}  // namespace

void AddPrinterAttributes(ipp_t** attrs) {
    if (attrs == nullptr) return;
    if (*attrs == nullptr) *attrs = ippNew();
    // A bi-level printer renders no colour: the client's choice is all there is.
    ippAddString(*attrs, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "print-rendering-intent-default", nullptr, "auto");
    ippAddString(*attrs, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "print-rendering-intent-supported", nullptr, "auto");
    // One-sided labels: a back side is never drawn.
    ippAddString(*attrs, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "pwg-raster-document-sheet-back", nullptr, "normal");
    // Get-Printer-Supported-Values answers with the supported values, never
    // with preferred ones.
    ippAddBoolean(*attrs, IPP_TAG_PRINTER, "preferred-attributes-supported", 0);
    // Page overrides (labels.cpp): a page's darkness, reduction and copies.
    ippAddStrings(*attrs, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "overrides-supported",
                  int(sizeof kOverridesSupported / sizeof *kOverridesSupported), nullptr, kOverridesSupported);
}

// A printer as PAPPL creates or loads it: its DNS-SD name, and a thermal
// transfer printer's ribbon, of a level the printer does not tell (a direct
// thermal printer consumes nothing but its labels, which are no marker
// supply). What a printer's status answers set later stays.
void PrinterCreated(pappl_printer_t* printer, void*) {
    ApplyDnsSd(printer);
    pappl_pr_driver_data_t data;
    papplPrinterGetDriverData(printer, &data);
    const auto* info = static_cast<const DriverInfo*>(data.extension);
    if (info == nullptr || !info->thermal_transfer || papplPrinterGetSupplies(printer, 0, nullptr) > 0) return;
    pappl_supply_t ribbon{};
    ribbon.color = PAPPL_SUPPLY_COLOR_BLACK;
    std::snprintf(ribbon.description, sizeof ribbon.description, "Ribbon");
    ribbon.is_consumed = true;
    ribbon.level = -1;
    ribbon.type = PAPPL_SUPPLY_TYPE_INK_RIBBON;
    papplPrinterSetSupplies(printer, 1, &ribbon);
}

// The printer prints one blank label: its feed is heard and the label seen.
// (A feed alone would wait in the job for a label to go out with.)
// A printer busy with a job (its device open) is left alone.
void IdentifyPrinter(pappl_printer_t* printer, pappl_identify_actions_t, const char*) {
    pappl_device_t* device = papplPrinterOpenDevice(printer);
    if (device == nullptr) {
        papplLogPrinter(printer, PAPPL_LOGLEVEL_INFO, "Not identified: the printer is busy.");
        return;
    }
    LqrxJob* job = K_Job_New();
    if (job != nullptr) {
        LqrxJob* previous = K_Job_Select(job);
        if (K_CreatePrnWriter(WriteIdentify, device) == 0) {
            K_Print_Out(1, 1, 1, 1);
            K_ClosePrn();
        }
        K_Job_Select(previous);
        K_Job_Free(job);
    }
    papplDeviceFlush(device);
    papplPrinterCloseDevice(printer);
}

}  // namespace lqrxapp
