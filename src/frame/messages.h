// Messages of the library: the three-language string table and the
// ErrorReporter that shows them through the message sink.
#pragma once

#include "lqrx.h"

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

// ErrorReporter: shows message `id` under `caption` while error messages are
// switched on.
void Report(int id, const char* caption, Icon icon = Icon::Warning);

// The unconditional form: shown whatever the switch says.
void ReportAlways(int id, const char* caption, Icon icon = Icon::Warning);

// Shows a text that is not in the table (the version box).
void ShowText(int id, const char* caption, const char* text, Icon icon);

}  // namespace lqrx
