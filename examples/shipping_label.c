/* Prints a sample shipping label: text in the printer's own fonts, a line of
   TrueType text, a Code 128 barcode, a QR Code, a box and a picture.
   Usage: shipping_label [destination] [picture]
     destination: a file (default shipping_label.lqrx, "-" is standard output),
                  or HOST:PORT of a network printer such as lqrx-render --listen
     picture:     a BMP file (default parcel.bmp beside this program's source) */
#include <stdio.h>
#include <string.h>

#include "lqrx.h"

#ifndef SAMPLE_PICTURE
#define SAMPLE_PICTURE "parcel.bmp"
#endif

/* Stops at the first call that fails and says which. */
static int failed(const char* what, int rc) {
    if (rc != 0) fprintf(stderr, "shipping_label: %s failed (code %d)\n", what, rc);
    return rc != 0;
}

int main(int argc, char** argv) {
    const char* out = argc > 1 ? argv[1] : "shipping_label.lqrx";
    const char* picture = argc > 2 ? argv[2] : SAMPLE_PICTURE;
    /* A destination with a colon and no directory separator is a network printer. */
    const int network = strchr(out, ':') != NULL && strchr(out, '/') == NULL;
    int rc = K_CreatePrn(network ? 13 : 0, out);
    if (rc != 0) {
        fprintf(stderr, "shipping_label: cannot open %s (code %d)\n", out, rc);
        return 1;
    }
    if (failed("K_Set_LabelVer", K_Set_LabelVer(600)) ||  /* a 4 x 6 inch label */
        failed("K_Draw_Box", K_Draw_Box('N', 10, 10, 792, 1190, 4, 4)) ||
        failed("K_Get_Graphic_ColorBMP", K_Get_Graphic_ColorBMP(30, 30, 1, 'B', picture)) ||
        failed("K_Prn_Text_TrueType",
               K_Prn_Text_TrueType(220, 40, 56, "DejaVu Sans", 1, 700, 0, 0, 0, "TITLE", "Express Parcel", 1)) ||
        failed("K_Draw_Line", K_Draw_Line('N', 10, 130, 792, 4)) ||
        failed("K_Prn_Text", K_Prn_Text(40, 160, 1, 2, 0, 1, 1, 'N', 0, "FROM: LQRX LABS, 1 PRINTER WAY")) ||
        failed("K_Prn_Text", K_Prn_Text(40, 230, 1, 3, 0, 1, 1, 'N', 0, "SHIP TO:")) ||
        failed("K_Prn_Text", K_Prn_Text(40, 280, 1, 4, 0, 1, 1, 'N', 0, "JANE DOE")) ||
        failed("K_Prn_Text", K_Prn_Text(40, 330, 1, 4, 0, 1, 1, 'N', 0, "42 HARBOUR ROAD")) ||
        failed("K_Prn_Text", K_Prn_Text(40, 380, 1, 4, 0, 1, 1, 'N', 0, "PORTSMOUTH PO1 2AB")) ||
        failed("K_Draw_Line", K_Draw_Line('N', 10, 450, 792, 4)) ||
        failed("K_Prn_Barcode", K_Prn_Barcode(60, 490, 1, 'E', 3, 6, 160, 'N', 0, "SHIP00012345")) ||
        failed("K_Bar2d_QR_A",
               K_Bar2d_QR_A(520, 760, 1, '8', 0, 'N', 0, "https://example.invalid/track/SHIP00012345")) ||
        failed("K_Prn_Text", K_Prn_Text(40, 760, 1, 3, 0, 1, 1, 'N', 0, "WEIGHT 2.4 KG")) ||
        failed("K_Prn_Text", K_Prn_Text(40, 810, 1, 3, 0, 1, 1, 'N', 0, "PARCEL 1 OF 1")) ||
        failed("K_Prn_Text", K_Prn_Text(40, 1100, 1, 1, 0, 1, 1, 'N', 0, "Printed by liblqrx")) ||
        failed("K_Print_Out", K_Print_Out(1, 1, 1, 1))) {
        K_ClosePrn();
        return 1;
    }
    K_ClosePrn();
    if (strcmp(out, "-") != 0) fprintf(stderr, "shipping_label: the label's LQRX stream went to %s\n", out);
    return 0;
}
