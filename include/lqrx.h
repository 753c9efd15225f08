/*
 * lqrx.h - liblqrx, a library that drives LQRX label printers.
 *
 * Every call acts on the calling thread's current job: the process's default
 * job unless the thread selected a job of its own (K_Job_New, K_Job_Select;
 * see "Jobs, threads and writers"). An application opens a port
 * (K_CreatePrn, K_CreatePort) or its own writer (K_CreatePrnWriter), places
 * objects on a label, prints it (K_Print_Out) and closes the port
 * (K_ClosePrn). Every call returns an int status: 0 for success, otherwise a
 * code of the call's own block (the registry below).
 *
 * Rules that hold for every export:
 *  - Strings are NUL-terminated; the library only reads them and keeps no
 *    reference after the call unless the function says so.
 *  - A call that is refused changes nothing: no buffer is written.
 *  - Commands that place something on the label or queue data for the printer
 *    need an open job. Without one (before the first open, after K_ClosePrn,
 *    or after an open that failed) they return their own argument error
 *    (message LQRX_MSG_ARGUMENT) and change nothing.
 *  - A record that would not fit its buffer (a line of LQRX_LINE_BUFFER_SIZE
 *    bytes with its NUL, a label header of LQRX_LABEL_HEADER_SIZE bytes,
 *    LQRX_FIELD_BUFFER_SIZE bytes of field records per label) is refused with
 *    the call's argument error (message LQRX_MSG_ARGUMENT); nothing is appended.
 *  - A job is used by one thread at a time. Threads that each use a job of
 *    their own run in parallel; a program that never selects a job calls the
 *    library from one thread at a time.
 *
 * Tracing: while the command log file exists (LQRX_COMMANDLOG, default
 * /tmp/commandlog.dat, on Windows c:\commandlog.dat; the library never
 * creates it) every traced call appends a record of its arguments to it
 * before doing its work. Only a regular file of the calling user with a
 * single link (no hard link to another file) is written, never through a
 * symbolic link, neither as the file nor as the folder it is in; a FIFO there
 * never makes a call wait. On Windows the file is a disk file with one link,
 * neither it nor its folder a reparse point (symbolic link, junction), shared
 * with other readers and writers; each record is one write at its end. The library
 * looks for an absent file again at most once per millisecond of a monotonic
 * clock, so creating or deleting the file takes effect within a millisecond.
 */
#ifndef LQRX_H
#define LQRX_H

/* LQRX_VERSION_MAJOR, _MINOR, _PATCH and LQRX_VERSION_NUMBER (410 for 4.10) */
#include "lqrx_version.h"

#if defined(_WIN32)
/* The DLL's exports are named by its module-definition file alone; a program
   that links the static library (LQRX_STATIC) calls the functions directly. */
#  if defined(LQRX_BUILDING) || defined(LQRX_STATIC)
#    define LQRX_API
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
       were sent. A label is kept and goes out ahead of the next print's. */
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
    LQRX_CREATEPRN_WRITER_ARGUMENT = 2046, /* K_CreatePrnWriter: a null writer */
    LQRX_OPEN_NO_PORT_HANDLES = 2047,  /* a job other than the default one opens a port through a
                                          port library without the handle functions */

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
    /* K_Open_ChineseFont: 2262..2268 name the font file that did not open */
    LQRX_OPEN_CHINESE_FONT_ARGUMENT = 2261,
    LQRX_CHINESE_FONT_STDFONT1_15 = 2262,
    LQRX_CHINESE_FONT_STDFONTS_15 = 2263,
    LQRX_CHINESE_FONT_SPCFONT_15 = 2264,
    LQRX_CHINESE_FONT_SPCFSUPP_15 = 2265,
    LQRX_CHINESE_FONT_STDFONT_24 = 2266,
    LQRX_CHINESE_FONT_SPCFONT_24 = 2267,
    LQRX_CHINESE_FONT_SPCFSUPP_24 = 2268,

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
    LQRX_SOFT_FONT_ARGUMENT = 2385,
    LQRX_SOFT_FONT_BUILD = 2386,       /* the font could not be built (message 203) */
    LQRX_SOFT_FONT_JOB_FULL = 2387,    /* the job already holds 153600 bytes or more */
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
    LQRX_BMP_OPEN = 3040,               /* On_ReadBMPFile (3042 also the two conversions) */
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
    LQRX_LINE_BUFFER_SIZE = 2048,      /* one record, its NUL included */
    LQRX_LABEL_HEADER_SIZE = 1000,     /* header lines of one label */
    LQRX_FIELD_BUFFER_SIZE = 30000,    /* field records of one label */
    LQRX_MAX_AMOUNT = 99,              /* K_Print_Out amount */
    LQRX_MAX_COPIES = 9999,            /* K_Print_Out copies */
    LQRX_SOFT_FONT_JOB_LIMIT = 153600, /* K_Make_SoftFont: queued bytes that refuse a download */
    LQRX_MAX_SETTING_FILE = 16 << 20,  /* K_Initial_Setting type 1: bytes of the file (16 MiB) */
    LQRX_MAX_FORM_FILE = 16 << 20,     /* K_Set_Form: bytes of the form file (16 MiB) */
    LQRX_MAX_PIXEL_DATA = 256 << 20,   /* pixel bytes of a BMP picture (256 MiB) */
    /* K_Get_Graphic: bytes of the file, the pixel limit with the largest headers */
    LQRX_MAX_GRAPHIC_FILE = (256 << 20) + 14 + 40 + 1024,
    LQRX_MAX_MESSAGE_DETAIL = 320 /* bytes of a message's detail (K_MessageSinkEx), its NUL not counted */
};

