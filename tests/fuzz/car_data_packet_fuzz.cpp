// seeds: none
// The car data packet (game packet 5) as a race takes it: the first input
// byte names the connection it arrived on, the rest is the packet, at any
// length. Only the player's own connection or the host changes a player's
// car data; what is taken has a car name that ends within its field, a
// colour-set name that cannot leave the skins folder, and a set-up within
// its ranges.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "core/crc_tea.h"
#include "net/net_services.h"
#include "session/race.h"
#include "tests/fuzz/fuzz_support.h"

using namespace qov;

namespace {

Race& TheRace() {
  static std::unique_ptr<Race> race;
  if (!race) {
    Crc32MakeTable();
    race = std::make_unique<Race>();
    for (int i = 0; i < 4; ++i) {
      PlayerInfo info;
      snprintf(info.name, sizeof info.name, "Driver %d", i);
      info.playerId = static_cast<uint8_t>(i + 1);
      info.connection = static_cast<uint8_t>(i);
      race->AddPlayer(info, TRUSTED_SENDER);
    }
  }
  return *race;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Race& race = TheRace();
  if (size < 1) return 0;
  const int sender = data[0] % 5;
  uint8_t before[RACE_MAX_PLAYERS][CarData::SIZE];
  for (int i = 0; i < race.playerCount; ++i) race.players[i].carData.Pack(before[i]);
  RacePlayer* p = race.ReceiveCarDataPacket(data + 1, size - 1, sender);
  for (int i = 0; i < race.playerCount; ++i) {
    RacePlayer& q = race.players[i];
    uint8_t now[CarData::SIZE];
    q.carData.Pack(now);
    if (&q != p) {
      QOV_FUZZ_CHECK(memcmp(now, before[i], sizeof now) == 0);
      continue;
    }
    QOV_FUZZ_CHECK(sender == HostConnectionId() || sender == q.info.connection);
    QOV_FUZZ_CHECK(memchr(q.carData.carName, 0, sizeof q.carData.carName));
    for (char c : q.carData.colours.name) QOV_FUZZ_CHECK(c != '/' && c != '\\' && c != ':');
    QOV_FUZZ_CHECK(q.carData.colours.name[0] != '.');
    CarSetup held = q.carData.setup;
    held.Validate();
    QOV_FUZZ_CHECK(!CarSetup::Differs(held, q.carData.setup));
    QOV_FUZZ_CHECK(std::isfinite(q.carData.setup.brakeTorque));
  }
  return 0;
}
