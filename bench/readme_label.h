// The README's label: 20 text fields, 4 barcodes and 2 boxes (26 field
// records), composed on the calling thread's current job.
#pragma once

#include "lqrx.h"

namespace benchlabel {

constexpr int kFieldsPerLabel = 26;

inline void ComposeLabel() {
    static const char* const kTexts[] = {"Article", "0012345", "Lot 7", "Best before 2027-01-31"};
    for (int i = 0; i < 20; ++i)
        K_Prn_Text(20 + i * 10, 30 + i * 40, 1 + i % 4, i % 9, 0, 1 + i % 3, 1 + i % 2, i == 1 ? 'A' : 'N', 1,
                   kTexts[i % 4]);
    K_Prn_Barcode(300, 50, 1, 'B', 1, 3, 100, 'N', 0, "01234567890");
    K_Prn_Barcode(300, 200, 1, 'E', 2, 4, 80, 'N', 0, "CODE39-TEXT");
    K_Prn_Barcode(300, 350, 1, 'F', 1, 3, 100, 'N', 0, "012345678901");
    K_Prn_Barcode(300, 500, 1, 'D', 2, 5, 60, 'A', 1, "20260001");
    K_Draw_Box('N', 0, 0, 800, 600, 4, 4);
    K_Draw_Box('A', 10, 10, 780, 580, 2, 2);
}

}  // namespace benchlabel
