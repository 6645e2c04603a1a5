// The replay's skin download screen: asks whether to fetch the skins a
// replay names that are missing here, then shows the downloads.
#pragma once

namespace qov {

struct Screen;

Screen* CreateSkinDownloadScreen(Screen* owner);
Screen* UpdateSkinDownloadScreen(Screen* screen);

}  // namespace qov
