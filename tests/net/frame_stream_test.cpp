// The frame stream of a race run on this computer alone: packets queued in
// a frame come back through their handlers at the next network frame.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "net/frame_stream.h"
#include "net/net_services.h"
#include "session/game_session.h"
#include "session/race.h"
#include "world/track_world.h"
#include "world/world.h"

namespace qov::testing {
namespace {

class FrameStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallSessionNetLinks();
    ResetFrameStream();
    FramesDue = 0;
    SessionPaused = 0;
    SessionState = SESSION_NONE;
    RaceKind = RACE_KIND_RACE;
    MultiplayerReplayPlaying = 0;
  }
  void TearDown() override {
    ResetFrameStream();
    FramesDue = 0;
    SessionState = SESSION_NONE;
  }
  // Files this frame's block and plays every frame due.
  int PlayDue() {
    UpdateNetwork();
    int played = 0;
    while (static_cast<int32_t>(NetworkFrame) < FramesDue && AllUsersReady()) {
      PlayMultiplayerFrame();
      played++;
    }
    return played;
  }
};

TEST_F(FrameStreamTest, AFrameIsFiledForEveryStepDue) {
  FramesDue = 3;
  EXPECT_EQ(PlayDue(), 3);
  EXPECT_EQ(LastFrameSent, 3);
  EXPECT_EQ(NetworkFrame, 3u);
  EXPECT_FALSE(AllUsersReady());
  EXPECT_EQ(PlayDue(), 0);  // nothing more is due
}

// A single-player game started again within a running race (a replay of
// it, a lesson) keeps the frame clock: the frames due next play at once,
// and a packet queued then with them.
TEST_F(FrameStreamTest, AFreshSinglePlayerStateGoesOnWithTheFramesDue) {
  FramesDue = 500;
  EXPECT_EQ(PlayDue(), 500);
  ResetMultiplayerState(1, 0);
  FramesDue = 502;
  EXPECT_EQ(PlayDue(), 2);
  EXPECT_EQ(NetworkFrame, 502u);
  const uint8_t endRace[4] = {17, 0, 0, 0};
  QueueGamePacket(endRace, sizeof endRace);
  FramesDue = 503;
  EXPECT_EQ(PlayDue(), 1);
  EXPECT_EQ(RaceKind, RACE_KIND_NONE);
}

TEST_F(FrameStreamTest, APacketIsPlayedAtTheNextNetworkFrame) {
  const uint8_t endRace[4] = {17, 0, 0, 0};
  QueueGamePacket(endRace, sizeof endRace);
  EXPECT_EQ(RaceKind, RACE_KIND_RACE);
  FramesDue = 1;
  PlayDue();
  // Without a running race, sub-code 0 clears the race kind.
  EXPECT_EQ(RaceKind, RACE_KIND_NONE);
}

TEST_F(FrameStreamTest, APacketThatDoesNotFitSendsTheBlockFirst) {
  // 6 bytes of header and [n][n bytes] per packet: 35 packets of 6 bytes
  // fill 251 of the 253 bytes, and a 36th does not fit.
  uint8_t filler[6] = {13, 0, 0, 0, 0, 0};
  for (int i = 0; i < 35; i++) QueueGamePacket(filler, sizeof filler);
  EXPECT_EQ(LastFrameSent, 0);
  QueueGamePacket(filler, sizeof filler);
  EXPECT_EQ(LastFrameSent, 1);  // the full block went as its own frame
  const uint8_t endRace[4] = {17, 0, 0, 0};
  QueueGamePacket(endRace, sizeof endRace);
  FramesDue = 1;
  PlayDue();
  EXPECT_EQ(RaceKind, RACE_KIND_RACE);  // the first frame held only the fillers
  FramesDue = 2;
  PlayDue();
  EXPECT_EQ(RaceKind, RACE_KIND_NONE);
}

TEST_F(FrameStreamTest, TheResultRowsAreCheckedOnceTheirTimerHasPassed) {
  Race race;
  Race* saved = CurrentRace;
  CurrentRace = &race;
  // A finisher of no player still in the race: nothing holds its row back.
  race.resultsCount = 1;
  memcpy(race.results[0].name, "Gone", 4);
  race.resultsTimer = 100;
  FramesDue = 100;
  PlayDue();
  EXPECT_EQ(race.results[0].resultFlags & RF_FINAL, 0) << "at the timer's own frame";
  FramesDue = 101;
  PlayDue();
  EXPECT_NE(race.results[0].resultFlags & RF_FINAL, 0);
  EXPECT_EQ(race.resultsTimer, 0);
  CurrentRace = saved;
}

