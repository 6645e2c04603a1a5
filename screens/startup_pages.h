// The start-up pages of the very first run: the player page, the user
// agreement, the garage, the controls and five tips, each the child of one
// sequence screen with back and next buttons. Finishing them saves the
// settings and opens the entry menu; going back from the first two pages
// leaves the program through the credits.
#pragma once
#include <cstdint>

#include "ui/controls.h"
#include "ui/screen.h"

namespace qov {

enum StartupPage {
  PAGE_LEAVE = -1,
  PAGE_PLAYER = 0,
  PAGE_AGREEMENT = 1,
  PAGE_GARAGE = 2,
  PAGE_CONTROLS = 3,
  PAGE_TIPS = 4,
  PAGE_DONE = 5,
};

struct StartupPagesScreen {
  Screen screen;
  int32_t page = PAGE_PLAYER;
  int32_t step = 0;  // -1 back, +1 on, 0 none pending
};

Screen* OpenStartupPages(Screen* parent);
Screen* UpdateStartupPages(Screen* screen);
void StartupPagesButton(Screen* owner, ControlWord unused, ControlWord id);

}  // namespace qov
