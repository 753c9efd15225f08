/*
 * lqrx_port.h - the port library interface of liblqrx.
 *
 * liblqrx hands every byte for the printer to a port library and reads the
 * printer's answers through it. The default one, liblqrxport.so, is part of
 * this project; any shared library that exports the functions below under
 * these names can replace it (LQRX_PORT_LIBRARY names the one to load).
 *
 * The plain functions (PortOpen, PortWrite, ...) act on the library's one
 * built-in port, the default port: one port is open on it at a time, and
 * opening a port closes the one that was open. The handle functions
 * (PortNewHandle, PortOpenHandle, ...) act on a port of the caller's own, so
 * that one process can drive several printers at once; see "Ports of their
 * own" below.
 *
 * Selections of PortOpen in the default port library:
 *   0       a file, created or truncated at open, every write appended;
 *           the name "-" is standard output
 *   1..3    parallel port 1..3 (/dev/lp0../dev/lp2, on Windows \\.\LPT1..3, or
 *           the device path in name)
 *   4..6    serial port 1..3 (/dev/ttyS0../dev/ttyS2, on Windows \\.\COM1..3, or
 *           the device path in name)
 *   10      a raw device or FIFO (name: its path)
 *   11      a USB printer of the USB list (name: device number, 1 first, or path)
 *   12      a print queue of the host's spooler, raw (name: the queue)
 *   13      a network printer, raw TCP (name: "host" or "host:port", port 9100;
 *           "[v6 address]:port" or a bare IPv6 address; "#N" is printer N of
 *           the network printer list)
 *
 * On 32-bit Windows the functions use the stdcall convention (LQRX_PORT_CALL)
 * and are exported undecorated, as liblqrx's own functions are.
 *
 * With the error dialog on, every failure of the default port library is
 * described on standard error in one line: "lqrxport: <port>: <what
 * failed>[: <errno text>]".
 */
#ifndef LQRX_PORT_H
#define LQRX_PORT_H

#if defined(_WIN32)
/* The DLL's exports are named by its module-definition file alone; a program
   that links the port code statically (LQRX_PORT_STATIC) calls it directly. */
#  if defined(LQRX_PORT_BUILDING) || defined(LQRX_PORT_STATIC)
#    define LQRX_PORT_API
#  else
#    define LQRX_PORT_API __declspec(dllimport)
#  endif
#  if defined(_M_IX86) || defined(__i386__)
#    define LQRX_PORT_CALL __stdcall
#  else
#    define LQRX_PORT_CALL
#  endif
#else
#  define LQRX_PORT_API __attribute__((visibility("default")))
#  define LQRX_PORT_CALL
#endif

/* Results of PortOpen, PortOpenNumber and PortSetSerial in the default port
   library. */
enum LqrxPortResult {
    LQRX_PORT_OK = 0,
    LQRX_PORT_BAD_SELECTION = 1,   /* a selection the library does not know */
    LQRX_PORT_NO_NAME = 2,         /* the selection needs a name and got none */
    LQRX_PORT_CANNOT_OPEN = 3,     /* the port exists but cannot be opened */
    LQRX_PORT_NOT_AVAILABLE = 4,   /* the library has no such port on this host */
    LQRX_PORT_BAD_SETTING = 5,     /* PortSetSerial: a value the port cannot take */
    LQRX_PORT_UNKNOWN_HOST = 6,    /* selection 13: no such host, or not "host[:port]" */
    LQRX_PORT_TIMED_OUT = 7        /* selection 13: the printer did not answer in time */
};