#ifdef __cplusplus
extern "C" {
#endif

/* ------------------------------------------------------------------------
 * Messages, version
 * ------------------------------------------------------------------------ */

/* Receives every message of the library instead of the default display.
   message_id: the string-table id (0 for the version box); caption and text
   are UTF-8 on every platform (on Windows too: not the ANSI code page) and
   valid only during the call; icon: LQRX_ICON_*; user: the pointer given to
   K_Set_MessageSink. */
typedef void (*K_MessageSink)(int message_id, const char* caption, const char* text, int icon,
                              void* user);

/* Installs sink (with its user pointer) for all later messages. A null sink
   restores the default display: one line "caption: text (detail)" on
   standard error (see K_Set_MessageSinkEx),
   without waiting for anybody. The message language follows the first of
   LANGUAGE, LC_ALL, LC_MESSAGES, LANG that is set: zh_TW or zh_HK give
   Traditional Chinese, zh_CN or zh_SG Simplified Chinese, anything else
   English.
   On Windows the default display is a message box without an owner window
   (it returns when the user closes it), its text converted through the ANSI
   code page of the calling thread as a narrow box shows it; the language is
   the calling thread's user-interface language: Chinese of Taiwan, Hong
   Kong or Macao give Traditional Chinese (1028), of China or Singapore
   Simplified Chinese (2052), any other English. A program that must never
   wait (a service, a test) installs a sink.
   Threads: the sink is one for the process, whichever job a thread has
   selected. It is called on the thread whose call reports, inside that
   call, so a sink serving jobs on several threads is called from them at
   once and must be safe for that. A sink installed while another thread
   reports is seen whole: that message goes to the old sink with its user
   pointer or to the new one with its own, never to a mix. */
LQRX_API void LQRX_CALL K_Set_MessageSink(K_MessageSink sink, void* user);

/* The extended sink: the same message as K_MessageSink plus detail, a UTF-8
   line (English, at most LQRX_MAX_MESSAGE_DETAIL bytes; a longer one is cut
   before a whole character) saying what was wrong, e.g.
   "font 10: fonts are 0..9, 11 and 12" or "\"label.bmp\": No such file or
   directory"; null when the library has nothing to add (the version box, a
   message without a known cause). Where the caption names an internal
   routine ("On_ReadBMPFile()") the detail begins with the export the
   application called ("K_Get_Graphic_ColorBMP(): ..."). Valid only during
   the call. */
typedef void (*K_MessageSinkEx)(int message_id, const char* caption, const char* text,
                                const char* detail, int icon, void* user);

/* Installs the extended sink (with its user pointer) for all later messages.
   One sink is installed at a time: K_Set_MessageSinkEx replaces a sink given
   to K_Set_MessageSink and the other way round; a null sink restores the
   default display, which prints "caption: text (detail)" on standard error
   ("caption: text" when there is no detail). The plain sink receives exactly
   caption and text, without the detail. */
LQRX_API void LQRX_CALL K_Set_MessageSinkEx(K_MessageSinkEx sink, void* user);

/* Switches the library's error messages: nEnable 1 shows them (the initial state), 0 silences
   them. Result: 0, or LQRX_DEBUG_DIALOG_ARGUMENT (with message LQRX_MSG_ARGUMENT, shown even
   while messages are off) for any other value. */
LQRX_API int LQRX_CALL K_Set_DebugDialog(int nEnable);

/* Returns the version text "Version: 4.10 QV"; with nShowMessage 1 it is
   also shown as an information message. The text belongs to the library and
   stays valid until the next call. nShowMessage other than 0 or 1: message
   LQRX_MSG_ARGUMENT and a null result. */
LQRX_API const char* LQRX_CALL K_Get_DLL_Version(int nShowMessage);

/* Returns LQRX_VERSION_NUMBER (410 for 4.10); with nShowMessage 1 the version text
   is also shown. nShowMessage other than 0 or 1: message LQRX_MSG_ARGUMENT and the result 0. */
LQRX_API int LQRX_CALL K_Get_DLL_VersionA(int nShowMessage);

/* ------------------------------------------------------------------------
 * Jobs, threads and writers
 * ------------------------------------------------------------------------ */

/* A job: its settings (dialogs, time-outs, logic mode, cut record, BMP save, the device lists'
   counts), its buffers, counters and open port. Every K_ call acts on the calling thread's
   current job. A thread that never selects a job uses the process's default job, whose
   settings are the process-wide ones of a single-job program and which opens its ports through
   the port library's plain functions (PortOpen, PortWrite, ...).
   Rules:
    - A job is used by one thread at a time; selecting one job on two threads at once is the
      caller's fault. Different jobs run in parallel on different threads.
    - A job freed while another thread has it selected is the caller's fault: that thread must
      select another job first.
    - Messages (K_Set_MessageSink) are delivered on the thread whose call reports them. */
typedef struct LqrxJob LqrxJob;

/* A new job of its own, with the library's initial settings (error and process dialogs on,
   the initial time-outs, logic mode 0, no cut record) and no port open; it keeps its own
   settings from then on, and none of them reaches another job. Its ports are opened through
   the port library's handle functions (PortNewHandle, PortOpenHandle, ...), each job a port of
   its own; a port library without them cannot open ports for it (LQRX_OPEN_NO_PORT_HANDLES).
   Null when no memory is left. The job is not selected. */
LQRX_API LqrxJob* LQRX_CALL K_Job_New(void);

/* Closes the job's port (whatever was not sent is discarded) and releases the job. Null does
   nothing. When the job is the calling thread's current one, the thread is on the default job
   afterwards. */
LQRX_API void LQRX_CALL K_Job_Free(LqrxJob* job);

/* Makes job the calling thread's current job; null selects the process's default job. Returns
   the job that was current before (null for the default job), so that a caller can restore it. */
LQRX_API LqrxJob* LQRX_CALL K_Job_Select(LqrxJob* job);

/* The caller's writer: receives the bytes a write of the job sends (label_number as the port
   library's PortWrite gets it) and returns how many it took, from the start (0..length). user
   is the pointer given to K_CreatePrnWriter. It is called on the caller's thread, inside the K_
   call that prints (K_Print_Out, K_WriteData with IsImmediate); the bytes are valid only during
   the call. A writer must not call the library on the same job. */
typedef int (LQRX_CALL *K_Writer)(void* user, unsigned short label_number,
                                  const unsigned char* bytes, unsigned int length);

/* Opens the current job on the caller's writer instead of a port (a port the job had open is
   closed first, its unsent labels discarded as by K_ClosePrn): every write of the job goes
   to writer, under the same rules as a port: fewer bytes taken than given is a short write
   (LQRX_SHORT_WRITE, the label kept for a later print); a result below 0 or above length counts
   as nothing taken. K_ReadData on a writer job reads 0 bytes; K_ClosePrn closes it (the writer
   is not called for that), and an open of a port forgets it. Result: 0;
   LQRX_CREATEPRN_WRITER_ARGUMENT (message LQRX_MSG_ARGUMENT) for a null writer, which leaves no
   job, also when one was open before; LQRX_OPEN_NO_FIELD_BUFFER or LQRX_OPEN_NO_LABEL_HEADER
   when memory runs out. The port library is not needed. */
LQRX_API int LQRX_CALL K_CreatePrnWriter(K_Writer writer, void* user);

/* ------------------------------------------------------------------------
 * Opening and closing a job
 * ------------------------------------------------------------------------ */

/* Opens a job on port selection 0..6 or 10..13 of the port library (0: file, "-" for standard
   output; 1..3 parallel; 4..6 serial; 10 raw device; 11 USB; 12 print queue; 13 network
   "host[:port]"). filename is passed to the port library as it is (it may be null where the
   selection needs no name). Result: 0; LQRX_CREATEPRN_SELECTION for another selection;
   LQRX_OPEN_NO_FIELD_BUFFER or LQRX_OPEN_NO_LABEL_HEADER when memory runs out;
   LQRX_OPEN_NO_PORT_LIBRARY when the port library cannot be loaded; LQRX_OPEN_NO_PORT_HANDLES
   (message LQRX_MSG_PORT_OPEN, nothing opened) for a job other than the default one when the
   port library lacks the handle functions or has no memory for the job's port; otherwise the
   port library's non-zero open result (message LQRX_MSG_PORT_OPEN). A failed open leaves no
   job, also when one was open before. An open forgets a writer the job had. */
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
   (second), in milliseconds, for the next open. Initially 0 and 30000. In
   the default port library the write total constant is also how long a
   write may make no progress before it fails (see PortSetTimeouts). */
LQRX_API void LQRX_CALL K_Set_CommTimeout(int first, int second);

/* Writes the two time-outs of K_Set_CommTimeout through first and second,
   each only when it is not null. */
LQRX_API void LQRX_CALL K_Get_CommTimeout(int* first, int* second);

/* Sets the host's serial port through the port library: baud index 0..15, byte size 0, 7 or 8,
   parity 0..2, stop bits 0..2, nDsr, nCts and nXonXoff 0 or 1. Result: the port library's result
   (0 success), LQRX_PRNCOMPORT_PC_ARGUMENT (message LQRX_MSG_ARGUMENT) for a value out of range,
   LQRX_OPEN_NO_PORT_LIBRARY when the port library cannot be loaded, LQRX_OPEN_NO_PORT_HANDLES as
   for K_CreatePrn. On a job other than the default one it sets that job's port. */
LQRX_API int LQRX_CALL K_Set_Prncomport_PC(int nBaudRate, int nByteSize, int nParity,
                                           int nStopBits, int nDsr, int nCts, int nXonXoff);

/* ------------------------------------------------------------------------
 * Printing and raw data
 * ------------------------------------------------------------------------ */

/* Closes the label and sends the whole job (queued data, label header, fields, trailer) in one
   write. width 1..2 and height 1..3 go to the size record, copies 1..9999 and amount 1..99 to
   the quantity and amount records. Result: 0; LQRX_SHORT_WRITE when the port took less than the
   whole job (the label stays in the job with every earlier label the port did not take whole,
   the next label starts empty, and the next print sends them ahead of its own label; a print
   that repeats this one with nothing placed, set or queued since sends the kept job alone);
   LQRX_PRINT_OUT_ARGUMENT (message LQRX_MSG_ARGUMENT) for a value out of range, without an open
   job (after a failed open too), or when the size record does not fit the label header;
   LQRX_WRITE_TO_BUFFER_MEMORY when memory runs out (nothing changes). */
LQRX_API int LQRX_CALL K_Print_Out(int width, int height, int copies, int amount);

/* IsImmediate 0 queues length bytes of pbuf to go out ahead of the next label; otherwise they
   are written to the port at once (label number 1). Result: 0; LQRX_SHORT_WRITE when the port
   took fewer bytes; LQRX_WRITE_DATA_ARGUMENT (message LQRX_MSG_ARGUMENT) for a null pbuf or,
   when queueing, without an open job; LQRX_WRITE_TO_BUFFER_MEMORY when memory runs out (nothing
   is queued). */
LQRX_API int LQRX_CALL K_WriteData(int IsImmediate, const unsigned char* pbuf, unsigned int length);

/* Reads up to length bytes from the port into pbuf, waiting up to
   dwTimeoutms milliseconds for them (at least one read is made). Never
   writes past length. Result: the number of bytes read; 0 (message LQRX_MSG_ARGUMENT) for
   a null pbuf; 0 at once on a job opened on a writer. */
LQRX_API unsigned int LQRX_CALL K_ReadData(void* pbuf, unsigned int length, unsigned int dwTimeoutms);

/* Queues data to go out ahead of the next label: Type 0 the text Source, Type 1 the whole
   content of the file named Source, a regular file of at most LQRX_MAX_SETTING_FILE bytes (a
   FIFO, a device or a directory is not read, and opening one never waits). Result: 0;
   LQRX_INITIAL_SETTING_ARGUMENT (message LQRX_MSG_ARGUMENT) for another Type, a null or empty
   Source, or without an open job; LQRX_INITIAL_SETTING_OPEN (message LQRX_MSG_FILE_OPEN) when
   the file cannot be opened or read or is no regular file; LQRX_INITIAL_SETTING_MEMORY (message
   LQRX_MSG_MEMORY, always shown) when the file is larger than the limit (found before anything
   is read) or memory runs out; LQRX_WRITE_TO_BUFFER_MEMORY when the job buffer cannot grow. */
LQRX_API int LQRX_CALL K_Initial_Setting(unsigned int Type, const char* Source);

/* ------------------------------------------------------------------------
 * Label commands: text, barcodes, lines and boxes, settings, system commands, forms
 * ------------------------------------------------------------------------ */
/* [commands] */

/* Field commands place one object on the current label; they need an open
   job. x is the column and y the row, 0..9999, in printer dots or in the
   unit of K_Set_Unit; ori is the rotation 1..4. A mode letter (either case)
   makes the field count from label to label: A counts up and C down by
   numeric (0..99), both need data that ends in a digit; B and D write their
   counting lines for any data; N is a plain field. */

/* Text in resident font 0..9, 11 or 12 (font 10 does not exist). type is the size of font 9
   (0..999) and of fonts 11 and 12 (0..9); the other fonts ignore it. hor_factor and ver_factor
   0..24 magnify. mode A, B, C, D, N or M (the field mirrored). data is written as it is. Result:
   0; LQRX_PRN_TEXT_ARGUMENT (message LQRX_MSG_ARGUMENT) for a value out of range, a null data,
   no job, or a record that does not fit; LQRX_PRN_TEXT_MODE_A_NOT_NUMERIC /
   LQRX_PRN_TEXT_MODE_C_NOT_NUMERIC (message LQRX_MSG_NOT_NUMERIC) for mode A / C with data that
   does not end in a digit; LQRX_PRN_TEXT_MODE (message LQRX_MSG_ARGUMENT) for another mode
   letter. */
LQRX_API int LQRX_CALL K_Prn_Text(int x, int y, int ori, int font, int type, int hor_factor, int ver_factor,
                                  char mode, int numeric, const char* data);

/* A one-dimensional barcode of type letter A..T or V (either case; P and V are sent in lower
   case, others as given). narrow and width are the bar widths 0..25, height 0..999. The types B,
   C, F, G, M, N, Q, R take exactly 11, 6, 12, 7, 2, 5, 19, 18 digits, K at most 14 digits, D, J,
   L, P, S any number of digits, V one of the letters A, B, C, D; the others any data. mode A, B,
   C, D or N. Result: 0; LQRX_PRN_BARCODE_ARGUMENT (message LQRX_MSG_ARGUMENT) for a value out of
   range, a null data, no job, or a record that does not fit;
   LQRX_PRN_BARCODE_DATA_FIRST..LQRX_PRN_BARCODE_DATA_LAST for data its type refuses (message
   LQRX_MSG_ARGUMENT for a wrong length, LQRX_MSG_NOT_NUMERIC for a wrong character);
   LQRX_PRN_BARCODE_TYPE (message LQRX_MSG_ARGUMENT) for an unknown type;
   LQRX_PRN_BARCODE_MODE_A_NOT_NUMERIC / LQRX_PRN_BARCODE_MODE_C_NOT_NUMERIC (message
   LQRX_MSG_NOT_NUMERIC) for mode A / C with data that does not end in a digit;
   LQRX_PRN_BARCODE_MODE (message LQRX_MSG_ARGUMENT) for another mode letter. */
LQRX_API int LQRX_CALL K_Prn_Barcode(int x, int y, int ori, char type, int narrow, int width, int height,
                                     char mode, int numeric, const char* data);

/* A horizontal or vertical line of width by height at x, y; all values 0..9999. mode N draws it
   plainly, A in logic 2 (the label returns to logic 1 behind it). Result: 0;
   LQRX_DRAW_LINE_ARGUMENT (message LQRX_MSG_ARGUMENT) for a value out of range, no job or a full
   field buffer; LQRX_DRAW_LINE_MODE (message LQRX_MSG_ARGUMENT) for another mode. */
LQRX_API int LQRX_CALL K_Draw_Line(char mode, int x, int y, int width, int height);

/* A box of outer size width by height at x, y, with top and bottom edges of thickness top and
   left and right edges of thickness side; all values 0..9999; mode as K_Draw_Line. Result: 0;
   LQRX_DRAW_BOX_ARGUMENT (message LQRX_MSG_ARGUMENT) for a value out of range, no job or a full
   field buffer; LQRX_DRAW_BOX_MODE (message LQRX_MSG_ARGUMENT) for another mode. */
LQRX_API int LQRX_CALL K_Draw_Box(char mode, int x, int y, int width, int height, int top, int side);

/* The overlay logic of every label the current job prints afterwards (K_Print_Out,
   K_Print_Form): 0 none, 1 logic 1, 2 logic 2. Needs no job. Result: 0; LQRX_SET_LOGIC_ARGUMENT
   (message LQRX_MSG_ARGUMENT, caption "K_Set_Locic()") for another value, which leaves the
   setting as it was. */
LQRX_API int LQRX_CALL K_Set_Logic(int Logic);

/* Settings of the next label (label header; K_Print_Out and K_Print_Form
   start every label without them). Result: 0, or the code given (message
   LQRX_MSG_ARGUMENT) for a value out of range, without a job or when the header is full. */
/* Print darkness heat 0..20. LQRX_SET_DARKNESS_ARGUMENT. */
LQRX_API int LQRX_CALL K_Set_Darkness(int heat);
/* Print speed letter A..O, either case. LQRX_SET_SPEED_ARGUMENT. */
LQRX_API int LQRX_CALL K_Set_Speed(char speed);

/* Motion settings, queued for the printer ahead of the next label. Result:
   0, the code given (message LQRX_MSG_ARGUMENT) for a value out of range or without a
   job, or LQRX_WRITE_TO_BUFFER_MEMORY when the job buffer cannot grow. */
/* Feed speed letter A..K, either case. LQRX_SET_FEED_ARGUMENT. */
LQRX_API int LQRX_CALL K_Set_Feed(char rate);
/* Backfeed distance back 220..999. LQRX_SET_BACKFEED_ARGUMENT. */
LQRX_API int LQRX_CALL K_Set_Backfeed(int back);
/* Gap between labels 0..36. LQRX_SET_GAP_ARGUMENT. */
LQRX_API int LQRX_CALL K_Set_Gap(int gap);
/* Start position 0..9779 (sent as position + 220) and, unless margin is -1,
   a left margin 0..9999 for the next label's header. Both are checked before
   either is written. LQRX_SET_MARGIN_ARGUMENT. */
LQRX_API int LQRX_CALL K_Set_Margin(int position, int margin);
/* Measurement unit: m metric, n inches (either case). LQRX_SET_UNIT_ARGUMENT. */
LQRX_API int LQRX_CALL K_Set_Unit(char unit);
/* Media sensing: c continuous media of label length continuous 0..9999, e
   or r the two label sensors (continuous ignored); either case. LQRX_SET_SENSOR_MODE_TYPE for
   another type, LQRX_SET_SENSOR_MODE_CONTINUOUS for a length out of range. */
LQRX_API int LQRX_CALL K_Set_Sensor_Mode(char type, int continuous);
/* Label length centiInch 1..9999 in hundredths of an inch. LQRX_SET_LABEL_VER_ARGUMENT (caption
   "K_Set_VerCer()"). */
LQRX_API int LQRX_CALL K_Set_LabelVer(int centiInch);
/* Feeds one label. Without a job: message LQRX_MSG_ARGUMENT, nothing queued. */
LQRX_API void LQRX_CALL K_Feed_Label(void);

/* Mirrors the field that follows (a mirror line among the fields of the
   current label). Without a job or with a full field buffer: message LQRX_MSG_ARGUMENT. */
LQRX_API void LQRX_CALL K_Set_Mirror(void);

/* The cut record, cutting 1..9999, that every later label of the current job
   carries behind its quantity record. Needs no job. Result: 0; LQRX_SET_CUTTING_ARGUMENT
   (message LQRX_MSG_ARGUMENT) for another value, which keeps the earlier record. */
LQRX_API int LQRX_CALL K_Set_Cutting(int cutting);

/* System settings, handled in this order, each queued as soon as it has passed: transfer (0
   unchanged, 1 or 2), cut_peel (9 unchanged, 0, 1 or 4), length (0 unchanged, 1..1200), zero (0
   unchanged, 1: the zero line in the next label's header), pause (0 unchanged, 1 or 2). Result:
   0; LQRX_SYSSETTING_TRANSFER, LQRX_SYSSETTING_CUT_PEEL, LQRX_SYSSETTING_LENGTH,
   LQRX_SYSSETTING_ZERO, LQRX_SYSSETTING_PAUSE (message LQRX_MSG_ARGUMENT) for the first refused
   setting, with the lines of the settings before it queued; LQRX_SYSSETTING_TRANSFER without a
   job; LQRX_WRITE_TO_BUFFER_MEMORY when the job buffer cannot grow. */
LQRX_API int LQRX_CALL K_Set_Syssetting(int transfer, int cut_peel, int length, int zero, int pause);

/* The printer's serial port: baud code 0..9, parity 0 none, 1 even, 2 odd, data bits 7 or 8,
   stop bits 1 or 2. Result: 0; LQRX_SET_PRNCOMPORT_ARGUMENT (message LQRX_MSG_ARGUMENT) for a
   value out of range or without a job; LQRX_WRITE_TO_BUFFER_MEMORY when the job buffer cannot
   grow. */
LQRX_API int LQRX_CALL K_Set_Prncomport(int baud, int parity, int data, int stop);

/* Clears memory module B of the printer. Without a job: message LQRX_MSG_ARGUMENT. */
LQRX_API void LQRX_CALL K_Clear_Memory(void);

/* Clears a memory module: nMode 0 module C, 1 module A, 2 module B; other
   values do nothing. Without a job: message LQRX_MSG_ARGUMENT. */
LQRX_API void LQRX_CALL K_Clear_MemoryEx(int nMode);

/* nMode 1 clears memory module B; 0 and 2 do nothing. Writes no trace record. Result: 0;
   LQRX_SET_FLASH_MEMORY_ARGUMENT (message LQRX_MSG_ARGUMENT) for another value, or for 1 without
   a job; LQRX_WRITE_TO_BUFFER_MEMORY when the job buffer cannot grow. */
LQRX_API int LQRX_CALL K_Set_FlashMemory(int nMode);

/* Stores the label format of the file formfile in the printer as form form_name, in module A
   (mem_mode 1) or B (mem_mode 2). The file's content is queued up to its quantity line (or its
   print line "E", or behind its last CR LF), followed by the store line. The form file is a
   regular file of at most LQRX_MAX_FORM_FILE bytes. Result: 0; LQRX_SET_FORM_ARGUMENT (message
   LQRX_MSG_ARGUMENT) for another mem_mode, a null or empty form_name, a null formfile, no job or
   a name too long for one line; LQRX_SET_FORM_OPEN (message LQRX_MSG_FILE_OPEN) when the file
   cannot be opened or read or is no regular file (a FIFO, a device, a directory: not read, and
   opening one never waits); LQRX_SET_FORM_MEMORY (message LQRX_MSG_MEMORY) when the file is
   larger than the limit (found before anything is read) or there is no memory for its content;
   LQRX_WRITE_TO_BUFFER_MEMORY when the job buffer cannot grow. */
LQRX_API int LQRX_CALL K_Set_Form(const char* formfile, const char* form_name, int mem_mode);

/* Prints a label that recalls the stored forms of the comma-separated list form_name (";," is a
   comma inside a name), with the fields of the current label, and sends the job at once. width
   and height (1 and up) form the size record, copies 1..9999 and amount 1..99 the quantity and
   amount records. Result: 0; LQRX_SHORT_WRITE when the port took less than the whole job (the
   label is kept as with K_Print_Out); LQRX_PRINT_FORM_ARGUMENT (message LQRX_MSG_ARGUMENT) for a
   value out of range, a null or empty form_name, no job, or recall lines that do not fit the
   label header; LQRX_PRINT_FORM_COMMAS (message LQRX_MSG_FORM_NAME_COMMAS) when a comma that
   ends a name is followed by another comma; LQRX_WRITE_TO_BUFFER_MEMORY when memory runs out. A
   refused call sends nothing. */
LQRX_API int LQRX_CALL K_Print_Form(int width, int height, int copies, int amount, const char* form_name);

/* Places the stored graphic graphic_name at x, y (0..9999) on the current label. Result: 0;
   LQRX_LOAD_GRAPHIC_ARGUMENT (message LQRX_MSG_ARGUMENT) for a position out of range, a null or
   empty name, no job or a record that does not fit. */
LQRX_API int LQRX_CALL K_Load_Graphic(int x, int y, const char* graphic_name);

/* Deletes the stored graphic graphic from module A (mem_mode 1) or B (any other value). Result:
   0; LQRX_DEL_GRAPHIC_ARGUMENT (message LQRX_MSG_ARGUMENT) for a null or empty name, no job or a
   name too long for one line; LQRX_WRITE_TO_BUFFER_MEMORY when the job buffer cannot grow. */
LQRX_API int LQRX_CALL K_Del_Graphic(int mem_mode, const char* graphic);

/* ------------------------------------------------------------------------
 * Two-dimensional symbols
 * ------------------------------------------------------------------------ */
/* [symbols] */

/* The symbol commands place a two-dimensional symbol on the label; the
   printer encodes and draws it. x is the column and y the row, 0..9999 in
   the printer's units; ori (rotation) 1..4. data is the symbol's content,
   NUL-terminated, written unchanged; a null data is refused.

   Field modes (mode, with the step numeric 0..99):
     A  the printer counts the field's number up by numeric from label to
        label; the data must end in a decimal digit
     B  like A for data of any form (">" line)
     C  counts down by numeric; the data must end in a decimal digit
     D  like C for data of any form ("<" line)
     N  a plain field
     T  numeric is the byte that ends the data: it is written behind the
        data (nothing for 0) and announced by a "T" line before the record
   MaxiCode, PDF417 and Data Matrix take the letter in either case and offer
   T; the QR Code calls take upper-case A, B, C, D and N only.

   Every call returns 0, or a code of its block: the argument error (message
   LQRX_MSG_ARGUMENT) for a value out of range, a null data, no open job or a record that
   does not fit; the not-numeric error (message LQRX_MSG_NOT_NUMERIC) for mode A or C with
   data that does not end in a digit (empty data included); the mode error
   (message LQRX_MSG_ARGUMENT) for a letter the call does not offer. A refused call
   appends nothing. */

/* MaxiCode at rotation 1: primary 0..99999 and secondary 0..9999 (the postal code), country and
   service 0..999, numeric 0..99. Codes: LQRX_MAXI_ARGUMENT argument,
   LQRX_MAXI_MODE_A_NOT_NUMERIC mode A and LQRX_MAXI_MODE_C_NOT_NUMERIC mode C not numeric,
   LQRX_MAXI_MODE mode. Messages under the caption "On_Bar2d_Maxi()". */
LQRX_API int LQRX_CALL K_Bar2d_Maxi(int x, int y, int primary, int secondary, int country, int service,
                                    char mode, int numeric, const char* data);

/* K_Bar2d_Maxi with the rotation ori 1..4. */
LQRX_API int LQRX_CALL K_Bar2d_Maxi_Ori(int x, int y, int ori, int primary, int secondary, int country,
                                        int service, char mode, int numeric, const char* data);

/* PDF417 at rotation 1: narrow and width the bar widths 0..25, normal "F" or "T" (either case),
   security 0..8, aspect 0..99, row the row count (0 or 3..90), column the column count 0..30,
   numeric 0..99. Codes: LQRX_PDF417_ARGUMENT argument, LQRX_PDF417_ROW row, LQRX_PDF417_NORMAL
   normal, LQRX_PDF417_MODE_A_NOT_NUMERIC mode A and LQRX_PDF417_MODE_C_NOT_NUMERIC mode C not
   numeric, LQRX_PDF417_MODE mode. Messages under the caption "On_Bar2d_PDF417()". */
LQRX_API int LQRX_CALL K_Bar2d_PDF417(int x, int y, int narrow, int width, char normal, int security,
                                      int aspect, int row, int column, char mode, int numeric,
                                      const char* data);

/* K_Bar2d_PDF417 with the rotation ori 1..4. */
LQRX_API int LQRX_CALL K_Bar2d_PDF417_Ori(int x, int y, int ori, int narrow, int width, char normal,
                                          int security, int aspect, int row, int column, char mode,
                                          int numeric, const char* data);

/* QR Code with model and options: scale the module size "1".."9", "A".."Z" or "a".."z", value
   0..999. model 1 or 2 is written, another value leaves it out. error "H", "Q", "M" or "L"
   (either case) with dinput "A" or "M" (either case, written as given) writes the error level,
   the mask 0..8 (left out when outside) and the input mode; other values leave the three out.
   mode A, B, C, D or N (upper case); numeric 0..99 where a counting line carries it. Codes:
   LQRX_QR_M_ARGUMENT argument, LQRX_QR_M_NOT_NUMERIC not numeric, LQRX_QR_M_MODE mode. Messages
   under the caption "On_Bar2d_QR_M()". */
LQRX_API int LQRX_CALL K_Bar2d_QR_M(int x, int y, int ori, char scale, int value, int model, char error,
                                    int mask, char dinput, char mode, int numeric, const char* data);

/* QR Code without model and options; arguments as K_Bar2d_QR_M. Codes: LQRX_QR_A_ARGUMENT
   argument, LQRX_QR_A_NOT_NUMERIC not numeric, LQRX_QR_A_MODE mode. Messages under the caption
   "On_Bar2d_QR_A()". */
LQRX_API int LQRX_CALL K_Bar2d_QR_A(int x, int y, int ori, char scale, int value, char mode, int numeric,
                                    const char* data);

/* Data Matrix (ECC 200): rotation 1..4, hor_mul and ver_mul the module multipliers 1..24, ECC
   must be 200 and data_format 0, num_rows and num_col 0 (the printer chooses) or even up to 144,
   numeric 0..99. Codes: LQRX_DATAMATRIX_ARGUMENT argument, LQRX_DATAMATRIX_NOT_NUMERIC not
   numeric, LQRX_DATAMATRIX_MODE mode. */
LQRX_API int LQRX_CALL K_Bar2d_DataMatrix(int x, int y, int rotation, int hor_mul, int ver_mul, int ECC,
                                          int data_format, int num_rows, int num_col, char mode, int numeric,
                                          const char* data);

/* GS1 DataBar: scale 0..9, height 0..999, type "R", "L", "S", "T", "D" or
   "E" (upper case), mult 0..9; for type "E" seg, the segments per row, is
   even from 0 to 22 (unused otherwise). data1 must not be null; data2, when
   not null and not empty, follows behind "|". No field mode. Code: LQRX_RSS_ARGUMENT
   for any refusal. */
LQRX_API int LQRX_CALL K_Bar2d_RSS(int x, int y, int ori, int scale, int height, char type, int mult, int seg,
                                   const char* data1, const char* data2);

/* ------------------------------------------------------------------------
 * Pictures: graphic download
 * ------------------------------------------------------------------------ */
/* [pictures] */

/* A picture in the caller's memory: 32-bit pixels, bytes blue, green, red,
   unused; top row first; stride bytes from one row to the next (at least
   width * 4). The caller owns the pixels; the library only reads them. */
typedef struct KBitmap {
    int width;
    int height;
    int stride;
    const unsigned char* pixels;
} KBitmap;

/* The picture that K_Get_Graphic_ColorBMP_HBitmap reads: on Windows the
   application's GDI bitmap handle (an HBITMAP of <windows.h>; a device-
   dependent bitmap or a DIB section of any depth), elsewhere a KBitmap. */
#if defined(_WIN32)
struct HBITMAP__;
typedef struct HBITMAP__* KBitmapHandle;
#else
typedef const KBitmap* KBitmapHandle;
#endif

/* Pictures become named graphics of the printer: each export below sends a delete record and a
   download record (memory module mem_mode 1 "A" or 2 "B") with the picture to the job, and
   places the graphic at column x, row y (0..9999) on the label. They need an open job. Converted
   pictures are scaled to nWidth x nHeight pixels (0: the picture's own size; nearest neighbour),
   turned by rotate (0 none, 1 a quarter turn clockwise, 2 a half turn, 3 a quarter turn
   counter-clockwise; with 1 and 3 the graphic is nHeight wide and nWidth high) and reduced to
   one bit per pixel: a pixel is white when R + G + B >= 383, black otherwise. The format letter
   of a converting export must be "B" or "b" (the graphic goes out as a PCX image, format "P");
   it is checked after the conversion. The conversion's own errors come back unchanged:
   LQRX_BMP_OPEN file cannot be opened,
   LQRX_BMP_FILE_HEADER/LQRX_BMP_INFO_HEADER/LQRX_BMP_COLOUR_TABLE/LQRX_BMP_SEEK/LQRX_BMP_PIXELS
   file too short for its headers, colour table or pixels, LQRX_BMP_NOT_BMP not a readable BMP
   (also compressed, top-down, wider or higher than 32767 pixels, more than 256 MiB of pixels),
   LQRX_BMP_HEADER_MEMORY/LQRX_BMP_PIXEL_MEMORY no memory, LQRX_BMP_OS2 header other than 40
   bytes, LQRX_BMP_DC no work picture of the requested size (more than 32767 pixels a side or
   2^26 pixels), LQRX_WRITE_TO_BUFFER_MEMORY no memory for the PCX image. Nothing is appended
   when a call fails. A BMP file that is no regular file (a pipe, a device) is read only as far
   as its bytes are there: opening or reading it never waits for a writer. */

/* Sends a BMP ("B", "b"), IMG ("I", "i") or PCX ("P", "p") file unchanged, as the graphic named
   by the file's name (without its directory, at most 23 characters) up to its first "." (at most
   19 characters). The file is a regular file of at most LQRX_MAX_GRAPHIC_FILE bytes. A BMP must
   be well-formed and have a colour table, and its headers must describe what the file holds by
   the rules of the converting exports (their codes LQRX_BMP_FILE_HEADER to LQRX_BMP_PIXELS; a
   top-down picture passes); a two-colour BMP whose first colour is not black is sent with its
   table rewritten to black, white and, when its first colour is the lighter one, its pixel bytes
   inverted. Result: 0; LQRX_GET_GRAPHIC_ARGUMENT (message LQRX_MSG_ARGUMENT) for a bad argument,
   a name without "." or too long, or no open job; LQRX_GET_GRAPHIC_OPEN (LQRX_MSG_FILE_OPEN)
   when the file cannot be read or is no regular file (a FIFO, a device, a directory: not read,
   and opening one never waits); LQRX_GET_GRAPHIC_FORMAT (LQRX_MSG_ARGUMENT, error icon) for
   another format letter or a BMP that fails the check; LQRX_GET_GRAPHIC_MEMORY (LQRX_MSG_MEMORY)
   when the file is larger than the limit (found before anything is read) or memory runs out. */
LQRX_API int LQRX_CALL K_Get_Graphic(int x, int y, int mem_mode, char format, const char* filename);

/* Converts the BMP file filename (1, 4, 8, 16, 24 or 32 bits per pixel) at its own size. The
   graphic is named by the file name: with a directory, the part behind the last "/" or "\" up to
   the last "."; without one, the part before the first "." (at most 19 characters). Result: 0;
   LQRX_COLOR_BMP_ARGUMENT (message LQRX_MSG_ARGUMENT) for a bad argument or name, or no open
   job; LQRX_COLOR_BMP_FORMAT (LQRX_MSG_ARGUMENT, error icon) for a format letter other than "B",
   "b"; the conversion's codes. */
LQRX_API int LQRX_CALL K_Get_Graphic_ColorBMP(int x, int y, int mem_mode, char format, const char* filename);

/* Converts the BMP file filename scaled to nWidth x nHeight and turned by
   rotate, as the graphic id_name. Results as K_Get_Graphic_ColorBMP. */
LQRX_API int LQRX_CALL K_Get_Graphic_ColorBMPEx(int x, int y, int nWidth, int nHeight, int rotate,
                                                int mem_mode, char format, const char* id_name,
                                                const char* filename);

/* Converts the caller's picture hbitmap (read only, kept by the caller) as
   the graphic id_name. A null hbitmap is LQRX_COLOR_BMP_ARGUMENT; a width or height outside
   1..32767, null pixels or a stride below width * 4 is LQRX_BMP_NOT_BMP. On Windows a handle
   that GDI cannot describe or read (GetObject, GetDIBits) is LQRX_BMP_NOT_BMP, and
   LQRX_BMP_DC when no memory or device context for its pixels can be had. Otherwise
   results as K_Get_Graphic_ColorBMPEx. */
LQRX_API int LQRX_CALL K_Get_Graphic_ColorBMP_HBitmap(int x, int y, int nWidth, int nHeight, int rotate,
                                                      int mem_mode, char format, const char* id_name,
                                                      KBitmapHandle hbitmap);

/* Switches saving of every converted one-bit picture on (nSave 1) or off (0). While it is on,
   each conversion of the library (pictures, shapes, TrueType and Chinese text) writes its
   one-bit image as a BMP file to pstrBMPFName, replacing the file. The library keeps the
   pointer, not a copy: the string must stay valid and unchanged while saving is on. Opening a
   job switches saving off. Result: 0; LQRX_SET_BMP_SAVE_ARGUMENT (message LQRX_MSG_ARGUMENT) for
   nSave other than 0, 1 or a null or empty name (also with nSave 0), and the settings stay as
   they were. */
LQRX_API int LQRX_CALL K_Set_BMPSave(int nSave, const char* pstrBMPFName);

#ifdef __cplusplus
}
/* Converts a packed picture in the caller's memory: data points to a 40-byte information header
   followed by its colour table and pixel rows (bottom row first), no file header; the header
   must describe the data that follows (the library reads as many bytes as it says). Scaled to
   nWidth x nHeight, not turned, as the graphic id_name. The one export with C++ linkage: it is
   published under its decorated symbol. Result: 0; LQRX_COLOR_BMP_MEM_ARGUMENT (message
   LQRX_MSG_ARGUMENT) for a bad argument or no open job; LQRX_COLOR_BMP_MEM_FORMAT
   (LQRX_MSG_ARGUMENT, error icon) for a format letter other than "B", "b"; LQRX_BMP_NOT_BMP
   (LQRX_MSG_NOT_BMP, under "On_ConvertToMonoBmp()") for a header that is not 40 bytes, has no
   sane size, a depth other than 1, 4, 8, 16, 24, 32 or compression; LQRX_BMP_DC,
   LQRX_WRITE_TO_BUFFER_MEMORY. */
