// The car's side of the game packets about a car that arrive from other
// computers (and from this one: a computer plays its own packets too).
// Each one names a player by id; only the host or the computer that owns
// the player may change that player's car, and the wrong-way warning,
// which the host alone gives, is taken from no one else.
#include "car/car_packets.h"

#include <cstdio>
#include <cstring>

#include "car/car.h"
#include "car/car_race_links.h"
#include "car/pit_lane.h"
#include "net/net_services.h"
#include "session/race.h"
#include "sound/effects.h"
#include "ui/message_lines.h"
#include "ui/text_table.h"

namespace qov {

namespace {

// Samples the owner of a car hears: a penalty served, a penalty given or
// a wrong-way warning.
constexpr int SAMPLE_PENALTY_SERVED = 13;
constexpr int SAMPLE_WARNING = 15;

// The player a packet names, with a car, when the sender may speak for
// it; null otherwise.
RacePlayer* PlayerToChange(const uint8_t* packet, int sender) {
  RacePlayer* player = CurrentRace ? CarFindPlayerById(*CurrentRace, packet[1]) : nullptr;
  if (!player || !player->car) return nullptr;
  if (sender != HostConnectionId() && sender != player->info.connection) return nullptr;
  return player;
}

// The player's name, ended within its field.
void NameOf(const RacePlayer& player, char out[PLAYER_NAME_SIZE + 1]) {
  memcpy(out, player.info.name, PLAYER_NAME_SIZE);
  out[PLAYER_NAME_SIZE] = 0;
}

const char* PenaltyText(int code) {
  switch (code) {
    case PENALTY_DRIVE_THROUGH_GIVEN:
      return TX_3g_drthrcap;
    case PENALTY_STOP_GO_GIVEN:
      return TX_3a_stpgocap;
    case PENALTY_30_SECONDS:
      return TX_3g_30stimep;
    case PENALTY_45_SECONDS:
      return TX_3g_45stimep;
    default:
      return nullptr;
  }
}

}  // namespace

bool ReceiveConditionPacket(const uint8_t* packet, size_t length, int sender) {
  if (!packet || length != CONDITION_PACKET_SIZE || packet[0] != MPT_WEAR) return false;
  RacePlayer* player = PlayerToChange(packet, sender);
  // A car driven here knows its own condition.
  if (!player || !player->car->drivenElsewhere) return false;
  player->car->ReadConditionPacket(packet);
  return true;
}

bool ReceivePitStopPacket(const uint8_t* packet, size_t length, int sender) {
  if (!packet || length != 4 || packet[0] != MPT_PIT_STOP) return false;
  RacePlayer* player = PlayerToChange(packet, sender);
  if (!player) return false;
  Car& car = *player->car;
  ++car.pitStopCount;
  car.pitRequestSent = 0;
  if (car.drivenElsewhere) {
    char name[PLAYER_NAME_SIZE + 1];
    NameOf(*player, name);
    ShowMessageF(TX_3g_x_pitstp, name);
  }
  // The set-up change that came with the stop repairs the car itself.
  if (packet[2]) car.Repair(player->info.tyreLimit);
  return true;
}

bool ReceivePenaltyPacket(const uint8_t* packet, size_t length, int sender) {
  if (!packet || length != 4 || packet[0] != MPT_PENALTY) return false;
  if (!CurrentRace || CurrentRace->stepCounter <= RACE_START_DELAY_STEPS) return false;
  RacePlayer* player = PlayerToChange(packet, sender);
  if (!player) return false;
  Car& car = *player->car;
  car.newPenalty = 0;
  const int event = packet[2];
  const bool ownCar = player->info.kind == PLAYER_LOCAL;
  char name[PLAYER_NAME_SIZE + 1];
  NameOf(*player, name);
  if (event == PENALTY_NONE) {
    const char* served = car.penaltyState == PENALTY_DRIVE_THROUGH ? TX_3g_drthrtxt
                         : car.penaltyState == PENALTY_STOP_GO     ? TX_3g_stpgotxt
                                                                   : nullptr;
    if (served) {
      ShowMessageF(TX_3g_unkcompx, name, served);
      if (ownCar) PlaySound(SAMPLE_PENALTY_SERVED, 0.5f, 0.5f);
      car.penaltyState = PENALTY_NONE;
    }
    return true;
  }
  const char* text = PenaltyText(event);
  if (!text) return true;
  if (ownCar) PlaySound(SAMPLE_WARNING, 0.5f, 0.5f);
  ShowMessageF("%s^8 : %s", name, text);
  car.penaltyState = static_cast<uint8_t>(event);
  return true;
}

bool ReceiveCarSettingsPacket(const uint8_t* packet, size_t length, int sender) {
  if (!packet || length != CAR_SETTINGS_PACKET_SIZE || packet[0] != MPT_CAR_SETTINGS) return false;
  RacePlayer* player = PlayerToChange(packet, sender);
  if (!player || !player->car->setup) return false;
  Car& car = *player->car;
  if (!car.drivenElsewhere) ShowInfoMessage(TX_3g_updatset);
  CarSetup wanted;
  wanted.Unpack(packet + 4);
  wanted.Validate();
  for (int axle = 0; axle < 2; ++axle) {
    if (wanted.axles[axle].compound != car.setup->axles[axle].compound) car.MarkTyresChanged(axle);
  }
  *car.setup = wanted;
  car.Repair(player->info.tyreLimit);
  car.ApplySetup(0);
  car.ApplyPlayerFlags(player->info.flags);
  return true;
}

bool ReceiveWrongWayPacket(const uint8_t* packet, size_t length, int sender) {
  if (!packet || length != 4 || packet[0] != MPT_WRONG_WAY || sender != HostConnectionId()) return false;
  RacePlayer* player = CurrentRace ? CarFindPlayerById(*CurrentRace, packet[1]) : nullptr;
  if (!player) return false;
  if (player->info.kind == PLAYER_LOCAL) {
    if (!player->car) return false;
    memcpy(player->car->wrongWay, packet, 4);
    PlaySound(SAMPLE_WARNING, 0.5f, 0.5f);
    return true;
  }
  const char* actions[4] = {nullptr, TX_3g_caps_kik, TX_3g_caps_ban, TX_3g_caps_spe};
  if (packet[2] >= 1 && packet[2] <= 3) {
    char name[PLAYER_NAME_SIZE + 1];
    NameOf(*player, name);
    ShowMessageF("%s^8 - %s - %s", name, TX_3a_wrngwcap, actions[packet[2]]);
  }
  return true;
}

bool ReceiveCarEventsPacket(const uint8_t* packet, size_t length, int sender) {
  if (!packet || length != CAR_EVENTS_PACKET_SIZE || packet[0] != MPT_CAR_EVENTS) return false;
  RacePlayer* player = PlayerToChange(packet, sender);
  // A car driven here makes its own dents.
  if (!player || !player->car->drivenElsewhere) return false;
  DamageImpact impact;
  impact.Read(packet + 4);
  // The body builds its dents from its own list of contact points, which
  // the impact's point must name.
  if (impact.point >= player->car->contacts.size()) return false;
  if (player->car->AddDamageImpact(impact)) player->car->meshRebuild = 1;
  return true;
}

}  // namespace qov
