/*
 * Opens the pop-up dialogs over a parent screen and checks what they draw, which keys and clicks
 * close them, and what they report back. Tests open a dialog on owner, run a frame of the parent
 * to have the dialog's controls added, then send keys or clicks to the focused screen. Callbacks
 * append to the shared answers list, which the tests read afterwards. The dialogs are global
 * objects rather than one per parent, so several tests are about a dialog that is already in use.
 */
#include "ui/popups.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/data_file.h"
#include "tests/support/font_fixture.h"
#include "tests/support/parent_screen.h"
#include "tests/ui/interface_fixture.h"
#include "ui/font.h"
#include "ui/interface_colours.h"
#include "ui/message_lines.h"
#include "ui/stored_messages.h"

namespace qov {
namespace {

using testing::Sounds;
using S = ControlStyle;

// One record serves the three callback kinds. A text answer puts its user value in a and leaves b
// at 0, a yes answer passes its two values through, and a choice puts the user value in a and the
// chosen index in b.
struct Answer {
  Screen* parent;
  std::string text;
  int a, b;
};
// Shared by the callbacks and the tests. SetUp empties it, but a test that starts over with
// Fresh() clears it by hand where an earlier answer could still be in it.
std::vector<Answer> answers;
void TextAnswer(Screen* parent, const char* text, int value) { answers.push_back({parent, text, value, 0}); }
void YesAnswer(Screen* parent, int a, int b) { answers.push_back({parent, "", a, b}); }
void ChoiceAnswer(Screen* parent, int value, int index) { answers.push_back({parent, "", value, index}); }

class PopupsTest : public testing::InterfaceTest {
 protected:
  // The base set-up goes first because owner's frame is replaced afterwards. Both parents get a
  // frame that runs their child, so a frame of the parent also draws the dialog over it. The
  // second screen serves as a rival parent.
  void SetUp() override {
    InterfaceTest::SetUp();
    owner.frame = testing::RunChildFrame;
    Screen::Init(&other, nullptr, testing::RunChildFrame, testing::ControlsEvent, nullptr, 0);
    answers.clear();
  }
  // The controls a dialog added in a frame of its parent.
  std::vector<InterfaceControl> FrameControls(Screen* parent) {
    // The controls are copied out of the global list, so a test can still read them after a later
    // frame has changed that list.
    Frame(parent);
    return {Controls.controls, Controls.controls + Controls.count};
  }
  static void Type(const char* text) {
    // The cast keeps characters above 127 positive where char is signed; otherwise they would
    // arrive as negative key codes.
    for (const char* p = text; *p; ++p) SendKey(static_cast<unsigned char>(*p));
  }
  Screen other{};
};

TEST_F(PopupsTest, TwoMessageBoxesInOneFrame) {
  ShowMessageBox(&owner, "first");
  ShowMessageBox(&owner, "second");
  EXPECT_EQ(owner.child, &MessageBoxPopup.screen);
  EXPECT_EQ(FocusScreen, &MessageBoxPopup.screen);
  EXPECT_STREQ(MessageBoxPopup.text, "first");
  // The second message finds owner with a child already, so it becomes a message line and the open
  // box keeps its own text.
  ASSERT_EQ(MessageLines.count, 1);
  EXPECT_STREQ(MessageLines.lines[0].text, "second");
  EXPECT_EQ(MessageLines.lines[0].colour, &NamedColours[COLOUR_PASTEL_RED]);
}

TEST_F(PopupsTest, TheMessageBoxClosesOnEnterEscapeSpaceAndOk) {
  // Enter, Escape and space. An ordinary letter is sent first in each round to show that the box
  // does not close on just any key.
  for (int key : {13, 27, 32}) {
    SCOPED_TRACE(key);
    Fresh();
    ShowMessageBox(&owner, "note");
    SendKey('a');
    EXPECT_EQ(owner.child, &MessageBoxPopup.screen);
    SendKey(key);
    EXPECT_EQ(owner.child, nullptr);
    EXPECT_EQ(FocusScreen, &owner);
    EXPECT_EQ(MessageBoxPopup.screen.alive, 0);
  }
  Fresh();
  ShowMessageBox(&owner, "note");
  std::vector<InterfaceControl> controls = FrameControls(&owner);
  ASSERT_EQ(controls.size(), 3u);  // panel, text, OK
  EXPECT_EQ(controls[0].owner, nullptr);
  EXPECT_EQ(controls[0].x1, -0.41f);
  EXPECT_EQ(controls[0].y2, 0.21f);
  EXPECT_STREQ(controls[1].text.Text(), "note");
  EXPECT_STREQ(controls[2].text.Text(), "OK");
  // A click is two mouse events at one point, first with 1, 0 and then with 0, 1. It relies on the
  // frame above having added the OK button.
  Mouse(FocusScreen, At(0, 0.1f, 1, 0));
  SendMouse(At(0, 0.1f, 0, 1));
  EXPECT_EQ(owner.child, nullptr);
}

TEST_F(PopupsTest, MessageBoxTextsAreCutToTheBox) {
  std::string path(300, 'p');
  ShowMessageBox2(&owner, "Could not open file :", path.c_str());
  // The first text and the joining blank take 22 characters, so 105 of the 300 letters fit before
  // the limit of 127.
  EXPECT_EQ(strlen(MessageBoxPopup.text), 127u);
  EXPECT_EQ(std::string(MessageBoxPopup.text, 22), "Could not open file : ");
  Fresh();
  ShowMessageBoxParen(&owner, "a", "b");
  EXPECT_STREQ(MessageBoxPopup.text, "a (b)");
}

TEST_F(PopupsTest, DataFilesReportThroughAMessageBox) {
  DataFile file;
  int headerByte, version;
  // The file does not exist, so Open returns false and leaves a message box on the screen it was
  // given, with the path joined on as the second text.
  EXPECT_FALSE(file.Open(&owner, "data\\misc\\none.ply", "QOVPLY", &headerByte, &version, 4));
  ASSERT_EQ(owner.child, &MessageBoxPopup.screen);
  EXPECT_STREQ(MessageBoxPopup.text, "Could not open file : data\\misc\\none.ply");
}

TEST_F(PopupsTest, YesNoAnswers) {
  // Only y, Y and Enter among these keys count as yes. The others still close the box, a
  // navigation key included.
  struct Row {
    int key;
    bool yes;
  } rows[] = {{'y', true}, {'Y', true}, {13, true}, {'n', false}, {27, false}, {KEY_NAV_UP, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.key);
    Fresh();
    answers.clear();
    EXPECT_EQ(OpenYesNoBox(&owner, YesAnswer, "Sure?", nullptr, 4, 5, 0), &YesNoBoxPopup.screen);
    SendKey(r.key);
    EXPECT_EQ(owner.child, nullptr);
    // A "no" is not reported: the callback is not called, so the caller learns nothing from it.
    ASSERT_EQ(answers.size(), r.yes ? 1u : 0u);
    if (r.yes) {
      EXPECT_EQ(answers[0].parent, &owner);
      EXPECT_EQ(answers[0].a, 4);
      EXPECT_EQ(answers[0].b, 5);
    }
  }
  // The buttons: "no" on the left, "yes" on the right.
  for (float x : {-0.2f, 0.2f}) {
    // The sign of x selects the button: -0.2 hits the left one and expects no answer, 0.2 the
    // right one and expects one.
    Fresh();
    answers.clear();
    OpenYesNoBox(&owner, YesAnswer, "Sure?", "raw line", 1, 2, 1);
    std::vector<InterfaceControl> controls = FrameControls(&owner);
    // With a second line there are five controls: panel, two text lines and two buttons, which
    // puts the second line at index 2.
    ASSERT_EQ(controls.size(), 5u);
    EXPECT_EQ(controls[2].codePage, 0);  // the raw second line
    Mouse(FocusScreen, At(x, 0.1f, 1, 0));
    SendMouse(At(x, 0.1f, 0, 1));
    EXPECT_EQ(owner.child, nullptr);
    EXPECT_EQ(answers.size(), x > 0 ? 1u : 0u);
  }
}

TEST_F(PopupsTest, ChoiceBoxGeometryGrowsWithItsEntries) {
  const char* names[3] = {"one", "two", "three"};
  // Each list element points to a name pointer, not to the characters, so the text of entry i is
  // *list[i].
  const char** list[3] = {&names[0], &names[1], &names[2]};
  // One entry: h = 0, the panel from -0.21 to 0.21.
  OpenChoiceBox(&owner, ChoiceAnswer, "Pick", list, 1, 7, 0);
  std::vector<InterfaceControl> one = FrameControls(&owner);
  ASSERT_EQ(one.size(), 4u);  // panel, title, entry, cancel
  EXPECT_FLOAT_EQ(one[0].y1, -0.21f);
  EXPECT_FLOAT_EQ(one[0].y2, 0.21f);

  Fresh();
  OpenChoiceBox(&owner, ChoiceAnswer, "Pick", list, 3, 7, 1);
  std::vector<InterfaceControl> c = FrameControls(&owner);
  ASSERT_EQ(c.size(), 6u);
  // h = 2 x 0.04: panel +-0.29, title -0.22..-0.14, entries 0.08 apart from
  // -0.11, cancel 0.14..0.22.
  struct Box {
    // The rows follow the order in which the controls are added: panel, title, three entries,
    // cancel. Cancel spans only the left half, from -0.3 to 0.
    float x1, y1, x2, y2;
  } expected[] = {{-0.41f, -0.29f, 0.41f, 0.29f}, {-0.4f, -0.22f, 0.4f, -0.14f}, {-0.3f, -0.11f, 0.3f, -0.05f},
                  {-0.3f, -0.03f, 0.3f, 0.03f},   {-0.3f, 0.05f, 0.3f, 0.11f},   {-0.3f, 0.14f, 0.0f, 0.22f}};
  // The positions are sums of floats, so they are compared with a small tolerance instead of
  // exactly.
  for (size_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(c[i].x1, expected[i].x1, 1e-6);
    EXPECT_NEAR(c[i].y1, expected[i].y1, 1e-6);
    EXPECT_NEAR(c[i].x2, expected[i].x2, 1e-6);
    EXPECT_NEAR(c[i].y2, expected[i].y2, 1e-6);
  }
  // The last argument, 1, preselects the second entry. Entries start at control 2, so that one is
  // control 3.
  EXPECT_EQ(c[3].colour, &InterfaceColours.textSelected);
  EXPECT_EQ(c[4].colour, &InterfaceColours.textUnselected);
  // 0.08 lies inside the third entry, 0.05 to 0.11, so the answer carries the user value 7 and
  // index 2.
  Mouse(FocusScreen, At(0, 0.08f, 1, 0));
  SendMouse(At(0, 0.08f, 0, 1));
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].a, 7);
  EXPECT_EQ(answers[0].b, 2);
  // A key closes it without a choice.
  Fresh();
  answers.clear();
  OpenChoiceBox(&owner, ChoiceAnswer, "Pick", list, 3, 7, 1);
  SendKey('x');
  EXPECT_EQ(owner.child, nullptr);
  EXPECT_TRUE(answers.empty());
  // The key above has closed the previous box, so owner is free and the null result comes from the
  // count of 0.
  EXPECT_EQ(OpenChoiceBox(&owner, ChoiceAnswer, "Pick", list, 0, 7, 0), nullptr);
}

