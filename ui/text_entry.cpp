/*
 * Keeps a typed line as an array of cells and turns it into caret-coded text after each edit.
 * Keys, pasted text and stored messages change the cells one character at a time, then Encode
 * rebuilds `text` and `codedCursor`. DecodeCodedText goes the other way, for initial, recalled and
 * stored texts. The cells are the master copy and end at the first zero character, so code that
 * edits them directly must call Encode before `text` is read.
 */
#include "ui/text_entry.h"

#include <cstring>
#include <vector>

#include "core/input_state.h"
#include "core/sample_numbers.h"
#include "platform/clipboard.h"
#include "platform/events.h"
#include "ui/code_page.h"
#include "ui/code_page_unicode.h"
#include "ui/font.h"
#include "ui/interface_sound.h"
#include "ui/message_lines.h"
#include "ui/popups.h"
#include "ui/stored_messages.h"
#include "ui/text_helpers.h"

namespace qov {

EntryCell EntryClipboardCells[ENTRY_CELLS];

namespace {

void Refuse() { PlayInterfaceSound(SAMPLE_INVALID_KEY, 0.5f, 0.5f); }

// The Windows code page number of a code page index.
int CodePageNumber(int index) {
  if (index >= 0 && index < static_cast<int>(Font.codePages.size())) return Font.codePages[size_t(index)].number;
  return index >= 0 && index < NAMED_CODE_PAGES ? CODE_PAGE_NUMBERS[index] : CODE_PAGE_NUMBERS[0];
}

// Whether a character looks the same in two code pages, so that no code page
// switch needs to be written for it. Without the font's tables only the same
// page counts as the same.
bool SameLook(int character, int a, int b) {
  if (a == b) return true;
  int count = static_cast<int>(Font.codePages.size());
  if (a < 0 || b < 0 || a >= count || b >= count || character < 32) return false;
  const CodePageEntry& x = Font.codePages[size_t(a)].entries[character - 32];
  const CodePageEntry& y = Font.codePages[size_t(b)].entries[character - 32];
  return x.glyph == y.glyph && x.accent == y.accent;
}

// The default colour is written as '9' because '^8', which also restores it, would put the code
// page back to the starting one as well.
char ColourDigit(int colour) { return colour >= 0 && colour < ENTRY_DEFAULT_COLOUR ? char('0' + colour) : '9'; }

bool IsCommandText(const char* text) { return text[0] == '/' && !StartsWithNoCase(text, "/me "); }

std::vector<uint32_t> CellsAsUnicode(const EntryCell* cells) {
  std::vector<uint32_t> text;
  for (int i = 0; i < ENTRY_CELLS && cells[i].character; ++i) {
    int cp = CodePageToUnicode(CodePageNumber(cells[i].codePage), cells[i].character);
    text.push_back(cp > 0 ? static_cast<uint32_t>(cp) : '?');
  }
  return text;
}

// The byte and code page of a pasted character: the keyboard's code page
// first, then the others in order. False when no code page holds it.
bool CharacterFor(uint32_t cp, int* byte, int* page) {
  int keyboard = KeyboardCodePage();
  int count = Font.codePages.empty() ? 1 : static_cast<int>(Font.codePages.size());
  for (int k = -1; k < count; ++k) {
    int index = k < 0 ? keyboard : k;
    int b = UnicodeToCodePage(CodePageNumber(index), cp);
    if (b > 0) {
      *byte = b;
      *page = index;
      return true;
    }
  }
  return false;
}

}  // namespace

// Page and colour carry on from character to character: "^1Hi^9!" gives H and i in colour 1, ! in
// colour 8, and returns 3. `cells` needs room for capacity + 1, as an end cell follows the last
// character.
int DecodeCodedText(EntryCell* cells, char* plain, int capacity, const char* text, int codePage) {
  int page = codePage, colour = ENTRY_DEFAULT_COLOUR, n = 0;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text ? text : "");
  while (*p && n < capacity) {
    int c = *p++;
    if (c == '^' && *p) {
      int code = *p++;
      if (code >= '0' && code <= '7') {
        colour = code - '0';
        continue;
      }
      // All three restore the default colour; '8' also returns to the caller's page and ':' to
      // page 0, while '9' leaves the page alone.
      if (code == '8' || code == '9' || code == ':') {
        if (code == '8') page = codePage;
        if (code == ':') page = 0;
        colour = ENTRY_DEFAULT_COLOUR;
        continue;
      }
      c = DecodeEscape(code, &page);  // 0 for a code page letter
    }
    if (c < 32) continue;
    if (cells) cells[n] = {static_cast<uint8_t>(c), static_cast<uint8_t>(page), static_cast<uint8_t>(colour), 0};
    if (plain) plain[n] = static_cast<char>(c);
    ++n;
  }
  if (cells) cells[n] = EntryCell();
  if (plain) plain[n] = 0;
  return n;
}

