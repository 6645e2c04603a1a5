#include "ui/language.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/config.h"
#include "core/file_list.h"
#include "platform/files.h"
#include "ui/message_lines.h"
#include "ui/text_helpers.h"
#include "ui/text_table.h"

namespace qov {

char* LanguageText = nullptr;
const char* const ENGLISH_FILE_NAME = "data\\language\\English.txt";

namespace {

constexpr int HEADER_NAME_MAX = 31;
// Far more than one line per key (English.txt holds about 40 KB);
// anything larger is not a language file (a folder of that name reports a
// size of its own).
constexpr long LANGUAGE_FILE_MAX = 16L << 20;

bool IsEnglish(const char* name) { return strcasecmp(name, "English") == 0; }

std::string LanguagePath(const char* name) { return std::string("data\\language\\") + name + ".txt"; }

// Reads the whole file into a new block of its size + 1 bytes (the last one
// zero). Shows the open failure; null when the file cannot be read.
char* ReadLanguageFile(const char* name, size_t* size) {
  std::string path = LanguagePath(name);
  FILE* f = OpenFile(path.c_str(), "rb");
  long length = -1;
  if (f && fseek(f, 0, SEEK_END) == 0) length = ftell(f);
  if (!f || length < 0 || length > LANGUAGE_FILE_MAX || fseek(f, 0, SEEK_SET) != 0) {
    if (f) fclose(f);
    ShowMessage2(TX_3a_cnocolon, path.c_str(), &NamedColours[COLOUR_PASTEL_RED]);
    return nullptr;
  }
  char* block = new char[static_cast<size_t>(length) + 1];
  *size = fread(block, 1, static_cast<size_t>(length), f);
  block[*size] = 0;
  fclose(f);
  return block;
}

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// Walks the lines of a language block, writing terminating zeros into it:
// each line is cut at 127 characters, lines of 11 characters or fewer are
// skipped, the 12th character (the separator) becomes the key's zero and
// the text starts at the 13th. `visit` (key, text) returns false to stop.
template <typename Visit>
void ForEachLanguageLine(char* block, size_t size, Visit visit) {
  size_t at = 0;
  while (at < size) {
    size_t end = at;
    while (end < size && !IsLineEnd(block[end])) ++end;
    size_t length = end - at;
    if (length > LANGUAGE_LINE_MAX) length = LANGUAGE_LINE_MAX;
    char* line = block + at;
    line[length] = 0;
    if (length > TEXT_KEY_LENGTH) {
      line[TEXT_KEY_LENGTH] = 0;
      if (!visit(line, line + TEXT_KEY_LENGTH + 1)) return;
    }
    at = end;
    while (at < size && (IsLineEnd(block[at]) || block[at] == 0)) ++at;
  }
}

// One conversion of a printf format as a comparable token: "*" for a width
// or precision argument, the length modifier and the argument class; "!" for
// anything a translation must never hold (%n, positional arguments, an
// unknown or unfinished conversion).
bool NextConversion(const char*& s, std::string& token) {
  while (*s) {
    if (*s++ != '%') continue;
    if (*s == '%') {
      ++s;
      continue;
    }
    token.clear();
    while (*s && strchr("-+ #0'", *s)) ++s;
    auto field = [&] {
      if (*s == '*') {
        token += '*';
        ++s;
      }
      while (*s >= '0' && *s <= '9') ++s;
    };
    field();
    if (*s == '$') {
      token.assign(1, '!');
      return true;
    }
    if (*s == '.') {
      ++s;
      field();
    }
    while (*s && strchr("hlLqjzt", *s)) token += *s++;
    char c = *s ? *s++ : 0;
    if (c && strchr("di", c)) {
      token += 'd';
    } else if (c && strchr("ouxX", c)) {
      token += 'u';
    } else if (c && strchr("eEfFgGaA", c)) {
      token += 'f';
    } else if (c == 's' || c == 'c' || c == 'p') {
      token += c;
    } else {
      token.assign(1, '!');
    }
    return true;
  }
  return false;
}

void ApplyTranslation(TextTableEntry& entry, const char* text) {
  int length = static_cast<int>(strlen(text));
  if (length >= entry.maxLength) {
    char message[96];
    snprintf(message, sizeof message, "Too long : %s (by %d)", entry.key, length - entry.maxLength + 1);
    ShowMessage(message, &NamedColours[COLOUR_LIGHT_ORANGE], -1);
    return;
  }
  // Texts are used as printf formats: a translation that asks for other
  // arguments than the English text would read past what the caller passes.
  if (!SameConversions(entry.english, text)) {
    char message[96];
    snprintf(message, sizeof message, "Bad format : %s", entry.key);
    ShowMessage(message, &NamedColours[COLOUR_LIGHT_ORANGE], -1);
    return;
  }
  *entry.variable = text;
}

}  // namespace

int SameConversions(const char* english, const char* translation) {
  const char* a = english;
  const char* b = translation;
  std::string ta, tb;
  for (;;) {
    bool moreA = NextConversion(a, ta);
    bool moreB = NextConversion(b, tb);
    if (moreA != moreB) return 0;
    if (!moreA) return 1;
    if (ta != tb || tb == "!") return 0;
  }
}

void FreeLanguageText() {
  PointTextsAtEnglish();
  delete[] LanguageText;
  LanguageText = nullptr;
}

void LoadLanguage(const char* name) {
  FreeLanguageText();
  if (IsEnglish(name)) return;
  size_t size = 0;
  char* block = ReadLanguageFile(name, &size);
  if (!block) return;
  LanguageText = block;
  ForEachLanguageLine(block, size, [](char* key, char* text) {
    if (TextTableEntry* entry = FindTextEntry(key)) ApplyTranslation(*entry, text);
    return true;
  });
}

void ChangeLanguage(const char* name) {
  char wanted[sizeof CurrentLanguage];
  CopyStringPadded(wanted, name, sizeof CurrentLanguage);  // name may be CurrentLanguage itself
  ResetTexts();
  if (IsEnglish(wanted)) {
    CurrentLanguage[0] = 0;
    return;
  }
  LoadLanguage(wanted);
  CopyStringPadded(CurrentLanguage, wanted, sizeof CurrentLanguage);
}

int ReadLanguageHeader(const char* name, char* out, int size) {
  if (IsEnglish(name) || size <= 0) return 0;
  size_t blockSize = 0;
  char* block = ReadLanguageFile(name, &blockSize);
  if (!block) return 0;
  char languageName[HEADER_NAME_MAX + 1] = "";
  int codePageNumber = 0;
  int written = 0;
  ForEachLanguageLine(block, blockSize, [&](char* key, char* text) {
    if (strcmp(key, "tx_codepage") == 0) {
      long number = strtol(text, nullptr, 10);
      codePageNumber = number < 0 || number > 65535 ? 0 : static_cast<int>(number);
    } else if (strcmp(key, "tx_langname") == 0) {
      CopyStringPadded(languageName, text, sizeof languageName);
    }
    if (languageName[0] == 0 || codePageNumber == 0) return true;
    int index = CodePageForNumber(codePageNumber);
    if (index >= 1 && index <= 6) {
      snprintf(out, static_cast<size_t>(size), "^%c%s", CODE_PAGE_LETTERS[index], languageName);
    } else {
      snprintf(out, static_cast<size_t>(size), "%s", languageName);
    }
    written = 1;
    return false;
  });
  delete[] block;
  return written;
}

void SetLanguageNames(FileList& list) {
  for (FileListEntry& e : list.entries) {
    if (!ReadLanguageHeader(e.name, e.displayName, sizeof e.displayName)) {
      CopyStringPadded(e.displayName, e.name, sizeof e.displayName);
    }
  }
}

void WriteEnglishFile() {
  FILE* f = OpenFile(ENGLISH_FILE_NAME, "w");
  if (!f) {
    ShowMessage("Could not create English file", &NamedColours[COLOUR_PASTEL_RED], -1);
    return;
  }
  fputs("English.txt - Generated by Vantorel\n\n", f);
  for (int i = 0; i < TEXT_TABLE_SIZE; ++i) {
    const TextTableEntry& e = TextTable[i];
    for (int j = i + 1; j < TEXT_TABLE_SIZE; ++j) {
      if (strcmp(TextTable[j].key, e.key) == 0) ShowMessage2("Duplicate :", e.key, &NamedColours[COLOUR_LIGHT_ORANGE]);
    }
    int length = static_cast<int>(strlen(e.english));
    if (length >= e.maxLength) {
      char message[96];
      snprintf(message, sizeof message, "Too long : %s (%d)", e.key, length - e.maxLength + 1);
      ShowMessage(message, &NamedColours[COLOUR_LIGHT_ORANGE], -1);
    }
    fprintf(f, "%s %s\n", e.key, e.english);
  }
  fclose(f);
}

void WriteEnglishFileIfMissing() {
  if (!PathExists(ENGLISH_FILE_NAME)) WriteEnglishFile();
}

}  // namespace qov
