// What the library takes from the operating system: clocks, files, the
// command log file, the loading of shared libraries and the display of
// messages. One interface; posix/ and win32/ each implement it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace lqrx::platform {

// The host's names: the command log when LQRX_COMMANDLOG is not set
// ("/tmp/commandlog.dat", c:\commandlog.dat on Windows), and the file
// name of the default port library ("liblqrxport.so", "lqrxport.dll").
extern const char kDefaultCommandLog[];
extern const char kPortLibraryName[];

// Milliseconds of a monotonic clock, wrapping at 2^32.
uint32_t TickCount();
// Nanoseconds of a monotonic clock.
uint64_t MonotonicNanoseconds();
void SleepMilliseconds(unsigned ms);

// The command log: opened for appending only when it exists, is a regular
// file owned by the calling user with no other name (one link), and neither
// it nor its folder is a symbolic link. Never waits for a FIFO. Returns a
// handle (>= 0) or -1.
int OpenCommandLog(const char* path);
// Appends all bytes; failures are ignored (tracing never fails a call).
void AppendAndClose(int handle, const char* bytes, std::size_t count);

// The whole content of a regular file in one block from `allocate`, when
// it holds at most `limit` bytes. Anything else is not read: a FIFO, a
// device or a directory gives NotRegularFile (opening one never waits), a
// file of more than `limit` bytes TooLarge, before any memory is taken for
// it. CannotOpen also stands for a failed read.
enum class ReadResult { Ok, CannotOpen, NotRegularFile, TooLarge, NoMemory };
ReadResult ReadWholeFile(const char* path, std::size_t limit, void* (*allocate)(std::size_t),
                         void (*release)(void*), unsigned char** block, std::size_t* length);

// Opens an existing regular file for reading by seek and read ("rb"); the
// handle is not inherited by child processes. Null when the file does not
// open or is no regular file (a directory, a FIFO, a device): nothing is
// read from those, and opening one never waits.
std::FILE* OpenRecordFile(const char* path);

// Shared libraries. A path without a directory is looked for in the host's
// search path (on Windows: the program's folder and the system folders,
// never the current directory); one with a directory is that file.
void* LoadSharedLibrary(const char* path);
void* FindSymbol(void* library, const char* name);
// The library `name` in the folder of the file that holds `address` (this
// library's own folder when `address` is one of its functions), loaded by
// its full path; null when it is not there or does not load. On Windows the
// folder is taken as it is, whatever characters its name has.
void* LoadSharedLibraryBeside(const void* address, const char* name);

// Messages.
// The display of a message when the application has set no sink: a line on
// standard error on POSIX hosts, a message box without owner on Windows
// (both never wait in tests: those set a sink). `icon` is an LQRX_ICON_ value;
// the caption and text are UTF-8 (converted here as the host wants them);
// `detail` may be null.
void ShowMessage(const char* caption, const char* text, const char* detail, int icon);
// The language of the calling thread's user interface as a Windows language
// id: 1028 (Traditional Chinese), 2052 (Simplified Chinese) or another
// (English is used for every other).
int UserInterfaceLanguage();

}  // namespace lqrx::platform
