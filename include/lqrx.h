/*
 * lqrx.h - liblqrx, a library that drives LQRX label printers.
 *
 * The library keeps one print job per process and takes no handles. An
 * application opens a port (K_CreatePrn, K_CreatePort), places objects on a
 * label, prints it (K_Print_Out) and closes the port (K_ClosePrn). Every call
 * returns an int status: 0 for success, otherwise a code of the call's own
 * block (the registry below).
 *
 * Rules that hold for every export:
 *  - Strings are NUL-terminated; the library only reads them and keeps no
 *    reference after the call unless the function says so.
 *  - A call that is refused changes nothing: no buffer is written.
 *  - Commands that place something on the label or queue data for the printer
 *    need an open job. Without one (before the first open, after K_ClosePrn,
 *    or after an open that failed before the buffers were allocated) they
 *    return their own argument error (message 101) and change nothing.
 *  - A record that would not fit its buffer (a line of LQRX_LINE_BUFFER_SIZE
 *    bytes with its NUL, a label header of LQRX_LABEL_HEADER_SIZE bytes,
 *    LQRX_FIELD_BUFFER_SIZE bytes of field records per label) is refused with
 *    the call's argument error (message 101); nothing is appended.
 *  - Call the library from one thread at a time.
 *
 * Tracing: while the command log file exists (LQRX_COMMANDLOG, default
 * /tmp/commandlog.dat; the library never creates it) every traced call
 * appends a record of its arguments to it before doing its work. The library
 * looks for an absent file again at most once per millisecond of a monotonic
 * clock, so creating or deleting the file takes effect within a millisecond.
 */
#ifndef LQRX_H
#define LQRX_H

#if defined(_WIN32)
#  if defined(LQRX_BUILDING)
#    define LQRX_API __declspec(dllexport)
#  else
#    define LQRX_API __declspec(dllimport)
#  endif
#  if defined(_M_IX86) || defined(__i386__)
#    define LQRX_CALL __stdcall
#  else
#    define LQRX_CALL
#  endif
#else
#  define LQRX_API __attribute__((visibility("default")))
#  define LQRX_CALL
#endif

/* ------------------------------------------------------------------------
 * Registry: status codes, message ids and limits. The numbers are part of
 * the interface and never change.
 * ------------------------------------------------------------------------ */

/* Status codes, in the order of their blocks. Each export owns a block;
   internal steps that report in their own name own codes from 3000. */
enum LqrxStatus {
    LQRX_OK = 0,

    /* K_Print_Out, K_Print_Form, K_WriteData: the port took fewer bytes than
       were sent. The job is kept and goes out with the next print. */
    LQRX_SHORT_WRITE = 1000,

    /* K_Bar2d_Maxi, K_Bar2d_Maxi_Ori */
    LQRX_MAXI_ARGUMENT = 2001,
    LQRX_MAXI_MODE_A_NOT_NUMERIC = 2002,
    LQRX_MAXI_MODE_C_NOT_NUMERIC = 2003,
    LQRX_MAXI_MODE = 2004,
    /* K_Bar2d_DataMatrix */
    LQRX_DATAMATRIX_ARGUMENT = 2005,
    LQRX_DATAMATRIX_NOT_NUMERIC = 2006,
    LQRX_DATAMATRIX_MODE = 2007,
    /* K_Bar2d_PDF417, K_Bar2d_PDF417_Ori */
    LQRX_PDF417_ARGUMENT = 2021,
    LQRX_PDF417_ROW = 2022,
    LQRX_PDF417_NORMAL = 2023,
    LQRX_PDF417_MODE_A_NOT_NUMERIC = 2024,
    LQRX_PDF417_MODE_C_NOT_NUMERIC = 2025,
    LQRX_PDF417_MODE = 2026,

    /* K_CreatePrn, K_CreatePort */
    LQRX_CREATEPRN_SELECTION = 2041,   /* selection outside 0..6 and 10..13 */
    LQRX_OPEN_NO_FIELD_BUFFER = 2042,  /* no memory for the field buffer */
    LQRX_OPEN_NO_PORT_LIBRARY = 2043,  /* the port library cannot be loaded */
    LQRX_OPEN_NO_LABEL_HEADER = 2045,  /* no memory for the label header */

