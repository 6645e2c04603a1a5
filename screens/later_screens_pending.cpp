// NOT YET: the options, garage and host options screens (the
// multiplayer menu is screens/multiplayer_screens.cpp). Each opener only says that its
// screen is not built and opens nothing, but for the options: their
// Controls tab, the controls screen, opens alone.
#include "screens/later_screens_pending.h"

#include <cstdio>

#include "controls/controls_screen.h"
#include "graphics/colours.h"
#include "ui/message_lines.h"

namespace qov {

namespace {

Screen* NotBuilt(const char* what) {
  char line[96];
  snprintf(line, sizeof line, "%s : not built yet", what);
  ShowMessage(line, &NamedColours[COLOUR_PASTEL_YELLOW], -1);
  return nullptr;
}

}  // namespace

Screen* OpenOptionsScreen(Screen* owner, int) { return OpenControlsScreen(owner, 0); }
Screen* OpenPlayerPage(Screen*, int) { return NotBuilt("Player options"); }
Screen* OpenGarageScreen(Screen*, int) { return NotBuilt("Garage"); }
Screen* CreateHostOptionsScreen(Screen*) { return NotBuilt("Host options"); }

}  // namespace qov