TEST_F(PopupsTest, TextEntryBoxAnswers) {
  // Enter with an empty field: an empty text and the user value.
  OpenTextEntryBox(&owner, TextAnswer, "Name", 32, 9, nullptr, 0, ENTRY_NORMAL);
  EXPECT_EQ(TextEntryOpen, 1);
  SendKey(13);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].text, "");
  EXPECT_EQ(answers[0].a, 9);
  EXPECT_EQ(TextEntryOpen, 0);
  EXPECT_EQ(FocusScreen, &owner);

  // Escape: nothing.
  Fresh();
  answers.clear();
  // The field has a text this time, so the missing answer is due to Escape and not to an empty
  // field.
  OpenTextEntryBox(&owner, TextAnswer, "Name", 32, 9, "abc", 0, ENTRY_NORMAL);
  SendKey(27);
  EXPECT_TRUE(answers.empty());

  // OK sends the trimmed text, also for a user value of -1.
  Fresh();
  OpenTextEntryBox(&owner, TextAnswer, "Name", 32, -1, nullptr, 0, ENTRY_NORMAL);
  // Seven characters with two blanks at the end. The field shows them as typed, with the cursor at
  // 7; trimming happens only in the answer.
  Type("x bob  ");
  std::vector<InterfaceControl> controls = FrameControls(&owner);
  ASSERT_GE(controls.size(), 5u);
  EXPECT_STREQ(controls[2].text.Text(), "x bob  ");
  EXPECT_EQ(controls[2].param1.Int(), 7);  // the coded cursor
  Mouse(FocusScreen, At(0.2f, 0.1f, 1, 0));
  SendMouse(At(0.2f, 0.1f, 0, 1));
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].text, "x bob");
  EXPECT_EQ(answers[0].a, -1);

  // Cancel sends nothing.
  Fresh();
  answers.clear();
  OpenTextEntryBox(&owner, TextAnswer, "Name", 32, 3, nullptr, 0, ENTRY_HIDDEN);
  // The frame is also needed for the click below, and it shows that the hidden mode changes only
  // how the field control is styled here.
  controls = FrameControls(&owner);
  EXPECT_EQ(controls[2].style, S::HiddenPanelText);
  Mouse(FocusScreen, At(-0.2f, 0.1f, 1, 0));
  SendMouse(At(-0.2f, 0.1f, 0, 1));
  EXPECT_TRUE(answers.empty());
  EXPECT_EQ(owner.child, nullptr);
}

