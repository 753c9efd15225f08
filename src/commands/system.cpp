// Printer system commands: system settings, the printer's serial port and
// the clearing of its memory modules. All of them are led by STX and go to
// the job buffer, except the zero line of K_Set_Syssetting, which belongs to
// the label header.
#include "frame/field_record.h"

using namespace lqrx;

namespace {

constexpr Export kSetSyssetting{"K_Set_Syssetting()"};
constexpr Export kSetPrncomport{"K_Set_Prncomport()"};
constexpr Export kClearMemory{"K_Clear_Memory()"};
constexpr Export kClearMemoryEx{"K_Clear_MemoryEx()"};
constexpr Export kSetFlashMemory{"K_Set_FlashMemory()"};

constexpr std::string_view kClearModuleB = "\x02qB\r\n";

// Queues a fixed system command; failures of the job buffer are passed on.
int Queue(std::string_view command) {
    return AppendToJob(command.data(), static_cast<uint32_t>(command.size()));
}

// For the commands that return nothing: without a job, message 101 alone.
void QueueOrRefuse(const Export& ex, std::string_view command) {
    if (Job().HasJob()) Queue(command);
    else ex.RefuseNoJob(0);
}

}  // namespace

extern "C" {

// The five settings are handled in order and each line is queued as soon as
// its setting has passed: a refused setting leaves the lines of the earlier
// ones queued. 0 leaves a setting as it is (9 for cut_peel).
LQRX_API int LQRX_CALL K_Set_Syssetting(int transfer, int cut_peel, int length, int zero, int pause) {
    kSetSyssetting.Trace()
        .Int("transfer", transfer)
        .Int("cut_peel", cut_peel)
        .Int("length", length)
        .Int("zero", zero)
        .Int("pause", pause);
    if (int rc = kSetSyssetting.RequireJob(LQRX_SYSSETTING_TRANSFER)) return rc;
    int rc = 0;

    if (!InRange(transfer, 0, 2))
        return kSetSyssetting.RefuseRange(LQRX_SYSSETTING_TRANSFER, "transfer", transfer, 0, 2);
    if (transfer == 1) rc = Queue("\x02KI70\r\n");
    if (transfer == 2) rc = Queue("\x02KI71\r\n");
    if (rc) return rc;

    if (cut_peel != 0 && cut_peel != 1 && cut_peel != 4 && cut_peel != 9)
        return kSetSyssetting.Refuse(LQRX_SYSSETTING_CUT_PEEL, "cut_peel %d is not 0, 1, 4 or 9", cut_peel);
    if (cut_peel != 9) {
        Line line;
        line.Put('\x02').Put('V').Digit(cut_peel).Crlf();
        if ((rc = kSetSyssetting.ToJob(line, LQRX_SYSSETTING_CUT_PEEL))) return rc;
    }

    if (!InRange(length, 0, 1200))
        return kSetSyssetting.RefuseRange(LQRX_SYSSETTING_LENGTH, "length", length, 0, 1200);
    if (length != 0) {
        Line line;
        line.Put('\x02').Put('M').Pad4(length).Crlf();
        if ((rc = kSetSyssetting.ToJob(line, LQRX_SYSSETTING_LENGTH))) return rc;
    }

    if (!InRange(zero, 0, 1)) return kSetSyssetting.RefuseRange(LQRX_SYSSETTING_ZERO, "zero", zero, 0, 1);
    if (zero == 1) {
        Line line;
        line.Put("z\r\n");
        if ((rc = kSetSyssetting.ToHeader(line, LQRX_SYSSETTING_ZERO))) return rc;
    }

    if (!InRange(pause, 0, 2)) return kSetSyssetting.RefuseRange(LQRX_SYSSETTING_PAUSE, "pause", pause, 0, 2);
    if (pause == 1) rc = Queue("\x02J\r\n");
    if (pause == 2) rc = Queue("\x02j\r\n");
    return rc;
}

// baud is the printer's code of a rate (0..9); parity 0 none, 1 even, 2 odd.
LQRX_API int LQRX_CALL K_Set_Prncomport(int baud, int parity, int data, int stop) {
    kSetPrncomport.Trace().Int("baud", baud).Int("parity", parity).Int("data", data).Int("stop", stop);
    constexpr int kCode = LQRX_SET_PRNCOMPORT_ARGUMENT;
    if (!InRange(baud, 0, 9)) return kSetPrncomport.RefuseRange(kCode, "baud", baud, 0, 9);
    if (!InRange(parity, 0, 2)) return kSetPrncomport.RefuseRange(kCode, "parity", parity, 0, 2);
    if (!InRange(data, 7, 8)) return kSetPrncomport.RefuseRange(kCode, "data", data, 7, 8);
    if (!InRange(stop, 1, 2)) return kSetPrncomport.RefuseRange(kCode, "stop", stop, 1, 2);
    static constexpr char kParity[] = {'N', 'E', 'O'};
    Line line;
    line.Put('\x02').Put("KI9").Digit(baud).Digit(data).Put(kParity[parity]).Digit(stop).Crlf();
    return kSetPrncomport.ToJob(line, LQRX_SET_PRNCOMPORT_ARGUMENT);
}

LQRX_API void LQRX_CALL K_Clear_Memory(void) {
    kClearMemory.Trace();
    QueueOrRefuse(kClearMemory, kClearModuleB);
}

// nMode 0 clears module C, 1 module A, 2 module B; other values do nothing.
LQRX_API void LQRX_CALL K_Clear_MemoryEx(int nMode) {
    kClearMemoryEx.Trace().Int("nMode", nMode);
    static constexpr std::string_view kCommands[] = {"\x02qC\r\n", "\x02qA\r\n", kClearModuleB};
    if (!InRange(nMode, 0, 2)) return;
    QueueOrRefuse(kClearMemoryEx, kCommands[nMode]);
}

// Writes no trace record. 1 clears module B; 0 and 2 leave the memory alone.
LQRX_API int LQRX_CALL K_Set_FlashMemory(int nMode) {
    if (!InRange(nMode, 0, 2))
        return kSetFlashMemory.RefuseRange(LQRX_SET_FLASH_MEMORY_ARGUMENT, "nMode", nMode, 0, 2);
    if (nMode != 1) return LQRX_OK;
    if (int rc = kSetFlashMemory.RequireJob(LQRX_SET_FLASH_MEMORY_ARGUMENT)) return rc;
    return Queue(kClearModuleB);
}

}  // extern "C"
