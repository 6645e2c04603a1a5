/*
 * Takes .spr replays through their whole life against real files under data/spr: a race is
 * recorded step by step, the temporary file gets a name, and it is opened and played into a second
 * race. Recordings are compared with bytes or controls the tests kept, while files put together by
 * hand reach the refusals and the damaged records. Playback has a fixed order: open, read the race
 * set-up, give the players cars, then play the steps from 0 up.
 */
#include "session/replay_spr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "car/car.h"
#include "core/frame_clock.h"
#include "net/net_services.h"
#include "platform/files.h"
#include "session/game_session.h"
#include "session/replay_blocks.h"
#include "tests/session/replay_fixture.h"
#include "tests/support/temp_dir.h"
#include "ui/message_lines.h"
#include "world/world.h"

namespace qov {
namespace {

using testing::Bytes;

// Where the records of a one-player replay without layout objects begin:
// the header, the player section of one player, the empty layout body.
constexpr size_t RECORDS_ONE_PLAYER = 192 + (8 + 960 + 8 + 12 + 260) + 4;

class SprTest : public testing::ReplayTest {
 protected:
  void SetUp() override {
    ReplayTest::SetUp();
    strcpy(world->trackCode, "DQ");
    world->configIndex = 1;
    strcpy(race->trackName, "DQ1");
    race->configuration = 1;
    race->laps = 3;
    race->wind = 2;
  }
  void TearDown() override {
    CloseSpReplay();
    ReplayTest::TearDown();
  }

  // The controls start cleared, so a recording holds no change for step 0 unless the test's drive
  // makes one. The car name is the one whose code, VZA, shows up in the default replay names.
  RacePlayer& AddDriver(const char* name, int kind, int id) {
    RacePlayer& p = Add(name, kind, id);
    strcpy(p.carData.carName, "TOVIN GTI");
    p.car = std::make_unique<Car>();
    p.car->controls.Clear();
    return p;
  }

  // Records steps 0..last of the race; `drive` sets the cars' controls of a
  // step before it is recorded.
  template <typename Drive>
  void Record(int last, Drive drive) {
    StartSpRecording();
    ASSERT_TRUE(IsSprRecording());
    for (int step = 0; step <= last; ++step) {
      // The counter is set before the recording, since checks fall on its multiples of 256.
      // RecordSprStep comes before KeepSprControls because a step is written as its difference
      // from the controls kept before.
      race->stepCounter = static_cast<uint32_t>(step);
      drive(step);
      RecordSprStep(*race);
      KeepSprControls(*race);
    }
    CloseSpReplay();
  }

  // A race's recording kept as data\spr\<name>.spr, opened for playback
  // into a new race.
  void Replay(const char* name) {
    ASSERT_TRUE(RenameTempSpr(name));
    // Opening leaves CurrentRace on a race of the replay's own and reading the set-up fills it, so
    // `played` takes it over once neither has raised a box. After a refusal CurrentRace is `race`
    // again, which must not get a second owner.
    OpenSpReplay(&owner, name, 1);
    ASSERT_EQ(TakeBox(), "");
    ASSERT_TRUE(IsSprOpenForPlayback());
    ASSERT_NE(CurrentRace, race.get());
    ReadSprRaceSetup(&owner);
    ASSERT_EQ(TakeBox(), "");
    played.reset(CurrentRace);
  }

