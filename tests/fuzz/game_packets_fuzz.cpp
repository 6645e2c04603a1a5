// seeds: none
// A frame block of game packets from the host or a guest, played through
// the handlers of a running race on the sample track: the first byte names
// the sending user (0 the host, 1 a guest), the rest is the block. Whatever
// it holds, the race keeps its players within the table, the viewed and
// own cars are cars of the race, the world's wind is one the wind draw can
// make, and the session still runs or ends cleanly. A guest's block changes
// nothing outside that guest's own fields: its user record and its own
// players (their info, car data and cars, which it may take to the pits or
// out of the race); the host's players, the other users, the world's wind
// and generator, the race's settings and the session's state stay as they
// were.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "car/car.h"
#include "core/car_tables.h"
#include "core/crc_tea.h"
#include "core/fixed.h"
#include "graphics/colours.h"
#include "net/frame_stream.h"
#include "session/game_session.h"
#include "session/race.h"
#include "tests/fuzz/fuzz_race.h"
#include "tests/fuzz/fuzz_support.h"
#include "tools/content/sample_cars.h"
#include "ui/screen.h"
#include "world/track_world.h"
#include "world/world.h"

using namespace qov;

namespace {

Screen owner;

// A race of this program's driver and a guest's, both in sample cars.
void StartRace() {
  fuzz::StartSampleRace(owner, 2, CarCodes[0], [] { UserTableCount = 2; });
}

// Everything a guest's block may not touch.
struct OutsideTheGuest {
  struct Player {
    uint8_t info[PlayerInfo::SIZE];
    uint8_t carData[CarData::SIZE];
    const Car* car;
    FixedVector position;
    FloatVector velocity;
  };
  std::vector<Player> players;
  std::vector<MultiplayerUser> users;
  uint16_t worldRandom = 0;
  float wind[9] = {};
  int state[6] = {};
  int settings[4] = {};

  static OutsideTheGuest Of(int guest) {
    OutsideTheGuest o;
    const Race& race = *CurrentRace;
    for (int i = 0; i < race.playerCount; i++) {
      const RacePlayer& p = race.players[i];
      if (p.info.connection == guest) continue;
      Player k{};
      p.info.Pack(k.info);
      p.carData.Pack(k.carData);
      k.car = p.car.get();
      if (k.car) {
        k.position = k.car->position;
        k.velocity = k.car->velocity;
      }
      o.players.push_back(k);
    }
    for (int u = 0; u < MAX_USERS; u++) {
      if (u != guest) o.users.push_back(UserTable[u]);
    }
    o.worldRandom = WorldRandom;
    if (const TrackWorld* w = CurrentWorld) {
      const float wind[9] = {w->windBaseHeading, w->windHeading,   w->windHeadingRate,
                             w->windBaseStrength, w->windStrengthRoot, w->windStrength,
                             w->windStrengthRate, w->windX,          w->windY};
      memcpy(o.wind, wind, sizeof wind);
    }
    const int state[6] = {SessionPaused, SessionState, RaceKind, PendingRaceAction, PendingRaceCountdown,
                          UserTableCount};
    memcpy(o.state, state, sizeof state);
    const int settings[4] = {race.laps, race.wind, race.qualifyingMinutes, race.hotLapMode};
    memcpy(o.settings, settings, sizeof settings);
    return o;
  }

  void ExpectSame(const OutsideTheGuest& after) const {
    QOV_FUZZ_CHECK(after.players.size() == players.size());
    for (size_t i = 0; i < players.size(); i++) {
      const Player &a = players[i], &b = after.players[i];
      QOV_FUZZ_CHECK(memcmp(a.info, b.info, sizeof a.info) == 0);
      QOV_FUZZ_CHECK(memcmp(a.carData, b.carData, sizeof a.carData) == 0);
      QOV_FUZZ_CHECK(a.car == b.car);
      QOV_FUZZ_CHECK(a.position.x == b.position.x && a.position.y == b.position.y && a.position.z == b.position.z);
      QOV_FUZZ_CHECK(memcmp(&a.velocity, &b.velocity, sizeof a.velocity) == 0);
    }
    for (size_t u = 0; u < users.size(); u++) {
      const MultiplayerUser &a = users[u], &b = after.users[u];
      QOV_FUZZ_CHECK(memcmp(a.userName, b.userName, sizeof a.userName) == 0 &&
                     memcmp(a.driverName, b.driverName, sizeof a.driverName) == 0);
      QOV_FUZZ_CHECK(a.vote == b.vote && a.voteExpiry == b.voteExpiry && a.inRace == b.inRace &&
                     a.kicked == b.kicked);
    }
    QOV_FUZZ_CHECK(worldRandom == after.worldRandom);
    QOV_FUZZ_CHECK(memcmp(wind, after.wind, sizeof wind) == 0);
    QOV_FUZZ_CHECK(memcmp(state, after.state, sizeof state) == 0);
    QOV_FUZZ_CHECK(memcmp(settings, after.settings, sizeof settings) == 0);
  }
};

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
  const int user = data[0] & 1;
  OutsideTheGuest before;
  if (user != 0) before = OutsideTheGuest::Of(user);
  ProcessGamePackets(user, data + 1, size - 1);
  if (user != 0) before.ExpectSame(OutsideTheGuest::Of(user));
  if (const TrackWorld* w = CurrentWorld) QOV_FUZZ_CHECK(WindInRange(w->windBaseStrength, w->windBaseHeading));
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
