// The languages the program knows, with the primary language ids by which
// the system names them, so that a first start picks the user's language.
#pragma once

namespace qov {

struct KnownLanguage {
  const char* name;   // the language file's name: data\language\<name>.txt
  const char* code;   // ISO 639-1 code of the locale
  int primaryId;      // primary language id
};

inline constexpr int KNOWN_LANGUAGE_COUNT = 17;
extern const KnownLanguage KnownLanguages[KNOWN_LANGUAGE_COUNT];

// The primary language id of the user's locale (LC_ALL, else LC_MESSAGES,
// else LANG), 0 when it names none of the known languages.
int UserDefaultLanguageId();

// The name of the known language with that primary id, or null.
const char* LanguageForId(int primaryId);

}  // namespace qov
