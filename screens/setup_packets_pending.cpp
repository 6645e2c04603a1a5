// NOT YET: the race setup's side of the frame stream. Outside a network
// session this computer answers its own race setup's packets, after the
// dispatcher's checks, as a host of one user would: join requests and
// track requests to the host, and the played player, car data, track,
// removal, ready, track-loaded, qualifying, race length, wind and pit
// packets. Goes once the race's own handlers tell the race setup screen
// who is ready and when the track has loaded everywhere.
#include "screens/setup_packets_pending.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "ai/ai.h"
#include "core/config.h"
#include "graphics/colours.h"
#include "net/frame_stream.h"
#include "net/net_services.h"
#include "screens/race_setup.h"
#include "screens/race_setup_internal.h"
#include "screens/screen_services.h"
#include "screens/track_names.h"
#include "session/game_session.h"
#include "session/player_info.h"
#include "session/race.h"
#include "ui/message_lines.h"
#include "ui/text_table.h"
#include "world/layout_messages.h"
#include "world/track_path.h"
#include "world/track_world.h"
#include "world/world.h"
#include "world/world_links.h"

namespace qov {

namespace {

constexpr int LAPS_LIMIT = 238;
constexpr int WIND_LIMIT = 2;
constexpr int QUALIFYING_LIMIT = 60;
// The fourth track of the track table has no race length of its own.
constexpr int QB_TRACK = 3;
constexpr int QB_RACE_LENGTH = 5;
constexpr int RECENT_IDS = 64;

uint8_t ready[MAX_USERS] = {};
int trackLoading = 0;
int recentIds[RECENT_IDS] = {};
int recentCount = 0;

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

bool Recent(int id) { return std::find(recentIds, recentIds + recentCount, id) != recentIds + recentCount; }

// The smallest id from 1 that no player holds and none of the recent ids.
int NewPlayerId() {
  const Race* race = CurrentRace;
  for (int id = 1; id < 256; ++id) {
    if ((race && race->PlayerIndexById(id) >= 0) || Recent(id)) continue;
    if (recentCount == RECENT_IDS) {
      std::copy(recentIds + 1, recentIds + RECENT_IDS, recentIds);
      --recentCount;
    }
    recentIds[recentCount++] = id;
    return id;
  }
  return 0;
}

// 3 to the host: a driver or AI of this computer joins the race.
void HostJoinRace(const uint8_t* data, size_t length) {
  Race* race = CurrentRace;
  if (!race || length != PLAYER_INFO_PACKET_SIZE) return;
  uint8_t packet[PLAYER_INFO_PACKET_SIZE];
  memcpy(packet, data, sizeof packet);
  packet[0] = MPT_PLAYER;
  PlayerInfo info;
  if (!ReadPlayerInfoPacket(packet, sizeof packet, info)) return;
  info.connection = 0;
  info.kind = info.kind == PLAYER_LOCAL_AI || info.kind == PLAYER_REMOTE_AI ? PLAYER_LOCAL_AI : PLAYER_LOCAL;
  const int places = CurrentWorld ? CurrentWorld->GetStartPlaceCount() : 1;
  if (IsChangingTrack()) return ShowMessage("Loading track", &NamedColours[COLOUR_PASTEL_RED], -1);
  if (race->playerCount >= std::min(places, RACE_MAX_PLAYERS)) {
    return ShowMessage(GetMessageTextVar(32), &NamedColours[COLOUR_PASTEL_RED], -1);
  }
  info.playerId = static_cast<uint8_t>(NewPlayerId());
  if (!info.playerId) return;
  CarListReady = 1;
  BuildPlayerInfoPacket(info, packet);
  QueueGamePacket(packet, sizeof packet);
  UpdateNetwork();
}

// 10 to the host: a track request, checked against the tracks there are.
void HostTrack(const uint8_t* data, size_t length) {
  if (length != TRACK_PACKET_SIZE || SessionState != SESSION_NONE) return;
  uint8_t packet[TRACK_PACKET_SIZE];
  memcpy(packet, data, sizeof packet);
  packet[TRACK_PACKET_SIZE - 1] = 0;
  TrackNameTable tracks;
  tracks.Build();
  const char* name = reinterpret_cast<const char*>(packet + 4);
  if (tracks.Find(name) < 0) return;
  if (packet[1] < 1 || packet[1] > 15 || packet[2] > 1 || packet[3] > 14) return;
  QueueGamePacket(packet, sizeof packet);
  UpdateNetwork();
}

bool HostPacket(int, const uint8_t* p, size_t n) {
  if (IsMultiplayerGuest()) return false;
  switch (p[0]) {
    case PACKET_JOIN_RACE: HostJoinRace(p, n); return true;
    case PACKET_TRACK: HostTrack(p, n); return true;
    case MPT_TRACK_LOADED:
      // Every user of this game has the track: the change the race setup
      // screen asked for ends.
      if (RaceSetup && SessionState == SESSION_NONE && CurrentWorld && !CurrentWorld->IsLoading()) {
        StartTrackChange();
      }
      return true;
    default: return false;
  }
}

void PlayPlayer(const uint8_t* p, size_t n) {
  Race* race = CurrentRace;
  PlayerInfo info;
  if (!race || SessionState != SESSION_NONE || !ReadPlayerInfoPacket(p, n, info)) return;
  race->UpdatePlayerInfo(info, TRUSTED_SENDER);
}

void PlayCarData(const uint8_t* p, size_t n) {
  Race* race = CurrentRace;
  if (!race || n != CAR_DATA_PACKET_SIZE) return;
  if (RacePlayer* player = race->FindPlayerById(p[1])) player->ReceiveCarData(p);
}

void PlayTrack(const uint8_t* p, size_t n) {
  if (n != TRACK_PACKET_SIZE || SessionState != SESSION_NONE || trackLoading) return;
  char name[32];
  memcpy(name, p + 4, sizeof name);
  name[sizeof name - 1] = 0;
  const bool changed = strcasecmp(TrackSelection.trackName, name) != 0 || TrackSelection.configuration != p[1];
  if (CurrentWorld) CurrentWorld->ClearLayout();
  if (WorldFindTrackCode(TrackSelection.trackName) == QB_TRACK && WorldFindTrackCode(name) != QB_TRACK &&
      !HotlapMode) {
    SetupRaceLength = QB_RACE_LENGTH;
  }
  snprintf(TrackSelection.trackName, sizeof TrackSelection.trackName, "%s", name);
  TrackSelection.configuration = p[1];
  TrackSelection.reversed = p[2];
  TrackSelection.weather = p[3];
  trackLoading = 1;
  UpdateTrackSelection();
  if (!CurrentWorld || !CurrentWorld->IsLoading()) {
    const uint8_t loaded[4] = {MPT_TRACK_LOADED, 0, 0, 0};
    SendToHost(loaded, sizeof loaded);
  }
  ClearUserReadyFlags();
  if (changed && CurrentRace) {
    while (CurrentRace->playerCount > 0) CurrentRace->RemovePlayer(CurrentRace->playerCount - 1);
    AiNameIndex = 0;
  }
}

void PlayRemovePlayer(const uint8_t* p) {
  Race* race = CurrentRace;
  if (!race || SessionState != SESSION_NONE) return;
  if (p[1] == 0) {
    race->RemovePlayer(race->PlayerIndexById(p[2]));
  } else if (p[1] == 1) {
    const int a = race->PlayerIndexById(p[2]), b = race->PlayerIndexById(p[3]);
    if (a < 0 || b < 0 || a == b) return;
    std::swap(race->players[a], race->players[b]);
    race->LinkCarControls();
  }
}

void SetLaps(int laps) {
  SetupRaceLength = laps;
  if (CurrentRace) CurrentRace->laps = static_cast<uint8_t>(laps);
}

bool PathHasLaps() {
  const TrackPath* path = CurrentWorld ? CurrentWorld->drivingPath : nullptr;
  return path && path->IsClosed();
}

bool GamePacket(int user, const uint8_t* p, size_t n) {
  if (n < 4) return false;
  switch (p[0]) {
    case MPT_PLAYER: PlayPlayer(p, n); return true;
    case MPT_CAR: PlayCarData(p, n); return true;
    case PACKET_TRACK: PlayTrack(p, n); return true;
    case PACKET_REMOVE_PLAYER: PlayRemovePlayer(p); return true;
    case PACKET_READY:
      if (user >= 0 && user < MAX_USERS) ready[user] = p[1] ? 1 : 0;
      if (SessionState == SESSION_NONE) StartRaceFromRaceSetup();
      return true;
    case MPT_TRACK_LOADED:
      trackLoading = 0;
      return true;
    case PACKET_QUALIFY_TIME: {
      const int minutes = std::min<int>(p[1], QUALIFYING_LIMIT);
      SetupQualifyingMinutes = minutes;
      if (CurrentRace) CurrentRace->qualifyingMinutes = static_cast<uint8_t>(minutes);
      return true;
    }
    case MPT_LAPS:
      if (CurrentWorld && !HotlapMode) SetLaps(PathHasLaps() ? std::min<int>(U16(p + 2), LAPS_LIMIT) : 1);
      return true;
    case PACKET_WIND: {
      const int wind = std::min<int>(p[1], WIND_LIMIT);
      SetupWind = wind;
      if (CurrentRace) CurrentRace->wind = static_cast<uint8_t>(wind);
      return true;
    }
    case PACKET_PIT:
      // In the race setup the garage opens; in a race the session pits.
      if (SessionState != SESSION_NONE) return false;
      if (user >= 0 && user < MAX_USERS) ready[user] = 0;
      RaceSetupOpenGarage();
      return true;
    default: return false;
  }
}

}  // namespace

void InstallSetupPacketHandlers() { SetPendingPacketHandlers(GamePacket, HostPacket); }

void ResetSetupPackets() {
  std::fill(ready, ready + MAX_USERS, 0);
  trackLoading = 0;
  recentCount = 0;
}

bool UserIsReady(int user) { return user >= 0 && user < MAX_USERS && ready[user]; }

void ClearUserReadyFlags() { std::fill(ready, ready + MAX_USERS, 0); }

bool TrackLoadPending() { return trackLoading != 0; }

void StopMultiplayer() { MultiplayerGameOn = 0; }

void LeaveOnlineGame() { StopMultiplayer(); }

}  // namespace qov