  std::unique_ptr<Race> played;
};

// A 254 record of a player's changed controls: {n, index, value} first.
Bytes ControlsRecord(int step, int player, std::vector<std::pair<int, int>> changes) {
  Bytes b;
  b.U16(step).U8(254).U8(player);
  // The first change carries the count; the others have 0 in that byte. Two changes give 4 bytes
  // of record head and 2 * 4 of changes, 12 in all.
  for (size_t i = 0; i < changes.size(); ++i) {
    b.U8(i == 0 ? static_cast<int>(changes.size()) : 0).U8(changes[i].first).U16(changes[i].second);
  }
  return b;
}

TEST_F(SprTest, TheGoldenReplayHoldsOnlyWhatChangedAndAChecksEvery256Steps) {
  AddDriver("^1Ann", PLAYER_LOCAL, 3);
  // These 601 steps give three checks, at 0, 256 and 512, and two control records. Throttle keeps
  // its value from step 10 on, so it is missing from the record of step 300, which lists just
  // steer and brake.
  Record(600, [&](int step) {
    Car& car = *race->players[0].car;
    if (step == 10) car.controls[CTL_THROTTLE] = 0xFFFF;
    if (step == 300) {
      car.controls[CTL_STEER] = 0x9000;
      car.controls[CTL_BRAKE] = 100;
    }
    // Setting the shared random value on each step fixes what the end of the recording draws from:
    // 4321 * 5 + 1 = 21606, the number expected in the first check word.
    SharedRandom = 4321;
  });
  std::vector<uint8_t> bytes = testing::ReadFileBytes("data/spr/temp_spr.spr");

  // The header: magic, format byte, settings, version text, track.
  Bytes head;
  head.Text("QOVSPR", 6).U8(0).U8(250).U8(6).U16(0).U8(0).U8(3).U8(race->skillLevel).U8(2).U8(0);
  head.Text("QOV 0.1", 16).Text("DQ1", 32);
  ASSERT_GT(bytes.size(), RECORDS_ONE_PLAYER);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 64), head.data);
  // The summary: the local player without colour codes, the car, the place
  // on the track and one player.
  Bytes summary;
  summary.Text("Ann", 32).Text("TOVIN GTI", 32).U8(1).U8(0).U8(0).U8(1);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 64, bytes.begin() + 132), summary.data);

  Bytes records;
  // The expected check values are worked out from the race after the recording. Nothing moves the
  // cars in between, so putting the step counter back is enough to get the value of that step.
  auto check = [&](int step) {
    race->stepCounter = static_cast<uint32_t>(step);
    records.U16(step).U8(252).U8(0).I32(static_cast<int32_t>(race->ConsistencyValue()));
  };
  check(0);
  records.Append(ControlsRecord(10, 0, {{CTL_THROTTLE, 0xFFFF}}));
  check(256);
  records.Append(ControlsRecord(300, 0, {{CTL_STEER, 0x9000}, {CTL_BRAKE, 100}}));
  check(512);
  records.U16(0).U8(255).U8(0);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + RECORDS_ONE_PLAYER, bytes.end()), records.data);
  // The layout body: no objects.
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + RECORDS_ONE_PLAYER - 4, bytes.begin() + RECORDS_ONE_PLAYER),
            std::vector<uint8_t>({0, 0, 0, 0}));
  // Check word 1 is the next shared random value once the recording ends.
  EXPECT_EQ(bytes[192] | bytes[193] << 8, (4321 * 5 + 1) % 65536);
}

TEST_F(SprTest, PlayedBackTheControlsComeBackStepByStepAndEveryCheckMatches) {
  AddDriver("Ann", PLAYER_LOCAL, 3).info.flags = 0x0203;
  AddDriver("Bot", PLAYER_LOCAL_AI, 4);
  race->startPlaces[1] = {0, 0, 0};
  world->startPositionCount = 2;  // the bare world's two places are both at 0
  std::vector<CarControls> recorded;
  Record(700, [&](int step) {
    for (int i = 0; i < 2; ++i) {
      Car& car = *race->players[i].car;
      // The cars steer by different amounts, so controls given to the wrong player would show: at
      // step 700 player 0 has 0x8000 + 100 and player 1 has 0x8000 + 200. Each value lasts 7
      // steps, so the replay must also carry controls over steps without a change.
      car.controls[CTL_STEER] = static_cast<uint16_t>(0x8000 + (step / 7) * (i + 1));
      if (step % 50 == 0) car.controls[CTL_GEAR] = static_cast<uint16_t>(step / 50 % 6);
      recorded.push_back(car.controls);
    }
  });
  Replay("played");
  ASSERT_EQ(played->playerCount, 2);
  EXPECT_STREQ(played->players[0].info.name, "Ann");
  EXPECT_STREQ(played->players[1].info.name, "Bot");
  // The set-ups were enciphered in the file and come back whole.
  EXPECT_EQ(CarSetup::Differs(played->players[0].carData.setup, race->players[0].carData.setup), 0);
  for (int i = 0; i < 2; ++i) played->players[i].car = std::make_unique<Car>();
  for (int step = 0; step <= 700; ++step) {
    played->stepCounter = static_cast<uint32_t>(step);
    PlaySprStep(static_cast<uint32_t>(step));
    for (int i = 0; i < 2; ++i) {
      // `recorded` has two entries a step, player 0 first, so player 1 at step 350 is entry 701.
      ASSERT_EQ(memcmp(played->players[i].car->controls.values, recorded[static_cast<size_t>(step * 2 + i)].values,
                       sizeof(CarControls)),
                0)
          << "step " << step << " player " << i;
    }
  }
  EXPECT_EQ(GetSprPlaybackState().mismatches, 0);
  EXPECT_TRUE(GetSprPlaybackState().ended);
}

