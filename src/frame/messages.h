// Messages of the library: the three-language string table and the
// ErrorReporter that shows them through the message sink.
#pragma once

#include <cstdarg>

#include "lqrx.h"

// Checks the arguments of a printf-style function against its format. (On
// MinGW the C runtime's printf is the C99 one, which knows %zu.)
#if defined(__MINGW32__)
#define LQRX_PRINTF_FORMAT(format_index, first_argument) \
    __attribute__((format(gnu_printf, format_index, first_argument)))
#else
#define LQRX_PRINTF_FORMAT(format_index, first_argument) \
    __attribute__((format(printf, format_index, first_argument)))
#endif

namespace lqrx {

enum class Icon { Information = LQRX_ICON_INFORMATION, Warning = LQRX_ICON_WARNING, Error = LQRX_ICON_ERROR };

// Language ids of the string table.
constexpr int kEnglish = 1033;
constexpr int kTraditionalChinese = 1028;
constexpr int kSimplifiedChinese = 2052;

// The language chosen from the environment for the next message.
int MessageLanguage();

// The UTF-8 text of message `id` in `language` (English where the language
// is not held); an empty text for an unknown id.
const char* MessageText(int id, int language);

// True while error messages are switched on (K_Set_DebugDialog).
bool MessagesShown();

// ErrorReporter: shows message `id` under `caption` while error messages are
// switched on. `detail` (UTF-8, may be null) says what was wrong; it reaches
// the extended sink and the default display, never the plain sink.
void Report(int id, const char* caption, Icon icon = Icon::Warning, const char* detail = nullptr);

// The unconditional form: shown whatever the switch says.
void ReportAlways(int id, const char* caption, Icon icon = Icon::Warning, const char* detail = nullptr);

// Report with a printf-style detail, composed only while messages are shown.
// An internal routine reports under its own caption (one that does not begin
// with "K_"); the detail then starts with the export the application called
// last ("K_Get_Graphic_ColorBMP(): ...").
void ReportWhy(int id, const char* caption, Icon icon, const char* format, ...)
    LQRX_PRINTF_FORMAT(4, 5);

// The longest detail in bytes; a longer one is cut before a whole UTF-8
// character (a detail is a message, not data).
inline constexpr int kMaxDetail = LQRX_MAX_MESSAGE_DETAIL;

// Composes a detail into `out` (kMaxDetail + 1 bytes): the export prefix where
// `caption` is an internal routine's, then the formatted text.
void ComposeDetail(char* out, const char* caption, const char* format, va_list args);
void FormatDetail(char* out, const char* caption, const char* format, ...) LQRX_PRINTF_FORMAT(3, 4);

// Notes the export the application called (Export::Trace does it; exports
// that write no trace record call it themselves).
void NoteExport(const char* name);

// The system's reason for `error` (strerror), for a file detail:
//     ReportWhy(id, caption, icon, "\"%s\": %s", path, SystemReason(errno));
const char* SystemReason(int error);
// Why a file did not open: SystemReason(error), or "not a regular file" for
// error 0 (the file opened but is a directory, a FIFO or a device).
const char* OpenReason(int error);

// Shows a text that is not in the table (the version box).
void ShowText(int id, const char* caption, const char* text, Icon icon);

}  // namespace lqrx
