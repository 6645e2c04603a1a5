/*
 * Maps characters that file names cannot hold to escape letters and back, filters names, and fills
 * fixed-width fields.
 */
#include "core/text_fields.h"

#include <cstring>

namespace qov {

namespace {
// The two strings are paired by position, so they must keep equal length and order: '*' and 'a'
// both stand at index 3.
const char ESCAPED_CHARACTERS[] = "\\/:*?\"<>|";
const char ESCAPE_LETTERS[] = "dscaqtlrv";
}  // namespace

char FileNameEscapeLetter(char c) {
  if (c == 0) return 0;
  const char* at = strchr(ESCAPED_CHARACTERS, c);
  return at ? ESCAPE_LETTERS[at - ESCAPED_CHARACTERS] : 0;
}

char FileNameEscapedCharacter(char letter) {
  if (letter == 0) return 0;
  const char* at = strchr(ESCAPE_LETTERS, letter);
  return at ? ESCAPED_CHARACTERS[at - ESCAPE_LETTERS] : 0;
}

// The write position never passes the read position, so the text can shrink in place.
void StripFileNameChars(char* text) {
  char* w = text;
  for (const char* r = text; *r; ++r) {
    if (!FileNameEscapeLetter(*r)) *w++ = *r;
  }
  *w = 0;
}

bool IsRefusedFileName(const char* name) {
  if (!name) return false;
  if (strstr(name, "..")) return true;
  for (const char* c = name; *c; ++c) {
    const auto u = static_cast<unsigned char>(*c);
    if (u < 32 || u == 127 || u == '\\' || u == '/' || u == ':') return true;
  }
  return false;
}

void CopyStringPadded(char* destination, const char* source, int n) {
  if (n <= 0) return;
  int i = 0;
  if (source) {
    for (; i < n - 1 && source[i]; ++i) destination[i] = source[i];
  }
  // The loop stops at n - 1, so at least one zero is written: "abcd" with n = 4 gives "abc".
  memset(destination + i, 0, static_cast<size_t>(n - i));
}

}  // namespace qov