int TextEntryField::Length() const {
  int n = 0;
  while (n < ENTRY_CELLS && cells[n].character) ++n;
  return n;
}

// Returns the coded length, or maxLength when the text had to be cut.
static int EncodeCells(TextEntryField& f) {
  const int limit = f.maxLength - 1;  // bytes of coded text
  // Coded text starts on page 0 in the default colour, and a switch is written only where a cell
  // departs from the state reached so far. A single A on page 0 in colour 1 gives "^1A", length 3;
  // with the cursor on it, codedCursor is 2, past the switch.
  int page = 0, colour = ENTRY_DEFAULT_COLOUR, length = 0;
  bool cut = false;
  f.codedCursor = -1;
  for (int i = 0; i < ENTRY_CELLS && f.cells[i].character; ++i) {
    const EntryCell& cell = f.cells[i];
    char piece[6];
    int k = 0, newPage = page, newColour = colour;
    if (cell.codePage != page && !SameLook(cell.character, page, cell.codePage)) {
      char letter = CodePageLetter(cell.codePage);
      piece[k++] = '^';
      piece[k++] = letter;
      newPage = CodePageOfLetter(letter);
    }
    int cellColour = cell.colour < ENTRY_DEFAULT_COLOUR ? cell.colour : ENTRY_DEFAULT_COLOUR;
    if (cell.character != ' ' && cellColour != colour) {
      piece[k++] = '^';
      piece[k++] = ColourDigit(cellColour);
      newColour = cellColour;
    }
    int at = length + k;
    char escape = f.mode == ENTRY_FILE_NAME ? FileNameEscapeLetter(static_cast<char>(cell.character)) : 0;
    if (cell.character == '^') {
      piece[k++] = '^';
      piece[k++] = '^';
    } else if (escape) {
      piece[k++] = '^';
      piece[k++] = escape;
    } else {
      piece[k++] = static_cast<char>(cell.character);
    }
    // A piece goes in whole or not at all, so a cut never parts a caret from its letter.
    if (length + k > limit) {
      cut = true;
      break;
    }
    memcpy(f.text + length, piece, size_t(k));
    length += k;
    page = newPage;
    colour = newColour;
    if (i == f.cursor) f.codedCursor = at;
  }
  f.text[length > 0 ? length : 0] = 0;
  if (f.codedCursor < 0) f.codedCursor = length < limit ? length : limit;
  return cut ? f.maxLength : length;
}

void TextEntryField::Encode() { EncodeCells(*this); }

// Drops characters from the end until the coded text takes them all.
static void FitCells(TextEntryField& f) {
  // Switches and escapes take bytes of their own, so the number of cells does not tell whether the
  // text fits; it is encoded again after each dropped cell.
  int n = f.Length();
  while (n > 0 && EncodeCells(f) >= f.maxLength) f.cells[--n] = EntryCell();
  if (f.cursor > n) f.cursor = n;
  EncodeCells(f);
}

void TextEntryField::Init(int maximum, const char* initialText, int fixed, int fieldMode) {
  memset(this, 0, sizeof *this);
  maxLength = maximum < 1 ? 1 : maximum > ENTRY_MAX_LENGTH ? ENTRY_MAX_LENGTH : maximum;
  mode = static_cast<uint8_t>(fieldMode);
  colour = ENTRY_DEFAULT_COLOUR;
  recallSequence = -1;
  if (initialText) {
    cursor = DecodeCodedText(cells, nullptr, maxLength - 1, initialText, 0);
    FitCells(*this);
    cursor = Length();
    // Measured after FitCells, so the fixed part never reaches beyond the cells that are left.
    fixedLength = fixed < 0 || fixed > cursor ? cursor : fixed;
  }
  Encode();
}

