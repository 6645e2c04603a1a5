/*
 * Puts a loaded sample car under a local player in a current race and world, and collects what the
 * car sends and plays. SetUp installs watchers that append to two vectors; a test then drives the
 * car and reads the results through PacketsOfType, Lines and Shown. The vectors are static because
 * the watchers are lambdas without captures and cannot reach the fixture object. They therefore
 * outlive a test, and SetUp must clear them. TearDown unhooks the watchers and resets the globals
 * before the base class cleans up.
 */
#include "tests/car/race_fixture.h"

#include <cstring>

#include "core/frame_clock.h"
#include "net/net_services.h"
#include "session/game_session.h"
#include "sound/effects.h"
#include "tests/support/net_watch.h"
#include "tests/support/session_view_stand_in.h"
#include "ui/message_lines.h"
#include "world/world.h"

namespace qov::testing {

std::vector<SentPacket> RaceCarTest::sent;
std::vector<int> RaceCarTest::sounds;

RacePlayer& RaceCarTest::AddPlayer(const char* name, int id, int connection, int kind) {
  PlayerInfo info;
  snprintf(info.name, sizeof info.name, "%s", name);
  info.playerId = static_cast<uint8_t>(id);
  info.connection = static_cast<uint8_t>(connection);
  info.kind = static_cast<uint8_t>(kind);
  info.fuelPit = 50;
  info.tyreLimit = 30;
  RacePlayer* p = race->AddPlayer(info, TRUSTED_SENDER);
  EXPECT_TRUE(p);
  // An empty car, so the player has one at once; SetUp replaces it with the loaded sample.
  p->car = std::make_unique<Car>();
  return *p;
}

void RaceCarTest::SetUp() {
  SampleCarTest::SetUp();
  sent.clear();
  sounds.clear();
  MultiplayerGameOn = 0;
  OwnConnectionId = 0;
  LessonPhase = 0;
  RaceKind = 1;
  LayoutStartSet = 0;
  AutoKickActive = 0;
  race = std::make_unique<Race>();
  race->laps = 5;
  CurrentRace = race.get();
  RacePlayer& p = AddPlayer("^1Kim", 7, 0, PLAYER_LOCAL);
  p.car = Load("VZA");
  ASSERT_TRUE(p.car);
  car = p.car.get();
  // New tyres, whatever the load left.
  for (Wheel& w : car->wheels) w.ResetTemperatures(car->SpecOf(w), false);
  world.highestCheckpoint = 4;
  world.pitPlaces[0] = &pitBox;
  CurrentWorld = &world;
  testing::WatchGamePackets([](bool toHost, const uint8_t* data, size_t length) {
    // Game packets come with a direction only, so it is coded as -3 or -2 in the field where
    // control packets put their connection.
    sent.push_back({toHost ? -3 : -2, std::vector<uint8_t>(data, data + length)});
  });
  testing::WatchControlPackets([](int connection, const uint8_t* data, size_t length) {
    sent.push_back({connection, std::vector<uint8_t>(data, data + length)});
  });
  UseEffectPlayer([](int sample, float left, float right) {
    sounds.push_back(sample);
    // The effect is still started after it is noted, so voices behave as they do without the
    // watcher.
    StartEffectVoice(sample, left, right);
  });
}

void RaceCarTest::TearDown() {
  testing::WatchGamePackets(nullptr);
  testing::WatchControlPackets(nullptr);
  UseEffectPlayer(StartEffectVoice);
  UseSessionViewStandIn(nullptr);
  testing::UseTestUsers(nullptr, nullptr, 0);
  MultiplayerGameOn = 0;
  RaceKind = 0;
  LayoutStartSet = 0;
  AutoKickActive = 0;
  CurrentRace = nullptr;
  // A plain pointer to a car the player owns: cleared before the race and its players go.
  car = nullptr;
  race.reset();
  world.pitPlaces[0] = nullptr;
  CurrentWorld = nullptr;
  SampleCarTest::TearDown();
}

std::vector<SentPacket> RaceCarTest::PacketsOfType(int type) const {
  std::vector<SentPacket> out;
  for (const SentPacket& p : sent) {
    // The type is the first byte, so an empty packet has none and must be passed over before the
    // index.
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
