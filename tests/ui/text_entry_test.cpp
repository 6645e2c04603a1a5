/*
 * Drives a text entry field key by key and checks the coded text it produces. A field keeps cells,
 * each a character with a code page and a colour, and writes them out as one string in which codes
 * starting with a caret mark changes; the length limit applies to that string. The tests also
 * cover the clipboard, recalled message lines, stored messages and the decoder that turns coded
 * text back into cells. Keyboard code page, Ctrl state and pending message are globals, so the
 * fixture resets them.
 */
#include "ui/text_entry.h"

#include <gtest/gtest.h>

#include <string>

#include "core/input_state.h"
#include "platform/clipboard.h"
#include "platform/events.h"
#include "sound/sound_services.h"
#include "tests/support/font_fixture.h"
#include "tests/support/temp_dir.h"
#include "ui/font.h"
#include "ui/message_lines.h"
#include "ui/screen.h"
#include "ui/stored_messages.h"

namespace qov {
namespace {

int refusals = 0;
// Counts the refusal sound, the sign that a key was not accepted, and passes every sample on to
// the usual player.
void CountRefusals(int sample, float left, float right) {
  if (sample == SAMPLE_INVALID_KEY) ++refusals;
  StartEffectVoice(sample, left, right);
}

constexpr int CYRILLIC = 5;  // code page index of 1251

// The small font with 'A' drawn differently in the Cyrillic page (glyph
// 301), so that a Cyrillic 'A' needs its code page written and a Cyrillic
// 'B' does not.
class TextEntryTest : public testing::InTempDir {
 protected:
  void SetUp() override {
    content::FontFileImage font = testing::SmallFont();
    font.codePages[CYRILLIC].entries['A' - 32].glyph = 301;
    ASSERT_TRUE(testing::LoadFont(font));
    Font.keyboardCodePage = 0;
    CtrlHeld = 0;
    PendingStoredMessage = 0;
    refusals = 0;
    UseEffectPlayer(CountRefusals);
    clipboard = FakeClipboard();
    SetFakeClipboard(&clipboard);
    ResetMessageLines();
    // The copied cells outlive a field, so leftovers from an earlier test could otherwise give
    // their colours to a paste of the same text.
    memset(EntryClipboardCells, 0, sizeof EntryClipboardCells);
  }
  void TearDown() override {
    UseEffectPlayer(StartEffectVoice);
    // The fake clipboard is a member of the fixture, so the pointer to it has to go before the
    // fixture does.
    SetFakeClipboard(nullptr);
    CtrlHeld = 0;
    FreeCharacterSet();
  }
  static void Type(TextEntryField& f, const std::string& text) {
    // Going through unsigned char gives bytes above 127 their positive key codes.
    for (unsigned char c : text) f.HandleKey(c);
  }
  static void CtrlKey(TextEntryField& f, int key) {
    CtrlHeld = 1;
    f.HandleKey(key);
    CtrlHeld = 0;
  }
  FakeClipboard clipboard;
};

TEST_F(TextEntryTest, AFieldHoldsOneCharacterLessThanItsMaximumLength) {
  // With a maximum of 1 the field has no room at all, so the very first key is refused.
  for (int maximum : {96, 10, 1}) {
    SCOPED_TRACE(maximum);
    refusals = 0;
    TextEntryField f;
    f.Init(maximum, nullptr, 0, ENTRY_NORMAL);
    Type(f, std::string(size_t(maximum - 1), 'a'));
    EXPECT_EQ(refusals, 0);
    EXPECT_EQ(f.Length(), maximum - 1);
    EXPECT_EQ(std::string(f.text), std::string(size_t(maximum - 1), 'a'));
    f.HandleKey('b');
    EXPECT_EQ(refusals, 1);
    EXPECT_EQ(f.Length(), maximum - 1);
  }
  // A maximum above 96 is 96.
  TextEntryField f;
  f.Init(500, nullptr, 0, ENTRY_NORMAL);
  EXPECT_EQ(f.maxLength, 96);
}

TEST_F(TextEntryTest, CodesCountTowardsTheLimit) {
  // Each caret is written as two: 47 carets fill 94 of the 95 bytes.
  TextEntryField f;
  f.Init(96, nullptr, 0, ENTRY_NORMAL);
  Type(f, std::string(47, '^'));
  EXPECT_EQ(refusals, 0);
  EXPECT_EQ(strlen(f.text), 94u);
  // Another caret would need two bytes and make 96, so it is refused whole. A plain character
  // needs one and still fits as byte 95.
  f.HandleKey('^');
  EXPECT_EQ(refusals, 1);
  f.HandleKey('x');
  EXPECT_EQ(refusals, 1);
  EXPECT_EQ(strlen(f.text), 95u);
}

TEST_F(TextEntryTest, CommandLinesStopAt63CodedBytesButMeLinesDoNot) {
  TextEntryField f;
  f.Init(96, nullptr, 0, ENTRY_NORMAL);
  // The slash and 62 letters make exactly 63 bytes, so the next key is the first one refused.
  Type(f, "/" + std::string(62, 'x'));
  EXPECT_EQ(refusals, 0);
  f.HandleKey('y');
  EXPECT_EQ(refusals, 1);
  EXPECT_EQ(strlen(f.text), 63u);

  f.Init(96, nullptr, 0, ENTRY_NORMAL);
  Type(f, "/Me " + std::string(80, 'x'));
  // Still the one refusal from the command line above: the 4 + 80 bytes of the /Me line went in
  // without another.
  EXPECT_EQ(refusals, 1);
  EXPECT_EQ(strlen(f.text), 84u);
}

TEST_F(TextEntryTest, ColoursAreWrittenBeforeTheirFirstCharacterThatIsNotABlank) {
  TextEntryField f;
  f.Init(96, nullptr, 0, ENTRY_NORMAL);
  Type(f, "x");
  CtrlKey(f, '3');
  EXPECT_STREQ(f.text, "x");  // Ctrl+digit inserts nothing
  Type(f, " yz");
  CtrlKey(f, VK_NUMPAD0 + 8);  // the default colour again
  Type(f, " w");
  // The blank after x stays in front of ^3 because a colour cannot be seen on it. The default
  // colour, 8 in the cells, is written as ^9.
  EXPECT_STREQ(f.text, "x ^3yz ^9w");
  // The cursor's byte position is after the codes in front of its character.
  f.HandleKey(KEY_NAV_HOME);
  f.HandleKey(KEY_NAV_RIGHT);
  f.HandleKey(KEY_NAV_RIGHT);
  f.Encode();
  // The cursor is before y, cell 2; the two blank-and-letter bytes plus the two of ^3 give 4. At
  // the end all ten bytes are in front of it.
  EXPECT_EQ(f.codedCursor, 4);
  f.HandleKey(KEY_NAV_END);
  EXPECT_EQ(f.codedCursor, 10);
}

TEST_F(TextEntryTest, ACodePageIsWrittenOnlyWhereTheGlyphDiffers) {
  TextEntryField f;
  f.Init(96, nullptr, 0, ENTRY_NORMAL);
  Type(f, "x");
  Font.keyboardCodePage = CYRILLIC;
  Type(f, "BA");
  Font.keyboardCodePage = 0;
  Type(f, "A");
  // B looks the same in both pages and gets no code. The Cyrillic A needs ^C, and the last A needs
  // ^L to return to page 0.
  EXPECT_STREQ(f.text, "xB^CA^LA");
  // Decoding gives the cells back.
  EntryCell cells[ENTRY_CELLS];
  ASSERT_EQ(DecodeCodedText(cells, nullptr, 95, f.text, 0), 4);
  // Only the two A cells have their pages checked: B was typed in the Cyrillic page, but the text
  // holds no trace of that.
  EXPECT_EQ(cells[2].character, 'A');
  EXPECT_EQ(cells[2].codePage, CYRILLIC);
  EXPECT_EQ(cells[3].codePage, 0);
}

TEST_F(TextEntryTest, FileNameModeEscapesAndRefusesALeadingDot) {
  TextEntryField f;
  f.Init(32, nullptr, 0, ENTRY_FILE_NAME);
  Type(f, ".a:b?");
  // The leading dot is refused, while the colon and question mark are kept as the codes ^c and ^q.
  EXPECT_STREQ(f.text, "a^cb^q");
}

TEST_F(TextEntryTest, CopyAndPasteKeepCodePagesAndColoursOfTheSameText) {
  TextEntryField a;
  a.Init(96, nullptr, 0, ENTRY_NORMAL);
  CtrlKey(a, '2');
  Font.keyboardCodePage = CYRILLIC;
  a.HandleKey(0xC0);  // U+0410 in 1251
  Font.keyboardCodePage = 0;
  a.HandleKey('b');
  a.HandleKey(KEY_NAV_COPY);
  ASSERT_TRUE(clipboard.holdsText);
  // The literal is split because "\x90b" would be read as one longer hexadecimal escape.
  EXPECT_EQ(clipboard.utf8, "\xD0\x90" "b");

  TextEntryField b;
  b.Init(96, nullptr, 0, ENTRY_NORMAL);
  b.HandleKey(KEY_NAV_PASTE);
  // The clipboard text has no colours or code pages. They come back from the cells remembered at
  // copying, as long as the clipboard still holds that text.
  EXPECT_STREQ(b.text, a.text);
  EXPECT_EQ(b.cells[0].codePage, CYRILLIC);
  EXPECT_EQ(b.cells[0].colour, 2);

  // Text another program put there comes as plain characters: the keyboard's
  // code page where it has them, another code page where not, the current
  // colour.
  clipboard.utf8 = "\xD0\x90" "bc\xC3\xA9\n";
  TextEntryField c;
  c.Init(96, nullptr, 0, ENTRY_NORMAL);
  c.HandleKey(KEY_NAV_PASTE);
  ASSERT_EQ(c.Length(), 4);
  EXPECT_EQ(c.cells[0].character, 0xC0);
  EXPECT_EQ(c.cells[0].codePage, CYRILLIC);
  EXPECT_EQ(c.cells[0].colour, 8);
  EXPECT_EQ(c.cells[3].character, 0xE9);  // e acute of 1252
  EXPECT_EQ(c.cells[3].codePage, 0);

  // No clipboard: nothing changes.
  clipboard.available = false;
  c.HandleKey(KEY_NAV_PASTE);
  EXPECT_EQ(c.Length(), 4);
}

TEST_F(TextEntryTest, PasteStopsAtTheFirstRefusedCharacter) {
  clipboard.holdsText = true;
  clipboard.utf8 = std::string(200, 'q');
  TextEntryField f;
  f.Init(20, nullptr, 0, ENTRY_NORMAL);
  f.HandleKey(KEY_NAV_PASTE);
  EXPECT_EQ(f.Length(), 19);
  // One refusal and not 181: the paste gives up at the first character that does not fit.
  EXPECT_EQ(refusals, 1);
}

TEST_F(TextEntryTest, AFixedInitialTextStays) {
  TextEntryField f;
  // With -1 the whole initial text is fixed. The length counts cells, so the six bytes of "^2To: "
  // make 4, as the colour code is no cell.
  f.Init(96, "^2To: ", -1, ENTRY_NORMAL);
  EXPECT_EQ(f.fixedLength, 4);
  EXPECT_EQ(f.cursor, 4);
  EXPECT_STREQ(f.text, "^2To: ");
  f.HandleKey(8);
  f.HandleKey(127);
  f.HandleKey(KEY_NAV_LEFT);
  f.HandleKey(' ');  // no blank at the start of the editable part
  EXPECT_STREQ(f.text, "^2To: ");
  EXPECT_EQ(f.cursor, 4);
  Type(f, "bob");
  f.HandleKey(KEY_NAV_HOME);
  EXPECT_EQ(f.cursor, 4);
  // Without -1 only the given number of cells is fixed.
  f.Init(96, "abc", 1, ENTRY_NORMAL);
  // The first two backspaces remove c and b; the third meets the fixed a and changes nothing.
  f.HandleKey(8);
  f.HandleKey(8);
  f.HandleKey(8);
  EXPECT_STREQ(f.text, "a");
}

TEST_F(TextEntryTest, AnInitialTextLongerThanTheFieldIsCut) {
  TextEntryField f;
  std::string initial(300, 'k');
  f.Init(96, initial.c_str(), -1, ENTRY_NORMAL);
  EXPECT_EQ(f.Length(), 95);
  EXPECT_EQ(strlen(f.text), 95u);
  // Codes that would make the text too long drop the characters they cannot
  // fit: 40 carets take 80 bytes of a field of 64.
  f.Init(64, std::string(80, '^').c_str(), -1, ENTRY_NORMAL);
  EXPECT_EQ(f.Length(), 31);
  EXPECT_EQ(strlen(f.text), 62u);
}

TEST_F(TextEntryTest, WordKeys) {
  TextEntryField f;
  f.Init(96, nullptr, 0, ENTRY_NORMAL);
  Type(f, "one two three");
  // The words start at cells 0, 4 and 8, so from the end at 13 the cursor goes to 8 and then to 4.
  CtrlKey(f, KEY_NAV_LEFT);
  EXPECT_EQ(f.cursor, 8);
  CtrlKey(f, KEY_NAV_LEFT);
  EXPECT_EQ(f.cursor, 4);
  CtrlKey(f, KEY_NAV_DELETE);  // "two" and the blank after it
  EXPECT_STREQ(f.text, "one three");
  CtrlKey(f, KEY_NAV_RIGHT);
  EXPECT_EQ(f.cursor, 9);
  // Key 127 deletes back to the start of the word without Ctrl being held; here that removes
  // "three" and leaves the blank.
  f.HandleKey(127);
  EXPECT_STREQ(f.text, "one ");
  f.HandleKey(KEY_NAV_HOME);
  f.HandleKey(KEY_NAV_DELETE);
  EXPECT_STREQ(f.text, "ne ");
}

TEST_F(TextEntryTest, TrimRemovesBlanksAndLeadingDotsOfFileNames) {
  // Leading dots go only in file name mode. With a fixed start, the blanks right after it are
  // removed but the fixed cells stay, and the cursor ends up there.
  struct Row {
    const char* initial;
    int fixed, mode;
    const char* trimmed;
  } rows[] = {
      {" .. ab  ", 0, ENTRY_FILE_NAME, "ab"},
      {" .. ab  ", 0, ENTRY_NORMAL, ".. ab"},
      {"To:   x  ", 3, ENTRY_NORMAL, "To:x"},
      {"To:   ", 3, ENTRY_NORMAL, "To:"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.initial);
    TextEntryField f;
    f.Init(96, r.initial, r.fixed, r.mode);
    f.Trim();
    EXPECT_STREQ(f.text, r.trimmed);
    EXPECT_EQ(f.cursor, r.fixed);
  }
}

TEST_F(TextEntryTest, CursorUpAndDownRecallMessageLines) {
  ShowMessage("first", &NamedColours[COLOUR_LIGHT_GREY], -1);
  ShowMessage("second", &NamedColours[COLOUR_LIGHT_GREY], -1);
  TextEntryField f;
  f.Init(96, nullptr, 0, ENTRY_NORMAL);
  // Recall begins at the newest line and goes back. Down from the newest line leaves an empty
  // field and sets recallSequence to -1, meaning no line is recalled.
  f.HandleKey(KEY_NAV_UP);
  EXPECT_STREQ(f.text, "second");
  EXPECT_EQ(f.cursor, 6);
  f.HandleKey(KEY_NAV_UP);
  EXPECT_STREQ(f.text, "first");
  f.HandleKey(KEY_NAV_DOWN);
  EXPECT_STREQ(f.text, "second");
  f.HandleKey(KEY_NAV_DOWN);
  EXPECT_STREQ(f.text, "");
  EXPECT_EQ(f.recallSequence, -1);
  // A fixed start turns recall off.
  f.Init(96, "/", -1, ENTRY_NORMAL);
  f.HandleKey(KEY_NAV_UP);
  EXPECT_STREQ(f.text, "/");
}

TEST_F(TextEntryTest, StoredMessagesAreInsertedWhole) {
  TextEntryField f;
  f.Init(96, nullptr, 0, ENTRY_NORMAL);
  EXPECT_EQ(f.InsertStoredMessage(), 0);
  memset(StoredMessages[2], 'm', 64);  // a full slot has no terminating zero
  // The number is one more than the slot index, so 3 takes slot 2. All 64 letters must be read
  // without running on into the next slot.
  PendingStoredMessage = 3;
  EXPECT_EQ(f.InsertStoredMessage(), 1);
  EXPECT_EQ(PendingStoredMessage, 0);
  EXPECT_EQ(f.Length(), 64);
  // More than fits: what fits goes in, and the line is not sent.
  f.Init(40, nullptr, 0, ENTRY_NORMAL);
  PendingStoredMessage = 3;
  // A result of 1 tells the caller to send the line. A text that was cut to 39 characters gives 0,
  // so the player can still see and change it.
  EXPECT_EQ(f.InsertStoredMessage(), 0);
  EXPECT_EQ(f.Length(), 39);
  // An empty slot sends nothing.
  StoredMessages[4][0] = 0;
  PendingStoredMessage = 5;
  EXPECT_EQ(f.InsertStoredMessage(), 0);
  memset(StoredMessages[2], 0, 64);
}

TEST_F(TextEntryTest, DecodingGivesCellsOrPlainText) {
  // The decoder starts in page 3, which therefore remains in rows without a page code. A doubled
  // caret gives one, a lone caret at the end is kept, and of several colour codes in a row the
  // last one counts.
  struct Row {
    const char* coded;
    const char* plain;
    int firstColour, lastColour, lastPage;
  } rows[] = {
      {"^1red^8x", "redx", 1, 8, 3},
      {"^Cab^:c", "abc", 8, 8, 0},
      {"a^^b^", "a^b^", 8, 8, 3},
      {"^dx^q", "\\x?", 8, 8, 3},
      {"^5^9^7z", "z", 7, 7, 3},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.coded);
    EntryCell cells[ENTRY_CELLS];
    char plain[ENTRY_CELLS];
    int n = DecodeCodedText(cells, nullptr, 95, r.coded, 3);
    // Either output may be null; the count has to be the same for both forms.
    EXPECT_EQ(DecodeCodedText(nullptr, plain, 95, r.coded, 3), n);
    EXPECT_STREQ(plain, r.plain);
    ASSERT_GT(n, 0);
    EXPECT_EQ(cells[0].colour, r.firstColour);
    EXPECT_EQ(cells[n - 1].colour, r.lastColour);
    EXPECT_EQ(cells[n - 1].codePage, r.lastPage);
    EXPECT_EQ(cells[n].character, 0);
  }
  // The limit counts characters only, so the buffer needs one byte more for the terminating zero:
  // 5 + 1.
  char small[6];
  EXPECT_EQ(DecodeCodedText(nullptr, small, 5, "abcdefgh", 0), 5);
  EXPECT_STREQ(small, "abcde");
}

}  // namespace
}  // namespace qov
