#include "session/race.h"

#include <cstring>

#include "ai/ai.h"
#include "car/car.h"
#include "core/config.h"
#include "core/crc_tea.h"
#include "core/worker_pool.h"
#include "net/net_services.h"
#include "session/game_session.h"
#include "ui/message_lines.h"
#include "ui/text_table.h"
#include "world/path_follower.h"
#include "world/physics_world.h"
#include "world/track_world.h"
#include "world/world.h"

namespace qov {

// ---- RacePlayer ----

RacePlayer::RacePlayer() { lastControls.Clear(); }
RacePlayer::RacePlayer(RacePlayer&&) noexcept = default;
RacePlayer& RacePlayer::operator=(RacePlayer&&) noexcept = default;
RacePlayer::~RacePlayer() = default;

void RacePlayer::FreeObjects() {
  car.reset();
  aiDriver.reset();
}

void RacePlayer::ResetControls() {
  lastControls.Clear();
  queuedStep = 0;
  queuedFlag = 0;
}

RacePlayer* FindPlayerOfCar(const Car& car) {
  Race* race = CurrentRace;
  if (!race) return nullptr;
  for (int i = 0; i < race->playerCount; ++i) {
    if (race->players[i].car.get() == &car) return &race->players[i];
  }
  return nullptr;
}

// ---- Life and reset ----

Race::Race() {
  selectionTimer = 4000;
  qualifyingMinutes = 0;
  laps = 5;
  skillLevel = static_cast<uint8_t>(SkillLevel);
  wind = 1;
}

Race::~Race() { FreePlayerObjects(); }

void Race::FreePlayerObjects() {
  for (RacePlayer& p : players) {
    p.info.flags = static_cast<uint16_t>(p.info.flags & ~PF_WAITING_FOR_CAR);
    p.FreeObjects();
  }
}

void Race::Restart(bool keepResults) {
  for (RacePlayer& p : players) p.ResetControls();
  znopOn = 0;
  znopLapState = 0;
  znopNextState = 0;
  orderCount = 0;
  resultsPending = 0;
  // Hot laps are judged only for one local driver alone on the track.
  if (hotLapMode && !MultiplayerGameOn && playerCount == 1 && players[0].info.kind == PLAYER_LOCAL) {
    znopOn = 1;
    znopNextState = 1;
  }
  if (!keepResults && !LayoutStartSet) ClearResults();
}

void Race::ClearResults() {
  resultsTimer = 0;
  resultsCount = 0;
  for (RaceResult& r : results) r = RaceResult();
}

// ---- Stepping ----

void Race::UpdateAiDrivers() {
  // The drivers read the cars as the last step left them, so the ones
  // whose update touches only their own car share the physics threads;
  // the others follow in slot order (their messages and random numbers
  // come in the order of one thread).
  int alone[RACE_MAX_PLAYERS], others[RACE_MAX_PLAYERS];
  int aloneCount = 0, otherCount = 0;
  for (int i = 0; i < playerCount; ++i) {
    if (!players[i].aiDriver) continue;
    if (AiDriverUpdatesAlone(*players[i].aiDriver)) {
      alone[aloneCount++] = i;
    } else {
      others[otherCount++] = i;
    }
  }
  PhysicsWorkers().Run(aloneCount, [&](int k) { UpdateAiDriver(*players[alone[k]].aiDriver, 0.01f); });
  for (int k = 0; k < otherCount; ++k) UpdateAiDriver(*players[others[k]].aiDriver, 0.01f);
}

void Race::SendDistanceReports() {
  for (int i = 0; i < playerCount; ++i) {
    if (players[i].car) players[i].car->SendDistanceReport(&players[i]);
  }
}

void Race::ClearBestLap() {
  bestValidLap = 0;
  bestValidSplitCount = 0;
  for (int32_t& t : bestValidTimes) t = 0;
}

uint32_t Race::ConsistencyValue() const {
  uint32_t crc = stepCounter;
  for (int i = 0; i < playerCount; ++i) {
    const Car* car = players[i].car.get();
    if (!car) continue;
    crc = Crc32AddDword(crc, static_cast<uint32_t>(car->position.x));
    crc = Crc32AddDword(crc, static_cast<uint32_t>(car->position.y));
    crc = Crc32AddDword(crc, static_cast<uint32_t>(car->position.z));
  }
  return crc;
}

void Race::SortPositions() {
  orderCount = 0;
  const TrackWorld* world = CurrentWorld;
  const TrackPath* path = world ? world->drivingPath : nullptr;
  if (!path || SessionState == 1 || path->nodeCount <= 0 || path->finishNode < 0) return;
  const int64_t nodes = path->nodeCount;
  int64_t distance[RACE_MAX_PLAYERS] = {};
  for (int i = 0; i < playerCount; ++i) {
    const Car* car = players[i].car.get();
    if (!car) continue;
    // Nodes travelled since the start/finish node on this lap.
    int64_t node = car->pathFollower ? car->pathFollower->currentNode : 0;
    // A car whose place on the path is not known (one standing in a pit
    // lane off the path, a guest just joined) is at the line, not a lap
    // on.
    distance[i] = node < 0 ? 0 : ((node - path->finishNode) % nodes + nodes) % nodes;
    // A car that has not crossed the line since the start and stands in the
    // last half of the lap is on the grid behind it: not a lap ahead of the
    // cars that have crossed it.
    if (car->beforeFirstLine && distance[i] > nodes / 2) distance[i] -= nodes;
    int at = orderCount;
    for (int k = 0; k < orderCount; ++k) {
      const int j = runningOrder[k];
      const Car* other = players[j].car.get();
      if (other->lapsDone < car->lapsDone || (other->lapsDone == car->lapsDone && distance[j] < distance[i])) {
        at = k;
        break;
      }
    }
    memmove(runningOrder + at + 1, runningOrder + at, static_cast<size_t>(orderCount - at));
    runningOrder[at] = static_cast<uint8_t>(i);
    ++orderCount;
  }
}

// ---- ZNOP ----

void Race::StartZnopLap() {
  znopLapState = znopNextState;
  znopNextState = 0;
}

void Race::SetZnopPending(bool valid) { znopNextState = valid ? 1 : 2; }

void Race::ReportZnopFailure(int item) {
  bool invalidated = false;
  for (int32_t* state : {&znopLapState, &znopNextState}) {
    if (*state == 1) {
      *state = 2;
      invalidated = true;
    }
  }
  if (!invalidated) return;
  char text[MESSAGE_TEXT_SIZE];
  snprintf(text, sizeof text, TX_3a_htlpinvl, ZnopItemName(item));
  ShowInfoMessage(text);
}

// ---- Names ----

const char* PlayerKindName(int kind) {
  switch (kind) {
    case PLAYER_LOCAL: return TX_3a_ptp_locl;
    case PLAYER_REMOTE: return TX_3a_ptp_remt;
    case PLAYER_LOCAL_AI: return TX_3a_ptp_lcai;
    case PLAYER_REMOTE_AI: return TX_3a_ptp_rmai;
    default: return "";
  }
}

const char* ZnopItemName(int item) {
  switch (item) {
    case 0: return TX_3a_hli_grnd;
    case 1: return TX_3a_hli_wall;
    case 2: return TX_3a_hli_obje;
    default: return "";
  }
}

}  // namespace qov
