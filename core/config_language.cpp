/*
 * Turns the locale in the environment into a primary language id, and such an id into a language
 * name. Both lookups scan the one table from its front. An id of 0 is in no row, so LanguageForId
 * answers it with null.
 */
#include "core/config_language.h"

#include <cstdlib>
#include <initializer_list>
#include <cstring>
#include <strings.h>

namespace qov {

const KnownLanguage KnownLanguages[KNOWN_LANGUAGE_COUNT] = {
    {"English", "en", 0x09},    {"German", "de", 0x07},  {"French", "fr", 0x0C},    {"Spanish", "es", 0x0A},
    {"Italian", "it", 0x10},    {"Dutch", "nl", 0x13},   {"Portuguese", "pt", 0x16}, {"Swedish", "sv", 0x1D},
    {"Finnish", "fi", 0x0B},    {"Polish", "pl", 0x15},  {"Czech", "cs", 0x05},      {"Hungarian", "hu", 0x0E},
    {"Turkish", "tr", 0x1F},    {"Lithuanian", "lt", 0x27}, {"Japanese", "ja", 0x11}, {"Russian", "ru", 0x19},
    {"Greek", "el", 0x08},
};

int UserDefaultLanguageId() {
  const char* locale = nullptr;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = getenv(name);
    if (value && *value) {
      locale = value;
      break;
    }
  }
  if (!locale) return 0;
  // "de_AT.UTF-8", "pt_BR", "el_GR@euro": the language is the part before
  // the territory, the code set and the modifier.
  size_t length = strcspn(locale, "_.@");
  for (const KnownLanguage& l : KnownLanguages) {
    // The length test stops prefix matches: the locale "C" has length 1, and comparing one
    // character alone would accept "cs". A locale starting with "." has length 0 and would match
    // the first row.
    if (strlen(l.code) == length && strncasecmp(l.code, locale, length) == 0) return l.primaryId;
  }
  return 0;
}

const char* LanguageForId(int primaryId) {
  for (const KnownLanguage& l : KnownLanguages) {
    if (l.primaryId == primaryId) return l.name;
  }
  return nullptr;
}

}  // namespace qov