TEST_F(FrameStreamTest, NothingIsQueuedWhileAMultiplayerReplayPlays) {
  MultiplayerReplayPlaying = 1;
  const uint8_t endRace[4] = {17, 0, 0, 0};
  QueueGamePacket(endRace, sizeof endRace);
  MultiplayerReplayPlaying = 0;
  FramesDue = 1;
  PlayDue();
  EXPECT_EQ(RaceKind, RACE_KIND_RACE);
}

TEST_F(FrameStreamTest, DamagedBlocksAreReadNoFurtherThanTheyGo) {
  // A length byte that runs past the block, and a zero length.
  const uint8_t runsOver[] = {9, 17, 0, 0, 0};
  ProcessGamePackets(0, runsOver, sizeof runsOver);
  const uint8_t empty[] = {0, 4, 17, 0, 0, 0};
  ProcessGamePackets(0, empty, sizeof empty);
  const uint8_t shortRequest[] = {2, 17, 0};
  ProcessGamePackets(0, shortRequest, sizeof shortRequest);
  EXPECT_EQ(RaceKind, RACE_KIND_RACE);
}

}  // namespace
}  // namespace qov::testing

namespace qov::testing {
namespace {

// The world state packet 40: [40][0][random u16][strength float][heading float].
std::vector<uint8_t> WorldStateBlock(uint16_t random, float strength, float heading) {
  std::vector<uint8_t> block = {12, 40, 0, static_cast<uint8_t>(random), static_cast<uint8_t>(random >> 8)};
  for (float v : {strength, heading}) {
    uint8_t bytes[4];
    memcpy(bytes, &v, 4);
    block.insert(block.end(), bytes, bytes + 4);
  }
  return block;
}

class WorldStatePacketTest : public FrameStreamTest {
 protected:
  void SetUp() override {
    FrameStreamTest::SetUp();
    CurrentWorld = &world;
    world.SetWind(3.0f, 0.5f);
    WorldRandom = 1234;
  }
  void TearDown() override {
    CurrentWorld = nullptr;
    FrameStreamTest::TearDown();
  }
  void ExpectUnchanged(const char* what) {
    EXPECT_EQ(WorldRandom, 1234) << what;
    EXPECT_EQ(world.windBaseStrength, 3.0f) << what;
    EXPECT_EQ(world.windBaseHeading, 0.5f) << what;
  }
  TrackWorld world;
};

TEST_F(WorldStatePacketTest, OnlyTheHostsOwnWindOfTheDrawsRangeIsTaken) {
  // The host's draw makes 0..16 m/s, headings within pi either way.
  std::vector<uint8_t> good = WorldStateBlock(777, 12.5f, -3.0f);
  ProcessGamePackets(HostConnectionId(), good.data(), good.size());
  EXPECT_EQ(WorldRandom, 777);
  EXPECT_EQ(world.windBaseStrength, 12.5f);
  EXPECT_EQ(world.windHeading, -3.0f);
  EXPECT_FLOAT_EQ(world.windStrengthRoot, std::sqrt(12.5f));

  world.SetWind(3.0f, 0.5f);
  WorldRandom = 1234;
  struct Row {
    const char* what;
    int user;
    float strength, heading;
  } rows[] = {
      {"a guest's, however good", 1, 5.0f, 1.0f},
      {"a guest's in a multiplayer replay", 3, 5.0f, 1.0f},
      {"a negative strength (its square root is not a number)", 0, -1.0f, 0.0f},
      {"a strength the draw never makes", 0, 16.5f, 0.0f},
      {"a strength that is not a number", 0, std::nanf(""), 0.0f},
      {"an infinite strength", 0, std::numeric_limits<float>::infinity(), 0.0f},
      {"a heading past pi", 0, 5.0f, 3.2f},
      {"a heading that is not a number", 0, 5.0f, std::nanf("")},
  };
  for (const Row& row : rows) {
    std::vector<uint8_t> block = WorldStateBlock(999, row.strength, row.heading);
    ProcessGamePackets(row.user, block.data(), block.size());
    ExpectUnchanged(row.what);
  }
  // A guest's block recorded in a multiplayer replay goes through the same
  // handlers with the guest's connection.
  std::vector<uint8_t> replayed = WorldStateBlock(999, 5.0f, 1.0f);
  HandleReplayGamePackets(2, replayed.data(), static_cast<int>(replayed.size()));
  ExpectUnchanged("a replayed guest's block");
}

}  // namespace
}  // namespace qov::testing
