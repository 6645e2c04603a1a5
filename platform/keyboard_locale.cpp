/*
 * Derives an ANSI code page from the environment's locale name by looking up its language part in
 * a table, with 1252 as the answer for whatever the table lacks.
 */
#include "platform/keyboard_locale.h"

#include <cstdlib>
#include <cstring>

namespace qov {

namespace {

struct LanguageCodePage {
  const char* language;
  int codePage;
};

// Languages whose Windows locale uses an ANSI code page other than 1252.
const LanguageCodePage LANGUAGES[] = {
    {"cs", 1250}, {"sk", 1250}, {"pl", 1250}, {"hu", 1250}, {"hr", 1250}, {"sl", 1250}, {"ro", 1250},
    {"sq", 1250}, {"bs", 1250}, {"tr", 1254}, {"az", 1254}, {"lt", 1257}, {"lv", 1257}, {"et", 1257},
    {"ja", 932},  {"ru", 1251}, {"uk", 1251}, {"be", 1251}, {"bg", 1251}, {"mk", 1251}, {"sr", 1251},
    {"kk", 1251}, {"ky", 1251}, {"mn", 1251}, {"tt", 1251}, {"el", 1253},
};

}  // namespace

int AnsiCodePageOfLocale(const char* locale) {
  if (!locale) return 1252;
  // Cuts off territory, encoding and modifier: "ru_RU.UTF-8" gives 2, while "C" gives 1 and
  // "POSIX" gives 5, which both end as 1252.
  size_t n = strcspn(locale, "_.@");
  if (n < 2 || n > 3) return 1252;
  for (const LanguageCodePage& entry : LANGUAGES) {
    // The lengths must agree as well, or a three-letter code would match a two-letter entry that
    // begins it.
    if (strlen(entry.language) == n && strncmp(entry.language, locale, n) == 0) {
      // Serbian written in the Latin script uses the Central European page.
      if (entry.codePage == 1251 && strstr(locale, "@latin")) return 1250;
      return entry.codePage;
    }
  }
  return 1252;
}

int KeyboardAnsiCodePage() {
  const char* names[] = {"LC_ALL", "LC_CTYPE", "LANG"};
  for (const char* name : names) {
    const char* value = getenv(name);
    // The first variable that is not empty decides alone: LC_ALL=C gives 1252 even when LANG names
    // Russian.
    if (value && *value) return AnsiCodePageOfLocale(value);
  }
  return 1252;
}

}  // namespace qov