int TextEntryField::InsertCharacter(int character, int codePage, int cellColour) {
  int length = Length();
  // At most maxLength - 2 cells pass this test, so with a maximum of 96 the move below ends at
  // cell 95, the last of the array.
  if (length >= maxLength - 1) {
    Refuse();
    return 0;
  }
  if (!IsPrintableChar(character)) return 1;
  if (mode == ENTRY_FILE_NAME && character == '.' && cursor == 0) return 1;
  // Whether the character fits is known only after encoding, since it may bring switches with it.
  // The cells are therefore saved, changed, encoded and put back on failure. A command is refused
  // at 64 coded bytes even when maxLength is 96.
  EntryCell saved[ENTRY_CELLS];
  memcpy(saved, cells, sizeof saved);
  int savedCursor = cursor;
  memmove(cells + cursor + 1, cells + cursor, sizeof(EntryCell) * size_t(length - cursor + 1));
  cells[cursor] = {static_cast<uint8_t>(character), static_cast<uint8_t>(codePage), static_cast<uint8_t>(cellColour),
                   0};
  ++cursor;
  int coded = EncodeCells(*this);
  if (coded < maxLength && (!IsCommandText(text) || coded <= ENTRY_COMMAND_BYTES)) return 1;
  memcpy(cells, saved, sizeof saved);
  cursor = savedCursor;
  Encode();
  Refuse();
  return 0;
}

int TextEntryField::InsertCells(const EntryCell* run, int count) {
  for (int i = 0; i < count; ++i) {
    if (!InsertCharacter(run[i].character, run[i].codePage, run[i].colour)) return 0;
  }
  return 1;
}

// Neither delete function looks at fixedLength or rebuilds `text`: the caller keeps the cursor out
// of the fixed part and calls Encode afterwards.
void TextEntryField::DeleteBefore() {
  if (cursor <= 0) return;
  --cursor;
  DeleteAt();
}

void TextEntryField::DeleteAt() {
  int length = Length();
  if (cursor >= length) return;
  // The count takes in the end cell, so the shortened text stays terminated.
  memmove(cells + cursor, cells + cursor + 1, sizeof(EntryCell) * size_t(length - cursor));
  cells[length] = EntryCell();
}

// Cursor up and down: an earlier message line replaces the text.
static void Recall(TextEntryField& f, bool older) {
  char line[ENTRY_CELLS];
  int page = -1;
  f.recallSequence = older ? RecallOlderMessage(line, f.recallSequence, f.maxLength, &page)
                           : RecallNewerMessage(line, f.recallSequence, f.maxLength, &page);
  if (page < 0) return;  // nothing was written
  f.cursor = DecodeCodedText(f.cells, nullptr, f.maxLength - 1, line, page);
  // The recalled line may start on a page other than 0, where encoding starts, so it can need
  // extra switch bytes and lose characters at its end.
  FitCells(f);
  f.cursor = f.Length();
}

