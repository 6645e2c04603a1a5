// Small helpers around caret-coded texts: names inside translated messages,
// code page prefixes for typed text, fixed-width fields of data files, chat
// command words, lap times. The caret codes themselves are described in
// core/text_codes.h, where StripColourCodes lives; the plain field and
// file-name helpers are core/text_fields.h.
#pragma once
#include <cstdint>

#include "core/text_codes.h"
#include "core/text_fields.h"

namespace qov {

class DataFile;

// The code page letters that follow a caret, by code page index: Latin 1,
// Central Europe, Turkish, Baltic, Japanese, Cyrillic, Greek.
extern const char CODE_PAGE_LETTERS[];  // "LETBJCG"

// What the text code needs of the loaded character set. The font installs
// its own answers when it loads; until then there is one code page, Latin-1.
struct CodePageQueries {
  int (*interfaceCodePage)();               // code page index of the translation
  int (*keyboardCodePage)();                // code page index of the keyboard layout
  int (*codePageForNumber)(int winNumber);  // last index with that Windows number, 0 when none
};
void SetCodePageQueries(const CodePageQueries* queries);  // null restores Latin-1 only
int InterfaceCodePage();
int KeyboardCodePage();
int CodePageForNumber(int windowsNumber);

// Longest player name NameForText keeps (a driver name field holds 31).
constexpr int NAME_TEXT_MAX = 31;

// A copy of a player name for use inside a translated message, in one of two
// buffers used in turn (so two names fit in one message; a third call reuses
// the first buffer). ^8 becomes ^: so that the name's end does not switch to
// the interface code page; a caret at the end is dropped; at most
// NAME_TEXT_MAX bytes are kept. With a non-Latin interface code page a name
// holding a byte above 127 or a backslash gets "^L" in front.
const char* NameForText(const char* name);

// 0 when flag is 0; else 1 when the text holds a backslash or a byte above 127.
int HasEscapableChars(const char* text, int flag);

// For a typed text in a buffer of `size` bytes: unless it is a command
// (begins with "/") or needs no escaping in that code page, the text moves
// two places right (its last bytes may drop out; the buffer stays
// terminated) and begins with "^" and the code page letter ("L" for an index
// beyond the caret letters).
void AddCodePagePrefix(char* text, int size, int codePage);

// 1 when text begins with prefix, letters compared without case.
int StartsWithNoCase(const char* text, const char* prefix);

// Exactly n bytes to a data file: the text converted as by StripColourCodes.
void WriteTextLatin(DataFile& file, const char* text, int n);
// Exactly n bytes to a data file: at most n - 1 characters, then zeros.
void WriteFixedString(DataFile& file, const char* text, int n);

// "No credits", "1 credit" or "%d credits" in the current language, into a
// buffer of `size` bytes.
void FormatCountText(char* destination, int size, int count);

// Replaces every comma by a point (in place) and reads a float; 0 when
// nothing can be read.
float ParseFloatText(char* text);

// Compares two 8-byte name fields, stopping at a zero in both: 0 when equal.
int ShortNamesDiffer(const char* a, const char* b);

// For a text beginning with "/": copies the word after the slash up to a
// zero, a blank or "=", at most 15 characters, into `word` (16 bytes,
// terminated), and returns where copying stopped.
const char* SplitCommandWord(char* word, const char* text);

// Without regard to case: 1 "m", 2 "find", 3 "w", 4 "ws", else 0.
int ChatCommandCode(const char* word);

// A race time of hundredths as "%s%s%d:%02d.%02d" (with hours
// "%s%s%d:%02d:%02d.%02d") of the prefix, a blank when `spaced`, and the
// time; a negative time counts as 0.
void FormatLapTime(char* out, int size, const char* prefix, int spaced, int hundredths);

// A measured value for a text that shows `decimals` places: one that would
// read "-0.00" there (-0, or a rounding error below zero) is 0.
float ShownWithoutMinusZero(float value, int decimals);

}  // namespace qov
