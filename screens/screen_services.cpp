// NOT YET: the race view. OpenRaceView opens nothing, so a race runs
// under the screen that owns its session with no view of its own.
#include "screens/screen_services.h"

#include "screens/entry_screen.h"
#include "screens/net_test.h"

namespace qov {

int InfoPanelScroll = 0;

// The network test mode, when it is asked for, runs in place of the entry
// screen.
Screen* OpenEntryScreen() {
  if (Screen* test = OpenNetTestScreen()) return test;
  return CreateEntryScreen(nullptr);
}

Screen* OpenRaceView(Screen*, const FixedVector&, int) { return nullptr; }

}  // namespace qov
