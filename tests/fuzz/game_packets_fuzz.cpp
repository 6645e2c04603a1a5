// seeds: none
// A frame block of game packets from the host or a guest, played through
// the handlers of a running single-player race on the sample track: the
// first byte names the sending user (0 the host, 1 a guest), the rest is
// the block. Whatever it holds, the race keeps its players within the
// table, the viewed and own cars are cars of the race, and the session
// still runs or ends cleanly.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "car/car.h"
#include "core/car_tables.h"
#include "core/crc_tea.h"
#include "core/fixed.h"
#include "core/screen.h"
#include "graphics/colours.h"
#include "net/frame_stream.h"
#include "session/game_session.h"
#include "session/race.h"
#include "tests/fuzz/fuzz_race.h"
#include "tests/fuzz/fuzz_support.h"
#include "tools/content/sample_cars.h"
#include "world/track_world.h"
#include "world/world.h"

using namespace qov;

namespace {

Screen owner;

// A race of this program's driver and a guest's, both in sample cars.
void StartRace() {
  if (GameSession* s = CurrentSession) {
    s->running = 0;
    GameSession::Frame(s);
  }
  delete CurrentRace;
  CurrentRace = new Race();
  UserTableCount = 2;
  content::CarDefinitionData data = content::SampleCarDefinition(0);
  for (int i = 0; i < 2; i++) {
    PlayerInfo info;
    snprintf(info.name, sizeof info.name, "Driver %d", i);
    info.kind = i == 0 ? PLAYER_LOCAL : PLAYER_REMOTE;
    info.connection = static_cast<uint8_t>(i);
    info.playerId = static_cast<uint8_t>(i + 1);
    RacePlayer* p = CurrentRace->AddPlayer(info, TRUSTED_SENDER);
    QOV_FUZZ_CHECK(p);
    snprintf(p->carData.carName, sizeof p->carData.carName, "%s", CarCodes[0]);
    p->carData.setup = data.setups[0].setup;
    p->carData.colours = data.colourSets[0];
  }
  Screen::Init(&owner, nullptr, nullptr, nullptr, nullptr, 0);
  GameSession::Create(&owner, SESSION_KIND_RACE, 0);
}

bool IsRaceCar(const Car* car) {
  if (!car) return true;
  for (int i = 0; i < CurrentRace->playerCount; i++) {
    if (CurrentRace->players[i].car.get() == car) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool loaded = (fuzz::LoadSampleTrack(), true);
  (void)loaded;
  if (size < 1) return 0;
  if (!CurrentSession || !CurrentSession->running || !CurrentRace || CurrentRace->playerCount < 2) StartRace();
  SessionPaused = 0;
  ProcessGamePackets(data[0] & 1, data + 1, size - 1);
  QOV_FUZZ_CHECK(CurrentRace->playerCount >= 0 && CurrentRace->playerCount <= RACE_MAX_PLAYERS);
  GameSession* s = CurrentSession;
  QOV_FUZZ_CHECK(s);
  QOV_FUZZ_CHECK(IsRaceCar(s->ownCar));
  QOV_FUZZ_CHECK(IsRaceCar(s->viewedCar));
  for (int i = 0; i < s->physics.count; i++) QOV_FUZZ_CHECK(s->physics.bodies[i] != nullptr);
  // The frame plays on: a decided action, the pits, the end.
  GameSession::TallyVotes(s);
  GameSession::Frame(s);
  return 0;
}
