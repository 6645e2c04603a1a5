// Services of the front-end screens that start-up and the main window call.
#pragma once

namespace qov {

struct Screen;

// Creates the entry screen: the first top screen of the main loop.
Screen* OpenEntryScreen();

}  // namespace qov

namespace qov {

// The scroll position of the in-race information panel; F9..F12 reset it.
extern int InfoPanelScroll;

}  // namespace qov
