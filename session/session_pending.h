// What the session asks of its parts that are not built yet: the race
// overlay with the in-car textures (session/session_pending.cpp).
#pragma once

namespace qov {

struct GameSession;

// ---- Race overlay ----
// The mirror and dashboard textures, then the overlay over the scene.
void DrawInCarTextures(GameSession* session);
void DrawRaceOverlay(GameSession* session);

}  // namespace qov
