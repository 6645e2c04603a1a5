// The four small modal dialogs: a message box with OK, a text entry box, a
// yes/no question and a list choice. Each is a child Screen of the screen
// that opens it; while a screen has a child the child gets the frame and the
// events first, so the dialog is modal for its parent. There is one
// instance of each kind for the whole program, re-initialised by every
// opening. Dialogs draw themselves with controls each frame, centred.
#pragma once
#include <cstdint>

#include "ui/screen.h"
#include "ui/text_entry.h"

namespace qov {

// (parent, coded text, user value given at opening).
using TextEntryCallback = void (*)(Screen* parent, const char* text, int userValue);
// (parent, value a, value b) as given at opening.
using YesNoCallback = void (*)(Screen* parent, int a, int b);
// (parent, user value, chosen index).
using ChoiceCallback = void (*)(Screen* parent, int userValue, int index);

constexpr int POPUP_TEXT_SIZE = 128;

struct MessageBoxScreen {
  Screen screen;
  char text[POPUP_TEXT_SIZE];
  const char* secondLine;  // null: the opening functions give none
};

struct TextEntryBoxScreen {
  Screen screen;
  int32_t userValue;
  int32_t keyboardPanel;  // 1 while the character panel is shown; kept from one opening to the next
  char title[POPUP_TEXT_SIZE];
  TextEntryField field;
  TextEntryCallback callback;
};

struct YesNoBoxScreen {
  Screen screen;
  YesNoCallback callback;
  const char* question;
  const char* secondLine;  // or null
  int32_t a, b;
  int32_t raw;  // the second line is drawn in Latin-1
};

struct ChoiceBoxScreen {
  Screen screen;
  ChoiceCallback callback;
  const char* title;
  const char** const* list;  // text variables
  int32_t count;
  int32_t userValue;
  int32_t current;
};

extern MessageBoxScreen MessageBoxPopup;
extern TextEntryBoxScreen TextEntryBoxPopup;
extern YesNoBoxScreen YesNoBoxPopup;
extern ChoiceBoxScreen ChoiceBoxPopup;

// Opens the message box with the text (at most 127 characters) as the
// parent's child. When the parent already has a child, or the box is open
// over another screen, the text becomes a pastel red message line instead.
void ShowMessageBox(Screen* parent, const char* text);
// "%s %s" and "%s (%s)" of the two texts, cut to the box's 127 characters.
void ShowMessageBox2(Screen* parent, const char* a, const char* b);
// A data file's refusal as a message box over the screen that asked for
// messages (the text and the path, or the text alone when `path` is null):
// the hook that start-up gives the data file layer.
void DataFileMessageBox(Screen* screen, const char* text, const char* path);
void ShowMessageBoxParen(Screen* parent, const char* a, const char* b);

// Each returns the parent's existing child (and opens nothing) when it has
// one, null when the dialog of that kind is open over another screen (with
// the invalid-key sound), else the dialog it opened.
Screen* OpenTextEntryBox(Screen* parent, TextEntryCallback callback, const char* title, int maxLength,
                         int userValue, const char* initialText, int fixedLength, int mode);
Screen* OpenYesNoBox(Screen* parent, YesNoCallback callback, const char* question, const char* secondLine, int a,
                     int b, int raw);
Screen* OpenChoiceBox(Screen* parent, ChoiceCallback callback, const char* title, const char** const* list,
                      int count, int userValue, int current);
// The chat line entry ("Enter message", 96 characters); an initial text stays
// at the start of the line. Refused within 500 ms of the last such action.
void OpenChatBox(Screen* parent, const char* initialText);

// 1 for the printable characters 32..126 and 128..255.
int IsPrintableChar(int code);

// Closes whichever dialog is open and forgets its parent (tests).
void ResetPopups();

}  // namespace qov
