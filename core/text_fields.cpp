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
  memset(destination + i, 0, static_cast<size_t>(n - i));
}

}  // namespace qov