    LQRX_DEL_GRAPHIC_ARGUMENT = 2061,
    LQRX_DRAW_BOX_ARGUMENT = 2081,
    LQRX_DRAW_BOX_MODE = 2082,
    LQRX_DRAW_DIAGONAL_ARGUMENT = 2101,
    LQRX_DRAW_ELLIPSE_ARGUMENT = 2121,
    LQRX_DRAW_LINE_ARGUMENT = 2141,
    LQRX_DRAW_LINE_MODE = 2142,

    /* K_Get_Graphic */
    LQRX_GET_GRAPHIC_ARGUMENT = 2161,
    LQRX_GET_GRAPHIC_OPEN = 2162,
    LQRX_GET_GRAPHIC_FORMAT = 2163,
    LQRX_GET_GRAPHIC_MEMORY = 2164,
    /* K_Get_Graphic_ColorBMP, K_Get_Graphic_ColorBMPEx, K_Get_Graphic_ColorBMP_HBitmap */
    LQRX_COLOR_BMP_ARGUMENT = 2181,
    LQRX_COLOR_BMP_FORMAT = 2182,
    /* K_Get_Graphic_ColorBMP_Mem */
    LQRX_COLOR_BMP_MEM_ARGUMENT = 2201,
    LQRX_COLOR_BMP_MEM_FORMAT = 2202,

    /* K_Initial_Setting */
    LQRX_INITIAL_SETTING_ARGUMENT = 2221,
    LQRX_INITIAL_SETTING_OPEN = 2222,
    LQRX_INITIAL_SETTING_MEMORY = 2223,

    LQRX_LOAD_GRAPHIC_ARGUMENT = 2241,
    LQRX_OPEN_CHINESE_FONT_ARGUMENT = 2261,

    /* K_Print_Form */
    LQRX_PRINT_FORM_ARGUMENT = 2281,
    LQRX_PRINT_FORM_COMMAS = 2282,

    /* K_Print_Out */
    LQRX_PRINT_OUT_ARGUMENT = 2301,

    /* K_Prn_Barcode: 2342..2366 are the data rules of the type letters */
    LQRX_PRN_BARCODE_ARGUMENT = 2341,
    LQRX_PRN_BARCODE_DATA_FIRST = 2342,
    LQRX_PRN_BARCODE_DATA_LAST = 2366,
    LQRX_PRN_BARCODE_TYPE = 2367,
    LQRX_PRN_BARCODE_MODE_A_NOT_NUMERIC = 2368,
    LQRX_PRN_BARCODE_MODE_C_NOT_NUMERIC = 2369,
    LQRX_PRN_BARCODE_MODE = 2370,

    /* K_Prn_Text */
    LQRX_PRN_TEXT_ARGUMENT = 2381,
    LQRX_PRN_TEXT_MODE_A_NOT_NUMERIC = 2382,
    LQRX_PRN_TEXT_MODE_C_NOT_NUMERIC = 2383,
    LQRX_PRN_TEXT_MODE = 2384,
    /* K_Prn_Text_SoftFont, K_Make_SoftFont */
    LQRX_SOFT_FONT_FIRST = 2385,
    LQRX_SOFT_FONT_LAST = 2387,

    LQRX_PRN_TEXT_CHINESE_ARGUMENT = 2401,
    LQRX_TRUETYPE_ARGUMENT = 2421,     /* the TrueType text exports */

    LQRX_SET_BACKFEED_ARGUMENT = 2441,
    LQRX_SET_CUTTING_ARGUMENT = 2461,
    LQRX_SET_DARKNESS_ARGUMENT = 2481,
    LQRX_SET_FEED_ARGUMENT = 2501,

    /* K_Set_Form */
    LQRX_SET_FORM_ARGUMENT = 2521,
    LQRX_SET_FORM_OPEN = 2522,
    LQRX_SET_FORM_MEMORY = 2523,

