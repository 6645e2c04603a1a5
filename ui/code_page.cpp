/*
 * Turns a code page index into its shown name and caret letter, and a letter back into its index.
 */
#include "ui/code_page.h"

#include <cstdio>

#include "ui/font.h"

namespace qov {

const int CODE_PAGE_NUMBERS[] = {1252, 1250, 1254, 1257, 932, 1251, 1253};

namespace {
const char* const NAMES[NAMED_CODE_PAGES] = {"Latin 1", "Central Europe", "Turkish", "Baltic",
                                             "Japanese", "Cyrillic", "Greek"};
}

const char* CodePageName(int n) {
  if (n < 0 || n >= static_cast<int>(Font.codePages.size())) return nullptr;
  if (n < NAMED_CODE_PAGES) return NAMES[n];
  // Four buffers take turns, so a returned number name is overwritten by the fourth such call
  // after it.
  static char names[4][16];
  static int next = 0;
  char* name = names[next++ & 3];
  snprintf(name, sizeof names[0], "%d", static_cast<int>(Font.codePages[n].number));
  return name;
}

// Index 0 also gets its 'L' from the fallback.
char CodePageLetter(int n) { return n >= 1 && n < NAMED_CODE_PAGES ? CODE_PAGE_LETTERS[n] : 'L'; }

int CodePageOfLetter(int letter) {
  for (int i = 0; i < NAMED_CODE_PAGES; ++i) {
    if (CODE_PAGE_LETTERS[i] == letter) return i;
  }
  return -1;
}

}  // namespace qov
