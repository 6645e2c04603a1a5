/*
 * Turns texts with caret codes into forms for readers outside the program's own drawing code. Both
 * functions walk the source once and treat a caret and the character after it as one unit.
 */
#include "core/text_codes.h"

#include <cstring>

#include "core/text_fields.h"

namespace qov {

// With n = 8, "^1Bob^8" becomes "Bob^L" and three zeros.
void StripColourCodes(char* destination, const char* source, int n) {
  if (n <= 0) return;
  int out = 0;
  const char* s = source ? source : "";
  while (*s && out < n) {
    if (s[0] != '^' || s[1] == 0) {
      destination[out++] = *s++;
      continue;
    }
    char code = s[1];
    s += 2;
    if ((code >= '0' && code <= '7') || code == '9') continue;
    char pair[2] = {'^', code};
    if (code == '8' || code == ':') pair[1] = 'L';
    // Here out is n - 1, so the zero lands on the last byte and no padding is left to write.
    if (out + 2 > n) {
      destination[out] = 0;
      return;
    }
    destination[out++] = pair[0];
    destination[out++] = pair[1];
  }
  if (out < n) memset(destination + out, 0, static_cast<size_t>(n - out));
}

namespace {

// A guest's name or chat could carry a terminal's control sequence: a
// control character shows as '?' and does nothing.
char Printable(char c) {
  // Compared as unsigned, because where char is signed the bytes from 128 up would be negative and
  // turn into '?'.
  const unsigned char u = static_cast<unsigned char>(c);
  return u < 0x20 || u == 0x7f ? '?' : c;
}

}  // namespace

void CaretCodesToPlainText(char* destination, const char* source, int n) {
  if (n <= 0) return;
  int out = 0;
  for (const char* s = source ? source : ""; *s && out < n - 1; ++s) {
    if (s[0] != '^' || s[1] == 0) {
      destination[out++] = Printable(*s);
      continue;
    }
    // The test above ruled out a zero here, so strchr cannot match its terminator. "^1x^sy" gives
    // "x/y".
    const char code = *++s;
    if ((code >= '0' && code <= '9') || code == ':' || strchr("LETBJCG", code)) continue;
    const char escaped = FileNameEscapedCharacter(code);
    destination[out++] = escaped ? escaped : Printable(code);
  }
  destination[out] = 0;
}

}  // namespace qov
