// A sample car in a race: one player (id 7, a local human, "^1Kim")
// drives it, and the game packets, control packets and sounds it sends are
// collected. A small world with three timing check points and one pit box
// is current.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "session/race.h"
#include "tests/car/car_fixture.h"
#include "world/figure_area.h"
#include "world/track_world.h"

namespace qov::testing {

struct SentPacket {
  int to;  // -2 queued for every user, -3 to the host, else a connection (-1 every connection)
  std::vector<uint8_t> bytes;
};

class RaceCarTest : public SampleCarTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  RacePlayer& Player() { return race->players[0]; }
  // Adds a player with a bare car of its own.
  RacePlayer& AddPlayer(const char* name, int id, int connection, int kind);
  // The packets of one type, in the order sent.
  std::vector<SentPacket> PacketsOfType(int type) const;
  // The live message lines.
  static std::vector<std::string> Lines();
  static bool Shown(const std::string& text);

  std::unique_ptr<Race> race;
  Car* car = nullptr;  // the player's, owned by the race
  TrackWorld world;
  AreaObject pitBox{0, 0};  // the world's one pit box, at the origin
  static std::vector<SentPacket> sent;
  static std::vector<int> sounds;
};

}  // namespace qov::testing
