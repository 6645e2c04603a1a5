// NOT YET: the game camera views and the race scene. The view type and the
// viewed car are kept so that the session can choose them; nothing is
// placed or drawn, and the driver looks straight ahead in both in-car
// views.
#include "graphics/race_scene.h"

#include "graphics/gfx_services.h"
#include "session/game_session.h"

namespace qov {

void SetViewType(GameSession*, int type) {
  if (type != ViewMode || type < 3) ReleaseViewControl();
  if (ViewMode >= 3) RemoveBackgroundMode();
  ViewMode = type;
  if (type >= 3) InsertBackgroundMode(3);
}

void SetViewedCar(GameSession* session, Car* car) {
  if (session) session->viewedCar = car;
}

int CarsDrawn = 0;
void PlaceCamera(GameSession*) {}
void DrawRaceScene(GameSession*, int) {}
float InCarHeadAngle(int) { return 0; }

}  // namespace qov
