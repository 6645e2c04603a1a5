// The screens the program's top opens by name: the entry screen, and the
// information panel's scroll position the screens share.
#include "screens/screen_services.h"

#include "screens/entry_screen.h"

namespace qov {

int InfoPanelScroll = 0;

Screen* OpenEntryScreen() { return CreateEntryScreen(nullptr); }

}  // namespace qov