void TextEntryField::HandleKey(int key) {
  const bool word = CtrlHeld != 0;
  switch (key) {
    case KEY_NAV_UP:
      // Recalling replaces the whole text, which a fixed part would not survive.
      if (mode != ENTRY_FILE_NAME && fixedLength == 0) Recall(*this, true);
      break;
    case KEY_NAV_DOWN:
      if (mode != ENTRY_FILE_NAME && fixedLength == 0 && recallSequence != -1) Recall(*this, false);
      break;
    case KEY_NAV_RIGHT: {
      // With Ctrl the cursor stops just after the next blank: in "good race" it goes from 0 to 5.
      int length = Length();
      if (cursor < length) ++cursor;
      while (word && cursor < length && cells[cursor - 1].character != ' ') ++cursor;
      break;
    }
    case KEY_NAV_LEFT:
      if (cursor > fixedLength) --cursor;
      while (word && cursor > fixedLength && cells[cursor - 1].character != ' ') --cursor;
      break;
    case KEY_NAV_DELETE:
      while (word && cursor < Length() && cells[cursor].character != ' ') DeleteAt();
      // After the word loop this takes the blank that stopped it: Ctrl+Delete at the start of
      // "good race" leaves "race".
      DeleteAt();
      break;
    case KEY_NAV_COPY: Copy(); break;
    case KEY_NAV_HOME: cursor = fixedLength; break;
    case KEY_NAV_END: cursor = Length(); break;
    case KEY_NAV_PASTE: Paste(); break;
    case 8:
      if (cursor > fixedLength) DeleteBefore();
      break;
    case 127:  // Ctrl+Backspace: the word before the cursor
      if (cursor > fixedLength) DeleteBefore();
      while (cursor > fixedLength && cells[cursor - 1].character != ' ') DeleteBefore();
      break;
    case ' ':
      // No blank can be typed right after the fixed part; a pasted one can get there and is left
      // to Trim.
      if (cursor != fixedLength) InsertCharacter(' ', KeyboardCodePage(), colour);
      break;
    default: {
      // Ctrl with 0 to 8 sets the colour of later characters and types nothing. The keypad codes
      // are also those of lower-case letters, so they count as digits only while Ctrl is held.
      bool digit = (key >= '0' && key <= '8') || (key >= VK_NUMPAD0 && key <= VK_NUMPAD0 + 8);
      if (word && digit) {
        colour = static_cast<uint8_t>(key >= VK_NUMPAD0 ? key - VK_NUMPAD0 : key - '0');
      } else if (key >= 0 && key < 256) {
        InsertCharacter(key, KeyboardCodePage(), colour);
      }
      break;
    }
  }
  Encode();
}

void TextEntryField::Copy() {
  memcpy(EntryClipboardCells, cells, sizeof EntryClipboardCells);
  SetClipboardCodePoints(CellsAsUnicode(cells));
}

void TextEntryField::Paste() {
  std::vector<uint32_t> pasted;
  if (!GetClipboardCodePoints(&pasted)) return;
  if (pasted.size() > ENTRY_CELLS - 1) pasted.resize(ENTRY_CELLS - 1);
  // Another program may have filled the clipboard since Copy, so the saved cells are used only
  // while their text still matches.
  if (!pasted.empty() && pasted == CellsAsUnicode(EntryClipboardCells)) {
    InsertCells(EntryClipboardCells, static_cast<int>(pasted.size()));
  } else {
    for (uint32_t cp : pasted) {
      int byte, page;
      if (!CharacterFor(cp, &byte, &page)) continue;
      if (!InsertCharacter(byte, page, colour)) break;
    }
  }
  Encode();
}

int TextEntryField::InsertStoredMessage() {
  if (PendingStoredMessage == 0) return 0;
  int index = PendingStoredMessage - 1;
  // The pending number is the slot plus 1, so 5 picks slot 4. Clearing it before the checks keeps
  // one key press from being handled twice.
  PendingStoredMessage = 0;
  if (index < 0 || index >= STORED_MESSAGE_COUNT) return 0;
  // A stored message fills its 64 bytes and need not end with a zero.
  char message[STORED_MESSAGE_BYTES + 1];
  memcpy(message, StoredMessages[index], STORED_MESSAGE_BYTES);
  message[STORED_MESSAGE_BYTES] = 0;
  EntryCell run[STORED_MESSAGE_BYTES + 1];
  int n = DecodeCodedText(run, nullptr, STORED_MESSAGE_BYTES, message, 0);
  // An empty slot sends nothing: the line being typed stays open.
  if (n == 0) return 0;
  // A message that fits only in part leaves its first characters in the line and gives 0, so the
  // box does not send it.
  int all = InsertCells(run, n);
  Encode();
  return all;
}

void TextEntryField::Trim() {
  int length = Length();
  int from = fixedLength, n = 0;
  while (from + n < length &&
         (cells[from + n].character == ' ' || (mode == ENTRY_FILE_NAME && cells[from + n].character == '.'))) {
    ++n;
  }
  if (n) {
    // The end cell moves too: two blanks before "hi" make length 4 and n 2, so three cells move
    // and length becomes 2 before the trailing blanks are cut.
    memmove(cells + from, cells + from + n, sizeof(EntryCell) * size_t(length - from - n + 1));
    length -= n;
  }
  while (length > fixedLength && cells[length - 1].character == ' ') cells[--length] = EntryCell();
  cursor = fixedLength;
  Encode();
}

}  // namespace qov
