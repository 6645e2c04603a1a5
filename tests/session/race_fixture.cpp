/*
 * Makes a fresh race current for each test and puts the globals around it into a known state, from
 * the message lines to the multiplayer flags. Sounds asked for are noted in a list shared by the
 * tests, which SetUp empties, and then passed on to the usual player. TearDown takes the race and
 * the sound recorder away again.
 */
#include "tests/session/race_fixture.h"
#include "tests/support/net_watch.h"

#include <cstring>

#include "car/car.h"
#include "core/crc_tea.h"
#include "graphics/colours.h"
#include "karvo/karvo.h"
#include "net/net_services.h"
#include "session/game_session.h"
#include "sound/effects.h"
#include "ui/message_lines.h"
#include "ui/text_table.h"
#include "world/world.h"

namespace qov::testing {

namespace {
std::vector<int> sounds;
void RecordSound(int sample, float left, float right) {
  sounds.push_back(sample);
  StartEffectVoice(sample, left, right);
}
}  // namespace

uint32_t DividedBits(uint32_t reg, const std::vector<uint8_t>& bytes) {
  for (uint8_t b : bytes) {
    for (int bit = 7; bit >= 0; --bit) {
      // The leaving bit is read before the shift drops it: register 0x80000000 with a zero bit
      // shifts to 0 and then becomes 0x04C11DB7.
      uint32_t top = reg >> 31;
      reg = reg << 1 | ((b >> bit) & 1u);
      if (top) reg ^= 0x04C11DB7u;
    }
  }
  return reg;
}

void RaceTest::SetUp() {
  Crc32MakeTable();
  InitTextColours();
  ResetTexts();
  ResetMessageLines();
  sounds.clear();
  UseEffectPlayer(RecordSound);
  MultiplayerGameOn = 0;
  MultiplayerHost = 0;
  OwnConnectionId = 0;
  RacePlayerLimit = 12;
  HostFlags = 0;
  NetworkFrame = 0;
  SessionState = 2;
  RaceKind = 1;
  LayoutStartSet = 0;
  race = std::make_unique<Race>();
  CurrentRace = race.get();
}

void RaceTest::TearDown() {
  // The global is cleared before the race it points to is destroyed, so it does not dangle.
  CurrentRace = nullptr;
  race.reset();
  UseEffectPlayer(StartEffectVoice);
  testing::UseTestUsers(nullptr, nullptr, 0);
  Karvo::Close();
  MultiplayerGameOn = 0;
  MultiplayerHost = 0;
  SessionState = 1;
  RaceKind = 0;
  LayoutStartSet = 0;
}

PlayerInfo Info(const char* name, int connection, int kind, int id) {
  PlayerInfo info;
  strncpy(info.name, name, sizeof info.name - 1);
  info.connection = static_cast<uint8_t>(connection);
  info.kind = static_cast<uint8_t>(kind);
  info.playerId = static_cast<uint8_t>(id);
  return info;
}

RacePlayer& RaceTest::AddWithCar(const char* name, int connection, int kind, int id) {
  RacePlayer* p = race->AddPlayer(Info(name, connection, kind, id), TRUSTED_SENDER);
  EXPECT_NE(p, nullptr);
  // Race code that reaches for the player's car then finds one, though nothing beyond its default
  // state is set.
  p->car = std::make_unique<Car>();
  return *p;
}

std::vector<std::string> RaceTest::Lines() {
  std::vector<std::string> lines;
  for (int i = 0; i < MessageLines.count; ++i) lines.emplace_back(MessageLines.lines[i].text);
  return lines;
}

std::vector<int>& RaceTest::Sounds() { return sounds; }

}  // namespace qov::testing
