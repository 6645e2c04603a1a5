// The race's player table: players occupy slots 0..count-1 without gaps,
// each search runs in slot order and the first match wins. Player records
// arrive from other programs, so a received record is held to the
// connection it came from.
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "car/car.h"
#include "core/player_profile.h"
#include "core/text_codes.h"
#include "karvo/karvo.h"
#include "net/game_packets.h"
#include "net/net_services.h"
#include "session/game_session.h"
#include "session/race.h"
#include "ui/message_lines.h"
#include "ui/text_helpers.h"
#include "ui/text_table.h"

namespace qov {

namespace {

bool IsHuman(int kind) { return kind == PLAYER_LOCAL || kind == PLAYER_REMOTE; }

// A name field of at most `n` bytes as a terminated text.
void FieldText(char* out, const char* field, int n) {
  int i = 0;
  for (; i < n && field[i]; ++i) out[i] = field[i];
  out[i] = 0;
}

bool SameNameNoCase(const char* a, const char* b) {
  char x[PLAYER_NAME_SIZE + 1], y[PLAYER_NAME_SIZE + 1];
  FieldText(x, a, PLAYER_NAME_SIZE);
  FieldText(y, b, PLAYER_NAME_SIZE);
  return strcasecmp(x, y) == 0;
}

// Names compared as the players see them: without their colours.
bool SameColourFreeName(const char* a, const char* b) {
  char x[PLAYER_NAME_SIZE + 1], y[PLAYER_NAME_SIZE + 1];
  FieldText(x, a, PLAYER_NAME_SIZE);
  FieldText(y, b, PLAYER_NAME_SIZE);
  char cx[PLAYER_NAME_SIZE + 1] = {}, cy[PLAYER_NAME_SIZE + 1] = {};
  StripColourCodes(cx, x, PLAYER_NAME_SIZE);
  StripColourCodes(cy, y, PLAYER_NAME_SIZE);
  return strcasecmp(cx, cy) == 0;
}

}  // namespace

// ---- Searches ----

RacePlayer* Race::FindLocalPlayer() {
  int i = LocalPlayerIndex();
  return i < 0 ? nullptr : &players[i];
}

int Race::LocalPlayerIndex() const {
  for (int i = 0; i < playerCount; ++i) {
    if (players[i].info.kind == PLAYER_LOCAL) return i;
  }
  return -1;
}

bool Race::HasOwnConnectionPlayer() const {
  for (int i = 0; i < playerCount; ++i) {
    if (players[i].info.connection == OwnConnectionId) return true;
  }
  return false;
}

RacePlayer* Race::FindPlayerById(int id) {
  int i = PlayerIndexById(id);
  return i < 0 ? nullptr : &players[i];
}

int Race::PlayerIndexById(int id) const {
  for (int i = 0; i < playerCount; ++i) {
    if (players[i].info.playerId == id) return i;
  }
  return -1;
}

RacePlayer* Race::FindPlayerByName(const char* name) {
  if (!name) return nullptr;
  for (int i = 0; i < playerCount; ++i) {
    if (SameNameNoCase(players[i].info.name, name)) return &players[i];
  }
  return nullptr;
}

RacePlayer* Race::FindConnectionPlayer(int connection) {
  if (connection < 0 || connection >= UserCount()) return nullptr;
  // The human of a connection drives under the user's driver name.
  const char* own = UserDriverName(connection);
  for (int i = 0; i < playerCount; ++i) {
    RacePlayer& p = players[i];
    if (p.info.connection == connection && strncmp(p.info.name, own, PLAYER_NAME_SIZE) == 0) return &p;
  }
  return nullptr;
}

int Race::IndexOf(const RacePlayer* player) const {
  if (player < players || player >= players + playerCount) return -1;
  return static_cast<int>(player - players);
}

int Race::CountConnectionPlayers(int connection) const {
  int n = 0;
  for (int i = 0; i < playerCount; ++i) n += players[i].info.connection == connection;
  return n;
}

// ---- Adding and updating ----

namespace {

// The record as this program keeps it: on the connection it came from,
// and a sender's own players become remote ones here. False for a kind
// no program sends.
bool TakeReceivedInfo(PlayerInfo& info, int sender) {
  if (info.kind > PLAYER_REMOTE_AI) return false;
  if (sender != TRUSTED_SENDER) info.connection = static_cast<uint8_t>(sender);
  if (info.connection != OwnConnectionId) {
    if (info.kind == PLAYER_LOCAL) info.kind = PLAYER_REMOTE;
    if (info.kind == PLAYER_LOCAL_AI) info.kind = PLAYER_REMOTE_AI;
  }
  return true;
}

}  // namespace

RacePlayer* Race::AddPlayer(const PlayerInfo& received, int sender) {
  PlayerInfo info = received;
  if (!TakeReceivedInfo(info, sender)) return nullptr;
  if (playerCount >= RACE_MAX_PLAYERS) return nullptr;
  if (MultiplayerGameOn && CountConnectionPlayers(info.connection) >= PLAYERS_PER_CONNECTION) {
    if (info.connection == OwnConnectionId) ShowErrorMessage(TX_3a_max3locl);
    return nullptr;
  }
  const int index = playerCount;
  RacePlayer& p = players[index];
  p = RacePlayer();
  p.info = info;
  ++playerCount;
  if (info.connection == OwnConnectionId) selectedPlayer = index;
  selectionTimer = 4000;
  return &p;
}

RacePlayer* Race::AddNumberedAiPlayer(int number, const char* plate) {
  PlayerInfo info;
  snprintf(info.name, sizeof info.name, "Driver %d", number);
  memcpy(info.plate, plate, std::min(strlen(plate), sizeof info.plate));
  info.kind = PLAYER_LOCAL_AI;
  info.flags = PF_AI_CONTROLS;
  info.playerId = static_cast<uint8_t>(number);
  info.fuelStart = info.fuelPit = 50;
  info.tyreLimit = 30;
  return AddPlayer(info, TRUSTED_SENDER);
}

RacePlayer* Race::UpdatePlayerInfo(const PlayerInfo& received, int sender) {
  PlayerInfo info = received;
  if (!TakeReceivedInfo(info, sender)) return nullptr;
  if (RacePlayer* existing = FindPlayerById(info.playerId)) {
    // A program may describe its own players only.
    if (existing->info.connection != info.connection) return nullptr;
    existing->info = info;
    return existing;
  }
  if (playerCount >= RACE_MAX_PLAYERS) return nullptr;
  for (int i = 0; i < playerCount; ++i) {
    const PlayerInfo& other = players[i].info;
    if (other.connection != info.connection) continue;
    // One human per program, and no two of its AIs of one name.
    if (IsHuman(info.kind) && IsHuman(other.kind)) return nullptr;
    if (!IsHuman(info.kind) && !IsHuman(other.kind) && SameNameNoCase(other.name, info.name)) return nullptr;
  }
  RacePlayer* added = AddPlayer(info, TRUSTED_SENDER);
  if (added) selectionTimer = 4000;
  return added;
}

// ---- Removing ----

namespace {

// The outside program's player-leaves packet (60 bytes, the last two the
// link's sequence number).
void SendPlayerLeaves(const PlayerInfo& info, int newCount) {
  uint8_t packet[60] = {'P', 'L', 'L', 0};
  CopyStringPadded(reinterpret_cast<char*>(packet + 4), UserName(info.connection), 24);
  CopyStringPadded(reinterpret_cast<char*>(packet + 28), info.name, PLAYER_NAME_SIZE);
  packet[52] = info.playerId;
  packet[56] = info.connection;
  packet[57] = static_cast<uint8_t>(newCount);
  Karvo::SendReliable(packet, sizeof packet);
}

}  // namespace

void Race::RemovePlayer(int index) {
  if (index < 0 || index >= playerCount) return;
  if (Karvo::IsConnected()) SendPlayerLeaves(players[index].info, playerCount - 1);
  if (IsMultiplayerHost()) PushRecentId(players[index].info.playerId);
  players[index].FreeObjects();
  for (int i = index; i + 1 < playerCount; ++i) players[i] = std::move(players[i + 1]);
  --playerCount;
  players[playerCount] = RacePlayer();
  LinkCarControls();
  // The selection stays on the same player, or on the new last slot.
  if (selectedPlayer > index) --selectedPlayer;
  if (selectedPlayer >= playerCount) selectedPlayer = playerCount - 1;
  if (playerCount == 0) {
    ClearUserStatusBytes();
    // No slot is left to point at.
    selectedPlayer = -1;
  }
  if (selectedPlayer < 0 || players[selectedPlayer].info.kind != PLAYER_LOCAL) selectionTimer = 4000;
}

void Race::LinkCarControls() {
  for (int i = 0; i < playerCount; ++i) {
    if (players[i].car) players[i].car->setup = &players[i].carData.setup;
  }
}

// ---- Names in use ----

bool Race::NameTakenByOther(const char* name, int connection) const {
  if (!name) return false;
  for (int i = 0; i < playerCount; ++i) {
    const PlayerInfo& p = players[i].info;
    if (p.connection != connection && SameColourFreeName(p.name, name)) return true;
  }
  return false;
}

bool Race::IsNameInUse(const char* name, int connection) const {
  if (!name) return false;
  const char* own = UserDriverName(connection);
  for (int i = 0; i < playerCount; ++i) {
    const PlayerInfo& p = players[i].info;
    if (p.connection != connection || strncmp(p.name, own, PLAYER_NAME_SIZE) == 0) continue;
    if (SameNameNoCase(p.name, name)) return true;
  }
  return NameTakenByOther(name, connection);
}

void Race::SelectOwnRow() {
  selectionTimer = 0;
  selectedPlayer = -1;
  for (int i = 0; i < playerCount; ++i) {
    if (players[i].info.kind == PLAYER_LOCAL) selectedPlayer = i;
  }
}

// ---- Packets ----

void Race::SendLocalPlayerInfo() {
  const RacePlayer* local = FindLocalPlayer();
  if (!local) return;
  PlayerInfo info;
  PlayerInfo::SetLocal(info);
  info.playerId = local->info.playerId;
  uint8_t packet[PLAYER_INFO_PACKET_SIZE];
  BuildPlayerInfoPacket(info, packet);
  QueueGamePacket(packet, sizeof packet);
}

void Race::SendPlayerControlFlags() {
  const RacePlayer* local = FindLocalPlayer();
  if (!local) return;
  const int bits = GetPlayerControlFlags() & PLAYER_CONTROL_FLAG_MASK;
  if (bits == (local->info.flags & PLAYER_CONTROL_FLAG_MASK)) return;
  StopSpRecording();
  const uint8_t packet[4] = {MPT_PLAYER_FLAGS, local->info.playerId, static_cast<uint8_t>(bits & 0xFF),
                             static_cast<uint8_t>(bits >> 8)};
  QueueGamePacket(packet, sizeof packet);
}

RacePlayer* Race::ReceiveCarDataPacket(const uint8_t* data, size_t size, int sender) {
  if (!data || size != CAR_DATA_PACKET_SIZE || data[0] != MPT_CAR) return nullptr;
  RacePlayer* player = FindPlayerById(data[1]);
  if (!player) return nullptr;
  // Only the program that drives the player, or the host, describes its car.
  if (sender != TRUSTED_SENDER && sender != HostConnectionId() && sender != player->info.connection) return nullptr;
  player->ReceiveCarData(data);
  return player;
}

}  // namespace qov
