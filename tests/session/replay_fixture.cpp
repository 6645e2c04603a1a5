/*
 * Puts the game's globals into a known state before each test, detaches them afterwards, and
 * builds player block and set-up bytes. A test reaches a bare world and race through CurrentWorld
 * and CurrentRace while the fixture keeps ownership of both. It adds players with Add and reads
 * what the game reported through TakeBox and Lines.
 */
#include "tests/session/replay_fixture.h"

#include <cstring>

#include "car/car_setup.h"
#include "core/config.h"
#include "core/crc_tea.h"
#include "core/player_profile.h"
#include "session/game_session.h"
#include "graphics/colours.h"
#include "net/net_services.h"
#include "platform/files.h"
#include "ui/message_lines.h"
#include "ui/popups.h"
#include "ui/text_table.h"
#include "world/world.h"
#include "world/world_links.h"

namespace qov::testing {

namespace {
Screen* KeepFrame(Screen* s) { return s->alive ? s : nullptr; }
}  // namespace

void ReplayTest::SetUp() {
  Crc32MakeTable();
  InitTextColours();
  ResetTexts();
  ResetMessageLines();
  ResetPopups();
  ClearMissingSkins();
  Screen::Init(&owner, nullptr, KeepFrame, Screen::DefaultEvent, nullptr, 0);
  for (const char* folder : {"data/misc", "data/spr", "data/mpr", "data/skins", "data/layout"}) {
    ASSERT_TRUE(MakeDirectories(folder));
  }
  MultiplayerGameOn = 0;
  OwnConnectionId = 0;
  LayoutStartSet = 0;
  LayoutSource = 0;
  SetWorldRaceLength(0);
  SessionState = 1;
  RaceKind = 0;
  snprintf(MapName, sizeof MapName, "%s", "DQ1");
  memset(&PlayerProfile.name, 0, sizeof PlayerProfile.name);
  strcpy(PlayerProfile.name.name, "Profile Driver");
  world = std::make_unique<TrackWorld>();
  world->configCount = 3;
  world->configs.resize(3);
  world->lightSchemeCount = 2;
  world->lightSchemes.resize(2);
  CurrentWorld = world.get();
  race = std::make_unique<Race>();
  CurrentRace = race.get();
}

// The globals are cleared before the objects they point at are freed. CurrentWorld is cleared on
// condition, since a test may have put another world there, which is not this fixture's to drop.
void ReplayTest::TearDown() {
  ResetPopups();
  CurrentRace = nullptr;
  race.reset();
  if (CurrentWorld == world.get()) CurrentWorld = nullptr;
  world.reset();
  ClearMissingSkins();
  LayoutStartSet = 0;
}

// The text is copied before the popups are reset, and the owner's child is cleared, so a second
// call gives "" until another box opens.
std::string ReplayTest::TakeBox() {
  if (owner.child != &MessageBoxPopup.screen) return "";
  std::string text = MessageBoxPopup.text;
  ResetPopups();
  owner.child = nullptr;
  return text;
}

std::vector<std::string> ReplayTest::Lines() {
  std::vector<std::string> lines;
  for (int i = 0; i < MessageLines.count; ++i) lines.emplace_back(MessageLines.lines[i].text);
  return lines;
}

RacePlayer& ReplayTest::Add(const char* name, int kind, int id) {
  PlayerInfo info;
  strncpy(info.name, name, sizeof info.name - 1);
  info.kind = static_cast<uint8_t>(kind);
  info.playerId = static_cast<uint8_t>(id);
  RacePlayer* p = race->AddPlayer(info, TRUSTED_SENDER);
  EXPECT_NE(p, nullptr);
  snprintf(p->carData.carName, sizeof p->carData.carName, "%s", "ROAD-VZA");
  return *p;
}

Bytes PlayerBlockBytes(const char* name, int kind, int id, const char* car, const std::vector<uint8_t>& setup,
                       const char* colours) {
  Bytes b;
  b.Text(name, 24).Text("PLATE123", 8);
  b.U8(0).U8(kind).U16(0x0203).U8(4).U8(id).U8(7).U8(0);
  b.Text("HELMSKIN", 16);
  b.U8(50).U8(40).U8(30).U8(2);
  b.Text(car, 32);
  // Exactly 120 bytes go out whatever the length of `setup`: a shorter one is padded, a longer one
  // cut. That keeps the colour name at offset 212 and the eight colours at 228.
  for (size_t i = 0; i < 120; ++i) b.U8(i < setup.size() ? setup[i] : 0);
  b.Text(colours, 16);
  for (int k = 0; k < 8; ++k) b.U8(20 + k).U8(30 + k).U8(40 + k).U8(k);
  return b;
}

std::vector<uint8_t> PlainSetupBytes() {
  CarSetup setup;
  setup.Validate();
  std::vector<uint8_t> bytes(CAR_SETUP_SIZE);
  setup.Pack(bytes.data());
  return bytes;
}

}  // namespace qov::testing
