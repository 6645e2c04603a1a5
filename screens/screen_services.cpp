// The screens the program's top opens by name: the entry screen, and the
// information panel's scroll position the screens share.
#include "screens/screen_services.h"

#include "screens/entry_screen.h"
#include "screens/net_test.h"

namespace qov {

int InfoPanelScroll = 0;

// The network test mode, when it is asked for, runs in place of the entry
// screen.
Screen* OpenEntryScreen() {
  InstallJoinWorldLinks();
  if (Screen* test = OpenNetTestScreen()) return test;
  return CreateEntryScreen(nullptr);
}

}  // namespace qov