    LQRX_SET_FLASH_MEMORY_ARGUMENT = 2541,
    LQRX_SET_MARGIN_ARGUMENT = 2561,
    LQRX_SET_PRNCOMPORT_ARGUMENT = 2581,
    LQRX_PRNCOMPORT_PC_ARGUMENT = 2601, /* K_Set_Prncomport_PC */
    LQRX_SET_SENSOR_MODE_CONTINUOUS = 2621,
    LQRX_SET_SENSOR_MODE_TYPE = 2622,
    LQRX_SET_SPEED_ARGUMENT = 2641,

    /* K_Set_Syssetting */
    LQRX_SYSSETTING_TRANSFER = 2661,
    LQRX_SYSSETTING_CUT_PEEL = 2662,
    LQRX_SYSSETTING_LENGTH = 2663,
    LQRX_SYSSETTING_ZERO = 2664,
    LQRX_SYSSETTING_PAUSE = 2665,

    LQRX_SET_LABEL_VER_ARGUMENT = 2670,
    LQRX_SET_UNIT_ARGUMENT = 2681,
    LQRX_DEBUG_DIALOG_ARGUMENT = 2685,  /* K_Set_DebugDialog */
    LQRX_SET_BMP_SAVE_ARGUMENT = 2687,
    LQRX_SET_LOGIC_ARGUMENT = 2689,
    LQRX_SET_GAP_ARGUMENT = 2690,
    LQRX_RSS_ARGUMENT = 2701,

    /* K_Bar2d_QR_M */
    LQRX_QR_M_ARGUMENT = 2721,
    LQRX_QR_M_NOT_NUMERIC = 2722,
    LQRX_QR_M_MODE = 2723,
    /* K_Bar2d_QR_A */
    LQRX_QR_A_ARGUMENT = 2731,
    LQRX_QR_A_NOT_NUMERIC = 2732,
    LQRX_QR_A_MODE = 2733,

    LQRX_WRITE_DATA_ARGUMENT = 2740,    /* K_WriteData */

    /* Internal steps, reporting in their own name */
    LQRX_PRINTER_DC_FIRST = 3000,       /* On_CreatePrinterDC: 3000, 3002 */
    LQRX_PRINTER_DC_SECOND = 3002,
    LQRX_CHINESE_FONT_NOT_OPEN = 3010,  /* On_DrawEtFont */
    LQRX_FONT_TO_GRAPHIC_FIRST = 3020,  /* On_FontToGraphic: 3020, 3021 */
    LQRX_FONT_TO_GRAPHIC_SECOND = 3021,
    LQRX_PATTERN_FIRST = 3030,          /* On_Get_Pattern */
    LQRX_PATTERN_BRUSH = 3031,
    LQRX_PATTERN_PEN = 3032,
    LQRX_BMP_OPEN = 3040,               /* On_ReadBMPFile, On_ConvertHBitmapToMonoBmp */
    LQRX_BMP_FILE_HEADER = 3041,
    LQRX_BMP_NOT_BMP = 3042,
    LQRX_BMP_HEADER_MEMORY = 3043,
    LQRX_BMP_INFO_HEADER = 3044,
    LQRX_BMP_OS2 = 3045,
    LQRX_BMP_PIXEL_MEMORY = 3046,
    LQRX_BMP_COLOUR_TABLE = 3047,
    LQRX_BMP_SEEK = 3048,
    LQRX_BMP_PIXELS = 3049,
    LQRX_BMP_DC = 3065,                 /* On_ConvertToMonoBmp, On_ConvertHBitmapToMonoBmp */
    LQRX_WRITE_TO_BUFFER_MEMORY = 3070, /* growth of the job or scratch buffer failed */

    /* Device enumeration and the USB and network opening exports */
    LQRX_ENUM_USB_EMPTY = 4001,
    LQRX_USB_DEVICE_NUMBER = 4002,
    LQRX_ENUM_NET_EMPTY = 4003,
    LQRX_NET_DEVICE_NUMBER = 4004
};

/* Message ids of the string table (English, Traditional and Simplified
   Chinese). They reach a message sink as message_id. */
