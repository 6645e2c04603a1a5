/*
 * Carries the state of the current race and world as a run of packets, both out and in. Going out,
 * the producer in place builds each packet in a local buffer and hands it to the sink. Coming in,
 * AddInitialStatePacket picks a handler by the packet's first byte, and ApplyInitialGameState
 * takes the closing packet on its own. A player's info must arrive before his wear, damage and
 * race state, because these look for a player already in the race.
 */
#include "session/initial_state.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "car/car.h"
#include "car/car_packets.h"
#include "core/game_mode.h"
#include "core/little_endian.h"
#include "graphics/colours.h"
#include "net/frame_stream.h"
#include "net/game_packets.h"
#include "net/net_services.h"
#include "screens/screen_services.h"
#include "session/player_info.h"
#include "session/race.h"
#include "ui/message_lines.h"
#include "world/layout_messages.h"
#include "world/track_world.h"
#include "world/world.h"

namespace qov {

namespace {

// Set at compile time and never null afterwards, since UseInitialStateProducer turns null into the
// default; ProduceInitialState therefore calls it without a test.
constinit InitialStateProducer producer = ProduceRaceInitialState;

constexpr int RESULT_PACKET_BYTES = 4 + RaceResult::SIZE;
constexpr int DAMAGE_PACKET_BYTES = 4 + 4 * MAX_DAMAGE_IMPACTS;
constexpr int RACE_STATES_BYTES = 4 + 8 * static_cast<int>(RACE_STATE_SIZE);
// The layout's sender is the host.
constexpr int HOST_USER = 0;

void NotFound(const char* what) {
  char line[64];
  snprintf(line, sizeof line, "Not found - Could not add %s", what);
  ShowMessage(line, &NamedColours[COLOUR_PASTEL_RED], -1);
}

// A packet of its type's size kept whole in a record of the player of its
// id, for his car once it is built.
template <size_t N>
int KeepForPlayer(Race& race, const uint8_t* packet, size_t size, size_t want, uint8_t (RacePlayer::*record)[N],
                  const char* what) {
  static_assert(N >= 52);
  // The size must match exactly and fit the record, so the copy below can neither read past the
  // packet nor write past the array.
  if (size != want || want > N) return -1;
  RacePlayer* p = race.FindPlayerById(packet[1]);
  if (!p) {
    NotFound(what);
    return -1;
  }
  memcpy(p->*record, packet, want);
  return 0;
}

// Info goes first, so that the taking side has the player before it looks up his id for the
// packets that follow. Each buffer lives only in this call: a sink that needs the bytes later must
// copy them.
void ProducePlayer(const RacePlayer& p, InitialStateSink sink) {
  uint8_t info[PLAYER_INFO_PACKET_SIZE];
  BuildPlayerInfoPacket(p.info, info);
  sink(info, sizeof info);
  if (p.carData.carName[0]) {
    uint8_t car[CAR_DATA_PACKET_SIZE];
    CarDataPacket::FromPlayer(p, car);
    sink(car, sizeof car);
  }
  const Car* car = p.car.get();
  if (!car) return;
  uint8_t wear[CONDITION_PACKET_SIZE];
  car->WriteConditionPacket(wear, p.info.playerId);
  sink(wear, sizeof wear);
  if (car->impactCount <= 0) return;
  // The packet is sent at full size whatever the count. Three impacts start at bytes 4, 8 and 12,
  // and the slots after them stay zero.
  uint8_t damage[DAMAGE_PACKET_BYTES] = {MPT_DAMAGE, p.info.playerId};
  const int impacts = std::min(car->impactCount, MAX_DAMAGE_IMPACTS);
  for (int k = 0; k < impacts; ++k) car->impacts[k].Write(damage + 4 + 4 * k);
  sink(damage, sizeof damage);
}

// The players of the initial state are none of the joiner's own: his
// come after he is a user.
void MakeRemote(PlayerInfo& info) {
  if (info.kind == PLAYER_LOCAL) info.kind = PLAYER_REMOTE;
  if (info.kind == PLAYER_LOCAL_AI) info.kind = PLAYER_REMOTE_AI;
}

}  // namespace

void UseInitialStateProducer(InitialStateProducer p) { producer = p ? p : ProduceRaceInitialState; }

void ProduceInitialState(InitialStateSink sink) { producer(sink); }

void MakeGameStatePacket(uint8_t out[GAME_STATE_BYTES]) {
  memset(out, 0, GAME_STATE_BYTES);
  const Race* race = CurrentRace;
  out[0] = MPT_GAME_STATE;
  if (race) {
    out[3] = race->qualifyingMinutes;
    out[4] = race->laps;
    out[5] = race->wind;
  }
  out[6] = static_cast<uint8_t>(RaceKind);
  out[7] = static_cast<uint8_t>(PositionPacketsPerSecond);
  PutU32(out + 8, static_cast<uint32_t>(PlaybackDelayFrames()));
  if (race) PutU32(out + 12, static_cast<uint32_t>(race->resultsTimer));
}

void ProduceRaceInitialState(InitialStateSink sink) {
  const TrackWorld* world = CurrentWorld;
  const int objects = world ? world->layoutObjectCount : 0;
  // The last block may be partly filled: 40 objects in blocks of 16 start at 0, 16 and 32. Without
  // a world no block is sent.
  for (int first = 0; first < objects; first += LAYOUT_BLOCK_RECORDS) {
    uint8_t block[LAYOUT_BLOCK_BYTES];
    MakeLayoutBlock(first, block);
    sink(block, sizeof block);
  }
  const Race* race = CurrentRace;
  if (race) {
    for (int i = 0; i < race->playerCount; ++i) ProducePlayer(race->players[i], sink);
    for (int r = 0; r < race->resultsCount; ++r) {
      uint8_t row[RESULT_PACKET_BYTES] = {MPT_RESULT, static_cast<uint8_t>(r + 1 == race->resultsCount)};
      race->results[r].Pack(row + 4);
      sink(row, sizeof row);
    }
    // Byte 1 holds the first player's slot, which tells the taker where the rows belong. With 20
    // players the packets start at 0, 8 and 16, and the last four rows of the third stay zero.
    for (int first = 0; first < race->playerCount; first += 8) {
      uint8_t states[RACE_STATES_BYTES] = {MPT_RESULTS, static_cast<uint8_t>(first)};
      WriteRaceStateRows(first, states + 4);
      sink(states, sizeof states);
    }
  }
  uint8_t state[GAME_STATE_BYTES];
  MakeGameStatePacket(state);
  sink(state, sizeof state);
}

// Rows past the last player are left untouched, so the caller clears the buffer first. The answer
// is the player count of the whole race, not the number of rows written.
int WriteRaceStateRows(int first, uint8_t rows[128]) {
  const Race* race = CurrentRace;
  if (!race) return 0;
  for (int k = 0; k < 8 && first + k < race->playerCount; ++k) {
    const RacePlayer& p = race->players[first + k];
    if (p.car) {
      p.car->WriteRaceState(rows + RACE_STATE_SIZE * k);
    } else {
      memcpy(rows + RACE_STATE_SIZE * k, p.raceState, RACE_STATE_SIZE);
    }
  }
  return race->playerCount;
}

// Rows are matched by slot and not by player id, so the players must already stand in the sender's
// order. A first slot at or past the player count takes nothing.
void TakeRaceStateRows(const uint8_t* packet, int length) {
  Race* race = CurrentRace;
  if (!race || !packet || length != RACE_STATES_BYTES || packet[0] != MPT_RESULTS) return;
  const int first = packet[1];
  for (int k = 0; k < 8 && first + k < race->playerCount; ++k) {
    RacePlayer& p = race->players[first + k];
    const uint8_t* row = packet + 4 + RACE_STATE_SIZE * k;
    if (p.car) {
      p.car->ReadRaceState(row);
    } else {
      memcpy(p.raceState, row, RACE_STATE_SIZE);
    }
  }
}

int AddInitialStatePacket(const uint8_t* packet, int length) {
  Race* race = CurrentRace;
  if (!race || !packet || length < 4) return -1;
  const size_t size = static_cast<size_t>(length);
  switch (packet[0]) {
    case MPT_WEAR:
      return KeepForPlayer(*race, packet, size, CONDITION_PACKET_SIZE, &RacePlayer::condition, "wear");
    case MPT_PLAYER: {
      PlayerInfo info;
      if (!ReadPlayerInfoPacket(packet, size, info)) return -1;
      MakeRemote(info);
      if (!race->UpdatePlayerInfo(info, TRUSTED_SENDER)) return -1;
      return race->playerCount;
    }
    case MPT_CAR:
      if (!race->ReceiveCarDataPacket(packet, size, TRUSTED_SENDER)) {
        if (size == CAR_DATA_PACKET_SIZE) NotFound("car info");
        return -1;
      }
      // The race setup builds the cars it has car data for.
      CarListReady = 1;
      return 0;
    case MPT_DAMAGE:
      return KeepForPlayer(*race, packet, size, DAMAGE_PACKET_BYTES, &RacePlayer::damage, "damage");
    case MPT_LAYOUT_BLOCK:
      if (size != LAYOUT_BLOCK_BYTES) return -1;
      ReceiveLayoutObjects(packet, size, HOST_USER, false);
      return CurrentWorld ? CurrentWorld->layoutObjectCount : 0;
    case MPT_RESULT:
      if (length != RESULT_PACKET_BYTES) return -1;
      // Rows are added behind those already there, in order of arrival. Once the table is full a
      // further row is dropped, yet the answer is still the count and not -1.
      if (race->resultsCount < RACE_MAX_PLAYERS) race->results[race->resultsCount++].Unpack(packet + 4);
      return race->resultsCount;
    case MPT_RESULTS:
      if (length != RACE_STATES_BYTES) return -1;
      TakeRaceStateRows(packet, length);
      return 0;
    default:
      return -1;
  }
}

void ApplyInitialGameState(const uint8_t* packet, int length) {
  if (!packet || length < GAME_STATE_BYTES || packet[0] != MPT_GAME_STATE) return;
  // The race settings are the race setup's as well: a joiner's race starts
  // with the host's, and a replay's race takes the recorded ones.
  SetupQualifyingMinutes = packet[3];
  SetupRaceLength = packet[4];
  SetupWind = std::min<uint8_t>(packet[5], 2);
  if (Race* race = CurrentRace) {
    race->qualifyingMinutes = packet[3];
    race->laps = packet[4];
    race->wind = std::min<uint8_t>(packet[5], 2);
    race->resultsTimer = static_cast<int32_t>(GetU32(packet + 12));
  }
  RaceKind = packet[6] <= RACE_KIND_QUALIFYING ? packet[6] : static_cast<int>(RACE_KIND_NONE);
  // The clamp brings 0 to 1 and 9 to 6. The delay below is cut to 100 while still unsigned, so
  // 0xFFFFFFFF gives 100 and not -1.
  PositionPacketsPerSecond = std::clamp<int>(packet[7], 1, 6);
  // A replay plays its own frames: the delay behind sending is a guest's.
  if (!MultiplayerReplayPlaying) FrameDelay = static_cast<int32_t>(std::min<uint32_t>(GetU32(packet + 8), 100));
}

}  // namespace qov
