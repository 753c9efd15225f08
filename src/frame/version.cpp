// The frame's own exports: the error-message switch and the version.
#include <cstdio>

#include "frame/export.h"

using namespace lqrx;

namespace {
constexpr Export kDebugDialog{"K_Set_DebugDialog()"};
constexpr Export kVersion{"K_Get_DLL_Version()"};
constexpr Export kVersionA{"K_Get_DLL_VersionA()"};
constexpr char kVersionCaption[] = "Dynamic Link Library for LQRX";

// "Version: 4.10 QV" for 410.
void FormatVersion(char* out, std::size_t room) {
    // The remainder is padded to two digits, so 405 reads "4.05" and not "4.5".
    int version = Job().LibraryVersion;
    std::snprintf(out, room, "Version: %d.%02d QV", version / 100, version % 100);
}

// ShowText does not ask for the error-message switch, so the version box appears even while error
// messages are off.
void ShowVersion(const char* text) { ShowText(LQRX_MSG_VERSION, kVersionCaption, text, Icon::Information); }
}  // namespace

extern "C" {

LQRX_API int LQRX_CALL K_Set_DebugDialog(int nEnable) {
    kDebugDialog.Trace().Int("nEnable", nEnable);
    // As unsigned, a negative value becomes a very large one, so this single comparison refuses
    // both -1 and 2.
    if (static_cast<unsigned>(nEnable) > 1) {
        char detail[kMaxDetail + 1];
        FormatDetail(detail, kDebugDialog.caption(), "nEnable %d is not 0 or 1", nEnable);
        // Reported unconditionally, because the switch may be off at the very moment a bad value
        // is passed for it.
        ReportAlways(LQRX_MSG_ARGUMENT, kDebugDialog.caption(), Icon::Warning, detail);
        return LQRX_DEBUG_DIALOG_ARGUMENT;
    }
    // Reached only with 0 or 1, so a refused call leaves the switch as it was; MessagesShown reads
    // it from the calling thread's job.
    Job().ErrorDialogSwitch = nEnable;
    return LQRX_OK;
}

LQRX_API int LQRX_CALL K_Get_DLL_VersionA(int nShowMessage) {
    kVersionA.Trace().Int("nShowMessage", nShowMessage);
    if (static_cast<unsigned>(nShowMessage) > 1) return kVersionA.RefuseRange(0, "nShowMessage", nShowMessage, 0, 1);
    if (nShowMessage == 1) {
        char text[32];
        FormatVersion(text, sizeof text);
        ShowVersion(text);
    }
    return Job().LibraryVersion;
}

LQRX_API const char* LQRX_CALL K_Get_DLL_Version(int nShowMessage) {
    kVersion.Trace().Int("nShowMessage", nShowMessage);
    if (static_cast<unsigned>(nShowMessage) > 1) {
        kVersion.RefuseRange(0, "nShowMessage", nShowMessage, 0, 1);
        return nullptr;
    }
    JobState& job = Job();
    // The text is kept in the job because the caller receives a pointer to it, which a local
    // buffer would not outlive. The next call on the same job writes over it.
    FormatVersion(job.VersionText, sizeof job.VersionText);
    if (nShowMessage == 1) ShowVersion(job.VersionText);
    return job.VersionText;
}

}  // extern "C"