#ifdef __cplusplus
extern "C" {
#endif

/* Opens port selection with name (may be null where none is needed).
   r1..r7 are 0 and last is 1 in every call of liblqrx; they are reserved.
   Result 0 when open, otherwise non-zero and nothing is open. */
LQRX_PORT_API int LQRX_PORT_CALL PortOpen(int selection, const char* name, int r1, int r2, int r3, int r4, int r5,
                           int r6, int r7, int last);

/* Closes the open port; harmless when none is open. */
LQRX_PORT_API void LQRX_PORT_CALL PortClose(void);

/* Writes length bytes. label_number identifies the label (1 for immediate
   data); write_mode 1 is used for parallel ports, 0 for all others.
   Result: the number of bytes the port took (length when all of them).
   A network printer (selection 13) has taken only what its TCP
   acknowledged: the write returns once every byte is acknowledged, and
   otherwise fails with the count acknowledged; the connection is then
   closed at once (an abortive close, so nothing more of it reaches the
   printer) and the next write opens a new one. */
LQRX_PORT_API int LQRX_PORT_CALL PortWrite(unsigned short label_number, unsigned int length,
                            const unsigned char* bytes, int write_mode);

/* Reads what the port has, at most room bytes. Result: bytes placed. */
LQRX_PORT_API int LQRX_PORT_CALL PortRead(unsigned char* buffer, unsigned int room);

/* Time-outs in milliseconds: read interval, read total per byte, read total
   constant, write total per byte, write total constant. They apply at once,
   to the open port too.
   A write waits at most write total per byte x length + write total
   constant in all (no limit when both are 0). Within that, a write that
   makes no progress for the stall limit fails with the count taken so far:
   the stall limit is the write total constant, 30000 when it is 0 and the
   per-byte value is not, none when both are 0. Progress is a byte taken by
   a device, FIFO or serial line, and for a network printer a byte
   acknowledged by the printer's TCP or taken into the send queue.
   Connecting to a network printer waits at most the write total constant
   (30000 when it is 0); when a write opens a new connection (after one that
   failed), connecting is part of that write's time-out. */
LQRX_PORT_API void LQRX_PORT_CALL PortSetTimeouts(int read_interval, int read_multiplier, int read_constant,
                                   int write_multiplier, int write_constant);

/* Switch the port library's error reports and progress display. */
LQRX_PORT_API void LQRX_PORT_CALL PortErrorDialogOn(void);
LQRX_PORT_API void LQRX_PORT_CALL PortErrorDialogOff(void);
LQRX_PORT_API void LQRX_PORT_CALL PortProcessDialogOn(void);
LQRX_PORT_API void LQRX_PORT_CALL PortProcessDialogOff(void);

/* Serial settings for the open serial port and the next one opened.
   baud_index: 0 300, 1 600, 2 1200, 3 2400, 4 4800, 5 9600 (initial),
   6 19200, 7 38400, 8 57600, 9 115200, 10 230400, 11 460800, 12 500000,
   13 576000, 14 921600, 15 1000000, 16 1152000, 17 1500000, 18 2000000,
   19 2500000, 20 3000000, 21 3500000, 22 4000000, 23 50, 24 75, 25 110,
   26 134, 27 150, 28 200. byte_size 7 or 8 (0 is 8); parity 0
   none, 1 even, 2 odd; stop_bits 0 one, 2 two; dsr 1: writes wait for DSR;
   cts 1: RTS/CTS flow control; xon_xoff 1: software flow control.
   Result 0 when they are taken; LQRX_PORT_BAD_SETTING for a value outside
   these or one the open line does not hold, and then nothing changes. */
LQRX_PORT_API int LQRX_PORT_CALL PortSetSerial(int baud_index, int byte_size, int parity, int stop_bits, int dsr,
                                int cts, int xon_xoff);

/* Opens serial port number (1 = /dev/ttyS0, on Windows \\.\COM1). Arguments
   and result as PortOpen. */
LQRX_PORT_API int LQRX_PORT_CALL PortOpenNumber(int number, int r1, int r2, int r3, int r4, int r5, int r6, int r7,
                                 int last);

/* USB printers: the count (which reads the list again), and with index -1
   the list of all names (or paths), one a line, or the name or device path
   of printer index (0 first). Result: the text's length without its NUL;
   with a buffer, at most size bytes are written, the NUL included. */
LQRX_PORT_API int LQRX_PORT_CALL PortUsbCount(void);
LQRX_PORT_API int LQRX_PORT_CALL PortUsbName(int index, char* buffer, int size);
LQRX_PORT_API int LQRX_PORT_CALL PortUsbPath(int index, char* buffer, int size);

/* Network printers: the count (which reads the list again); the text that
   selection 13 opens for printer index, in buffer of size bytes ("#N" when
   its address does not fit); the list of names (index -1) or one name, as
   PortUsbName. */
LQRX_PORT_API int LQRX_PORT_CALL PortNetCount(void);
LQRX_PORT_API void LQRX_PORT_CALL PortNetName(int index, char* buffer, int size);
LQRX_PORT_API int LQRX_PORT_CALL PortNetList(int index, char* buffer, int size);

/* ---- Ports of their own ---------------------------------------------------

   A handle is a port with settings of its own (time-outs, dialogs, serial
   settings) and at most one port open on it. Each handle function does what
   the plain function of the same name (without "Handle") does, with the same
   arguments, rules and results, but on the handle's port and settings alone:
   nothing done to one handle changes another or the default port, and
   nothing done through the plain functions changes a handle. Every selection
   of PortOpen opens on a handle.

   A handle is used by one thread at a time (the caller's rule); different
   handles may be used at the same time on different threads, and a write
   that waits for a slow or stalled printer holds back no other handle. The
   device lists (PortUsbCount .. PortNetList) are shared by all handles and
   may be called from several threads at once.

   liblqrx uses the handle functions for the jobs it makes besides its
   default job; a replacement port library that exports none of them still
   serves the default job. A library exports all of them or none. */
typedef struct LqrxPort LqrxPort;

/* A new handle with the initial settings (error and process dialogs on, all
   time-outs 0, serial 9600 8N1 without flow control) and no open port.
   Null when there is no memory. */
LQRX_PORT_API LqrxPort* LQRX_PORT_CALL PortNewHandle(void);

/* Closes the handle's port and releases the handle; null does nothing. */
LQRX_PORT_API void LQRX_PORT_CALL PortFreeHandle(LqrxPort* port);

/* As PortOpen and PortOpenNumber, on the handle (LQRX_PORT_CANNOT_OPEN for
   a null handle). */
LQRX_PORT_API int LQRX_PORT_CALL PortOpenHandle(LqrxPort* port, int selection, const char* name, int r1, int r2,
                                                int r3, int r4, int r5, int r6, int r7, int last);
LQRX_PORT_API int LQRX_PORT_CALL PortOpenNumberHandle(LqrxPort* port, int number, int r1, int r2, int r3, int r4,
                                                      int r5, int r6, int r7, int last);

/* As PortClose, on the handle; the handle stays, with its settings. */
LQRX_PORT_API void LQRX_PORT_CALL PortCloseHandle(LqrxPort* port);

/* As PortWrite and PortRead, on the handle (0 for a null handle). */
LQRX_PORT_API int LQRX_PORT_CALL PortWriteHandle(LqrxPort* port, unsigned short label_number, unsigned int length,
                                                 const unsigned char* bytes, int write_mode);
LQRX_PORT_API int LQRX_PORT_CALL PortReadHandle(LqrxPort* port, unsigned char* buffer, unsigned int room);

/* As PortSetTimeouts and PortSetSerial, for the handle (PortSetSerialHandle:
   LQRX_PORT_BAD_SETTING for a null handle). */
LQRX_PORT_API void LQRX_PORT_CALL PortSetTimeoutsHandle(LqrxPort* port, int read_interval, int read_multiplier,
                                                        int read_constant, int write_multiplier,
                                                        int write_constant);
LQRX_PORT_API int LQRX_PORT_CALL PortSetSerialHandle(LqrxPort* port, int baud_index, int byte_size, int parity,
                                                     int stop_bits, int dsr, int cts, int xon_xoff);

/* The handle's error report and progress display: 1 on, 0 off (as
   PortErrorDialogOn/Off and PortProcessDialogOn/Off). */
LQRX_PORT_API void LQRX_PORT_CALL PortSetDialogsHandle(LqrxPort* port, int error_dialog, int process_dialog);

#ifdef __cplusplus
}
#endif

#endif /* LQRX_PORT_H */