LQRX_API int LQRX_CALL K_Get_Graphic_ColorBMP_Mem(int x, int y, int nWidth, int nHeight, int mem_mode, char format,
                                                  const char* id_name, const unsigned char* data);
extern "C" {
#endif

/* ------------------------------------------------------------------------
 * TrueType text, diagonal lines and ellipses
 * ------------------------------------------------------------------------ */
/* [truetype] */

/* A device context of the platform layer. The library makes its own (one
   pixel per printer dot; on Windows a memory device context compatible with
   the screen) when it first draws; one that an application hands in is kept
   by pointer and never looked into on POSIX hosts. On Windows dc is the
   application's class-library CDC object (CDC*): only its output device
   handle m_hDC, the pointer-sized field after the object's table of virtual
   functions, is read, none of its methods called. */
typedef struct KDeviceContext KDeviceContext;

/* Makes dc the reference device of the job's host-side drawing. Result: 1
   for a non-null dc (which stays the application's: closing the job leaves
   it alone), 0 for null (the next drawing makes the library's own device).
   A device that the library made is given back when it is replaced. Call it
   after opening the job: opening forgets the device. */
LQRX_API int LQRX_CALL K_Set_PrinterDC(void* dc);

/* Prints data (narrow text in the locale's character set; UTF-8 when the locale names none) in
   the host font FType (null: "Times New Roman"; fontconfig's best match for a name it does not
   know; at most 31 characters) as a graphic named id_name in memory mem_mode (1 "A", 2 "B"),
   placed at column x and row y (0..9999). FSize > 0 is the character-cell height in dots, < 0
   the em height. Fspin: 0 or 1 left to right, 2 top to bottom, 3 upside down, 4 bottom to top.
   FWeight 0 (= 400) to 900; FItalic, FUnline, FStrikeOut: a non-zero low byte turns the
   attribute on. Lines end at CR LF. The graphic goes out ahead of the next label. Result: 0;
   LQRX_TRUETYPE_ARGUMENT (message LQRX_MSG_ARGUMENT) for a refused argument;
   LQRX_FONT_TO_GRAPHIC_FIRST (Fspin) or LQRX_FONT_TO_GRAPHIC_SECOND (FWeight), message
   LQRX_MSG_ARGUMENT; LQRX_PRINTER_DC_FIRST (message LQRX_MSG_PRINTER_DC) when no device context
   can be made; LQRX_WRITE_TO_BUFFER_MEMORY when memory runs out. */
LQRX_API int LQRX_CALL K_Prn_Text_TrueType(int x, int y, int FSize, const char* FType, int Fspin, int FWeight,
                                           int FItalic, int FUnline, int FStrikeOut, const char* id_name,
                                           const char* data, int mem_mode);

/* K_Prn_Text_TrueType with the font height FHeight and the average character
   width FWidth (0: the face's own aspect) given apart. */
LQRX_API int LQRX_CALL K_Prn_Text_TrueType_W(int x, int y, int FHeight, int FWidth, const char* FType,
                                             int Fspin, int FWeight, int FItalic, int FUnline, int FStrikeOut,
                                             const char* id_name, const char* data, int mem_mode);

/* K_Prn_Text_TrueType for Unicode text. format: 0 by the byte-order mark (FF FE UTF-16 LE, FE FF
   UTF-16 BE, EF BB BF UTF-8; the mark stays in the text as U+FEFF), 1 UTF-16 LE, 2 UTF-16 BE
   (both ending at a zero code unit), 3 UTF-8 (ending at a zero byte; each sequence gives one
   UTF-16 code unit, the low 16 bits of its value). Results as K_Prn_Text_TrueType;
   LQRX_TRUETYPE_ARGUMENT also with message LQRX_MSG_NO_MATCHED_FORMAT for format 0 without a
   mark, LQRX_MSG_ARGUMENT for another format, LQRX_MSG_UTF8_FORMAT for a UTF-8 byte 0x80..0xBF,
   0xFE or 0xFF where a sequence starts or a sequence cut short by the terminating zero. */
LQRX_API int LQRX_CALL K_Prn_Text_TrueType_Uni(int x, int y, int FSize, const char* FType, int Fspin,
                                               int FWeight, int FItalic, int FUnline, int FStrikeOut,
                                               const char* id_name, const unsigned char* data, int format,
                                               int mem_mode);

/* K_Prn_Text_TrueType_Uni under its own name in the command log and the
   messages. */
LQRX_API int LQRX_CALL K_Prn_Text_TrueType_UniB(int x, int y, int FSize, const char* FType, int Fspin,
                                                int FWeight, int FItalic, int FUnline, int FStrikeOut,
                                                const char* id_name, const unsigned char* data, int format,
                                                int mem_mode);

/* A diagonal line drawn on the host as a graphic named id_name (memory mem_mode 1 "A" or 2 "B")
   and placed at column x, row y (0..9999): in a width x height box (the graphic is width rounded
   up to a multiple of 8 wide, the added columns white), thickness dots thick, from the upper
   left to the lower right (direction 0) or from the upper right to the lower left (direction 1),
   its ends pulled in from the corners by half the pen. Writes no command-log record. Result: 0;
   LQRX_DRAW_DIAGONAL_ARGUMENT (message LQRX_MSG_ARGUMENT) for a refused argument;
   LQRX_PRINTER_DC_FIRST, LQRX_PATTERN_BRUSH, LQRX_PATTERN_PEN or LQRX_WRITE_TO_BUFFER_MEMORY. */
LQRX_API int LQRX_CALL K_Draw_Diagonal(int mem_mode, int x, int y, int width, int height, int thickness,
                                       int direction, const char* id_name);

/* The ellipse inscribed in a width x height box, as K_Draw_Diagonal: an outline thickness dots
   thick inside the box (fill 0) or solid (fill 1). Result: 0; LQRX_DRAW_ELLIPSE_ARGUMENT
   (message LQRX_MSG_ARGUMENT) for a refused argument; LQRX_PRINTER_DC_FIRST, LQRX_PATTERN_BRUSH,
   LQRX_PATTERN_PEN or LQRX_WRITE_TO_BUFFER_MEMORY. */
LQRX_API int LQRX_CALL K_Draw_Ellipse(int mem_mode, int x, int y, int width, int height, int thickness, int fill,
                                      const char* id_name);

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
   Result: 0, or LQRX_ENUM_USB_EMPTY when the list is empty or pbuf is null. */
LQRX_API int LQRX_CALL K_EnumUSB(void* pbuf);

/* Name and device path of USB printer nPort (1 first). *pDeviceNameLen and
   *pDevicePathLen give the room of pDeviceName and pDevicePath (NUL
   included); an item is written only when its room is larger than its
   length, and then its length (NUL not counted) replaces the room; otherwise
   buffer and length stay as they were. A null length pointer skips that item.
   Result: 0, or LQRX_USB_DEVICE_NUMBER when nPort is not 1 to the count of the last
   K_GetUSBBufferLen. */
LQRX_API int LQRX_CALL K_GetUSBDeviceInfo(int nPort, char* pDeviceName, int* pDeviceNameLen,
                                          char* pDevicePath, int* pDevicePathLen);

/* As K_GetUSBBufferLen, for the network printers. */
LQRX_API int LQRX_CALL K_GetNetPrinterBufferLen(void);

/* As K_EnumUSB, for the network printers. Result: 0, or LQRX_ENUM_NET_EMPTY. */
LQRX_API int LQRX_CALL K_EnumNetPrinter(void* pbuf);

/* Opens a job on USB printer nPort (1 first), as K_CreatePort with port type
   4 and nPort as decimal text. Result: LQRX_USB_DEVICE_NUMBER when nPort is not 1 to the count
   of the last K_GetUSBBufferLen, otherwise the result of K_CreatePort. */
LQRX_API int LQRX_CALL K_CreateUSBPort(int nPort);

/* Opens a job on network printer nPort (1 first), as K_CreatePort with port
   type 5 and the connection text the port library gives for that printer.
   Result: LQRX_NET_DEVICE_NUMBER when nPort is not 1 to the count of the last
   K_GetNetPrinterBufferLen, otherwise the result of K_CreatePort. */
LQRX_API int LQRX_CALL K_CreateNetPort(int nPort);

/* ------------------------------------------------------------------------
 * Chinese bitmap-font text and soft fonts
 * ------------------------------------------------------------------------ */
/* [fonts] */

/* Opens the seven Chinese bitmap-font files of the directory path (no trailing separator; each
   name is joined to it with "/"), in this order: STDFONT1.15, STDFONTS.15, SPCFONT.15,
   SPCFSUPP.15 (the 15-dot font) and STDFONT.24, SPCFONT.24, SPCFSUPP.24 (the 24-dot font). Files
   opened by an earlier call are closed first; the files stay open until the job is closed or
   opened again. path may be of any length; only regular files count as font files. Result: 0;
   LQRX_OPEN_CHINESE_FONT_ARGUMENT (message LQRX_MSG_ARGUMENT) for a null or empty path;
   LQRX_CHINESE_FONT_STDFONT1_15..LQRX_CHINESE_FONT_SPCFSUPP_24 (message LQRX_MSG_FILE_OPEN) for
   the first file that does not open, in the order above, while the files before it stay open;
   LQRX_CHINESE_FONT_STDFONT1_15 (message LQRX_MSG_MEMORY) when memory runs out, with no file
   open. The library owns the open files. */
LQRX_API int LQRX_CALL K_Open_ChineseFont(const char* path);

/* Draws data, a text of double-byte Big5 codes, in the 15-dot (fonttype 0) or the 24-dot
   (fonttype 1) font of K_Open_ChineseFont, downloads the drawing as graphic id_name into printer
   memory mem_mode (1 "A", 2 "B") and places it at column x, row y. Every pair of bytes is one
   character (an odd last byte pairs with the terminating zero); a pair without a glyph leaves
   its cell white. Cells are 16 by 15 dots (fonttype 0, the image is 8 dots per byte of text
   wide) or 24 by 24 (fonttype 1, 24 dots per pair). Result: 0; LQRX_PRN_TEXT_CHINESE_ARGUMENT
   (message LQRX_MSG_ARGUMENT) for x or y outside 0..9999, another fonttype or mem_mode, a null
   id_name or data, without an open job, for a text that gives no cell (empty, or one byte in the
   24-dot font) or an image wider than 32767 dots, or when the records do not fit;
   LQRX_CHINESE_FONT_NOT_OPEN (message LQRX_MSG_FONT_FILE) while not all seven font files are
   open; LQRX_PRINTER_DC_FIRST (message LQRX_MSG_PRINTER_DC) without a reference device;
   LQRX_WRITE_TO_BUFFER_MEMORY when memory runs out. A font record that its file is too short to
   hold shows white where its bytes are missing. */
LQRX_API int LQRX_CALL K_Prn_Text_Chinese(int x, int y, unsigned int fonttype, const char* id_name,
                                          const char* data, int mem_mode);

/* A logical-font description: the 60-byte record of the Windows platform
   with a narrow face name. For K_Make_SoftFont, lfHeight is the cell height
   in hundredths of an inch (the build scales it by dpi / 100, so 100 at 203
   dpi is 203 dots); lfWeight 0 is the normal weight (400); lfFaceName is a
   NUL-terminated family name, found through fontconfig. */
typedef struct KLogFont {
    int lfHeight;
    int lfWidth;
    int lfEscapement;
    int lfOrientation;
    int lfWeight;
    unsigned char lfItalic;
    unsigned char lfUnderline;
    unsigned char lfStrikeOut;
    unsigned char lfCharSet;
    unsigned char lfOutPrecision;
    unsigned char lfClipPrecision;
    unsigned char lfQuality;
    unsigned char lfPitchAndFamily;
    char lfFaceName[32];
} KLogFont;

/* Builds a PCL bitmap soft font from the face of logfont at dpi (203 or 300) dots per inch, for
   the codes 33..126 and every code 32..255 that occurs in data, and queues its download under
   font number font_id (100..999) ahead of the next label; download_mode 2 (not 1) also queues
   STX "XB" CR LF behind it. Then places data in the new font like K_Prn_Text_SoftFont. x, y
   0..9999, ori 1..4, hor_factor and ver_factor 0..24. Result: 0; LQRX_SOFT_FONT_ARGUMENT
   (message LQRX_MSG_ARGUMENT) for a value out of range, a null logfont or data, without an open
   job, or a field record that does not fit; LQRX_SOFT_FONT_BUILD (message LQRX_MSG_SOFT_FONT)
   when the font cannot be built (nothing is queued); LQRX_SOFT_FONT_JOB_FULL (no message,
   nothing is queued) when the job already holds LQRX_SOFT_FONT_JOB_LIMIT bytes or more;
   LQRX_WRITE_TO_BUFFER_MEMORY when memory runs out. Writes no command-log record. */
LQRX_API int LQRX_CALL K_Make_SoftFont(int x, int y, int ori, int font_id, unsigned int hor_factor,
                                       unsigned int ver_factor, int dpi, const KLogFont* logfont,
                                       const char* data, int download_mode);

/* Places data as a text field in soft font font_id (100..999), which a
   K_Make_SoftFont call has downloaded: rotation ori 1..4, factors 0..24
   ("0".."9", "A".."O"), column x and row y 0..9999. Result: 0, or LQRX_SOFT_FONT_ARGUMENT
   (message LQRX_MSG_ARGUMENT) for a value out of range, a null data, without an open job,
   or a record that does not fit. Writes no command-log record. */
LQRX_API int LQRX_CALL K_Prn_Text_SoftFont(int x, int y, int ori, int font_id, unsigned int hor_factor,
                                           unsigned int ver_factor, const char* data);

#ifdef __cplusplus
}
#endif

#endif /* LQRX_H */
