// The Windows ANSI code page that belongs to the user's input locale: the
// font picks the keyboard code page by it. Taken from the locale settings of
// the environment (LC_ALL, LC_CTYPE, LANG), the language part deciding.
#pragma once

namespace qov {

// 1252 for Western languages and for a locale that names no language.
int KeyboardAnsiCodePage();

// The same for a locale name such as "ru_RU.UTF-8" (used by the above).
int AnsiCodePageOfLocale(const char* locale);

}  // namespace qov
