// NOT YET: the race overlay. Nothing is drawn over the race.
#include "session/session_pending.h"

#include "session/game_session.h"

namespace qov {

void DrawInCarTextures(GameSession*) {}
void DrawRaceOverlay(GameSession*) {}

}  // namespace qov
