// seeds: none
// The player info packet (game packet 4) as a race takes it: the first
// input byte names the connection it arrived on, the rest is the packet, at
// any length. The race keeps a table without gaps of at most 24 players,
// each record held to the connection it came from, names that end within
// their fields and helmet skin names that cannot leave their folder.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "net/net_services.h"
#include "session/race.h"
#include "tests/fuzz/fuzz_support.h"

using namespace qov;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::unique_ptr<Race> race;
  if (!race || race->playerCount == RACE_MAX_PLAYERS) race = std::make_unique<Race>();
  if (size < 1) return 0;
  MultiplayerGameOn = 1;
  const int sender = data[0] % 8;
  PlayerInfo info;
  if (!ReadPlayerInfoPacket(data + 1, size - 1, info)) return 0;
  QOV_FUZZ_CHECK(memchr(info.name, 0, sizeof info.name));
  for (char c : info.helmetSkin) QOV_FUZZ_CHECK(c != '/' && c != '\\' && c != ':');
  QOV_FUZZ_CHECK(info.helmetSkin[0] != '.');
  const int before = race->playerCount;
  RacePlayer* p = race->UpdatePlayerInfo(info, sender);
  QOV_FUZZ_CHECK(race->playerCount >= before && race->playerCount <= before + 1);
  QOV_FUZZ_CHECK(race->playerCount <= RACE_MAX_PLAYERS);
  if (p) {
    QOV_FUZZ_CHECK(race->IndexOf(p) >= 0);
    QOV_FUZZ_CHECK(p->info.connection == sender);
    QOV_FUZZ_CHECK(p->info.kind <= PLAYER_REMOTE_AI);
    if (sender != OwnConnectionId) QOV_FUZZ_CHECK(p->info.kind == PLAYER_REMOTE || p->info.kind == PLAYER_REMOTE_AI);
  }
  for (int c = 0; c < 8; ++c) QOV_FUZZ_CHECK(race->CountConnectionPlayers(c) <= PLAYERS_PER_CONNECTION);
  return 0;
}
