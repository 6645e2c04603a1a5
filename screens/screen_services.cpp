// NOT YET: the front-end screens. The entry screen is a bare screen that
// runs until it is closed (Escape, Enter, Q or X end the program) and draws
// nothing. There is no help screen and no race view.
#include "screens/screen_services.h"

#include "core/screen.h"

namespace qov {

namespace {

Screen* EntryFrame(Screen* screen) {
  if (!screen->alive) {
    delete screen;
    return nullptr;
  }
  return screen;
}

}  // namespace

int InfoPanelScroll = 0;

Screen* OpenEntryScreen() {
  Screen* screen = new Screen();
  Screen::Init(screen, nullptr, EntryFrame, Screen::DefaultEvent, nullptr, 0);
  SetFocusScreen(screen);
  return screen;
}

Screen* OpenHelpScreen(Screen*, const char*, const char*, int) { return nullptr; }
Screen* OpenRaceView(Screen*, const FixedVector&, int) { return nullptr; }

}  // namespace qov
