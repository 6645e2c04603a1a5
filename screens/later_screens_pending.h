// The screens the front end opens that later work builds: the options with
// their tabs (the controls screen alone for now), the garage with the car
// picker, the multiplayer menu with host set-up and join, the host options and the
// skin download. Each opener answers null (nothing opens) and says on the
// message line what is not there yet, so that a menu button is never
// silently dead.
#pragma once

namespace qov {

struct Screen;

// The options screen on a tab (0: the remembered one, "Options "); the
// caller makes it its child.
Screen* OpenOptionsScreen(Screen* owner, int tab);
// The player page of the options; `firstRun` 1 on the start-up pages.
Screen* OpenPlayerPage(Screen* owner, int firstRun);
// The garage; `firstRun` 1 on the start-up pages.
Screen* OpenGarageScreen(Screen* owner, int firstRun);
Screen* CreateMultiplayerMenu(Screen* owner);
Screen* CreateHostOptionsScreen(Screen* owner);
// Asks whether to fetch the skins a replay names that are missing here
// (screens/skin_download_screen.cpp).
Screen* CreateSkinDownloadScreen(Screen* owner);
Screen* UpdateSkinDownloadScreen(Screen* screen);

}  // namespace qov