TEST_F(SprTest, ACheckValueThatDiffersMarksTheReplayOutOfSync) {
  AddDriver("Ann", PLAYER_LOCAL, 3);
  Record(300, [](int) {});
  Replay("drift");
  played->players[0].car = std::make_unique<Car>();
  // A car away from its recorded place changes the consistency value, so the checks of steps 0 and
  // 256 both count as mismatches; the next, at 512, lies past the last step.
  played->players[0].car->position.x = 65536;  // not where the recording had it
  for (int step = 0; step <= 300; ++step) {
    played->stepCounter = static_cast<uint32_t>(step);
    PlaySprStep(static_cast<uint32_t>(step));
  }
  EXPECT_EQ(GetSprPlaybackState().mismatches, 2);
}

TEST_F(SprTest, KeptNamesGoOnWith2And3AndStopAt64Characters) {
  AddDriver("Ann", PLAYER_LOCAL, 3);
  for (const char* expected : {"Ann_DQ1_VZA", "Ann_DQ1_VZA_2", "Ann_DQ1_VZA_3"}) {
    Record(10, [](int) {});
    ASSERT_TRUE(SaveSpReplay());
    EXPECT_STREQ(LastSprName(), expected);
    EXPECT_TRUE(PathExists((std::string("data/spr/") + expected + ".spr").c_str()));
    EXPECT_EQ(Lines().back(), std::string("Saved SP replay - ") + expected);
  }
  EXPECT_FALSE(PathExists("data/spr/temp_spr.spr"));

  // The 63-character name is taken, and with _2 it would have 65 characters, past the limit. The
  // failure leaves the temporary file where it is; the rename to "abcd" uses it up, which is why
  // "again" finds nothing.
  const std::string long63(63, 'n');
  testing::WriteFileBytes("data/spr/" + long63 + ".spr", {1});
  Record(10, [](int) {});
  EXPECT_FALSE(RenameTempSpr(long63.c_str()));
  EXPECT_EQ(Lines().back(), "Could not rename SPR - Name is too long");
  EXPECT_TRUE(PathExists("data/spr/temp_spr.spr"));

  // What a file name cannot hold goes.
  EXPECT_TRUE(RenameTempSpr("a/b:c*d?"));
  EXPECT_STREQ(LastSprName(), "abcd");
  EXPECT_FALSE(RenameTempSpr("again"));
  EXPECT_EQ(Lines().back(), "Could not rename SPR - Not found");
}

TEST_F(SprTest, TheDefaultNameEndsWithTheBestValidHotLap) {
  AddDriver("^3Ann", PLAYER_LOCAL, 3);
  // Times are in hundredths of a second and the last split is the lap time: 6543 is 65.43 s, or 1
  // minute 5.43 s, written as 10543 with two digits for the seconds.
  race->bestValidLap = 2;
  race->bestValidSplitCount = 2;
  race->bestValidTimes[0] = 3000;
  race->bestValidTimes[1] = 6543;
  char name[128];
  DefaultSprName(name, sizeof name);
  EXPECT_STREQ(name, "Ann_DQ1_VZA_10543");
}

TEST_F(SprTest, HotLapTimesGoIntoTheSummaryAndTheKey) {
  race->hotLapMode = 1;
  AddDriver("Ann", PLAYER_LOCAL, 3);
  race->bestValidLap = 2;
  race->bestValidSplitCount = 3;
  race->bestValidTimes[0] = 3000;
  race->bestValidTimes[1] = 5000;
  race->bestValidTimes[2] = 6543;
  Record(20, [](int) {});
  std::vector<uint8_t> bytes = testing::ReadFileBytes("data/spr/temp_spr.spr");
  // Lap number, split count, then four bytes a time: minutes, seconds, hundredths and 0. 6543
  // gives 1, 5, 43, 0, and the unused fourth time is zero.
  Bytes times;
  times.U8(2).U8(3).U8(0).U8(30).U8(0).U8(0).U8(0).U8(50).U8(0).U8(0);
  times.U8(1).U8(5).U8(43).U8(0).I32(0);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 134, bytes.begin() + 152), times.data);
  Replay("hotlap");
  EXPECT_EQ(played->bestValidSplitCount, 3);
  EXPECT_EQ(played->bestValidTimes[2], 6543);
  EXPECT_EQ(CarSetup::Differs(played->players[0].carData.setup, race->players[0].carData.setup), 0);
}

