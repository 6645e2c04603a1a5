/*
 * Defines the session's outward links: screen callbacks start null, the command handler set.
 */
#include "session/screen_links.h"

#include "session/host_commands.h"

namespace qov {

SessionScreenLinks ScreensAbove;
HostCommandInterpreter HostCommandHandler = HostCommandFromChatLine;

}  // namespace qov