enum LqrxMessage {
    LQRX_MSG_VERSION = 0,              /* the version box */
    LQRX_MSG_ARGUMENT = 101,           /* "The argument is error." */
    LQRX_MSG_MEMORY = 102,             /* "Memory allocation Fail." */
    LQRX_MSG_FILE_OPEN = 103,          /* "File open failed." */
    LQRX_MSG_FORM_NAME_COMMAS = 105,   /* two ',' in form_name */
    LQRX_MSG_NOT_NUMERIC = 106,        /* "The data argument must be numeric." */
    LQRX_MSG_PORT_OPEN = 115,          /* "The port open failed." */
    LQRX_MSG_UTF8_FORMAT = 201,        /* "UTF-8 data format is error!" */
    LQRX_MSG_NO_MATCHED_FORMAT = 202,  /* "No matched format!" */
    LQRX_MSG_SOFT_FONT = 203,          /* "DownLoad Font Making False!" */
    LQRX_MSG_PRINTER_DC = 400,         /* the default printer DC failed */
    LQRX_MSG_FONT_FILE = 401,          /* "The font file is error." */
    LQRX_MSG_BRUSH = 402,              /* the brush object failed */
    LQRX_MSG_PEN = 403,                /* the pen object failed */
    LQRX_MSG_OPENING_FILE = 404,       /* "Error opening file." */
    LQRX_MSG_READING_FILE = 405,       /* "Error reading file." */
    LQRX_MSG_NOT_BMP = 406,            /* "Not a recognised BMP format file." */
    LQRX_MSG_OS2_BMP = 407,            /* "OS/2 style BMPs Not Supported." */
    LQRX_MSG_DC = 408                  /* "The DC object is created failed." */
};

/* Icons of a message (the icon argument of a message sink). */
enum LqrxIcon {
    LQRX_ICON_INFORMATION = 1,
    LQRX_ICON_WARNING = 2,
    LQRX_ICON_ERROR = 3
};

/* Limits. */
enum LqrxLimit {
    LQRX_VERSION_NUMBER = 410,         /* version 4.10 */
    LQRX_LINE_BUFFER_SIZE = 2048,      /* one record, its NUL included */
    LQRX_LABEL_HEADER_SIZE = 1000,     /* header lines of one label */
    LQRX_FIELD_BUFFER_SIZE = 30000,    /* field records of one label */
    LQRX_MAX_AMOUNT = 99,              /* K_Print_Out amount */
    LQRX_MAX_COPIES = 9999             /* K_Print_Out copies */
};

