// The reference device context of the job.
#include "graphics/reference_device.h"

#include "frame/export.h"
#include "platform/device_context.h"

namespace lqrx {

int On_CreatePrinterDC() {
    JobState& job = Job();
    if (job.PrinterDC) return LQRX_PRINTER_DC_SECOND;
    job.PrinterDCSupplied = 0;
    KDeviceContext* dc = platform::CreateReferenceDevice();
    if (!dc) {
        ReportWhy(LQRX_MSG_PRINTER_DC, "On_CreatePrinterDC()", Icon::Warning, "%s",
                  "the reference device for measuring text cannot be made");
        return LQRX_PRINTER_DC_FIRST;
    }
    job.PrinterDC = dc;
    job.PrinterDCRelease = platform::ReleaseReferenceDevice;
    return LQRX_OK;
}

}  // namespace lqrx

extern "C" LQRX_API int LQRX_CALL K_Set_PrinterDC(void* dc) {
    lqrx::JobState& job = lqrx::Job();
    // A device of the library's own that is replaced is given back now, so
    // that the closing of the job cannot release the application's one.
    if (job.PrinterDC && !job.PrinterDCSupplied && job.PrinterDC != dc) lqrx::ReleasePrinterDC();
    job.PrinterDC = dc;
    if (!dc) return 0;
    job.PrinterDCSupplied = 1;
    return 1;
}
