// NOT YET: the host options screen. Its opener only says that the screen
// is not built and opens nothing.
#include "screens/later_screens_pending.h"

#include <cstdio>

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

Screen* CreateHostOptionsScreen(Screen*) { return NotBuilt("Host options"); }

}  // namespace qov
