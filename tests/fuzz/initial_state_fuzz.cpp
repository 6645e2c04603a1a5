// seeds: none
// ci-runs: 1500
// The joiner's reader of the initial state: the input is a list of
// packets, each a length byte and that many bytes, handed to the race's
// initial-state handlers as the join client hands them (the game state
// packet to its own). Each packet changes only what it names: the player
// of its id (his info, car data, wear or damage), the result rows, the
// race states of the players it covers, the race's settings; and the cars
// that take the wear, damage and race states a joined race resumes with
// hold nothing out of range or non-finite.
#include <cstring>
#include <vector>

#include "core/game_mode.h"
#include "net/frame_stream.h"
#include "net/game_packets.h"
#include "session/initial_state.h"
#include "session/player_info.h"
#include "tests/fuzz/fuzz_car.h"

using namespace qov;
using namespace qov::fuzz;

namespace {

// Everything of one player slot the initial state may change.
struct Slot {
  uint8_t info[PlayerInfo::SIZE];
  uint8_t carData[CarData::SIZE];
  uint8_t condition[52];
  uint8_t damage[68];
  uint8_t raceState[16];
  uint8_t carState[16];
  void Take(const RacePlayer& p) {
    memset(this, 0, sizeof *this);
    p.info.Pack(info);
    p.carData.Pack(carData);
    memcpy(condition, p.condition, sizeof condition);
    memcpy(damage, p.damage, sizeof damage);
    memcpy(raceState, p.raceState, sizeof raceState);
    if (p.car) p.car->WriteRaceState(carState);
  }
  bool SameBut(const Slot& o, int part) const {
    // part: 0 info, 1 car data, 2 condition, 3 damage, 4 race states, -1 none
    return (part == 0 || memcmp(info, o.info, sizeof info) == 0) &&
           (part == 1 || memcmp(carData, o.carData, sizeof carData) == 0) &&
           (part == 2 || memcmp(condition, o.condition, sizeof condition) == 0) &&
           (part == 3 || memcmp(damage, o.damage, sizeof damage) == 0) &&
           (part == 4 || (memcmp(raceState, o.raceState, sizeof raceState) == 0 &&
                          memcmp(carState, o.carState, sizeof carState) == 0));
  }
};

struct Snapshot {
  int players = 0;
  Slot slots[RACE_MAX_PLAYERS];
  int results = 0;
  uint8_t rows[RACE_MAX_PLAYERS][RaceResult::SIZE];
  int settings[7];
  void Take(const Race& race) {
    memset(this, 0, sizeof *this);
    players = race.playerCount;
    for (int i = 0; i < race.playerCount; ++i) slots[i].Take(race.players[i]);
    results = race.resultsCount;
    for (int r = 0; r < race.resultsCount; ++r) race.results[r].Pack(rows[r]);
    const int s[7] = {race.laps, race.qualifyingMinutes, race.wind, race.resultsTimer, RaceKind,
                      PositionPacketsPerSecond, FrameDelay};
    memcpy(settings, s, sizeof settings);
  }
};

// The part of a player that a packet names, -1 when it names none.
int PartOf(int type) {
  switch (type) {
    case MPT_PLAYER:
      return 0;
    case MPT_CAR:
      return 1;
    case MPT_WEAR:
      return 2;
    case MPT_DAMAGE:
      return 3;
    case MPT_RESULTS:
      return 4;
    default:
      return -1;
  }
}

// May the packet change slot `index` (whose id was `id` before)?
bool Names(const std::vector<uint8_t>& p, int index, int id) {
  switch (p[0]) {
    case MPT_PLAYER: {
      PlayerInfo info;
      return ReadPlayerInfoPacket(p.data(), p.size(), info) && info.playerId == id;
    }
    case MPT_CAR:
    case MPT_WEAR:
    case MPT_DAMAGE:
      return p.size() >= 2 && p[1] == id;
    case MPT_RESULTS:
      return p.size() >= 2 && index >= p[1] && index < p[1] + 8;
    default:
      return false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Race& race = FreshRace();
  OwnConnectionId = 3;
  PositionPacketsPerSecond = 6;
  FrameDelay = 0;
  size_t at = 0;
  while (at < size) {
    const size_t length = data[at++];
    if (length == 0 || at + length > size) break;
    std::vector<uint8_t> p(data + at, data + at + length);
    at += length;
    Snapshot before;
    before.Take(race);
    if (p[0] == MPT_GAME_STATE) {
      ApplyInitialGameState(p.data(), static_cast<int>(p.size()));
    } else {
      AddInitialStatePacket(p.data(), static_cast<int>(p.size()));
    }
    Snapshot after;
    after.Take(race);
    // Players are added only by a player packet, one at a time, and none
    // goes.
    QOV_FUZZ_CHECK(after.players >= before.players);
    QOV_FUZZ_CHECK(after.players <= before.players + (p[0] == MPT_PLAYER ? 1 : 0));
    for (int i = 0; i < before.players; ++i) {
      const int id = race.players[i].info.playerId;
      const Slot& was = before.slots[i];
      const Slot& now = after.slots[i];
      if (Names(p, i, id)) {
        QOV_FUZZ_CHECK(now.SameBut(was, PartOf(p[0])));
      } else {
        QOV_FUZZ_CHECK(now.SameBut(was, -1));
      }
    }
    // Only a result row adds a row, one, and rows stay as they were.
    QOV_FUZZ_CHECK(after.results <= before.results + (p[0] == MPT_RESULT ? 1 : 0));
    QOV_FUZZ_CHECK(after.results >= before.results);
    QOV_FUZZ_CHECK(memcmp(after.rows, before.rows, sizeof after.rows[0] * static_cast<size_t>(before.results)) == 0);
    if (p[0] != MPT_GAME_STATE) {
      QOV_FUZZ_CHECK(memcmp(after.settings, before.settings, sizeof after.settings) == 0);
    }
    QOV_FUZZ_CHECK(race.wind <= 2 && RaceKind >= 0 && RaceKind <= 2);
    QOV_FUZZ_CHECK(PositionPacketsPerSecond >= 1 && PositionPacketsPerSecond <= 6);
    QOV_FUZZ_CHECK(FrameDelay >= 0 && FrameDelay <= 100);
    for (int i = 0; i < race.playerCount; ++i) {
      const PlayerInfo& info = race.players[i].info;
      // None of the state is the joiner's own.
      if (i >= 2) QOV_FUZZ_CHECK(info.kind == PLAYER_REMOTE || info.kind == PLAYER_REMOTE_AI);
    }
  }
  // The cars take the state as a joined race resumes them, and the dents
  // are made at their next step.
  for (int i = 0; i < 2; ++i) {
    RacePlayer& p = race.players[i];
    Car& car = *p.car;
    if (p.condition[0]) car.ReadConditionPacket(p.condition);
    if (p.damage[0]) {
      for (int k = 0; k < MAX_DAMAGE_IMPACTS; ++k) {
        const uint8_t* bytes = p.damage + 4 + 4 * k;
        if (!bytes[1]) continue;
        DamageImpact impact;
        impact.Read(bytes);
        car.AddDamageImpact(impact);
      }
    }
    car.CollideFixed(0.01f);
    CheckCar(car);
  }
  return 0;
}
