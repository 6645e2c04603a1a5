// The help screen: one section of the help text file of the current
// language (data\language\help_<language>.txt, else data\language\help.txt)
// under a title. A section begins with a backslash and its key; its text
// runs to the next backslash. Embedded in another screen it has no OK
// button and takes no keys.
#pragma once
#include <cstdint>
#include <cstdio>

#include "ui/controls.h"
#include "ui/screen.h"
#include "ui/text_page.h"

namespace qov {

constexpr int HELP_TITLE_SIZE = 64;

struct HelpScreen {
  Screen screen;
  int32_t embedded = 0;
  char title[HELP_TITLE_SIZE] = {};
  TextPage page{};
};

Screen* OpenHelpScreen(Screen* parent, const char* title, const char* key, int embedded);
Screen* UpdateHelpScreen(Screen* screen);
int HelpScreenEvent(Screen* screen, int type, void* data);
// Leaves an open file just after "\<key>" (the key matched as a prefix of
// what follows the backslash): true when found, false at the end of the
// file.
bool FindHelpSection(FILE* file, const char* key);

// A control callback that closes its owner when the clicked control's id
// is 0: the OK and back buttons of simple screens.
void CloseOnIdZero(Screen* owner, ControlWord unused, ControlWord id);

}  // namespace qov