TEST_F(PopupsTest, ATitleTooLongForTheBoxIsLeftOut) {
  // One character too many drops the whole title, unlike a message box text, which is cut at 127
  // characters.
  std::string title(128, 't');
  OpenTextEntryBox(&owner, TextAnswer, title.c_str(), 32, 0, nullptr, 0, ENTRY_NORMAL);
  EXPECT_STREQ(TextEntryBoxPopup.title, "");
  Fresh();
  title.resize(127);
  OpenTextEntryBox(&owner, TextAnswer, title.c_str(), 32, 0, nullptr, 0, ENTRY_NORMAL);
  EXPECT_EQ(strlen(TextEntryBoxPopup.title), 127u);
}

TEST_F(PopupsTest, AParentWithAChildOpensNothing) {
  ShowMessageBox(&owner, "busy");
  // The return value is the child that is already there, not the dialog asked for, so a non-null
  // result does not prove that the new dialog opened.
  EXPECT_EQ(OpenYesNoBox(&owner, YesAnswer, "Sure?", nullptr, 0, 0, 0), &MessageBoxPopup.screen);
  EXPECT_EQ(OpenTextEntryBox(&owner, TextAnswer, "t", 8, 0, nullptr, 0, 0), &MessageBoxPopup.screen);
  EXPECT_EQ(YesNoBoxPopup.screen.alive, 0);
  EXPECT_EQ(TextEntryOpen, 0);
}

