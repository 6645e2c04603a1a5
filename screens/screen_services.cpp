// NOT YET: the race view. OpenRaceView opens nothing, so a race runs
// under the screen that owns its session with no view of its own.
#include "screens/screen_services.h"

#include "screens/entry_screen.h"

namespace qov {

int InfoPanelScroll = 0;

Screen* OpenEntryScreen() { return CreateEntryScreen(nullptr); }

Screen* OpenRaceView(Screen*, const FixedVector&, int) { return nullptr; }

}  // namespace qov
