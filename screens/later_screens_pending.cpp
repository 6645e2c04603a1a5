// NOT YET: the host options and skin download screens. Each opener only
// says that its screen is not built and opens nothing.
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
Screen* CreateSkinDownloadScreen(Screen*) { return NotBuilt("Skin download"); }

}  // namespace qov
