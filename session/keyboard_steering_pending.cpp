// NOT YET: the keyboard steering sets (data\misc\<name>.kbs) belong to the
// controls, which do not keep them yet: every load and save fails, so the
// loadkb and savekb chat commands say "Could not load file" and "Could not
// save file".
#include "session/chat_commands.h"

namespace qov {

int LoadKeyboardSteeringSet(const char*) { return 0; }
int SaveKeyboardSteeringSet(const char*) { return 0; }

}  // namespace qov
