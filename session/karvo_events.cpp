/*
 * Reports the race, its players and the users to Karvo as packets of fixed size, each with a
 * three-letter name in front. Packets start out zeroed, so whatever is missing stays zero. Most
 * event functions first ask whether Karvo is connected, then fill a packet and send it reliably;
 * the position and multiplayer reports go out by the plain send without asking. The position
 * reports also need a race under way on a world with a path.
 */
#include "session/karvo_events.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "car/car.h"
#include "core/config.h"
#include "core/game_mode.h"
#include "core/little_endian.h"
#include "core/maths.h"
#include "core/text_codes.h"
#include "core/text_fields.h"
#include "karvo/karvo.h"
#include "net/frame_stream.h"
#include "net/net_services.h"
#include "session/race.h"
#include "world/path_follower.h"
#include "world/track_path.h"
#include "world/track_world.h"
#include "world/world.h"

namespace qov {

namespace {

constexpr int CAR_INFO_SIZE = 24;
constexpr int CARS_PER_MCI = 8;

// A text field without colour codes, cut to the field and zero-padded.
void PutText(uint8_t* out, const char* text, int size) {
  StripColourCodes(reinterpret_cast<char*>(out), text ? text : "", size);
}

// The user name of a player's connection: none for local and AI players.
const char* UserOfPlayer(const PlayerInfo& info) {
  if (info.kind != PLAYER_REMOTE) return "";
  return UserName(info.connection);
}

// Bit 1 of the status bits: an odd skeleton of the driver model; bit 2 an
// AI player.
uint8_t StatusBits(const RacePlayer& p) {
  uint8_t bits = (p.info.driverModel & 1) ? 1 : 0;
  if (p.info.kind == PLAYER_LOCAL_AI || p.info.kind == PLAYER_REMOTE_AI) bits |= 2;
  return bits;
}

// Compares the names as stored, colour codes included, and the first of two equal names wins. The
// pointer leads into the race's own player array.
const RacePlayer* PlayerNamed(const char* name) {
  if (!CurrentRace) return nullptr;
  for (int i = 0; i < CurrentRace->playerCount; ++i) {
    if (!strcmp(CurrentRace->players[i].info.name, name)) return &CurrentRace->players[i];
  }
  return nullptr;
}

// The 16-bit angle of a direction on the ground: 0 along +y, turning
// towards -x.
uint16_t GroundAngle(float x, float y) {
  // A half turn is 32768, and the cast to 16 bits wraps negative angles: (-1, 0) gives 16384,
  // while (1, 0) gives -16384 and so 49152. Going through int32_t first lets +32768 and -32768
  // meet at the same value.
  return static_cast<uint16_t>(static_cast<int32_t>(std::lround(Atan2(-x, y) * 32768.0f / 3.14159265f)));
}

void PutCarInfo(const RacePlayer& player, uint8_t* r) {
  const Car& car = *player.car;
  PutU16(r, static_cast<uint16_t>(car.pathFollower ? car.pathFollower->currentNode : 0));
  r[2] = static_cast<uint8_t>(car.lapsDone + 1);
  r[3] = player.info.playerId;
  PutU32(r + 4, static_cast<uint32_t>(car.position.x));
  PutU32(r + 8, static_cast<uint32_t>(car.position.y));
  PutU32(r + 12, static_cast<uint32_t>(car.position.z));
  const float vx = car.velocity.x, vy = car.velocity.y, vz = car.velocity.z;
  const float speed = std::sqrt(vx * vx + vy * vy + vz * vz);
  // The upper clamp keeps a high speed from wrapping to a small one: 100 gives 32768, while 200
  // gives 65536, which would be stored as 0 and is held at 65535.
  PutU16(r + 16, static_cast<uint16_t>(std::clamp<long>(std::lround(speed * 327.68f), 0, 65535)));
  PutU16(r + 18, GroundAngle(vx, vy));
  PutU16(r + 20, GroundAngle(car.orientation.m[0][1], car.orientation.m[1][1]));
  // Signed, unlike the speed: 10 gives 26076, -10 gives -26076, and 13 gives 33899, held at 32767.
  // The clamp comes before the narrowing to 16 bits, which would turn that value negative.
  const long turn = std::lround(car.angularVelocity.z * 2607.5945f);
  PutU16(r + 22, static_cast<uint16_t>(static_cast<int16_t>(std::clamp<long>(turn, -32767, 32767))));
}

// PutRouteHead follows the world, path and race pointers without tests, so both position senders
// ask here first.
bool PositionsAvailable() {
  return RaceKind != RACE_KIND_NONE && CurrentWorld && CurrentWorld->aiPath && CurrentWorld->aiPath->nodeCount > 0 && CurrentRace &&
         CurrentRace->playerCount > 0;
}

void PutRouteHead(uint8_t* p) {
  PutU16(p + 4, static_cast<uint16_t>(CurrentWorld->aiPath->nodeCount));
  PutU16(p + 6, static_cast<uint16_t>(CurrentWorld->aiPath->finishNode));
  p[8] = static_cast<uint8_t>(CurrentRace->playerCount);
}

}  // namespace

int32_t KarvoRaceTime() { return CurrentRace ? static_cast<int32_t>(CurrentRace->stepCounter) : 0; }

void DescribeKarvoPlayer(const RacePlayer& player, KarvoPlayerFacts& f) {
  StripColourCodes(f.userName, UserOfPlayer(player.info), sizeof f.userName);
  StripColourCodes(f.playerName, player.info.name, sizeof f.playerName);
  CopyStringPadded(f.carCode, player.carData.carName, sizeof f.carCode);
  // The slot comes from the address, so the player must be an element of the current race's array
  // and not a copy.
  f.index = CurrentRace ? static_cast<uint8_t>(&player - CurrentRace->players) : 0;
  f.playerId = player.info.playerId;
}

void BuildKarvoResult(const RaceResult& row, const RacePlayer* player, uint8_t p[KARVO_RES_SIZE]) {
  memset(p, 0, KARVO_RES_SIZE);
  memcpy(p, "RES", 4);
  // The caller may pass no player: he is then sought by name, and when none is found the user
  // name, status bits and player id stay zero.
  if (!player) player = PlayerNamed(row.name);
  if (player) PutText(p + 4, UserOfPlayer(player->info), 24);
  PutText(p + 28, row.name, 32);
  memcpy(p + 60, row.engineName, 4);
  PutU16(p + 88, row.laps);
  PutU16(p + 90, row.playerFlags);
  p[92] = row.resultFlags;
  p[93] = row.pitStops;
  if (player) {
    p[94] = StatusBits(*player);
    p[95] = player->info.playerId;
  }
  PutSplitTime(p + 96, row.totalTime);
  PutSplitTime(p + 100, row.bestLap);
  if (CurrentRace) {
    // The row's place also comes from its address: results[2] gives 2. A row held outside the
    // table is sent as place 0.
    p[104] = static_cast<uint8_t>(&row - CurrentRace->results >= 0 && &row - CurrentRace->results < RACE_MAX_PLAYERS
                                      ? &row - CurrentRace->results
                                      : 0);
    p[105] = CurrentRace->resultsCount;
  }
}

// Needs a current race and a valid index, which KarvoPlayerJoined has tested. The user name is
// asked for whatever the player's kind, unlike in the result packet, where only a remote player
// has one.
void BuildKarvoNewPlayer(int index, uint8_t p[KARVO_NPL_SIZE]) {
  memset(p, 0, KARVO_NPL_SIZE);
  memcpy(p, "NPL", 4);
  const RacePlayer& player = CurrentRace->players[index];
  PutText(p + 4, UserName(player.info.connection), 24);
  PutText(p + 28, player.info.name, 32);
  CopyStringPadded(reinterpret_cast<char*>(p + 60), player.carData.carName, 32);
  PutU16(p + 92, player.info.flags);
  p[94] = StatusBits(player);
  p[95] = player.info.playerId;
  p[96] = static_cast<uint8_t>(index);
  p[97] = static_cast<uint8_t>(CurrentRace->playerCount);
}

void BuildKarvoNewConnection(int connection, uint8_t p[KARVO_NCN_SIZE]) {
  memset(p, 0, KARVO_NCN_SIZE);
  memcpy(p, "NCN", 4);
  PutText(p + 4, UserName(connection), 24);
  if (connection >= 0 && connection < static_cast<int>(std::size(UserTable))) {
    PutText(p + 28, UserTable[connection].driverName, 24);
    p[52] = UserTable[connection].admin;
  }
  p[56] = static_cast<uint8_t>(connection);
  p[57] = static_cast<uint8_t>(UserCount());
}

void SendKarvoNodeLap() {
  if (!PositionsAvailable()) return;
  uint8_t p[KARVO_NLP_SIZE] = {'N', 'L', 'P', 0};
  PutRouteHead(p);
  for (int i = 0; i < CurrentRace->playerCount && i < RACE_MAX_PLAYERS; ++i) {
    const RacePlayer& player = CurrentRace->players[i];
    if (!player.car) continue;
    // Records sit by player slot: slot 3 starts at byte 12 + 4 x 3 = 24. A player without a car
    // leaves his record zero, so those behind him do not move up.
    uint8_t* r = p + 12 + 4 * i;
    PutU16(r, static_cast<uint16_t>(player.car->pathFollower ? player.car->pathFollower->currentNode : 0));
    r[2] = static_cast<uint8_t>(player.car->lapsDone + 1);
    r[3] = player.info.playerId;
  }
  Karvo::Send(p, sizeof p);
}

void SendKarvoCarInfo() {
  if (!PositionsAvailable()) return;
  const int count = std::min<int>(CurrentRace->playerCount, RACE_MAX_PLAYERS);
  // With 20 players three packets go out, starting at 0, 8 and 16, and byte 9 tells which. The
  // third has room for eight but uses four.
  for (int first = 0; first < count; first += CARS_PER_MCI) {
    uint8_t p[KARVO_MCI_SIZE] = {'M', 'C', 'I', 0};
    PutRouteHead(p);
    p[9] = static_cast<uint8_t>(first);
    for (int k = 0; k < CARS_PER_MCI && first + k < count; ++k) {
      const RacePlayer& player = CurrentRace->players[first + k];
      if (player.car) PutCarInfo(player, p + 12 + CAR_INFO_SIZE * k);
    }
    Karvo::Send(p, sizeof p);
  }
}

void SendKarvoPositions(int carInfo) {
  if (carInfo) {
    SendKarvoCarInfo();
  } else {
    SendKarvoNodeLap();
  }
}

// ISM: whether this computer hosts the multiplayer game, and its name; all
// zeros while none runs or a multiplayer replay plays.
void SendKarvoMultiplayerInfo() {
  uint8_t p[KARVO_ISM_SIZE] = {'I', 'S', 'M', 0};
  if (MultiplayerGameOn && !MultiplayerReplayPlaying) {
    p[4] = IsMultiplayerHost() ? 1 : 0;
    PutText(p + 8, GameName, 32);
  }
  Karvo::Send(p, sizeof p);
}


void KarvoPlayerJoined(int index) {
  // The index is tested here because the builder reads the slot directly. The connection limit
  // below is at least 1, so connection 0 passes even when UserCount answers 0.
  if (!Karvo::IsConnected() || !CurrentRace || index < 0 || index >= CurrentRace->playerCount) return;
  // A player of a connection that is not (or no longer) in the table is
  // not told of.
  if (CurrentRace->players[index].info.connection >= std::max(UserCount(), 1)) return;
  uint8_t p[KARVO_NPL_SIZE];
  BuildKarvoNewPlayer(index, p);
  Karvo::SendReliable(p, sizeof p);
}

void KarvoUserPitted(int connection) {
  if (!Karvo::IsConnected() || !CurrentRace) return;
  // There is one packet for each player of the connection, so a user with three players in the
  // race causes three.
  for (int i = 0; i < CurrentRace->playerCount; ++i) {
    const RacePlayer& player = CurrentRace->players[i];
    if (player.info.connection != connection) continue;
    uint8_t p[KARVO_PLP_SIZE] = {'P', 'L', 'P', 0};
    PutText(p + 4, UserName(connection), 24);
    PutText(p + 28, player.info.name, 24);
    p[52] = player.info.playerId;
    p[56] = static_cast<uint8_t>(i);
    p[57] = static_cast<uint8_t>(CurrentRace->playerCount);
    Karvo::SendReliable(p, sizeof p);
  }
}

void KarvoPlayersCleared() {
  if (!Karvo::IsConnected()) return;
  uint8_t p[KARVO_PACK_SIZE] = {'C', 'L', 'R', 0};
  Karvo::SendReliable(p, sizeof p);
}

void KarvoPlayerRenamed(int connection, const char* oldName, const char* newName, int playerId) {
  if (!Karvo::IsConnected()) return;
  uint8_t p[KARVO_CPR_SIZE] = {'C', 'P', 'R', 0};
  PutText(p + 4, UserName(connection), 24);
  PutText(p + 28, oldName, 24);
  PutText(p + 52, newName, 32);
  p[84] = static_cast<uint8_t>(playerId);
  Karvo::SendReliable(p, sizeof p);
}

void KarvoUserConnected(int connection) {
  if (!Karvo::IsConnected()) return;
  uint8_t p[KARVO_NCN_SIZE];
  BuildKarvoNewConnection(connection, p);
  Karvo::SendReliable(p, sizeof p);
}

// The names come from the caller, so the packet does not depend on the user's table entry still
// being there.
void KarvoUserLeft(int connection, const char* userName, const char* driverName) {
  if (!Karvo::IsConnected()) return;
  uint8_t p[KARVO_CNL_SIZE] = {'C', 'N', 'L', 0};
  PutText(p + 4, userName, 24);
  PutText(p + 28, driverName, 24);
  p[52] = static_cast<uint8_t>(connection);
  p[53] = static_cast<uint8_t>(UserCount());
  Karvo::SendReliable(p, sizeof p);
}

void KarvoGridOrder(const uint8_t grid[28]) {
  if (!Karvo::IsConnected() || !CurrentRace) return;
  uint8_t p[KARVO_REO_SIZE] = {'R', 'E', 'O', 0};
  for (int k = 0; k < RACE_MAX_PLAYERS; ++k) {
    // Ids start at byte 4 of the grid. At k = 2, id 7 with its player in slot 5 writes 5 to byte 8
    // and 7 to byte 9. An id of 0 leaves its pair zero.
    const uint8_t id = grid[4 + k];
    if (id == 0) continue;
    const int index = CurrentRace->PlayerIndexById(id);
    p[4 + 2 * k] = static_cast<uint8_t>(index < 0 ? 0 : index);
    p[5 + 2 * k] = id;
  }
  p[61] = static_cast<uint8_t>(CurrentRace->playerCount);
  Karvo::SendReliable(p, sizeof p);
}

void KarvoMultiplayerSwitched(int on) {
  if (!Karvo::IsConnected()) return;
  if (on) {
    // MultiplayerGameOn must be set before this, or the packet carries only zeros after its name.
    SendKarvoMultiplayerInfo();
  } else {
    Karvo::SendPack("MPE", 0);
  }
}

}  // namespace qov
