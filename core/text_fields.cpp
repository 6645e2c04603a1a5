#include "core/text_fields.h"

#include <cstring>

namespace qov {

char FileNameEscapeLetter(char c) {
  static const char characters[] = "\\/:*?\"<>|";
  static const char letters[] = "dscaqtlrv";
  if (c == 0) return 0;
  const char* at = strchr(characters, c);
  return at ? letters[at - characters] : 0;
}

void StripFileNameChars(char* text) {
  char* w = text;
  for (const char* r = text; *r; ++r) {
    if (!FileNameEscapeLetter(*r)) *w++ = *r;
  }
  *w = 0;
}

void CopyStringPadded(char* destination, const char* source, int n) {
  if (n <= 0) return;
  int i = 0;
  if (source) {
    for (; i < n - 1 && source[i]; ++i) destination[i] = source[i];
  }
  memset(destination + i, 0, static_cast<size_t>(n - i));
}

}  // namespace qov
