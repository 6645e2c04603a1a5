// The seven code pages that caret letters select, by index: their Windows
// numbers, letters and the names shown in the code page choice.
#pragma once

#include "ui/text_helpers.h"  // CODE_PAGE_LETTERS

namespace qov {

extern const int CODE_PAGE_NUMBERS[];  // 1252, 1250, 1254, 1257, 932, 1251, 1253

// The name of code page index n of the loaded character set; code pages
// beyond the seven are named by their Windows number. Null when out of range.
const char* CodePageName(int n);
// The caret letter of index n ("L" for any index beyond the seven).
char CodePageLetter(int n);
// Index 0..6 of a caret letter, -1 for another character.
int CodePageOfLetter(int letter);

}  // namespace qov
