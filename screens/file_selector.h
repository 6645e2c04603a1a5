// The file selector: a list of the files that match a pattern, sorted by
// name or newest first, from which the user picks one for its owner. It
// may hold two lists and switch between them, remembering which in a bit
// of one of the owner's settings.
#pragma once
#include <cstdint>

#include "core/file_list.h"
#include "ui/screen.h"

namespace qov {

// (owner, chosen name without extension, its index in the list).
using FileChosenCallback = void (*)(Screen* owner, const char* name, int index);

constexpr int FILE_SELECTOR_ROWS = 30;
constexpr int FILE_SELECTOR_TEXT_SIZE = 64;

// The selector's control ids besides a file's index.
enum FileSelectorId { SELECTOR_BACK = 0, SELECTOR_BY_NAME = 1, SELECTOR_BY_DATE = 2, SELECTOR_SWITCH = 3 };

struct FileSelector {
  Screen screen;
  int32_t firstRow = 0;  // scroll position
  FileList list;
  char titles[2][FILE_SELECTOR_TEXT_SIZE] = {};
  int32_t longestName = FILE_SELECTOR_TEXT_SIZE;
  int32_t sortMode = FILELIST_BY_NAME;
  int32_t shown = 0;      // 0 or 1
  int32_t lists = 1;
  char patterns[2][FILE_SELECTOR_TEXT_SIZE] = {};
  char switchText[FILE_SELECTOR_TEXT_SIZE + 8] = {};
  char currentName[FILE_SELECTOR_TEXT_SIZE] = {};
  int* optionWord = nullptr;
  int32_t optionBit = 0;
  FileChosenCallback callbacks[2] = {};

  static FileSelector* Create(Screen* owner, FileChosenCallback callback1, const char* pattern1, const char* title1,
                              int longestName, const char* currentName, FileChosenCallback callback2,
                              const char* pattern2, const char* title2, int sortMode, int* optionWord,
                              int optionBit);
  void Rebuild();
};

// The owner's existing child when it has one (nothing changes); else a new
// selector, which becomes the owner's child. Pattern 2 and title 2 may be
// null for one list; with an option word the second list is shown while
// the word has the bit.
Screen* OpenFileSelector(Screen* owner, FileChosenCallback callback1, const char* pattern1, const char* title1,
                         int longestName, const char* currentName, FileChosenCallback callback2,
                         const char* pattern2, const char* title2, int sortMode, int* optionWord, int optionBit);
Screen* UpdateFileSelector(Screen* screen);

// The event function of list screens: Esc, Q or X (either case) close the
// screen, mouse events go to the controls.
int CloseOnEscapeEvent(Screen* screen, int type, void* data);

}  // namespace qov
