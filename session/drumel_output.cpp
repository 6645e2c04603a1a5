// The viewed car's motion for the Drumel stream, once a session frame after
// its race steps: the stream opens with the session and closes with it.
#include "car/car.h"
#include "core/config.h"
#include "core/game_mode.h"
#include "karvo/drumel.h"
#include "net/net_services.h"
#include "session/game_session.h"
#include "session/race.h"

namespace qov {

void OpenSessionDrumel(GameSession* s) {
  if (s->drumelChecked) return;
  s->drumelChecked = 1;
  if (DrumelMode != 0 && !s->introSession && !MultiplayerReplayPlaying) Drumel::UDPConnect();
}

void FeedDrumel(GameSession* s) {
  if (!Drumel::IsOpen() || !CurrentRace) return;
  const Car* car = s->viewedCar;
  DrumelGate g;
  g.step = CurrentRace->stepCounter;
  g.viewedCar = car != nullptr;
  g.viewMode = ViewMode;
  g.multiplayer = NetworkGame != 0;
  g.viewedIsOwn = car && car == s->ownCar;
  g.sessionState = SessionState;
  if (!car) return;
  DrumelMotion m;
  m.step = CurrentRace->stepCounter;
  m.angularVelocity[0] = car->angularVelocity.x;
  m.angularVelocity[1] = car->angularVelocity.y;
  m.angularVelocity[2] = car->angularVelocity.z;
  // The orientation's columns are the car's right, forward and up axes.
  for (int i = 0; i < 3; ++i) {
    m.forward[i] = car->orientation.m[i][1];
    m.up[i] = car->orientation.m[i][2];
  }
  m.acceleration[0] = car->filteredAcceleration.x;
  m.acceleration[1] = car->filteredAcceleration.y;
  m.acceleration[2] = car->filteredAcceleration.z;
  m.velocity[0] = car->velocity.x;
  m.velocity[1] = car->velocity.y;
  m.velocity[2] = car->velocity.z;
  m.position[0] = car->position.x;
  m.position[1] = car->position.y;
  m.position[2] = car->position.z;
  Drumel::SendMotion(m, g);
}

}  // namespace qov