#ifdef __cplusplus
extern "C" {
#endif

/* ------------------------------------------------------------------------
 * Messages, version
 * ------------------------------------------------------------------------ */

/* Receives every message of the library instead of the default display.
   message_id: the string-table id (0 for the version box); caption and text
   are UTF-8 and valid only during the call; icon: LQRX_ICON_*; user: the
   pointer given to K_Set_MessageSink. */
typedef void (*K_MessageSink)(int message_id, const char* caption, const char* text, int icon,
                              void* user);

/* Installs sink (with its user pointer) for all later messages. A null sink
   restores the default display: one line "caption: text" on standard error,
   without waiting for anybody. The message language follows the first of
   LANGUAGE, LC_ALL, LC_MESSAGES, LANG that is set: zh_TW or zh_HK give
   Traditional Chinese, zh_CN or zh_SG Simplified Chinese, anything else
   English. */
LQRX_API void LQRX_CALL K_Set_MessageSink(K_MessageSink sink, void* user);

/* Switches the library's error messages: nEnable 1 shows them (the
   initial state), 0 silences them. Result: 0, or 2685 (with message 101,
   shown even while messages are off) for any other value. */
LQRX_API int LQRX_CALL K_Set_DebugDialog(int nEnable);

/* Returns the version text "Version: 4.10 QV"; with nShowMessage 1 it is
   also shown as an information message. The text belongs to the library and
   stays valid until the next call. nShowMessage other than 0 or 1: message
   101 and a null result. */
LQRX_API const char* LQRX_CALL K_Get_DLL_Version(int nShowMessage);

/* Returns the version number 410 (4.10); with nShowMessage 1 the version text
   is also shown. nShowMessage other than 0 or 1: message 101 and 0. */
LQRX_API int LQRX_CALL K_Get_DLL_VersionA(int nShowMessage);

/* ------------------------------------------------------------------------
 * Opening and closing a job
 * ------------------------------------------------------------------------ */

/* Opens a job on port selection 0..6 or 10..13 of the port library
   (0: file, "-" for standard output; 1..3 parallel; 4..6 serial; 10 raw
   device; 11 USB; 12 print queue; 13 network "host[:port]"). filename is
   passed to the port library as it is (it may be null where the selection
   needs no name). Result: 0; 2041 for another selection; 2042 or 2045 when
   memory runs out; 2043 when the port library cannot be loaded; otherwise
   the port library's non-zero open result (message 115). */
LQRX_API int LQRX_CALL K_CreatePrn(int selection, const char* filename);

/* Opens a job by port type: 0 file (filename), 1 serial port number nPort,
   2 port selection nPort of K_CreatePrn, 3 raw device (filename), 4 USB
   (filename: device number or path), 5 network (filename: "host[:port]"),
   6 print queue (filename). Another type opens nothing and returns 0.
   Results as K_CreatePrn. */
LQRX_API int LQRX_CALL K_CreatePort(int nPortType, int nPort, const char* filename);

/* Closes the port and releases everything the job holds; whatever was not
   sent is discarded. Harmless without an open job. */
LQRX_API void LQRX_CALL K_ClosePrn(void);

/* Switches the port library's progress display (nShow 0 off, else on), now
   and at every later open. Result 0. */
LQRX_API int LQRX_CALL K_Set_ProcessDlg(int nShow);

/* Switches the port library's own error reports (nShow 0 off, else on).
   The library's messages are not affected. Result 0. */
LQRX_API int LQRX_CALL K_Set_ErrorDlg(int nShow);

/* Sets the port's read total constant (first) and write total constant
   (second), in milliseconds, for the next open. Initially 0 and 30000. */
LQRX_API void LQRX_CALL K_Set_CommTimeout(int first, int second);

/* Writes the two time-outs of K_Set_CommTimeout through first and second,
   each only when it is not null. */
LQRX_API void LQRX_CALL K_Get_CommTimeout(int* first, int* second);

/* Sets the host's serial port through the port library: baud index 0..15,
   byte size 0, 7 or 8, parity 0..2, stop bits 0..2, nDsr, nCts and nXonXoff
   0 or 1. Result: the port library's result (0 success), 2601 (message 101)
   for a value out of range, 2043 when the port library cannot be loaded. */
LQRX_API int LQRX_CALL K_Set_Prncomport_PC(int nBaudRate, int nByteSize, int nParity,
                                           int nStopBits, int nDsr, int nCts, int nXonXoff);

/* ------------------------------------------------------------------------
 * Printing and raw data
 * ------------------------------------------------------------------------ */

/* Closes the label and sends the whole job (queued data, label header,
   fields, trailer) in one write. width 1..2 and height 1..3 go to the size
   record, copies 1..9999 and amount 1..99 to the quantity and amount
   records. Result: 0; 1000 when the port took less than the whole job (the
   job is kept and sent again by the next print); 2301 (message 101) for a
   value out of range, without an open job, or when the size record does not
   fit the label header; 3070 when memory runs out (nothing changes). */
LQRX_API int LQRX_CALL K_Print_Out(int width, int height, int copies, int amount);

/* IsImmediate 0 queues length bytes of pbuf to go out ahead of the next
   label; otherwise they are written to the port at once (label number 1).
   Result: 0; 1000 when the port took fewer bytes; 2740 (message 101) for a
   null pbuf or, when queueing, without an open job; 3070 when memory runs
   out (nothing is queued). */
LQRX_API int LQRX_CALL K_WriteData(int IsImmediate, const unsigned char* pbuf, unsigned int length);

/* Reads up to length bytes from the port into pbuf, waiting up to
   dwTimeoutms milliseconds for them (at least one read is made). Never
   writes past length. Result: the number of bytes read; 0 (message 101) for
   a null pbuf. */
LQRX_API unsigned int LQRX_CALL K_ReadData(void* pbuf, unsigned int length, unsigned int dwTimeoutms);

/* Queues data to go out ahead of the next label: Type 0 the text Source,
   Type 1 the whole content of the file named Source. Result: 0; 2221
   (message 101) for another Type, a null or empty Source, or without an
   open job; 2222 (message 103) when the file cannot be opened or read; 2223
   (message 102, always shown) when memory runs out; 3070 when the job
   buffer cannot grow. */
LQRX_API int LQRX_CALL K_Initial_Setting(unsigned int Type, const char* Source);

/* ------------------------------------------------------------------------
 * Label commands: text, barcodes, lines and boxes, settings, system commands, forms
 * ------------------------------------------------------------------------ */
/* [commands] */

/* ------------------------------------------------------------------------
 * Two-dimensional symbols
 * ------------------------------------------------------------------------ */
/* [symbols] */

/* ------------------------------------------------------------------------
 * Pictures: graphic download
 * ------------------------------------------------------------------------ */
/* [pictures] */

/* ------------------------------------------------------------------------
 * TrueType text, diagonal lines and ellipses
 * ------------------------------------------------------------------------ */
/* [truetype] */

/* ------------------------------------------------------------------------
 * USB and network printers
 * ------------------------------------------------------------------------ */
/* [devices] */

/* The USB and network printer lists come from the port library. The
   application asks for a list's length, allocates that length plus one byte
   for the NUL, fetches the list, and then opens printer n (1 first, up to
   the count found by the last length call) or asks for its name and device
   path. The default port library separates the entries of a list with a
   line feed. */

/* Looks for USB printers: remembers their count for K_GetUSBDeviceInfo and
   K_CreateUSBPort and returns the length of their list (NUL not counted),
   0 when there is none. */
LQRX_API int LQRX_CALL K_GetUSBBufferLen(void);

/* Copies the USB printer list and its NUL into pbuf, which the application
   owns and which holds the length K_GetUSBBufferLen returned plus one byte.
   Result: 0, or 4001 when the list is empty or pbuf is null. */
LQRX_API int LQRX_CALL K_EnumUSB(void* pbuf);

/* Name and device path of USB printer nPort (1 first). *pDeviceNameLen and
   *pDevicePathLen give the room of pDeviceName and pDevicePath (NUL
   included); an item is written only when its room is larger than its
   length, and then its length (NUL not counted) replaces the room; otherwise
   buffer and length stay as they were. A null length pointer skips that item.
   Result: 0, or 4002 when nPort is not 1 to the count of the last
   K_GetUSBBufferLen. */
LQRX_API int LQRX_CALL K_GetUSBDeviceInfo(int nPort, char* pDeviceName, int* pDeviceNameLen,
                                          char* pDevicePath, int* pDevicePathLen);

/* As K_GetUSBBufferLen, for the network printers. */
LQRX_API int LQRX_CALL K_GetNetPrinterBufferLen(void);

/* As K_EnumUSB, for the network printers. Result: 0, or 4003. */
LQRX_API int LQRX_CALL K_EnumNetPrinter(void* pbuf);

/* Opens a job on USB printer nPort (1 first), as K_CreatePort with port type
   4 and nPort as decimal text. Result: 4002 when nPort is not 1 to the count
   of the last K_GetUSBBufferLen, otherwise the result of K_CreatePort. */
LQRX_API int LQRX_CALL K_CreateUSBPort(int nPort);

/* Opens a job on network printer nPort (1 first), as K_CreatePort with port
   type 5 and the connection text the port library gives for that printer.
   Result: 4004 when nPort is not 1 to the count of the last
   K_GetNetPrinterBufferLen, otherwise the result of K_CreatePort. */
LQRX_API int LQRX_CALL K_CreateNetPort(int nPort);

/* ------------------------------------------------------------------------
 * Chinese bitmap-font text and soft fonts
 * ------------------------------------------------------------------------ */
/* [fonts] */

#ifdef __cplusplus
}
#endif

#endif /* LQRX_H */
