// The screens the front end opens that later work builds: the multiplayer menu with host set-up and join, the host options and the
// skin download. Each opener answers null (nothing opens) and says on the
// message line what is not there yet, so that a menu button is never
// silently dead.
#pragma once

namespace qov {

struct Screen;

Screen* CreateMultiplayerMenu(Screen* owner);
Screen* CreateHostOptionsScreen(Screen* owner);
// The join client: joins the host at the address and port (the /mp chat
// command of the entry menu).
Screen* OpenJoinClient(Screen* owner, const char* address, const char* port);
// Asks whether to fetch the skins a replay names that are missing here.
Screen* CreateSkinDownloadScreen(Screen* owner);

}  // namespace qov