TEST_F(PopupsTest, ADialogShownOverOneScreenIsNotTakenByAnother) {
  OpenTextEntryBox(&owner, TextAnswer, "first", 32, 1, "kept", 0, ENTRY_NORMAL);
  // This frame draws the dialog over owner, which marks it as in use there. The list of sounds is
  // emptied next so that only the refusal is counted.
  Frame(&owner);
  Sounds.clear();
  // The other screen has no child of its own to return, so the refusal gives null, and the dialog
  // keeps its parent and the typed text.
  EXPECT_EQ(OpenTextEntryBox(&other, TextAnswer, "second", 32, 2, nullptr, 0, ENTRY_NORMAL), nullptr);
  EXPECT_EQ(other.child, nullptr);
  EXPECT_EQ(TextEntryBoxPopup.screen.parent, &owner);
  EXPECT_STREQ(TextEntryBoxPopup.field.text, "kept");
  ASSERT_EQ(Sounds.size(), 1u);
  EXPECT_EQ(Sounds[0].sample, SAMPLE_INVALID_KEY);

  // The message box falls back to a message line.
  ShowMessageBox(&owner, "x");  // owner has a child: a line
  Fresh();
  ShowMessageBox(&owner, "shown");
  Frame(&owner);
  ShowMessageBox(&other, "elsewhere");
  EXPECT_EQ(other.child, nullptr);
  EXPECT_STREQ(MessageBoxPopup.text, "shown");
  // The newest line is found through the count, because earlier messages may stand in front of it.
  EXPECT_STREQ(MessageLines.lines[MessageLines.count - 1].text, "elsewhere");

  // A dialog whose parent stopped showing it (the parent is gone) is free
  // again after a frame.
  Frame(&other);
  Frame(&other);
  ShowMessageBox(&other, "now here");
  EXPECT_EQ(other.child, &MessageBoxPopup.screen);
  EXPECT_STREQ(MessageBoxPopup.text, "now here");
}

