/*
 * Shows the small dialogs that open over a screen: a message, a text entry, a yes/no question and
 * a list of choices. Each kind has a single shared instance, so an opening function first checks
 * that it is free, fills it in, and lets OpenPopup link it to the parent and give it the focus.
 * From then on its frame function adds the controls anew each time it draws, and its event
 * function handles mouse and keys. Closing unlinks the dialog before any callback runs, so a
 * callback can open another one over the same parent.
 */
#include "ui/popups.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "core/frame_clock.h"
#include "core/input_state.h"
#include "core/sample_numbers.h"
#include "ui/chat_line.h"
#include "ui/code_page.h"
#include "ui/controls.h"
#include "ui/font.h"
#include "ui/interface_colours.h"
#include "ui/interface_sound.h"
#include "ui/message_lines.h"
#include "ui/text_helpers.h"
#include "ui/text_table.h"

namespace qov {

// The contents outlive closing, which is why the callbacks and their values can still be read
// after ClosePopup.
MessageBoxScreen MessageBoxPopup;
TextEntryBoxScreen TextEntryBoxPopup;
YesNoBoxScreen YesNoBoxPopup;
ChoiceBoxScreen ChoiceBoxPopup;

namespace {

constexpr int CHAT_LINE_LENGTH = 96;
// 14 rows of 16 make 224 cells, one for each character from 32 to 255.
constexpr int KEYBOARD_PANEL_ROWS = 14;
constexpr int KEYBOARD_PANEL_COLUMNS = 16;
constexpr int NO_OUTLINE_GLYPH = 95;  // characters without a glyph of their own show it

// The interface frame in which each dialog last ran: one that has not run
// since the frame before is no longer shown by its parent (which may be
// gone) and can be opened again over another screen.
struct PopupLife {
  const Screen* screen;
  uint32_t frame;
};
PopupLife lives[4] = {{&MessageBoxPopup.screen, 0},
                      {&TextEntryBoxPopup.screen, 0},
                      {&YesNoBoxPopup.screen, 0},
                      {&ChoiceBoxPopup.screen, 0}};

// Called on opening and on every run of a living dialog, drawn or not.
void MarkRunning(const Screen* s) {
  for (PopupLife& life : lives) {
    if (life.screen == s) life.frame = InterfaceFrame;
  }
}

// Open and shown over a screen other than `parent`.
bool InUseElsewhere(const Screen* s, const Screen* parent) {
  // A dialog already linked to this same parent does not count, so it can be filled in again
  // there.
  if (!s->alive || s->parent == parent) return false;
  for (const PopupLife& life : lives) {
    // A dialog last run in frame 100 is in use in frame 101 and free from 102 on. The unsigned
    // difference stays right when the counter wraps.
    if (life.screen == s) return InterfaceFrame - life.frame <= 1;
  }
  return false;
}

// The common start of every opening: the dialog becomes the parent's child
// and the focus screen.
void OpenPopup(Screen* s, Screen* parent, ScreenFrameFunction frame, ScreenEventFunction event) {
  // Init comes first because it sets up the screen that the next steps link, mark and focus.
  // Marking it now makes it count as in use before its first frame has run.
  Screen::Init(s, parent, frame, event, nullptr, 0);
  parent->child = s;
  MarkRunning(s);
  SetFocusScreen(s);
}

void ClosePopup(Screen* s) {
  s->alive = 0;
  // The parent may have another child by now, which must stay. s->parent itself is kept, since the
  // callbacks are given it after closing.
  if (s->parent && s->parent->child == s) s->parent->child = nullptr;
  SetFocusScreen(s->parent);
}

// The grey panel, a button without owner so that it takes no click.
void AddPanel(float top, float bottom) {
  AddControl(nullptr, -0.41f, top, 0.41f, bottom, 0, nullptr, 0, 0, ControlStyle::Button,
             &NamedColours[COLOUR_GREY], nullptr);
}

// A centred line of the panel without tint or cursor.
void AddPanelLine(const char* text, float y1, float y2, Colour* colour, bool raw) {
  (raw ? AddControlRaw : AddControl)(nullptr, -0.4f, y1, 0.4f, y2, 0, text, -1, 0, ControlStyle::PanelText, colour,
                                     nullptr);
}

// Passes on presses and releases only; mere movement is dropped here, while the text entry box
// hands every mouse event to its controls.
void MouseToControls(Screen* s, void* data) {
  MouseEvent* e = static_cast<MouseEvent*>(data);
  if (e->press || e->release) HandleControlMouse(s, e);
}

// ---- Message box ----------------------------------------------------------

void CloseMessageBox(Screen*, ControlWord, ControlWord) { ClosePopup(&MessageBoxPopup.screen); }

Screen* MessageBoxFrame(Screen* s) {
  if (!s->alive) return nullptr;
  // Comes before the NoRender exit: a dialog that runs without drawing would otherwise look
  // abandoned after two frames and could be taken by another screen.
  MarkRunning(s);
  if (NoRender) return s;
  RaisedControls raised;
  AddPanel(-0.21f, 0.21f);
  AddPanelLine(MessageBoxPopup.text, -0.15f, -0.05f, &NamedColours[COLOUR_BLACK], false);
  if (MessageBoxPopup.secondLine) {
    AddPanelLine(MessageBoxPopup.secondLine, -0.05f, 0.05f, &NamedColours[COLOUR_BLACK], false);
  }
  AddControl(s, -0.1f, 0.05f, 0.1f, 0.15f, 0, TX_3a_capitlok, 0, 0, ControlStyle::Button,
             &InterfaceColours.buttonGreen, CloseMessageBox);
  return s;
}

int MessageBoxEvent(Screen* s, int type, void* data) {
  if (type == SCREEN_EVENT_MOUSE) {
    MouseToControls(s, data);
  } else if (type == SCREEN_EVENT_KEY) {
    int code = *static_cast<int*>(data);
    // Enter, Escape and space all close the box; other keys do nothing.
    if (code == 13 || code == 27 || code == ' ') ClosePopup(s);
  }
  return 0;
}

// ---- Text entry box ----------------------------------------------------------

TextEntryBoxScreen& Entry = TextEntryBoxPopup;

void CloseTextEntryBox(bool accepted) {
  // Both flags are cleared on acceptance and cancel alike, and before the callback, which may open
  // the box again and needs its own TextEntryOpen to last.
  TextEntryOpen = 0;
  PendingStoredMessage = 0;
  ClosePopup(&Entry.screen);
  if (!accepted) return;
  Entry.field.Trim();
  // The callback may open the box again, which clears the field.
  char text[ENTRY_CELLS];
  memcpy(text, Entry.field.text, sizeof text);
  // Runs last, on the copy, with the box already unlinked from the parent it is given. Cancelling
  // never gets here.
  if (Entry.callback) Entry.callback(Entry.screen.parent, text, Entry.userValue);
}

// Button values: 1 OK, 0 cancel.
void EntryButton(Screen*, ControlWord, ControlWord id) { CloseTextEntryBox(id.Int() != 0); }

// Affects what is typed from now on: EntryCharacter passes this colour with each character.
void EntryColour(Screen*, ControlWord, ControlWord colour) {
  Entry.field.colour = static_cast<uint8_t>(colour.Int());
}

void EntryCharacter(Screen*, ControlWord, ControlWord character) {
  Entry.field.InsertCharacter(character.Int(), KeyboardCodePage(), Entry.field.colour);
}

// Opening the box does not reset this, so the panel comes back the way it was left until
// ResetPopups shuts it.
void ToggleKeyboardPanel(Screen*, ControlWord, ControlWord) { Entry.keyboardPanel = !Entry.keyboardPanel; }

int NamedCodePageCount() {
  int count = static_cast<int>(Font.codePages.size());
  return count < NAMED_CODE_PAGES ? count : NAMED_CODE_PAGES;
}

void KeyboardCodePageChosen(Screen*, int, int index) {
  // With five pages an index of 9 becomes 4 and -1 becomes 0. Without pages the setting stays as
  // it is.
  int last = static_cast<int>(Font.codePages.size()) - 1;
  if (last < 0) return;
  Font.keyboardCodePage = index < 0 ? 0 : index > last ? last : index;
}

void ChooseKeyboardCodePage(Screen* s, ControlWord, ControlWord) {
  // Static because the choice box keeps the pointer to the list and reads it in every frame, long
  // after this function has returned. Each entry points to a pointer, the form the box expects.
  static const char* names[NAMED_CODE_PAGES];
  static const char** list[NAMED_CODE_PAGES];
  int count = NamedCodePageCount();
  for (int i = 0; i < count; ++i) {
    names[i] = CodePageName(i);
    list[i] = &names[i];
  }
  OpenChoiceBox(s, KeyboardCodePageChosen, TX_3g_seldefcp, list, count, 0, Font.keyboardCodePage);
}

// The code page and colour choices, shown while Ctrl is held or the
// character panel is open.
void AddEntryChoices(Screen* s) {
  static const char PANEL_OPEN[] = "\x8f", PANEL_SHUT[] = "\x90";  // characters 143 and 144
  // Pages past the named ones have no button here.
  if (Font.keyboardCodePage < NAMED_CODE_PAGES) {
    AddControl(s, -0.08f, 0.05f, 0.05f, 0.1f, 0, CodePageName(Font.keyboardCodePage), 0, 0, ControlStyle::Button,
               &InterfaceColours.textUnselected, ChooseKeyboardCodePage);
  }
  AddControlRaw(s, 0.05f, 0.05f, 0.08f, 0.1f, 0, Entry.keyboardPanel ? PANEL_OPEN : PANEL_SHUT, 0, 0,
                ControlStyle::Button, &InterfaceColours.textUnselected, ToggleKeyboardPanel);
  // Nine boxes of this width fill -0.08 to 0.08, the span of the two buttons above them.
  constexpr float WIDTH = 0.017777778f;
  // Runs one past the named colours: the last box stands for the default colour and is shown grey.
  for (int i = 0; i <= ENTRY_DEFAULT_COLOUR; ++i) {
    float x = -0.08f + WIDTH * static_cast<float>(i);
    Colour* colour = i < ENTRY_DEFAULT_COLOUR ? &NamedColours[i] : &NamedColours[COLOUR_GREY];
    AddControl(s, x, 0.12f, x + WIDTH, 0.15f, i, Entry.field.colour == i ? 1 : 0, 0, 0, ControlStyle::CheckBox,
               colour, EntryColour);
  }
}

// A button per character 32..255 of the keyboard code page.
void AddKeyboardPanel(Screen* s) {
  if (Font.codePages.empty()) return;
  // The index has to be valid here; KeyboardCodePageChosen clamps it for that reason.
  const CodePage& page = Font.codePages[size_t(Font.keyboardCodePage)];
  for (int row = 0; row < KEYBOARD_PANEL_ROWS; ++row) {
    for (int column = 0; column < KEYBOARD_PANEL_COLUMNS; ++column) {
      // Row 2, column 1 is character 65, "A", found at entry 33 because the page's entries start
      // at character 32.
      int character = 32 + row * KEYBOARD_PANEL_COLUMNS + column;
      const CodePageEntry& entry = page.entries[character - 32];
      float x = -0.3f + 0.0375f * static_cast<float>(column), y = 0.18f + 0.04f * static_cast<float>(row);
      // A character with no shape of its own still gets its cell, so the grid stays regular, but
      // without glyph, owner or callback it is blank and cannot be pressed.
      bool none = entry.glyph == NO_OUTLINE_GLYPH || GlyphAt(entry.glyph).Count() == 0;
      int accent = entry.accent ? entry.accent : -1;
      AddControlRaw(none ? nullptr : s, x, y, x + 0.0375f, y + 0.04f, character, none ? -1 : int(entry.glyph),
                    none ? -1 : accent, entry.raised, ControlStyle::GlyphButton, &InterfaceColours.textUnselected,
                    none ? nullptr : EntryCharacter);
    }
  }
}

Screen* TextEntryFrame(Screen* s) {
  if (!s->alive) {
    // Covers a box that was ended without CloseTextEntryBox, so the flags cannot outlive it.
    TextEntryOpen = 0;
    PendingStoredMessage = 0;
    return nullptr;
  }
  MarkRunning(s);
  // When InsertStoredMessage returns true the box closes as if OK had been pressed. This waits
  // while the code page list is open over the box.
  if (!s->child && Entry.field.InsertStoredMessage()) {
    CloseTextEntryBox(true);
    return nullptr;
  }
  Screen::RunChild(s);
  // While the code page list is open, the entry box adds no controls of its own and only the list
  // is seen.
  if (s->child || NoRender) return s;
  RaisedControls raised;
  // The panel grows down to 0.77 to hold the character grid, which ends at 0.18 + 14 * 0.04 =
  // 0.74.
  AddPanel(-0.21f, Entry.keyboardPanel ? 0.77f : 0.21f);
  AddPanelLine(Entry.title, -0.15f, -0.05f, &NamedColours[COLOUR_BLACK], false);
  ControlStyle shown = Entry.field.mode == ENTRY_HIDDEN ? ControlStyle::HiddenPanelText : ControlStyle::PanelText;
  AddControlRaw(nullptr, -0.4f, -0.05f, 0.4f, 0.05f, 0, Entry.field.text, Entry.field.codedCursor, 0, shown,
                &NamedColours[COLOUR_GREEN], nullptr);
  AddControl(s, -0.3f, 0.05f, -0.1f, 0.15f, 0, TX_3a_cancelbt, 0, 0, ControlStyle::Button,
             &InterfaceColours.buttonRed, EntryButton);
  AddControl(s, 0.1f, 0.05f, 0.3f, 0.15f, 1, TX_3a_capitlok, 0, 0, ControlStyle::Button,
             &InterfaceColours.buttonGreen, EntryButton);
  if (CtrlHeld || Entry.keyboardPanel) AddEntryChoices(s);
  if (Entry.keyboardPanel) AddKeyboardPanel(s);
  return s;
}

int TextEntryEvent(Screen* s, int type, void* data) {
  if (type == SCREEN_EVENT_MOUSE) {
    HandleControlMouse(s, static_cast<MouseEvent*>(data));
  } else if (type == SCREEN_EVENT_KEY) {
    int code = *static_cast<int*>(data);
    // Only Enter and Escape belong to the box; every other key, space included, goes to the field.
    if (code == 13) {
      CloseTextEntryBox(true);
    } else if (code == 27) {
      CloseTextEntryBox(false);
    } else {
      Entry.field.HandleKey(code);
    }
  }
  return 0;
}

// ---- Yes/no box --------------------------------------------------------------

void AnswerYesNo(bool yes) {
  // Closing first leaves the parent's child slot empty, so the callback can open the next dialog
  // there. "No" just closes, without a callback.
  ClosePopup(&YesNoBoxPopup.screen);
  if (yes && YesNoBoxPopup.callback) YesNoBoxPopup.callback(YesNoBoxPopup.screen.parent, YesNoBoxPopup.a, YesNoBoxPopup.b);
}

// Button values: 0 yes, 1 no.
void YesNoButton(Screen*, ControlWord, ControlWord id) { AnswerYesNo(id.Int() == 0); }

Screen* YesNoFrame(Screen* s) {
  if (!s->alive) return nullptr;
  MarkRunning(s);
  if (NoRender) return s;
  RaisedControls raised;
  AddPanel(-0.21f, 0.21f);
  AddPanelLine(YesNoBoxPopup.question, -0.15f, -0.05f, &NamedColours[COLOUR_BLACK], false);
  if (YesNoBoxPopup.secondLine) {
    // The raw flag concerns the second line alone; the question is always added the ordinary way.
    AddPanelLine(YesNoBoxPopup.secondLine, -0.05f, 0.05f, &NamedColours[COLOUR_BLACK], YesNoBoxPopup.raw != 0);
  }
  AddControl(s, -0.3f, 0.05f, -0.1f, 0.15f, 1, TX_3a_small_no, 0, 0, ControlStyle::Button,
             &InterfaceColours.buttonRed, YesNoButton);
  AddControl(s, 0.1f, 0.05f, 0.3f, 0.15f, 0, TX_3a_smallyes, 0, 0, ControlStyle::Button,
             &InterfaceColours.buttonGreen, YesNoButton);
  return s;
}

int YesNoEvent(Screen* s, int type, void* data) {
  if (type == SCREEN_EVENT_MOUSE) {
    MouseToControls(s, data);
  } else if (type == SCREEN_EVENT_KEY) {
    int code = *static_cast<int*>(data);
    // toupper is defined only for values of an unsigned char and EOF, so larger key codes must not
    // reach it.
    if (code >= 0 && code < 256) code = toupper(code);
    // Every key answers: Enter and Y mean yes, anything else no.
    AnswerYesNo(code == 13 || code == 'Y');
  }
  return 0;
}

// ---- Choice box -----------------------------------------------------------------

void ChoiceButton(Screen*, ControlWord, ControlWord index) {
  // Closed before the callback for the same reason as the yes/no box.
  ClosePopup(&ChoiceBoxPopup.screen);
  if (ChoiceBoxPopup.callback) {
    ChoiceBoxPopup.callback(ChoiceBoxPopup.screen.parent, ChoiceBoxPopup.userValue, index.Int());
  }
}

void ChoiceCancel(Screen*, ControlWord, ControlWord) { ClosePopup(&ChoiceBoxPopup.screen); }

Screen* ChoiceFrame(Screen* s) {
  if (!s->alive) return nullptr;
  MarkRunning(s);
  if (NoRender) return s;
  RaisedControls raised;
  const ChoiceBoxScreen& c = ChoiceBoxPopup;
  // Half the extra height needed beyond one choice. Three choices give h = 0.08: the panel spans
  // -0.29 to 0.29, the 0.08 slots start at -0.12, -0.04 and 0.04, and Cancel follows at 0.14.
  float h = static_cast<float>(c.count - 1) * 0.04f;
  AddPanel(-(h + 0.21f), h + 0.21f);
  AddPanelLine(c.title, -h - 0.14f, -h - 0.06f, &InterfaceColours.textUnselected, false);
  for (int i = 0; i < c.count; ++i) {
    float y = -h - 0.04f + 0.08f * static_cast<float>(i);
    // A `current` outside the list, such as -1, highlights nothing.
    Colour* colour = i == c.current ? &InterfaceColours.textSelected : &InterfaceColours.textUnselected;
    AddControl(s, -0.3f, y + 0.01f, 0.3f, y + 0.07f, i, c.list[i], i, 0, ControlStyle::ChoiceButton, colour,
               ChoiceButton);
  }
  AddControl(s, -0.3f, h + 0.06f, 0.0f, h + 0.14f, 0, TX_3a_cancelbt, 0, 0, ControlStyle::Button,
             &InterfaceColours.buttonRed, ChoiceCancel);
  return s;
}

int ChoiceEvent(Screen* s, int type, void* data) {
  if (type == SCREEN_EVENT_MOUSE) {
    MouseToControls(s, data);
  } else if (type == SCREEN_EVENT_KEY) {
    // Any key at all cancels; a choice can be made only with the mouse.
    ClosePopup(s);
  }
  return 0;
}

// The rule every opening function shares. Null: open.
bool Refused(Screen* popup, Screen* parent, Screen** result) {
  // `result` is written only when this returns true, and is then what the opening function
  // returns.
  if (!parent) {
    *result = nullptr;
    return true;
  }
  // The parent's present child is handed back, so a non-null answer does not prove that the
  // requested dialog was opened.
  if (parent->child) {
    *result = parent->child;
    return true;
  }
  if (InUseElsewhere(popup, parent)) {
    // The only refusal with a sound.
    PlayInterfaceSound(SAMPLE_INVALID_KEY, 0.5f, 0.5f);
    *result = nullptr;
    return true;
  }
  return false;
}

void ChatLineEntered(Screen*, const char* text, int) { ProcessChatLine(text); }

}  // namespace

void ShowMessageBox(Screen* parent, const char* text) {
  // Tests the conditions of Refused itself, because a message that cannot have its box must still
  // be seen; it goes to the message lines instead.
  if (!parent || parent->child || InUseElsewhere(&MessageBoxPopup.screen, parent)) {
    ShowMessage(text, &NamedColours[COLOUR_PASTEL_RED], -1);
    return;
  }
  // Copied, so the caller's text may be a local buffer, as it is in ShowMessageBox2.
  CopyStringPadded(MessageBoxPopup.text, text, POPUP_TEXT_SIZE);
  MessageBoxPopup.secondLine = nullptr;
  OpenPopup(&MessageBoxPopup.screen, parent, MessageBoxFrame, MessageBoxEvent);
}

void ShowMessageBox2(Screen* parent, const char* a, const char* b) {
  char text[POPUP_TEXT_SIZE];
  // Null parts become empty strings, since printing a null with %s is undefined. A text too long
  // for the buffer is cut.
  snprintf(text, sizeof text, "%s %s", a ? a : "", b ? b : "");
  ShowMessageBox(parent, text);
}

void DataFileMessageBox(Screen* screen, const char* text, const char* path) {
  if (path) {
    ShowMessageBox2(screen, text, path);
  } else {
    ShowMessageBox(screen, text);
  }
}

void ShowMessageBoxParen(Screen* parent, const char* a, const char* b) {
  char text[POPUP_TEXT_SIZE];
  snprintf(text, sizeof text, "%s (%s)", a ? a : "", b ? b : "");
  ShowMessageBox(parent, text);
}

Screen* OpenTextEntryBox(Screen* parent, TextEntryCallback callback, const char* title, int maxLength,
                         int userValue, const char* initialText, int fixedLength, int mode) {
  Screen* result;
  if (Refused(&Entry.screen, parent, &result)) return result;
  // Set only after the refusal test, so that a refused opening does not claim that a box is open.
  TextEntryOpen = 1;
  Entry.callback = callback;
  Entry.userValue = userValue;
  // A title too long for the panel is left out rather than cut.
  if (title && strlen(title) < POPUP_TEXT_SIZE) {
    CopyStringPadded(Entry.title, title, POPUP_TEXT_SIZE);
  } else {
    Entry.title[0] = 0;
  }
  Entry.field.Init(maxLength, initialText, fixedLength, mode);
  OpenPopup(&Entry.screen, parent, TextEntryFrame, TextEntryEvent);
  return &Entry.screen;
}

Screen* OpenYesNoBox(Screen* parent, YesNoCallback callback, const char* question, const char* secondLine, int a,
                     int b, int raw) {
  Screen* result;
  if (Refused(&YesNoBoxPopup.screen, parent, &result)) return result;
  YesNoBoxPopup.callback = callback;
  // Only the pointers are kept, unlike the message box's text, so both strings must stay valid
  // until the box closes.
  YesNoBoxPopup.question = question;
  YesNoBoxPopup.secondLine = secondLine;
  YesNoBoxPopup.a = a;
  YesNoBoxPopup.b = b;
  YesNoBoxPopup.raw = raw;
  OpenPopup(&YesNoBoxPopup.screen, parent, YesNoFrame, YesNoEvent);
  return &YesNoBoxPopup.screen;
}

Screen* OpenChoiceBox(Screen* parent, ChoiceCallback callback, const char* title, const char** const* list,
                      int count, int userValue, int current) {
  Screen* result;
  if (Refused(&ChoiceBoxPopup.screen, parent, &result)) return result;
  // An empty list opens nothing, as there would be nothing to choose; this refusal is silent.
  if (count < 1 || !list) return nullptr;
  ChoiceBoxPopup.callback = callback;
  // Title and list are kept as pointers and read in each frame, so they must last as long as the
  // box.
  ChoiceBoxPopup.title = title;
  ChoiceBoxPopup.list = list;
  ChoiceBoxPopup.count = count;
  ChoiceBoxPopup.userValue = userValue;
  ChoiceBoxPopup.current = current;
  OpenPopup(&ChoiceBoxPopup.screen, parent, ChoiceFrame, ChoiceEvent);
  return &ChoiceBoxPopup.screen;
}

void OpenChatBox(Screen* parent, const char* initialText) {
  if (!AllowRepeatAction()) return;
  OpenTextEntryBox(parent, ChatLineEntered, TX_3a_entermsg, CHAT_LINE_LENGTH, 0, initialText, initialText ? -1 : 0,
                   ENTRY_NORMAL);
}

// Leaves out the control codes 0 to 31 and 127; anything above 255 is not a character either.
int IsPrintableChar(int code) { return (code >= 32 && code <= 126) || (code >= 128 && code <= 255); }

// Drops all four dialogs at once without calling a callback or moving the focus. The links are
// cleared as well, so no dialog keeps a pointer to a screen that may be gone.
void ResetPopups() {
  for (Screen* s : {&MessageBoxPopup.screen, &Entry.screen, &YesNoBoxPopup.screen, &ChoiceBoxPopup.screen}) {
    s->alive = 0;
    s->parent = nullptr;
    s->child = nullptr;
  }
  for (PopupLife& life : lives) life.frame = 0;
  Entry.keyboardPanel = 0;
  TextEntryOpen = 0;
}

}  // namespace qov
