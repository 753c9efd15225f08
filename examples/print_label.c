/* Opens the file port, prints one label with a line of text and says where
   the stream went.
   Usage: print_label [output file]   (default: label.lqrx; "-" is standard output) */
#include <stdio.h>
#include <string.h>

#include "lqrx.h"

int main(int argc, char** argv) {
    const char* out = argc > 1 ? argv[1] : "label.lqrx";
    static const char metric[] = "\x02" "m\r\n"; /* STX m: positions in tenths of a millimetre */
    int rc = K_CreatePrn(0, out);
    if (rc != 0) {
        fprintf(stderr, "print_label: cannot open %s (code %d)\n", out, rc);
        return 1;
    }
    /* Queued ahead of the label. */
    rc = K_WriteData(0, (const unsigned char*)metric, (unsigned)strlen(metric));
    /* Resident font 2 at 5 mm from the left, 3 mm from the top, upright, not magnified. */
    if (rc == 0) rc = K_Prn_Text(50, 30, 1, 2, 0, 1, 1, 'N', 0, "Hello from liblqrx");
    if (rc == 0) rc = K_Print_Out(1, 1, 1, 1); /* width and height 1 (the size record), one copy, amount 1 */
    K_ClosePrn();
    if (rc != 0) {
        fprintf(stderr, "print_label: printing failed (code %d)\n", rc);
        return 1;
    }
    if (strcmp(out, "-") != 0) fprintf(stderr, "print_label: one label printed; its LQRX stream went to %s\n", out);
    return 0;
}