TEST_F(PopupsTest, TheChatBoxTakesTheLineAndKeepsAGivenStart) {
  FakeClock::Advance(1000);  // well after any earlier guarded action
  FocusScreen = &owner;
  int t = 'T';
  Screen::DefaultEvent(&owner, SCREEN_EVENT_KEY, &t);
  ASSERT_EQ(owner.child, &TextEntryBoxPopup.screen);
  EXPECT_STREQ(TextEntryBoxPopup.title, "Enter message");
  EXPECT_EQ(TextEntryBoxPopup.field.maxLength, 96);
  EXPECT_EQ(TextEntryBoxPopup.field.fixedLength, 0);
  SendKey(27);

  // Within 500 ms of the last one: refused.
  Sounds.clear();
  OpenChatBox(&owner, "/");
  EXPECT_EQ(owner.child, nullptr);
  ASSERT_EQ(Sounds.size(), 1u);
  EXPECT_EQ(Sounds[0].sample, SAMPLE_INVALID_KEY);

  // One millisecond more than the 500 ms guard, so the next request is accepted.
  FakeClock::Advance(501);
  // The slash key arrives as key code 191, not as the character '/' (47). The box then starts with
  // a slash that is fixed, so the player cannot delete it.
  int slash = 191;
  Screen::DefaultEvent(&owner, SCREEN_EVENT_KEY, &slash);
  ASSERT_EQ(owner.child, &TextEntryBoxPopup.screen);
  EXPECT_STREQ(TextEntryBoxPopup.field.text, "/");
  EXPECT_EQ(TextEntryBoxPopup.field.fixedLength, 1);
}

TEST_F(PopupsTest, AStoredMessageChosenWhileTheBoxIsOpenIsSentAtOnce) {
  OpenTextEntryBox(&owner, TextAnswer, "Enter message", 96, 0, nullptr, 0, ENTRY_NORMAL);
  Type("hi ");
  strcpy(StoredMessages[0], "there");
  // The pending number counts from 1, with 0 for none: 1 means StoredMessages[0]. No key is sent
  // afterwards; the next frame alone inserts the text, sends the line and closes the box.
  PendingStoredMessage = 1;
  Frame(&owner);
  EXPECT_EQ(owner.child, nullptr);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].text, "hi there");
  EXPECT_EQ(PendingStoredMessage, 0);
  // The slots are global, so the text is removed again for the tests that follow.
  StoredMessages[0][0] = 0;
}