TEST_F(SprTest, PeekGivesTheTrackOfAReadableReplay) {
  AddDriver("Ann", PLAYER_LOCAL, 3);
  race->configuration = 2;
  race->reversed = 1;
  race->lighting = 1;
  Record(5, [](int) {});
  ASSERT_TRUE(RenameTempSpr("peek"));
  char track[32];
  int lighting = -1, config = -1, reversed = -1;
  ASSERT_EQ(PeekSpReplay("peek", track, &lighting, &config, &reversed), 1);
  EXPECT_STREQ(track, "DQ1");
  EXPECT_EQ(config, 2);
  EXPECT_EQ(reversed, 1);
  EXPECT_EQ(lighting, 1);
  EXPECT_EQ(PeekSpReplay("missing", track, &lighting, &config, &reversed), 0);
}

// A replay file of one player written by hand: `format`, `players` and the
// records after the player section can be set.
std::vector<uint8_t> HandReplay(int version, int format, int players, const Bytes& records,
                                int32_t startX = 0) {
  // The player section has to start at byte 192: 8 bytes put in front by HeaderBytes, 8 of
  // settings, 48 of version and track text, 68 of summary and 60 of zeros add up to that.
  Bytes b;
  b.U8(format).U16(0).U8(0).U8(3).U8(1).U8(1).U8(0).Text("QOV 0.1", 16).Text("DQ1", 32);
  b.Text("Ann", 32).Text("TOVIN GTI", 32).U8(1).U8(0).U8(0).U8(players).U16(0).Text("", 18 + 8 + 32);
  b.I32(0).I32(0).Text("", 960).I32(0).I32(77);
  // Above 24 players nothing is written for them, so the row of 255 players tests the count on its
  // own.
  for (int i = 0; i < (players > 24 ? 0 : players); ++i) b.I32(startX).I32(0).I32(0);
  for (int i = 0; i < (players > 24 ? 0 : players); ++i) {
    b.Append(testing::PlayerBlockBytes("Ann", 0, 1, "TOVIN GTI", testing::PlainSetupBytes(), "red"));
  }
  b.U16(0).U8(0).U8(0);  // no layout objects
  b.Append(records);
  return testing::HeaderBytes("QOVSPR", version, b.data);
}

TEST_F(SprTest, VersionsAndCorruptedHeadersAreRefusedWithTheirBoxes) {
  struct Row {
    const char* what;
    int version, format, players;
    std::string box;
  } rows[] = {
      {"later format", 250, 7, 1, "Video was made with a later version"},
      {"older format", 250, 5, 1, "Obsolete video"},
      {"older version", 249, 6, 1, "Obsolete video"},
      {"later version", 251, 6, 1, "File was created by a later version : data\\spr\\hand.spr"},
      {"255 players", 250, 6, 255, "Corrupted file"},
  };
  // Format 6 with version 250 is the pair the other tests open, and each row moves one value away
  // from a readable file. The refusal comes from OpenSpReplay itself, before the set-up is read.
  for (const Row& row : rows) {
    testing::WriteFileBytes("data/spr/hand.spr", HandReplay(row.version, row.format, row.players, Bytes()));
    OpenSpReplay(&owner, "hand", 1);
    EXPECT_EQ(TakeBox(), row.box) << row.what;
    EXPECT_FALSE(IsSprOpenForPlayback()) << row.what;
    EXPECT_EQ(CurrentRace, race.get()) << row.what;  // the new race was freed again
  }
}

TEST_F(SprTest, StartPlacesThatAreNotTheTracksRefuseTheReplay) {
  // The file's place has x 65536 where the track has 0. Opening raises no box, since the places
  // are compared when ReadSprRaceSetup runs.
  testing::WriteFileBytes("data/spr/moved.spr", HandReplay(250, 6, 1, Bytes(), 65536));
  OpenSpReplay(&owner, "moved", 1);
  ASSERT_EQ(TakeBox(), "");
  ReadSprRaceSetup(&owner);
  EXPECT_EQ(TakeBox(), "Track start positions do not match");
  EXPECT_FALSE(IsSprOpenForPlayback());
  // Outside a session the replay's race goes with it.
  EXPECT_EQ(CurrentRace, race.get());

  testing::WriteFileBytes("data/spr/two.spr", HandReplay(250, 6, 2, Bytes()));
  OpenSpReplay(&owner, "two", 1);
  ASSERT_EQ(TakeBox(), "");
  ReadSprRaceSetup(&owner);
  EXPECT_EQ(TakeBox(), "Not enough start positions");
  EXPECT_EQ(CurrentRace, race.get());
}

