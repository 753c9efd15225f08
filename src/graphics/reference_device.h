// The reference device context every host-side surface is made against, and
// the byte-column width of such a surface.
#pragma once

namespace lqrx {

// 0, 3000 (message 400: no device could be made) or 3002 (PrinterDC is set
// already, no message). Only called while PrinterDC is null.
int On_CreatePrinterDC();

// R(v): v rounded up to the next multiple of 8; an empty width (0) gives 8,
// one white byte column.
inline int RoundUpToByte(int v) { return v <= 0 ? 8 : (v + 7) & ~7; }

}  // namespace lqrx
