/*
 * Shapes short texts for messages, typed input, chat commands and data files. The code page
 * functions ask whichever query table is installed. NameForText uses the interface answer to
 * decide, through HasEscapableChars, whether a name needs a caret prefix, and AddCodePagePrefix
 * puts typed text to the same test with the caller's code page. The state shared between calls is
 * the query table pointer and the two name buffers.
 */
#include "ui/text_helpers.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <vector>

#include "core/data_file.h"
#include "ui/text_table.h"

namespace qov {

const char CODE_PAGE_LETTERS[] = "LETBJCG";

namespace {

int LatinOnly() { return 0; }
int LatinForAnyNumber(int) { return 0; }
const CodePageQueries LATIN_ONLY = {LatinOnly, LatinOnly, LatinForAnyNumber};
const CodePageQueries* codePages = &LATIN_ONLY;

// Two names can appear in one message, so NameForText alternates between two
// buffers; each holds "^L", the longest kept name and its zero.
char nameBuffers[2][2 + NAME_TEXT_MAX + 1];
int nextNameBuffer = 0;

bool IsHighOrBackslash(unsigned char c) { return c > 127 || c == '\\'; }

}  // namespace

// Only the pointer is kept, so the table must live as long as it is installed. Falling back to
// LATIN_ONLY lets the three functions below call through it without a null check.
void SetCodePageQueries(const CodePageQueries* queries) { codePages = queries ? queries : &LATIN_ONLY; }
int InterfaceCodePage() { return codePages->interfaceCodePage(); }
int KeyboardCodePage() { return codePages->keyboardCodePage(); }
int CodePageForNumber(int windowsNumber) { return codePages->codePageForNumber(windowsNumber); }

const char* NameForText(const char* name) {
  char* out = nameBuffers[nextNameBuffer];
  nextNameBuffer ^= 1;
  char* w = out + 2;  // room for a code page prefix
  int kept = 0;
  const char* s = name ? name : "";
  while (*s) {
    if (s[0] == '^') {
      if (s[1] == 0) break;  // a caret at the end is dropped
      // A caret and the character after it are kept or dropped together: with 30 bytes kept, 30 +
      // 2 exceeds 31 and copying stops, since a lone caret at the end would join with whatever
      // follows the name.
      if (kept + 2 > NAME_TEXT_MAX) break;
      w[kept++] = '^';
      w[kept++] = s[1] == '8' ? ':' : s[1];
      s += 2;
      continue;
    }
    if (kept + 1 > NAME_TEXT_MAX) break;
    w[kept++] = *s++;
  }
  w[kept] = 0;
  // Only the kept bytes are tested. The prefix goes into the two bytes left free in front, so
  // nothing has to move.
  if (HasEscapableChars(w, InterfaceCodePage())) {
    out[0] = '^';
    out[1] = 'L';
    return out;
  }
  return w;
}

int HasEscapableChars(const char* text, int flag) {
  if (flag == 0) return 0;
  for (const char* s = text; *s; ++s) {
    if (IsHighOrBackslash(static_cast<unsigned char>(*s))) return 1;
  }
  return 0;
}

void AddCodePagePrefix(char* text, int size, int codePage) {
  if (size < 3 || text[0] == '/' || !HasEscapableChars(text, codePage)) return;
  // Bytes 0 to size - 4 land on 2 to size - 2, which leaves the last byte for the zero: with size
  // 10, seven bytes move to places 2 to 8 and place 9 ends the text.
  memmove(text + 2, text, static_cast<size_t>(size - 3));
  text[size - 1] = 0;
  text[0] = '^';
  text[1] = codePage >= 1 && codePage <= 6 ? CODE_PAGE_LETTERS[codePage] : 'L';
}

int StartsWithNoCase(const char* text, const char* prefix) {
  for (; *prefix; ++prefix, ++text) {
    if (toupper(static_cast<unsigned char>(*text)) != toupper(static_cast<unsigned char>(*prefix))) return 0;
  }
  return 1;
}

void WriteTextLatin(DataFile& file, const char* text, int n) {
  if (n <= 0) return;
  std::vector<char> field(static_cast<size_t>(n));
  StripColourCodes(field.data(), text, n);
  file.WriteBytes(field.data(), n);
}

void WriteFixedString(DataFile& file, const char* text, int n) {
  if (n <= 0) return;
  std::vector<char> field(static_cast<size_t>(n));
  CopyStringPadded(field.data(), text, n);
  file.WriteBytes(field.data(), n);
}

void FormatCountText(char* destination, int size, int count) {
  if (size <= 0) return;
  if (count == 0) {
    snprintf(destination, static_cast<size_t>(size), "%s", TX_3a_no_creds);
  } else if (count == 1) {
    snprintf(destination, static_cast<size_t>(size), "%s", TX_3a_one_cred);
  } else {
    // A translation of this format is accepted only with the same
    // conversions as the English text, so it takes exactly one int.
    snprintf(destination, static_cast<size_t>(size), TX_3a_xx_creds, count);
  }
}

float ParseFloatText(char* text) {
  for (char* s = text; *s; ++s) {
    if (*s == ',') *s = '.';
  }
  float value = 0;
  if (sscanf(text, "%f", &value) != 1) return 0;
  return value;
}

int ShortNamesDiffer(const char* a, const char* b) {
  for (int i = 0; i < 8; ++i) {
    if (a[i] != b[i]) return 1;
    if (a[i] == 0) return 0;
  }
  return 0;
}

const char* SplitCommandWord(char* word, const char* text) {
  // The first character is skipped without a test, and an empty text stays at its zero. For "/w=5"
  // the word is "w" and the result points at "=5".
  const char* s = *text ? text + 1 : text;
  int n = 0;
  while (*s && *s != ' ' && *s != '=' && n < 15) word[n++] = *s++;
  word[n] = 0;
  return s;
}

int ChatCommandCode(const char* word) {
  static const char* const words[] = {"m", "find", "w", "ws"};
  for (int i = 0; i < 4; ++i) {
    if (strcasecmp(word, words[i]) == 0) return i + 1;
  }
  return 0;
}

void FormatLapTime(char* out, int size, const char* prefix, int spaced, int hundredths) {
  if (hundredths < 0) hundredths = 0;
  // 372345 hundredths split into 1 h, 2 min, 3 s and 45, shown as 1:02:03.45; 8345 has no hours
  // and becomes 1:23.45.
  int h = hundredths / 360000, m = hundredths / 6000 % 60, s = hundredths / 100 % 60, c = hundredths % 100;
  const char* gap = spaced ? " " : "";
  if (!prefix) prefix = "";
  if (h > 0) {
    snprintf(out, static_cast<size_t>(size), "%s%s%d:%02d:%02d.%02d", prefix, gap, h, m, s, c);
  } else {
    snprintf(out, static_cast<size_t>(size), "%s%s%d:%02d.%02d", prefix, gap, hundredths / 6000, s, c);
  }
}

float ShownWithoutMinusZero(float value, int decimals) {
  char text[64];
  // The value is printed first because the answer depends on rounding: with two decimals -0.004
  // prints as -0.00 and becomes 0, while -0.006 prints as -0.01 and is returned unchanged.
  snprintf(text, sizeof text, "%.*f", decimals, static_cast<double>(value));
  if (text[0] != '-') return value;
  for (const char* c = text + 1; *c; ++c) {
    if (*c != '0' && *c != '.') return value;
  }
  return 0.0f;
}

}  // namespace qov
