// The options screen (audio, graphics, view, player, controls, game,
// misc, display and screen pages) as the owner's child.
#pragma once

namespace qov {

struct Screen;

// The options screen opened on `tab` (0 the last one shown); null while
// there is none.
Screen* OpenOptionsScreen(Screen* owner, int tab);

}  // namespace qov
