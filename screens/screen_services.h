// Services of the front-end screens that start-up and the main window call.
#pragma once

#include "core/fixed.h"

namespace qov {

struct Screen;

// Creates the entry screen: the first top screen of the main loop.
Screen* OpenEntryScreen();
// The help screen with the section of the help file under `key`; it becomes
// the owner's child. No help screen yet: null.
Screen* OpenHelpScreen(Screen* owner, const char* label, const char* key, int flag);
// The race view over a session, its free camera at `position` (16.16)
// turned to `heading` (16-bit angle). No race view yet: null.
Screen* OpenRaceView(Screen* owner, const FixedVector& position, int heading);

}  // namespace qov

namespace qov {

// The scroll position of the in-race information panel; F9..F12 reset it.
extern int InfoPanelScroll;

}  // namespace qov
