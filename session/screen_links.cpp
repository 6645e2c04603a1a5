#include "session/screen_links.h"

namespace qov {

SessionScreenLinks ScreensAbove;

}  // namespace qov
