/*
 * Checks that a race setup file fills the race it is loaded into, that a saved one reads back to
 * the same bytes, and what a refused file leaves behind. SetupFields holds the values of a valid
 * file; a test changes the few it is about, SetupFile turns them into bytes, Write stores them and
 * Load reads them into the fixture's race. The outcome is then judged by the return value, the
 * text TakeBox gives and the race's own fields. Loading depends on shared globals: CurrentWorld
 * supplies the track to compare with, and CurrentRace is kept on the race being filled.
 */
#include "session/race_setup_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/data_file.h"
#include "core/player_profile.h"
#include "tests/session/replay_fixture.h"
#include "tests/support/temp_dir.h"
#include "world/world.h"

namespace qov {
namespace {

using testing::Bytes;
using testing::PlayerBlockBytes;
using testing::PlainSetupBytes;

// Write uses the same path with forward slashes, so the two must be changed together. The messages
// quote this spelling, backslashes included.
const char PATH[] = "data\\misc\\cfg.voz";

// The body of a race setup file, written out by hand from its layout.
struct SetupFields {
  // `reserved` fills three bytes with rising values, 0x11, 0x12 and 0x13, so that a swapped or
  // skipped byte shows.
  int qualifying = 10, reserved = 0x11, laps = 7, skill = 3, wind = 2, hotLap = 0;
  const char* track = "dq1";  // the loaded track, in other letters
  int config = 2, reversed = 1, lighting = 1, count = 2, selected = 1, format = 6;
  // Kept apart from `count`, so a file can announce more players than it holds.
  int blocks = 2;  // written after the header
};

// 250 is the version that loads; the tests refuse 249 and 251 with different messages.
std::vector<uint8_t> SetupFile(const SetupFields& f, int version = 250) {
  Bytes b;
  b.U8(f.qualifying).U8(f.reserved).U8(f.reserved + 1).U8(f.reserved + 2).U8(f.laps).U8(f.skill);
  b.U8(f.wind).U8(f.hotLap).Text(f.track, 32);
  // The two zero bytes after `selected` bring the block format to the last of the 48 body bytes,
  // byte 55 of the file after the 8-byte header.
  b.U8(f.config).U8(f.reversed).U8(f.lighting).U8(f.count).U8(f.selected).U16(0).U8(f.format);
  for (int i = 0; i < f.blocks; ++i) {
    // Only the first block is a local driver, the kind whose name is replaced on loading.
    b.Append(PlayerBlockBytes(i == 0 ? "Saved Local" : "Bot", i == 0 ? 0 : 2, 30 + i, "ROAD-VZA", PlainSetupBytes(),
                              "white"));
  }
  return testing::HeaderBytes("QOVGSC", version, b.data);
}

class RaceSetupFileTest : public testing::ReplayTest {
 protected:
  void Write(const std::vector<uint8_t>& bytes) { testing::WriteFileBytes("data/misc/cfg.voz", bytes); }
  // Gives 1 for a loaded file and 0 for a refused or absent one; only the box tells those two
  // apart.
  int Load() { return LoadRaceSetup(*race, PATH, &owner); }
  // A race with a grid of its own, to see what a refused file leaves.
  void GiveRaceAGrid() {
    // Laps 44 and wind 0 differ from the file's 7 and 2, so a setting taken from a refused file
    // would show.
    race->laps = 44;
    race->wind = 0;
    strcpy(race->trackName, "DQ1");
    Add("Old One", 2, 5);
    race->selectedPlayer = 0;
  }
};

TEST_F(RaceSetupFileTest, AFileWrittenByHandFillsTheRaceAndItsGrid) {
  Write(SetupFile({}));
  ASSERT_EQ(Load(), 1);
  EXPECT_EQ(TakeBox(), "");
  EXPECT_EQ(race->qualifyingMinutes, 10);
  EXPECT_EQ(race->reservedSettings[0], 0x11);
  EXPECT_EQ(race->reservedSettings[2], 0x13);
  EXPECT_EQ(race->laps, 7);
  EXPECT_EQ(race->skillLevel, 3);
  EXPECT_EQ(race->wind, 2);
  // The track is matched without regard to case, but the race keeps the file's spelling.
  EXPECT_STREQ(race->trackName, "dq1");
  EXPECT_EQ(race->configuration, 2);
  EXPECT_EQ(race->reversed, 1);
  EXPECT_EQ(race->lighting, 1);
  EXPECT_EQ(race->playerCount, 2);
  EXPECT_EQ(race->selectedPlayer, 1);
  EXPECT_EQ(race->carsLoaded, 1);
  // Loading also switches the world to the file's configuration.
  EXPECT_EQ(world->configIndex, 2);
  // The saved local driver comes back as the current profile's driver, in
  // its place.
  EXPECT_STREQ(race->players[0].info.name, "Profile Driver");
  EXPECT_EQ(race->players[0].info.kind, PLAYER_LOCAL);
  // Only the driver is exchanged: the id and the grid place are still those of the saved block.
  EXPECT_EQ(race->players[0].info.playerId, 30);
  EXPECT_EQ(race->players[0].info.gridPlace, 7);
  EXPECT_STREQ(race->players[1].info.name, "Bot");
  EXPECT_EQ(race->players[1].info.fuelPit, 40);
  EXPECT_STREQ(race->players[1].carData.carName, "ROAD-VZA");
  EXPECT_STREQ(race->players[1].carData.colours.name, "white");
}

TEST_F(RaceSetupFileTest, SavedSetupsReadBackToTheSameBytes) {
  race->qualifyingMinutes = 15;
  race->laps = 150;
  race->hotLapMode = 1;
  strcpy(race->trackName, "DQ1");
  race->configuration = 3;
  race->lighting = 1;
  Add("Ann", 2, 1);
  // One changed colour channel makes the comparison cover the colours inside a player's block too.
  Add("Bob", 2, 2).carData.colours.colours[2].green = 99;
  race->selectedPlayer = 1;
  ASSERT_TRUE(SaveRaceSetup(*race, PATH, &owner));
  std::vector<uint8_t> first = testing::ReadFileBytes("data/misc/cfg.voz");
  // 8 header bytes and 48 of settings, then 260 for each of the two players: 576 in all.
  ASSERT_EQ(first.size(), 56u + 2 * 260);
  // The length is given because the text holds a zero byte; 0xFA is version 250.
  EXPECT_EQ(std::string(first.begin(), first.begin() + 8), std::string("QOVGSC\0\xFA", 8));
  EXPECT_EQ(first[55], 6);

  Race other;
  CurrentRace = &other;
  ASSERT_EQ(LoadRaceSetup(other, PATH, &owner), 1);
  ASSERT_TRUE(SaveRaceSetup(other, PATH, &owner));
  EXPECT_EQ(testing::ReadFileBytes("data/misc/cfg.voz"), first);
  // `other` ends with this test, so the global must not go on pointing at it.
  CurrentRace = race.get();
}

TEST_F(RaceSetupFileTest, EachRefusalSaysWhyAndLeavesTheGrid) {
  // Each row spoils one value of a file that otherwise loads. Configurations 0 and 4 lie just
  // outside the range, while 2 and 3 load in the tests above.
  struct Row {
    const char* what;
    SetupFields fields;
    int version;
    const char* box;
  } rows[] = {
      {"old version", {}, 249, "Race load : wrong version"},
      {"other track", {.track = "DQ2"}, 250, "Race load : wrong track"},
      {"configuration 0", {.config = 0}, 250, "Race load : config oob"},
      {"configuration beyond", {.config = 4}, 250, "Race load : config oob"},
      {"reversed 2", {.reversed = 2}, 250, "Corrupted file"},
      {"lighting = scheme count", {.lighting = 2}, 250, "Race load : lighting oob"},
      {"block format 5", {.format = 5}, 250, "Race load : wrong version"},
  };
  for (const Row& row : rows) {
    // A new race for each row keeps one refusal from hiding the effect of another. CurrentRace has
    // to follow, since the assignment destroys the race it pointed to.
    race = std::make_unique<Race>();
    CurrentRace = race.get();
    GiveRaceAGrid();
    Write(SetupFile(row.fields, row.version));
    EXPECT_EQ(Load(), 0) << row.what;
    EXPECT_EQ(TakeBox(), row.box) << row.what;
    EXPECT_EQ(race->playerCount, 1) << row.what;
    EXPECT_STREQ(race->players[0].info.name, "Old One") << row.what;
  }
}

TEST_F(RaceSetupFileTest, AFileOfAnotherTrackChangesNoSetting) {
  GiveRaceAGrid();
  Write(SetupFile({.track = "DQ2"}));
  EXPECT_EQ(Load(), 0);
  EXPECT_EQ(TakeBox(), "Race load : wrong track");
  EXPECT_EQ(race->laps, 44);
  EXPECT_EQ(race->wind, 0);
  // Still a new race's 0, not the file's 10: the track is compared before any of these settings is
  // taken.
  EXPECT_EQ(race->qualifyingMinutes, 0);
  EXPECT_STREQ(race->trackName, "DQ1");
}

TEST_F(RaceSetupFileTest, WithoutAWorldThereIsNoTrack) {
  CurrentWorld = nullptr;
  Write(SetupFile({}));
  EXPECT_EQ(Load(), 0);
  EXPECT_EQ(TakeBox(), "Race load : no track");
}

TEST_F(RaceSetupFileTest, CountsBeyondTheTwentyFourSlotsAndTheRowsRead) {
  // 255 players announced, 3 written: the three are read, the file is
  // called corrupted and no slot beyond the table is touched.
  Write(SetupFile({.count = 255, .selected = 1, .blocks = 3}));
  EXPECT_EQ(Load(), 0);
  EXPECT_EQ(TakeBox(), "Corrupted file");
  // Unlike the refusals above, this failure comes while the blocks are being read, so the players
  // already read stay in the race.
  EXPECT_EQ(race->playerCount, 3);
  EXPECT_EQ(race->selectedPlayer, 1);

  // A selected row beyond the players read selects none.
  race = std::make_unique<Race>();
  CurrentRace = race.get();
  // Both announced blocks are present, so the selected row is the only value out of range and the
  // load still succeeds.
  Write(SetupFile({.count = 2, .selected = 200}));
  EXPECT_EQ(Load(), 1);
  EXPECT_EQ(race->selectedPlayer, -1);
}

TEST_F(RaceSetupFileTest, NoFileDoesNothingAndALaterVersionIsNamed) {
  GiveRaceAGrid();
  // Nothing has been written yet: a missing file gives 0 without a message, and the grid stays.
  EXPECT_EQ(Load(), 0);
  EXPECT_EQ(TakeBox(), "");
  EXPECT_EQ(race->playerCount, 1);
  Write(SetupFile({}, 251));
  EXPECT_EQ(Load(), 0);
  EXPECT_EQ(TakeBox(), "File was created by a later version : data\\misc\\cfg.voz");
}

TEST_F(RaceSetupFileTest, AFileThatCannotBeCreatedIsNamed) {
  // The folder does not exist, so the file cannot be created; the message repeats the path as it
  // was passed.
  EXPECT_FALSE(SaveRaceSetup(*race, "nowhere\\cfg.voz", &owner));
  EXPECT_EQ(TakeBox(), "Could not create file : nowhere\\cfg.voz");
}

}  // namespace
}  // namespace qov
