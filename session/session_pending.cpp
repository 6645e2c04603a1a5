// NOT YET: the race overlay and the session sound. Nothing is drawn over
// the race, and the session mixes no car sound into the output.
#include "session/session_pending.h"

#include "session/game_session.h"

namespace qov {

void DrawInCarTextures(GameSession*) {}
void DrawRaceOverlay(GameSession*) {}

void GameSession::UpdateSound(GameSession*, int, int) {}

}  // namespace qov
