#include "session/screen_links.h"

namespace qov {

SessionScreenLinks ScreensAbove;
HostCommandInterpreter HostCommandHandler = nullptr;

}  // namespace qov
