// The host's services of a race start: the start order it decides for
// every computer, and the letters of each user's controls that the
// connection list shows.
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "core/config.h"
#include "core/frame_clock.h"
#include "net/frame_stream.h"
#include "net/game_packets.h"
#include "net/net_services.h"
#include "session/game_session.h"
#include "session/karvo_events.h"
#include "session/player_info.h"
#include "session/race.h"

namespace qov {

namespace {

enum GridMode { GRID_NONE = 0, GRID_RESULTS = 1, GRID_REVERSED = 2, GRID_RANDOM = 3 };
constexpr int GRID_ORDER_SIZE = 28;

// After a qualifying session the grid is its result while qualifying is
// still set; otherwise the host's own choice.
int ChosenGridMode() {
  if (CurrentSession && CurrentSession->qualifyingRun && IsQualifyingRunning()) return GRID_RESULTS;
  return RaceStart >= GRID_NONE && RaceStart <= GRID_RANDOM ? RaceStart : GRID_NONE;
}

// Player slots in the order of the result rows (each row names the first
// player of that name not listed yet), then the rest in slot order.
int ResultsOrder(const Race& race, int order[RACE_MAX_PLAYERS]) {
  const int players = race.playerCount;
  bool listed[RACE_MAX_PLAYERS] = {};
  int count = 0;
  for (int r = 0; r < race.resultsCount && r < RACE_MAX_PLAYERS; ++r) {
    for (int i = 0; i < players; ++i) {
      if (listed[i] || strncasecmp(race.players[i].info.name, race.results[r].name, PLAYER_NAME_SIZE) != 0) continue;
      listed[i] = true;
      order[count++] = i;
      break;
    }
  }
  for (int i = 0; i < players; ++i) {
    if (!listed[i]) order[count++] = i;
  }
  return count;
}

// Slots drawn from the shared random sequence until every one is listed.
// The sequence runs through all 65536 values, so its high bytes reach
// every slot.
int RandomOrder(int players, int order[RACE_MAX_PLAYERS]) {
  bool listed[RACE_MAX_PLAYERS] = {};
  int count = 0;
  while (count < players) {
    const int index = static_cast<int>((NextSharedRandom() / 256) % static_cast<uint32_t>(players));
    if (listed[index]) continue;
    listed[index] = true;
    order[count++] = index;
  }
  return count;
}

}  // namespace

bool BuildGridOrder(const Race& race, int mode, uint8_t packet[GRID_ORDER_SIZE]) {
  const int players = race.playerCount < RACE_MAX_PLAYERS ? race.playerCount : RACE_MAX_PLAYERS;
  if (players < 2 || mode == GRID_NONE) return false;
  int order[RACE_MAX_PLAYERS];
  if (mode == GRID_RANDOM) {
    RandomOrder(players, order);
  } else {
    if (race.resultsCount == 0) return false;
    ResultsOrder(race, order);
    if (mode == GRID_REVERSED) {
      for (int a = 0, b = players - 1; a < b; ++a, --b) {
        const int t = order[a];
        order[a] = order[b];
        order[b] = t;
      }
    }
  }
  memset(packet, 0, GRID_ORDER_SIZE);
  packet[0] = MPT_GRID_ORDER;
  packet[1] = static_cast<uint8_t>(players);
  for (int k = 0; k < players; ++k) packet[4 + k] = race.players[order[k]].info.playerId;
  return true;
}

void SendGridOrder() {
  const Race* race = CurrentRace;
  if (!race) return;
  uint8_t packet[GRID_ORDER_SIZE];
  if (!BuildGridOrder(*race, ChosenGridMode(), packet)) return;
  KarvoGridOrder(packet);
  QueueGamePacket(packet, sizeof packet);
  UpdateNetwork();
}

void SetControlLetters(RacePlayer& player) {
  // An AI's flags say nothing of how its user drives.
  if (player.info.kind != PLAYER_LOCAL && player.info.kind != PLAYER_REMOTE) return;
  if (player.info.connection >= MAX_USERS) return;
  struct Letters {
    uint16_t flag;
    const char* text;
  };
  static const Letters kinds[] = {{0x20, "X"}, {0x400, "M"}, {0x800, "Kn"}, {0x1000, "Ks"}};
  const char* text = "W";
  for (const Letters& k : kinds) {
    if (player.info.flags & k.flag) {
      text = k.text;
      break;
    }
  }
  MultiplayerUser& user = UserTable[player.info.connection];
  snprintf(user.controlLetters, sizeof user.controlLetters, "%s", text);
}

}  // namespace qov
