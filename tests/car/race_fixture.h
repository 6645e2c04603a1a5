// A sample car in a race: one player (id 7, a local human) drives it, the
// world's test race answers for the race step, laps and ZNOP, and
// the game packets, control packets and sounds it sends are collected. A
// small world with three timing check points and one pit box is current.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "car/race_player_services.h"
#include "tests/car/car_fixture.h"
#include "world/figure_area.h"
#include "world/track_world.h"
#include "world/world_links.h"

namespace qov::testing {

struct SentPacket {
  int to;  // -2 queued for every user, -3 to the host, else a connection (-1 every connection)
  std::vector<uint8_t> bytes;
};

class RaceCarTest : public SampleCarTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  RacePlayer& Player() { return race.players[0]; }
  // The car goes on without its player: the player leaves the race and the
  // fixture keeps the car.
  void TakeCarFromRace();
  // The packets of one type, in the order sent.
  std::vector<SentPacket> PacketsOfType(int type) const;
  // The live message lines.
  static std::vector<std::string> Lines();
  static bool Shown(const std::string& text);

  Race race;
  Car* car = nullptr;  // the player's
  std::unique_ptr<Car> carWithoutPlayer;
  CarSessionForTesting session;
  WorldRaceForTesting worldRace;
  TrackWorld world;
  AreaObject pitBox{0, 0};  // the world's one pit box, at the origin
  static std::vector<SentPacket> sent;
  static std::vector<int> sounds;
};

}  // namespace qov::testing
