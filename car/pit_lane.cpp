// The pit lane rules of a local car: entering and leaving the lane, its
// speed limit and the penalties for breaking it, stopping in a pit box and
// the work that follows, serving drive-through and stop-go penalties, and
// the host's count of driving the wrong way.
#include "car/pit_lane.h"

#include <cmath>

#include "car/car.h"
#include "car/car_class.h"
#include "car/car_packets.h"
#include "core/config.h"
#include "core/game_mode.h"
#include "graphics/colours.h"
#include "net/net_services.h"
#include "session/race.h"
#include "ui/message_lines.h"
#include "ui/text_table.h"
#include "world/figure_area.h"
#include "world/track_world.h"
#include "world/world.h"

namespace qov {

namespace {

constexpr float KMH = 0.2777778f;          // m/s per km/h
constexpr float STOP_GO_MARGIN = 5.555556f;  // m/s: 20 km/h over the limit gives a stop-go
constexpr float PIT_BOX_REACH_SQ = 6.25f;  // m^2: a box within 2.5 m
constexpr int LATE_LAPS = 3;               // the last laps of a race turn penalties into time

// Repair limits as shares of the full scale of each damage amount: below
// them a part needs no pit work.
constexpr float STRUT_SCALE = 0.03f, ARM_SCALE = 0.333f, SHARE = 0.02f;
constexpr float TOE_LIMIT = 0.02f * 3.14159265f / 8.0f;
constexpr float TENTH_DEGREE = 3.14159265f / 1800.0f;

void QueueCarPacket(uint8_t type, const RacePlayer& player, uint8_t a, uint8_t b) {
  const uint8_t packet[4] = {type, player.info.playerId, a, b};
  QueueGamePacket(packet, sizeof packet);
}

void ShowPitMessage(const char* text, NamedColourIndex colour) {
  if (LessonPhase == 0) ShowMessage(text, &NamedColours[colour], -1);
}

bool WheelNeedsRepair(const Car& car, const Wheel& w) {
  const TyreSpec& t = car.SpecOf(w);
  const float r = t.radius;
  if (w.damage[PART_STRUT] != DAMAGE_NONE && w.strutBend > r * STRUT_SCALE * SHARE) return true;
  if (w.damage[PART_UPPER_ARM] != DAMAGE_NONE && w.upperArmDamage > r * ARM_SCALE * SHARE) return true;
  if (w.damage[PART_LOWER_ARM] != DAMAGE_NONE && w.lowerArmDamage > r * ARM_SCALE * SHARE) return true;
  if (w.damage[PART_STEERING] != DAMAGE_NONE) {
    float setToe = car.setup ? (car.setup->axles[w.axle].toe - 9) * TENTH_DEGREE : 0.0f;
    if (std::fabs(w.toe - setToe) > TOE_LIMIT) return true;
  }
  return false;
}

// The item pair of a wheel: the front of class 4 counts as one, each
// other wheel by its side.
int WheelItem(const Car& car, const Wheel& w) {
  const bool front = w.axle == 1;
  if (car.carClass == CLASS_FORMULA_1) return front ? PIT_ITEM_FRONT_DAMAGE : PIT_ITEM_REAR_DAMAGE;
  const bool right = w.side > 0.0f;
  if (front) return right ? PIT_ITEM_RIGHT_FRONT_DAMAGE : PIT_ITEM_LEFT_FRONT_DAMAGE;
  return right ? PIT_ITEM_RIGHT_REAR_DAMAGE : PIT_ITEM_LEFT_REAR_DAMAGE;
}

bool NearPitBox(const Car& car) {
  const TrackWorld* world = CurrentWorld;
  if (!world) return false;
  for (const WorldObject* box : world->pitPlaces) {
    if (!box) continue;
    float dx = static_cast<float>(int64_t{car.position.x} - box->x) / 65536.0f;
    float dy = static_cast<float>(int64_t{car.position.y} - box->y) / 65536.0f;
    if (dx * dx + dy * dy < PIT_BOX_REACH_SQ) return true;
  }
  return false;
}

}  // namespace

int PenaltySeverity(int code) {
  switch (code) {
    case PENALTY_DRIVE_THROUGH_GIVEN:
    case PENALTY_30_SECONDS:
      return 1;
    case PENALTY_STOP_GO_GIVEN:
    case PENALTY_45_SECONDS:
      return 2;
    default:
      return 0;
  }
}

int SpeedingPenalty(int candidate, int penaltyState) {
  // Rows: drive-through, stop-go, 30 s, 45 s; columns: the penalty state.
  static const uint8_t table[4][7] = {
      {1, 0, 1, 0, 3, 0, 0},
      {3, 3, 3, 0, 3, 3, 3},
      {5, 0, 1, 0, 3, 0, 0},
      {6, 3, 3, 0, 3, 6, 0},
  };
  int row = candidate == PENALTY_DRIVE_THROUGH_GIVEN ? 0
            : candidate == PENALTY_STOP_GO_GIVEN    ? 1
            : candidate == PENALTY_30_SECONDS       ? 2
            : candidate == PENALTY_45_SECONDS       ? 3
                                                    : -1;
  // The state may come from a packet.
  if (row < 0 || penaltyState < 0 || penaltyState > PENALTY_45_SECONDS) return 0;
  return table[row][penaltyState];
}

int SpeedingCandidate(float speed, float limit, bool lateInRace) {
  if (!(speed > limit)) return 0;
  if (speed <= limit + STOP_GO_MARGIN) return lateInRace ? PENALTY_30_SECONDS : PENALTY_DRIVE_THROUGH_GIVEN;
  return lateInRace ? PENALTY_45_SECONDS : PENALTY_STOP_GO_GIVEN;
}

void Car::AdvancePenalty() {
  if (penaltyState == PENALTY_DRIVE_THROUGH_GIVEN) penaltyState = PENALTY_DRIVE_THROUGH;
  if (penaltyState == PENALTY_STOP_GO_GIVEN) penaltyState = PENALTY_STOP_GO;
}

void Car::MarkTyresChanged(int axle) {
  for (Wheel& w : wheels) {
    if (w.axle == axle) w.flat = 1;
  }
}

int32_t Car::PitWorkNeeded(const RacePlayer* player) const {
  int32_t bits = 1 << PIT_ITEM_STOP;
  const float tyreLimit = player ? player->info.tyreLimit : 100.0f;
  for (const Wheel& w : wheels) {
    const int item = WheelItem(*this, w);
    if (WheelNeedsRepair(*this, w)) bits |= 1 << item;
    if (w.NeedsTyres(tyreLimit)) bits |= 1 << (item + 1);
  }
  if (impactCount > 2) bits |= 1 << PIT_ITEM_MINOR_DAMAGE;
  if (impactCount > 8) bits |= 1 << PIT_ITEM_MAJOR_DAMAGE;
  if (setup && CarSetup::Differs(wantedSetup, *setup)) bits |= 1 << PIT_ITEM_SETUP;
  if (WantedFuel(player) > fuel) bits |= 1 << PIT_ITEM_REFUEL;
  return bits;
}

namespace {

// Entering the lane: the line says whether the car comes in to serve a
// penalty (and which) or for a stop.
void EnterPitLane(Car& car) {
  const Colour* blue = &NamedColours[COLOUR_PASTEL_BLUE];
  const char* reason = nullptr;
  if (car.penaltyState == PENALTY_DRIVE_THROUGH_GIVEN || car.penaltyState == PENALTY_STOP_GO_GIVEN) {
    reason = TX_3g_nopurtxt;
  } else if (car.penaltyState == PENALTY_DRIVE_THROUGH) {
    reason = TX_3g_drthrtxt;
  } else if (car.penaltyState == PENALTY_STOP_GO) {
    reason = TX_3g_stpgotxt;
  }
  if (reason) {
    car.pitLaneState = PIT_PENALTY_LANE;
    ShowMessage2(TX_3g_enterfor, reason, blue);
  } else {
    car.pitLaneState = PIT_IN_LANE;
    ShowPitMessage(TX_3g_enterpit, COLOUR_PASTEL_BLUE);
  }
}

// A stop in a pit box. A car serving a penalty gets no work; otherwise a
// single player's car is repaired at once, and a multiplayer car asks the
// host, with the set-up it wants when that differs from its own.
void StopInPitBox(Car& car, RacePlayer* player) {
  car.pitWorkItem = PIT_ITEM_STOP;
  if (car.penaltyState == PENALTY_DRIVE_THROUGH || car.penaltyState == PENALTY_STOP_GO ||
      car.pitLaneState == PIT_PENALTY_LANE) {
    car.pitLaneState = PIT_DONE;
    return;
  }
  car.pitWorkFlags = car.PitWorkNeeded(player);
  if (!MultiplayerGameOn) {
    ++car.pitStopCount;
    if (player) car.Repair(player->info.tyreLimit);
  } else if (player) {
    const bool changed = car.setup && CarSetup::Differs(car.wantedSetup, *car.setup);
    car.pitRequestSent = 1;
    QueueCarPacket(MPT_PIT_STOP, *player, changed ? 0 : 1, 0);
    if (changed) {
      uint8_t packet[CAR_SETTINGS_PACKET_SIZE] = {MPT_CAR_SETTINGS, player->info.playerId, 0, 0};
      car.wantedSetup.Pack(packet + 4);
      QueueGamePacket(packet, sizeof packet);
    }
    UpdateNetwork();
  }
  car.pitLaneState = PIT_WORKING;
  car.pitWorkEndStep = car.stepCounter + PIT_STOP_STEPS;
}

// The work of a stop, item after item, the refuelling last.
void DoPitWork(Car& car, RacePlayer* player, float dt) {
  if (car.pitWorkItem == PIT_ITEM_REFUEL) {
    const float target = car.WantedFuel(player);
    if (car.fuel < target) {
      // This lap's fuel use can no longer be measured.
      car.fuelAtLapStart = 0;
      car.fuel += dt * GetCarClass(car.carClass).refuellingRate;
      if (car.fuel >= target) {
        car.fuel = target;
        if (LessonPhase == 0) ShowMessageFloat(TX_3g_refl_f_x, target, &NamedColours[COLOUR_LIGHT_GREY]);
        car.pitLaneState = PIT_DONE;
        if (MultiplayerGameOn && player && !car.pitRequestSent && IsVoteSettled()) {
          uint8_t packet[CONDITION_PACKET_SIZE];
          car.WriteConditionPacket(packet, player->info.playerId);
          QueueGamePacket(packet, sizeof packet);
        }
      }
    }
  } else if (car.stepCounter == car.pitWorkEndStep) {
    int item = car.pitWorkItem + 1;
    while (item < PIT_ITEM_REFUEL && !(car.pitWorkFlags & (1 << item))) ++item;
    car.pitWorkItem = static_cast<uint8_t>(item);
    if (item < PIT_ITEM_REFUEL) {
      car.pitWorkEndStep = car.stepCounter + PIT_ITEM_STEPS;
    } else if (car.WantedFuel(player) <= car.fuel) {
      if (LessonPhase == 0) ShowInfoMessage(TX_3g_pitstp_f);
      car.pitLaneState = PIT_DONE;
    }
  }
}

}  // namespace

void Car::ApplyPitLaneRules(const AreaObject* area, int stoppedChanged, float dt) {
  RacePlayer* player = FindRacePlayer();
  auto sendPenalty = [&](int code) {
    newPenalty = static_cast<uint8_t>(code);
    if (!player) return;
    QueueCarPacket(MPT_PENALTY, *player, static_cast<uint8_t>(code), 0);
    UpdateNetwork();
  };
  if (!area) {
    // Leaving the lane serves a drive-through.
    if (pitLaneState != PIT_OUTSIDE) {
      pitLaneState = PIT_OUTSIDE;
      ShowPitMessage(TX_3g_leavepit, COLOUR_PASTEL_RED);
      if (penaltyState == PENALTY_DRIVE_THROUGH && player) {
        QueueCarPacket(MPT_PENALTY, *player, PENALTY_NONE, 0);
        UpdateNetwork();
      }
    }
  } else {
    if (pitLaneState == PIT_OUTSIDE) EnterPitLane(*this);
    // The speed limit; late in a race the penalties become added time.
    const float limit = area->speedLimit * KMH;
    const int laps = CurrentRace ? CurrentRace->NumLaps() : 0;
    const bool late = IsRaceRunning() && laps != 0 && lapsKnown >= laps - LATE_LAPS;
    const int candidate = SpeedingCandidate(speed, limit, late);
    if (candidate && PenaltySeverity(candidate) > PenaltySeverity(newPenalty)) {
      const int code = SpeedingPenalty(candidate, penaltyState);
      if (code) sendPenalty(code);
    }
    if (stoppedChanged && stopped && pitWorkItem == PIT_ITEM_NONE && pitLaneState != PIT_WORKING &&
        pitLaneState != PIT_DONE && stepCounter > PIT_OPEN_STEP && NearPitBox(*this)) {
      StopInPitBox(*this, player);
    }
  }
  if (pitWorkItem != PIT_ITEM_NONE && penaltyState != PENALTY_DRIVE_THROUGH && penaltyState != PENALTY_STOP_GO &&
      pitLaneState != PIT_PENALTY_LANE && pitLaneState != PIT_DONE) {
    DoPitWork(*this, player, dt);
  }
  // Driving off, after any stop: a stop-go is served by a long enough stop,
  // anywhere.
  if (stoppedChanged && !stopped) {
    pitWorkItem = PIT_ITEM_NONE;
    stopDuration = stepCounter - stoppedStep;
    if (penaltyState == PENALTY_STOP_GO) {
      sendPenalty(stopDuration < STOP_GO_STEPS ? PENALTY_STOP_GO_GIVEN : PENALTY_NONE);
    }
  }
}

void Car::WrongWayPenalty() {
  // Standing still costs little, driving on costs more.
  const int before = backwardsBudget;
  const int throttle = controls[CTL_THROTTLE];
  backwardsBudget += gear == 1 || throttle <= 0x800 ? 1 : throttle <= 0x4000 ? 3 : 6;
  // Crossing 15 warns the driver; 45 and 60 apply the host's kick rule.
  auto crossed = [&](int level) { return before < level && backwardsBudget >= level; };
  const int level = crossed(60) ? 3 : crossed(45) ? 2 : crossed(15) ? 1 : 0;
  if (!level) return;
  // Only a connected guest's car.
  RacePlayer* player = FindRacePlayer();
  if (!player) return;
  const int user = player->info.connection;
  const int connection = user != 0 && user < UserCount() && UserStatusByte(user) == 0 ? FindConnectionOfUser(user) : -1;
  if (connection < 0) return;
  const uint8_t action = static_cast<uint8_t>(level == 1 ? 0 : AutoKick);
  const uint8_t packet[4] = {MPT_WRONG_WAY, player->info.playerId, action, 0};
  if (level < 3) {
    SendControlPacket(connection, packet, sizeof packet);
    return;
  }
  SendControlPacket(-1, packet, sizeof packet);
  SendToHost(packet, sizeof packet);
  if (AutoKick == 3) {
    const uint8_t spectate[4] = {17, 9, player->info.playerId, 0};
    QueueGamePacket(spectate, sizeof spectate);
  } else {
    DisconnectGuest(connection, AutoKick == 2);
  }
}

}  // namespace qov
