/* Opens the file port, prints one label and says where the stream went.
   Usage: print_label [output file]   (default: label.lqrx; "-" is standard output) */
#include <stdio.h>
#include <string.h>

#include "lqrx.h"

int main(int argc, char** argv) {
    const char* out = argc > 1 ? argv[1] : "label.lqrx";
    static const char greeting[] = "\x02" "m\r\n";  /* queued ahead of the label */
    int rc = K_CreatePrn(0, out);
    if (rc != 0) {
        fprintf(stderr, "print_label: cannot open %s (code %d)\n", out, rc);
        return 1;
    }
    K_WriteData(0, (const unsigned char*)greeting, (unsigned)strlen(greeting));
    rc = K_Print_Out(1, 1, 2, 1);
    K_ClosePrn();
    if (rc != 0) {
        fprintf(stderr, "print_label: printing failed (code %d)\n", rc);
        return 1;
    }
    if (strcmp(out, "-") != 0) fprintf(stderr, "print_label: the LQRX stream of one label went to %s\n", out);
    return 0;
}
