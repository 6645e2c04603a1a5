// NOT YET: the in-car textures. The mirror and the dashboard are drawn
// into render textures that the shared textures do not make yet, so the
// in-car views have no mirror and no dashboard dials inside the car (the
// dials on screen are drawn by the overlay).
#include "session/race_overlay.h"

namespace qov {

void DrawInCarTextures(GameSession*) {}

}  // namespace qov
