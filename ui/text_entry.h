// One line of text being typed, each character with its own code page and
// colour so that a chat line or a name can mix alphabets and colours. The
// field turns its characters into the caret-coded text that the rest of the
// program stores and sends, edits them with the program's key codes,
// recalls earlier message lines, inserts stored chat messages and exchanges
// text with the clipboard.
#pragma once
#include <cstdint>

namespace qov {

constexpr int ENTRY_CELLS = 96;
// A field holds at most its maximum length - 1 characters and its coded text
// at most maximum length - 1 bytes, so that a buffer of the maximum length
// takes it with its terminating zero.
constexpr int ENTRY_MAX_LENGTH = 96;
// A command line (beginning with "/", other than "/me ") is sent in a
// 64-byte field.
constexpr int ENTRY_COMMAND_BYTES = 63;
constexpr int ENTRY_DEFAULT_COLOUR = 8;

enum TextEntryMode : uint8_t {
  ENTRY_NORMAL = 0,
  ENTRY_FILE_NAME = 1,  // no dot at the start; characters files cannot hold become caret escapes
  ENTRY_HIDDEN = 2,     // shown masked by the entry box
};

struct EntryCell {
  uint8_t character;  // 0 ends the text
  uint8_t codePage;   // code page index
  uint8_t colour;     // 0..7 a caret colour, 8 the default colour
  uint8_t spare;
};

struct TextEntryField {
  int32_t cursor;          // cell before which the next character goes, 0..length
  int32_t codedCursor;     // byte position of the cursor in `text`
  int32_t maxLength;       // at most 96
  int32_t fixedLength;     // leading cells that cannot be edited
  uint8_t mode;            // TextEntryMode
  uint8_t colour;          // given to typed characters: 0..7, or 8 the default
  uint8_t spare[2];
  int32_t recallSequence;  // sequence of the message line last recalled, -1 none
  EntryCell cells[ENTRY_CELLS];
  char text[ENTRY_CELLS];  // the caret-coded text made from the cells

  // Clears the field. With an initial coded text the cursor goes to its end
  // and `fixedLength` -1 keeps the whole text fixed.
  void Init(int maxLength, const char* initialText, int fixedLength, int mode);
  // One key of the program's key codes (characters and navigation codes).
  void HandleKey(int key);
  // Inserts the stored chat message chosen by a function key while the box
  // is open; 1 when one was inserted whole (the box then sends the line).
  int InsertStoredMessage();
  // Removes leading blanks (and dots in file-name mode) after the fixed
  // part and trailing blanks; the cursor goes to the fixed length.
  void Trim();

  // Cells up to the first empty one.
  int Length() const;
  // One character at the cursor: 0 when refused (with the invalid-key
  // sound), 1 when inserted or ignored as not printable.
  int InsertCharacter(int character, int codePage, int colour);
  // Cells at the cursor one by one; stops at the first refused one. 1 when
  // all went in.
  int InsertCells(const EntryCell* cells, int count);
  void DeleteBefore();
  void DeleteAt();
  // Rebuilds `text` and `codedCursor` from the cells.
  void Encode();
  void Copy();
  void Paste();
};

// The cells of the last copy to the clipboard, so that pasting the same text
// keeps its code pages and colours.
extern EntryCell EntryClipboardCells[ENTRY_CELLS];

// A coded text as cells (code page starting at `codePage`, colour 8), or as
// plain characters into `plain` (zero-terminated), at most `capacity`
// characters into either (`plain` needs one byte more). Returns the number
// of characters.
int DecodeCodedText(EntryCell* cells, char* plain, int capacity, const char* text, int codePage);

}  // namespace qov
