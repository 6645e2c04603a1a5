/*
 * Shows the files matching a pattern as clickable rows and hands the picked name to the owner
 * screen. OpenFileSelector makes a selector and attaches it to its owner; UpdateFileSelector then
 * adds the title, rows and sort buttons afresh on its drawing frames. The buttons' callback
 * changes the sort order or the shown list and rebuilds the list, while a click on a row runs the
 * owner's callback and closes the screen. The selector is freed in UpdateFileSelector, once its
 * screen is no longer alive.
 */
#include "screens/file_selector.h"

#include <cstdio>
#include <cstring>

#include "core/frame_clock.h"
#include "core/input_state.h"
#include "ui/controls.h"
#include "ui/interface_colours.h"
#include "ui/message_lines.h"
#include "ui/option_rows.h"
#include "ui/text_table.h"

namespace qov {

namespace {

// Thirty rows of 0.06 from -0.85 end at exactly 0.95, so a change to the row count or height moves
// the bottom edge.
constexpr float ROW_HEIGHT = 0.06f;
constexpr float ROWS_TOP = -0.85f;
constexpr float NAME_X1 = 0.2f, NAME_X2 = 0.75f;

// The cast holds because `screen` is the first member of FileSelector; keep it there.
FileSelector* SelectorOf(Screen* screen) { return reinterpret_cast<FileSelector*>(screen); }

// Null becomes an empty string, and text beyond 63 characters is cut.
void CopyText(char* out, const char* text) { snprintf(out, FILE_SELECTOR_TEXT_SIZE, "%s", text ? text : ""); }

void FileSelectorButton(Screen* screen, ControlWord, ControlWord idWord) {
  FileSelector* s = SelectorOf(screen);
  switch (idWord.Int()) {
    case SELECTOR_BACK: Screen::Close(screen); return;
    case SELECTOR_BY_NAME: s->sortMode = FILELIST_BY_NAME; break;
    case SELECTOR_BY_DATE: s->sortMode = FILELIST_NEWEST_FIRST; break;
    case SELECTOR_SWITCH:
      if (s->lists < 2) return;
      // The scroll position belongs to the list being left.
      s->firstRow = 0;
      s->shown ^= 1;
      // Bit and `shown` flip together, so Create opens on the same list next time.
      if (s->optionWord) *s->optionWord ^= s->optionBit;
      break;
    default: return;
  }
  s->Rebuild();
}

void FileSelectorChoose(Screen* screen, ControlWord, ControlWord indexWord) {
  FileSelector* s = SelectorOf(screen);
  const int index = indexWord.Int();
  if (index < 0 || index >= s->list.Count()) return;
  char name[sizeof(FileListEntry::name)];
  snprintf(name, sizeof name, "%s", s->list.entries[static_cast<size_t>(index)].name);
  // The limit counts the terminator: with 20, a name of 19 characters passes and one of 20 is
  // refused.
  if (static_cast<int>(strlen(name)) >= s->longestName) {
    ShowErrorMessage(TX_3a_namelong);
    return;
  }
  Screen* owner = screen->parent;
  // The owner's callback runs while the selector is still its child; the check below reports a
  // callback that replaced the child.
  if (FileChosenCallback callback = s->callbacks[s->shown]) callback(owner, name, index);
  if (owner && owner->child != screen) ShowErrorMessage("Selector : BAD : parent changed sub process");
  Screen::Close(screen);
}

Colour* RowColour(const FileSelector* s, int index) {
  return index == s->list.selected ? &InterfaceColours.textSelected : &InterfaceColours.textUnselected;
}

void AddRows(FileSelector* s) {
  Screen* screen = &s->screen;
  const int count = s->list.Count();
  float rowEnd = 0.95f;
  if (count > FILE_SELECTOR_ROWS) {
    // With 50 files a scroll position of 35 is pulled back to 20, so the last page stays full
    // after the list shrinks.
    if (s->firstRow > count - FILE_SELECTOR_ROWS) s->firstRow = count - FILE_SELECTOR_ROWS;
    if (s->firstRow < 0) s->firstRow = 0;
    AddScrollBar(screen, NAME_X1, 0.92f, ROWS_TOP, 0.95f, ROWS_TOP + FILE_SELECTOR_ROWS * ROW_HEIGHT, &s->firstRow,
                 FILE_SELECTOR_ROWS, count);
    rowEnd = 0.92f;
  } else {
    s->firstRow = 0;
  }
  for (int row = 0; row < FILE_SELECTOR_ROWS && s->firstRow + row < count; ++row) {
    const int index = s->firstRow + row;
    const FileListEntry& entry = s->list.entries[static_cast<size_t>(index)];
    const float y = ROWS_TOP + ROW_HEIGHT * static_cast<float>(row);
    // The id is the index in the whole list, not the row on screen. Index 0 does not clash with
    // SELECTOR_BACK, because rows have their own callback.
    AddControlRaw(screen, NAME_X1, y, NAME_X2, y + ROW_HEIGHT, index, entry.name, 0, 0, ControlStyle::Button,
                  RowColour(s, index), FileSelectorChoose);
    AddControlRaw(nullptr, NAME_X2, y, rowEnd, y + ROW_HEIGHT, 0, entry.dateText, 0, 0, ControlStyle::Button,
                  RowColour(s, index), nullptr);
  }
}

}  // namespace

FileSelector* FileSelector::Create(Screen* owner, FileChosenCallback callback1, const char* pattern1,
                                   const char* title1, int longestName, const char* currentName,
                                   FileChosenCallback callback2, const char* pattern2, const char* title2,
                                   int sortMode, int* optionWord, int optionBit) {
  auto* s = new FileSelector();
  Screen::Init(&s->screen, owner, UpdateFileSelector, Screen::DefaultEvent, nullptr, 1);
  s->callbacks[0] = callback1;
  s->callbacks[1] = callback2;
  CopyText(s->patterns[0], pattern1);
  CopyText(s->titles[0], title1);
  s->lists = pattern2 ? 2 : 1;
  CopyText(s->patterns[1], pattern2);
  CopyText(s->titles[1], title2);
  // A limit outside 1 to 64 falls back to 64, the size of the text fields.
  s->longestName = longestName > 0 && longestName <= FILE_SELECTOR_TEXT_SIZE ? longestName : FILE_SELECTOR_TEXT_SIZE;
  if (currentName) CopyText(s->currentName, currentName);
  s->sortMode = sortMode;
  s->optionWord = optionWord;
  s->optionBit = optionBit;
  s->shown = s->lists == 2 && optionWord && (*optionWord & optionBit) ? 1 : 0;
  // Rebuild reads the patterns, `shown`, the sort mode, the name limit and the current name, so it
  // has to follow their assignment.
  s->Rebuild();
  SetFocusScreen(&s->screen);
  return s;
}

void FileSelector::Rebuild() {
  list.Build(patterns[shown], sortMode, longestName, nullptr, false);
  // The build replaces the entries, so the current name is looked up again after each one.
  if (currentName[0]) list.Find(currentName);
}

Screen* OpenFileSelector(Screen* owner, FileChosenCallback callback1, const char* pattern1, const char* title1,
                         int longestName, const char* currentName, FileChosenCallback callback2,
                         const char* pattern2, const char* title2, int sortMode, int* optionWord, int optionBit) {
  if (owner->child) return owner->child;
  FileSelector* s = FileSelector::Create(owner, callback1, pattern1, title1, longestName, currentName, callback2,
                                         pattern2, title2, sortMode, optionWord, optionBit);
  return Screen::SetChild(owner, &s->screen);
}

Screen* UpdateFileSelector(Screen* screen) {
  FileSelector* s = SelectorOf(screen);
  // `screen` lies inside the deleted object, so null is returned in its place.
  if (!screen->alive) {
    delete s;
    return nullptr;
  }
  Screen::RunChild(screen);
  if (screen->child || NoRender) return screen;
  SetScreenTitle(s->titles[s->shown], 0, 0.15f, 0);
  if (s->lists == 2) {
    snprintf(s->switchText, sizeof s->switchText, "%s %s", "\x9b", s->titles[s->shown ^ 1]);
    AddRowButton(screen, s->switchText, -0.72f, SELECTOR_SWITCH, FileSelectorButton);
  }
  // File names are shown in Latin-1 whatever the interface's language.
  AddRows(s);
  // A sort mode other than by name lights the date heading.
  const bool byName = s->sortMode == FILELIST_BY_NAME;
  AddControl(screen, NAME_X1, -0.95f, NAME_X2, -0.89f, SELECTOR_BY_NAME, "name", 0, 0, ControlStyle::Button,
             byName ? &InterfaceColours.textSelected : &InterfaceColours.textUnselected, FileSelectorButton);
  AddControl(screen, NAME_X2, -0.95f, 0.95f, -0.89f, SELECTOR_BY_DATE, "date", 0, 0, ControlStyle::Button,
             byName ? &InterfaceColours.textUnselected : &InterfaceColours.textSelected, FileSelectorButton);
  AddBackButton(screen, SELECTOR_BACK, FileSelectorButton, nullptr);
  return screen;
}

// Returns the key code for a key it does not use, and the event type otherwise.
int CloseOnEscapeEvent(Screen* screen, int type, void* data) {
  if (type == SCREEN_EVENT_MOUSE) {
    HandleControlMouse(screen, static_cast<MouseEvent*>(data));
    return type;
  }
  if (type != SCREEN_EVENT_KEY) return type;
  const int code = *static_cast<int*>(data);
  switch (code) {
    case 27:
    case 'Q':
    case 'q':
    case 'X':
    case 'x': Screen::Close(screen); return type;
    default: return code;
  }
}

}  // namespace qov
