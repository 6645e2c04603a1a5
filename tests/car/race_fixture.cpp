#include "tests/car/race_fixture.h"

#include <cstring>

#include "core/config.h"
#include "core/main_loop.h"
#include "core/pending_steps.h"
#include "net/net_services.h"
#include "session/game_session.h"
#include "sound/effects.h"
#include "ui/message_lines.h"
#include "world/world.h"

namespace qov::testing {

std::vector<SentPacket> RaceCarTest::sent;
std::vector<int> RaceCarTest::sounds;

void RaceCarTest::SetUp() {
  SampleCarTest::SetUp();
  std::unique_ptr<Car> loaded = Load("VZA");
  ASSERT_TRUE(loaded);
  car = loaded.get();
  // New tyres, whatever the load left.
  for (Wheel& w : car->wheels) w.ResetTemperatures(car->SpecOf(w), false);
  sent.clear();
  sounds.clear();
  PlayerInfo info;
  info.playerId = 7;
  // The pit strategy's defaults.
  info.fuelStart = 50;
  info.fuelPit = 50;
  info.tyreLimit = 30;
  snprintf(info.name, sizeof info.name, "^1Kim");
  RacePlayer* p = race.AddPlayer(info, TRUSTED_SENDER);
  ASSERT_NE(p, nullptr);
  p->car = std::move(loaded);
  RaceKind = 1;
  CurrentRace = &race;
  SetCarSessionForTesting(&session);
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
  SetCarSessionForTesting(nullptr);
  CurrentRace = nullptr;
  RaceKind = 0;
  SetWorldRaceForTesting(nullptr);
  MultiplayerGameOn = 0;
  world.pitPlaces[0] = nullptr;
  CurrentWorld = nullptr;
  race.FreePlayerObjects();
  carWithoutPlayer.reset();
  car = nullptr;
  SampleCarTest::TearDown();
}

void RaceCarTest::TakeCarFromRace() {
  carWithoutPlayer = std::move(race.players[0].car);
  race.RemovePlayer(0);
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
