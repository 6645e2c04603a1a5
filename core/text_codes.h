// Caret codes inside texts: "^" and a digit select a colour, "^" and one of
// "LETBJCG" a code page, "^8" and "^:" return to the defaults, "^^" is a
// caret. Files and outside programs get texts without their colours.
#pragma once

namespace qov {

// Writes exactly n bytes of `source` to `destination`: ^0..^7 and ^9 are
// removed, ^8 and ^: become ^L (so the reader stays in Latin-1), ^^ and other
// caret pairs are kept, the rest is filled with zeros. A pair that would end
// beyond n bytes is not written: its first byte becomes 0 and the output ends
// there. The output is not terminated when it fills all n bytes.
void StripColourCodes(char* destination, const char* source, int n);

// The text as a terminal shows it: colours and code page switches are
// dropped, the escapes of characters that file names cannot hold (^d ^s ^c
// ^a ^q ^t ^l ^r ^v) and ^^ become their characters, a caret before any
// other character is dropped and a caret at the end kept; a control
// character (below 32, and 127) becomes '?'. Always ends with a zero within
// n bytes (n > 0).
void CaretCodesToPlainText(char* destination, const char* source, int n);

}  // namespace qov