TEST_F(PopupsTest, CtrlShowsTheCodePageAndColourChoicesOfTheEntryBox) {
  ASSERT_TRUE(testing::LoadFont(testing::SmallFont()));
  Font.keyboardCodePage = 0;
  OpenTextEntryBox(&owner, TextAnswer, "Name", 32, 0, nullptr, 0, ENTRY_NORMAL);
  EXPECT_EQ(FrameControls(&owner).size(), 5u);
  CtrlHeld = 1;
  std::vector<InterfaceControl> controls = FrameControls(&owner);
  CtrlHeld = 0;
  // The five usual controls come first, then two for the code page at 5 and 6, then nine colour
  // boxes at 7 to 15.
  ASSERT_EQ(controls.size(), 5u + 2u + 9u);
  EXPECT_STREQ(controls[5].text.Text(), "Latin 1");
  // The colour boxes: ^0..^7 and grey, the current one (8) ticked.
  EXPECT_EQ(controls[7].colour, &NamedColours[0]);
  EXPECT_EQ(controls[15].colour, &NamedColours[COLOUR_GREY]);
  EXPECT_EQ(controls[15].text.Int(), 1);
  EXPECT_EQ(controls[7].text.Int(), 0);

  // A colour box sets the colour of what is typed next.
  float colourThree = -0.08f + 0.017777778f * 3.5f;
  Mouse(FocusScreen, At(colourThree, 0.13f, 1, 0));
  SendMouse(At(colourThree, 0.13f, 0, 1));
  EXPECT_EQ(TextEntryBoxPopup.field.colour, 3);

  // The code page button opens the choice over the box; its choice becomes
  // the keyboard code page.
  CtrlHeld = 1;
  // Ctrl has to be down during this frame for the code page button to be among the controls that
  // the click can hit.
  FrameControls(&owner);
  CtrlHeld = 0;
  Mouse(FocusScreen, At(0, 0.07f, 1, 0));
  SendMouse(At(0, 0.07f, 0, 1));
  ASSERT_EQ(TextEntryBoxPopup.screen.child, &ChoiceBoxPopup.screen);
  EXPECT_EQ(ChoiceBoxPopup.count, 7);
  EXPECT_STREQ(*ChoiceBoxPopup.list[5], "Cyrillic");
  FrameControls(&owner);  // the choice draws inside the box's frame
  // Entry 5 of 7: y = -0.24 - 0.04 + 0.4 .. + 0.07.
  Mouse(FocusScreen, At(0, 0.16f, 1, 0));
  SendMouse(At(0, 0.16f, 0, 1));
  // The index of the entry is used directly as the code page. Closing the choice returns the focus
  // to the entry box, which still counts as open.
  EXPECT_EQ(Font.keyboardCodePage, 5);
  EXPECT_EQ(TextEntryBoxPopup.screen.child, nullptr);
  EXPECT_EQ(FocusScreen, &TextEntryBoxPopup.screen);
  EXPECT_EQ(TextEntryOpen, 1);
  Font.keyboardCodePage = 0;
  FreeCharacterSet();
}

TEST_F(PopupsTest, TheCharacterPanelInsertsCharactersOfTheKeyboardCodePage) {
  content::FontFileImage font = testing::SmallFont();
  font.codePages[0].entries['!' - 32].glyph = 95;  // a character without a glyph of its own
  ASSERT_TRUE(testing::LoadFont(font));
  Font.keyboardCodePage = 0;
  OpenTextEntryBox(&owner, TextAnswer, "Name", 32, 0, nullptr, 0, ENTRY_NORMAL);
  TextEntryBoxPopup.keyboardPanel = 1;
  std::vector<InterfaceControl> controls = FrameControls(&owner);
  // After the 16 controls in front come 224 characters, codes 32 to 255, so the control of code c
  // is 16 + c - 32.
  ASSERT_EQ(controls.size(), 5u + 2u + 9u + 224u);
  EXPECT_FLOAT_EQ(controls[0].y2, 0.77f);  // the panel reaches down over the characters
  const InterfaceControl& bang = controls[16 + 1];
  // A character without a glyph keeps its place in the grid but has no owner and the value -1, so
  // the positions after it do not shift.
  EXPECT_EQ(bang.owner, nullptr);
  EXPECT_EQ(bang.text.Int(), -1);
  const InterfaceControl& a = controls[16 + 'a' - 32];
  EXPECT_EQ(a.style, S::GlyphButton);
  EXPECT_EQ(a.text.Int(), 'a' - 32);
  // 'a' is row 4, column 1.
  EXPECT_NEAR(a.x1, -0.3f + 0.0375f, 1e-6);
  EXPECT_NEAR(a.y1, 0.18f + 4 * 0.04f, 1e-6);
  float x = (a.x1 + a.x2) / 2, y = (a.y1 + a.y2) / 2;
  Mouse(FocusScreen, At(x, y, 1, 0));
  SendMouse(At(x, y, 0, 1));
  EXPECT_STREQ(TextEntryBoxPopup.field.text, "a");
  FreeCharacterSet();
}

}  // namespace
}  // namespace qov
