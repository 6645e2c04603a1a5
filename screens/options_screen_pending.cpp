// NOT YET: the options screen. Nothing opens: the race menu's "Options"
// and the race's end under the menu close the menu.
#include "screens/options_screen.h"

namespace qov {

Screen* OpenOptionsScreen(Screen*, int) { return nullptr; }

}  // namespace qov
