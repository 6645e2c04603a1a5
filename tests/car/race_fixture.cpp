#include "tests/car/race_fixture.h"

#include <cstring>

#include "core/config.h"
#include "core/main_loop.h"
#include "core/pending_steps.h"
#include "net/net_services.h"
#include "sound/effects.h"
#include "ui/message_lines.h"
#include "world/world.h"

namespace qov::testing {

std::vector<SentPacket> RaceCarTest::sent;
std::vector<int> RaceCarTest::sounds;

void RaceCarTest::SetUp() {
  SampleCarTest::SetUp();
  car = Load("VZA");
  ASSERT_TRUE(car);
  // New tyres, whatever the load left.
  for (Wheel& w : car->wheels) w.ResetTemperatures(car->SpecOf(w), false);
  sent.clear();
  sounds.clear();
  RacePlayer p;
  p.car = car.get();
  p.id = 7;
  snprintf(p.name, sizeof p.name, "^1Kim");
  race.players.push_back(p);
  SetCarRaceForTesting(&race);
  worldRace.laps = 5;
  worldRace.sessionRunning = true;
  SetWorldRaceForTesting(&worldRace);
  world.highestCheckpoint = 4;
  world.pitPlaces[0] = &pitBox;
  CurrentWorld = &world;
  SetGamePacketObserverForTesting([](bool toHost, const uint8_t* data, size_t length) {
    sent.push_back({toHost ? -3 : -2, std::vector<uint8_t>(data, data + length)});
  });
  SetControlPacketObserverForTesting([](int connection, const uint8_t* data, size_t length) {
    sent.push_back({connection, std::vector<uint8_t>(data, data + length)});
  });
  SetPlaySoundObserverForTesting([](int sample, float, float) { sounds.push_back(sample); });
  MultiplayerGameOn = 0;
  LessonPhase = 0;
}

void RaceCarTest::TearDown() {
  SetGamePacketObserverForTesting(nullptr);
  SetControlPacketObserverForTesting(nullptr);
  SetPlaySoundObserverForTesting(nullptr);
  SetCarRaceForTesting(nullptr);
  SetWorldRaceForTesting(nullptr);
  MultiplayerGameOn = 0;
  world.pitPlaces[0] = nullptr;
  CurrentWorld = nullptr;
  car.reset();
  SampleCarTest::TearDown();
}

std::vector<SentPacket> RaceCarTest::PacketsOfType(int type) const {
  std::vector<SentPacket> out;
  for (const SentPacket& p : sent) {
    if (!p.bytes.empty() && p.bytes[0] == type) out.push_back(p);
  }
  return out;
}

std::vector<std::string> RaceCarTest::Lines() {
  std::vector<std::string> out;
  for (int i = 0; i < MessageLines.count; ++i) out.emplace_back(MessageLines.lines[i].text);
  return out;
}

bool RaceCarTest::Shown(const std::string& text) {
  for (const std::string& line : Lines()) {
    if (line.find(text) != std::string::npos) return true;
  }
  return false;
}

}  // namespace qov::testing
