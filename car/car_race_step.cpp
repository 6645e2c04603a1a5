// What the car step tells the other computers of a race about a local
// player's car: the blue flag for a car about to be lapped, the yellow
// flag for a car that is a hazard, and the car's condition.
#include <cmath>

#include "car/car.h"
#include "car/car_race_links.h"
#include "core/game_mode.h"
#include "net/net_services.h"
#include "session/race.h"
#include "world/path_follower.h"
#include "world/physics_world.h"
#include "world/track_world.h"
#include "world/world.h"
#include "world/world_links.h"

namespace qov {

namespace {

// Nodes from b forward to a on a closed path of n nodes.
int NodesBehind(int a, int b, int n) { return n > 0 ? ((a - b) % n + n) % n : 0; }

bool InsideLimits(const Car& car) {
  return car.lateralPosition >= car.nodeCopy.leftLimit && car.lateralPosition <= car.nodeCopy.rightLimit;
}

// A car that comes up behind fast enough to be let by.
bool Closing(const Car& me, const Car& other, int behindMost, int nodes) {
  if (&other == &me || !other.pathFollower || other.pathFollower->currentNode < 0) return false;
  const int behind = NodesBehind(me.pathFollower->currentNode, other.pathFollower->currentNode, nodes);
  return behind >= 1 && behind <= behindMost && InsideLimits(other) && other.speed > other.GetSlowSpeedThreshold();
}

void SendFlag(int id, int raised, int kind) {
  AwaitPhysicsMotions();
  const uint8_t packet[4] = {70, static_cast<uint8_t>(id), static_cast<uint8_t>(raised), static_cast<uint8_t>(kind)};
  QueueGamePacket(packet, 4);
  UpdateNetwork();
}

}  // namespace

void Car::FlagMessages(RacePlayer* player) {
  // Flags for a car driven here, placed on a track with an AI path.
  if (!player || !CurrentWorld || !CurrentWorld->aiPath || pathFollower->currentNode < 0) return;
  const int nodes = CurrentWorld->aiPath->nodeCount;
  const int id = player->info.playerId;
  const bool open = IsVoteSettled() && !areaUnder;
  // Blue flag: a faster car a lap up is close behind.
  if (stepCounter % 32 == 0 && open && CurrentRace && CurrentRace->laps != 0 && speed > GetSlowSpeedThreshold() && InsideLimits(*this)) {
    bool letBy = false;
    const bool qualifying = RaceKind == 2;
    const Race& race = *CurrentRace;
    for (int i = 0; i < race.orderCount && !letBy; ++i) {
      const int slot = race.runningOrder[i];
      const Car* other = slot < race.playerCount ? race.players[slot].car.get() : nullptr;
      if (!other) continue;
      if (qualifying) {
        letBy = other->lapsKnown != 0 && lapsKnown == 0 && Closing(*this, *other, 12, nodes);
      } else {
        letBy = other->lapsKnown > lapsKnown && !other->finished && Closing(*this, *other, 8, nodes);
      }
    }
    if (letBy) {
      if (blueFlags <= 6 && ++blueFlags == 5) SendFlag(id, 1, 1);
    } else if (blueFlags > 0 && --blueFlags == 2) {
      SendFlag(id, 0, 1);
    }
  }
  // Yellow flag: a car off its line, slow or facing the wrong way.
  if (stepCounter % 32 == 16 && open && stepCounter >= 1801) {
    const PathDirection& d = nodeCopy.direction;
    const FloatVector right{d.y, -d.x, 0.0f};
    bool hazard = InsideLimits(*this);
    if (!hazard && !stopped) {
      const float ahead =
          lateralPosition + 3.0f * (Dot(velocity, right) + 1.5f * Dot(filteredAcceleration, right));
      hazard = lateralPosition < nodeCopy.leftLimit ? ahead > nodeCopy.leftLimit : ahead < nodeCopy.rightLimit;
    }
    const FloatVector along{d.x, d.y, d.z};
    const FloatVector forwardAxis{orientation.m[0][1], orientation.m[1][1], orientation.m[2][1]};
    if (hazard && Dot(forwardAxis, along) >= 0.5f && Dot(velocity, along) >= GetSlowSpeedThreshold()) hazard = false;
    if (hazard) {
      if (yellowFlags <= 3 && ++yellowFlags == 3) SendFlag(id, 1, 2);
    } else if (yellowFlags > 0 && --yellowFlags == 1) {
      SendFlag(id, 0, 2);
    }
  }
}

void Car::ConditionReport(RacePlayer* player, int flatsBefore, int flatsAfter) {
  // Now and then, and at once when a tyre went flat, the others learn the
  // car's damage, fuel and tyres; each player at its own step.
  if (!MultiplayerGameOn || !player || pitRequestSent || !IsVoteSettled()) return;
  const int32_t m = pitWorkItem ? 0xFF : 0x3FF;
  const int count = CurrentRace ? CurrentRace->playerCount : 0;
  const int32_t slot = count > 0 ? CarPlayerIndex(*CurrentRace, player) * m / count : 0;
  if (flatsBefore == flatsAfter && (stepCounter & m) != slot) return;
  AwaitPhysicsMotions();
  uint8_t packet[52];
  WriteConditionPacket(packet, player->info.playerId);
  QueueGamePacket(packet, sizeof packet);
}

}  // namespace qov