TEST_F(SprTest, RecordsOfPlayersAndControlsThatDoNotExistArePassedOver) {
  Bytes records;
  // Index 200 is no control, yet the change after it in the same record still counts, so the brake
  // ends at 77. The record for player 99 is passed over and the replay goes on. Type 7 at step 1
  // does end it, so the 99 of step 2 never arrives.
  records.Append(ControlsRecord(0, 0, {{200, 0x1234}, {CTL_BRAKE, 77}}));
  records.Append(ControlsRecord(0, 99, {{CTL_BRAKE, 55}}));
  records.U16(1).U8(7).U8(0).I32(0);  // a type no program writes
  records.Append(ControlsRecord(2, 0, {{CTL_BRAKE, 99}}));
  testing::WriteFileBytes("data/spr/odd.spr", HandReplay(250, 6, 1, records));
  OpenSpReplay(&owner, "odd", 1);
  ReadSprRaceSetup(&owner);
  ASSERT_EQ(TakeBox(), "");
  played.reset(CurrentRace);
  played->players[0].car = std::make_unique<Car>();
  PlaySprStep(0);
  EXPECT_EQ(played->players[0].car->controls[CTL_BRAKE], 77);
  EXPECT_EQ(Lines().back(), "Corrupted file");
  EXPECT_FALSE(GetSprPlaybackState().ended);
  PlaySprStep(1);
  EXPECT_EQ(Lines().back(), "Unknown SPR packet type");
  EXPECT_TRUE(GetSprPlaybackState().ended);
  PlaySprStep(2);
  EXPECT_EQ(played->players[0].car->controls[CTL_BRAKE], 77);
}

// Records are written step by step with a check at every 256th: one whose
// step lies behind the play step, or further ahead than the next check, is
// damage. Waiting for it would hold the replay up to 65536 steps.
TEST_F(SprTest, ARecordOutOfStepIsPassedOverAndTheReplayPlaysOn) {
  struct Row {
    const char* what;
    int badStep;  // the damaged record's step, between records of steps 10 and 20
  } rows[] = {
      {"a step behind the one before (5 after 10)", 5},
      {"a step changed to 32768", 32768},
      {"one step past a check's reach", 10 + 257},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Cleared for each row, or the "Corrupted file" of the row before would satisfy the search
    // below.
    ResetMessageLines();
    Bytes records;
    records.Append(ControlsRecord(10, 0, {{CTL_BRAKE, 11}}));
    records.Append(ControlsRecord(row.badStep, 0, {{CTL_BRAKE, 66}}));
    records.Append(ControlsRecord(20, 0, {{CTL_BRAKE, 22}}));
    records.U16(0).U8(255).U8(0);
    testing::WriteFileBytes("data/spr/step.spr", HandReplay(250, 6, 1, records));
    OpenSpReplay(&owner, "step", 1);
    ReadSprRaceSetup(&owner);
    ASSERT_EQ(TakeBox(), "");
    played.reset(CurrentRace);
    played->players[0].car = std::make_unique<Car>();
    int step = 0;
    // Four records: the end comes at step 20, not after a wait of a
    // 16-bit wrap.
    for (; step < 600 && !GetSprPlaybackState().ended; ++step) {
      PlaySprStep(static_cast<uint32_t>(step));
      if (step == 10) {
        EXPECT_EQ(played->players[0].car->controls[CTL_BRAKE], 11);
      }
    }
    // The end record is met at step 20 and the loop counts once more before it stops, hence 21.
    EXPECT_EQ(step, 21);
    EXPECT_EQ(played->players[0].car->controls[CTL_BRAKE], 22);
    const std::vector<std::string> lines = Lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Corrupted file"), lines.end());
    // The replay is closed before its race is freed, and CurrentRace goes back to the fixture's
    // race, as it would otherwise point at the freed one when the next row opens.
    CloseSpReplay();
    played.reset();
    CurrentRace = race.get();
  }
}

TEST_F(SprTest, NothingOpensWhileTheTrackLoads) {
  // The load stage is looked at before the file: this test writes no replay called "any", yet the
  // box speaks of the track.
  world->loadStage = 3;
  OpenSpReplay(&owner, "any", 1);
  EXPECT_EQ(TakeBox(), "Still loading track");
  world->loadStage = 0;
}

TEST_F(SprTest, ARecordingThatCannotBeCreatedSaysSo) {
  // Without its folder the file cannot be made, and StartSpRecording does not make the folder
  // itself.
  std::filesystem::remove_all("data/spr");
  StartSpRecording();
  EXPECT_FALSE(IsSprRecording());
  EXPECT_EQ(Lines().back(), "Could not create SPR file");
}

}  // namespace
}  // namespace qov
