/*
 * Checks multiplayer replays from both ends: packets stashed by frame must reach the file in
 * order, and a file played back must hand them to the network's handlers. A recording runs from
 * StartMpRecording, takes packets through Game, Position and StashControlPacket, and is written by
 * WriteMprStep, with StopMpReplay flushing the rest. Tests then read the file's bytes, or rename
 * it and play it while Log collects the handler calls. Opening a replay puts a new race in
 * CurrentRace, which the test must own and replace before TearDown.
 */
#include "session/replay_mpr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "session/game_session.h"
#include "net/frame_stream.h"
#include "net/net_services.h"
#include "session/initial_state.h"
#include "platform/files.h"
#include "screens/screen_services.h"
#include "session/replay_blocks.h"
#include "tests/session/replay_fixture.h"
#include "tests/support/net_watch.h"
#include "tests/support/temp_dir.h"
#include "ui/popups.h"

namespace qov {
namespace {

// The initial state a test records: these packets in place of the game
// state packet alone.
const std::vector<std::vector<uint8_t>>* recordedState = nullptr;
void ProduceRecordedState(InitialStateSink sink) {
  for (const std::vector<uint8_t>& p : *recordedState) sink(p.data(), static_cast<int>(p.size()));
}
// Keeps the address of `packets`, not a copy, so they must outlive the recording that reads them;
// a temporary would leave the producer with a dangling pointer.
void UseRecordedState(const std::vector<std::vector<uint8_t>>& packets) {
  recordedState = &packets;
  UseInitialStateProducer(ProduceRecordedState);
}

using testing::Bytes;

// What the network's handlers were given, in order.
struct HandlerCall {
  std::string handler;
  int connection;
  std::vector<uint8_t> data;
  bool operator==(const HandlerCall&) const = default;
};
std::vector<HandlerCall> calls;
// The bytes are copied, so later comparisons don't depend on the caller's buffer. A null `data` is
// logged as an empty vector.
void Log(const char* handler, int connection, const uint8_t* data, int length) {
  calls.push_back({handler, connection, data ? std::vector<uint8_t>(data, data + length) : std::vector<uint8_t>()});
}

// The type goes in byte 0 and `fill` in the rest: Packet(30, 4, 2) is {30, 2, 2, 2}. `size` must
// be at least 1.
std::vector<uint8_t> Packet(int type, int size, int fill) {
  std::vector<uint8_t> p(static_cast<size_t>(size), static_cast<uint8_t>(fill));
  p[0] = static_cast<uint8_t>(type);
  return p;
}

class MprTest : public testing::ReplayTest {
 protected:
  void SetUp() override {
    ReplayTest::SetUp();
    calls.clear();
    testing::WatchReplayHandlers(Log);
    strcpy(world->trackCode, "DQ");
    world->configIndex = 1;
    strcpy(race->trackName, "DQ1");
    // With the step counter at 100, frame 100 is the first one recorded, and LastMprFrameWritten
    // starts at 99. The race start at network frame 1000 is what Game adds to its frame numbers.
    race->stepCounter = 100;
    RaceStartFrame = 1000;
    NetDebugMessages = 1;
    RacePlayerLimit = 12;
    HostFlags = 0x40;
    AllowedCarsMask = 0x3FFFF;
  }
  void TearDown() override {
    // Comes first, so that a recording or playback a failed test left open is closed while the
    // race and world still exist; ReplayTest::TearDown frees them.
    StopMpReplay();
    testing::WatchReplayHandlers(nullptr);
    UseInitialStateProducer(nullptr);
    NetDebugMessages = 0;
    RaceStartFrame = 0;
    MultiplayerGameOn = 0;
    MultiplayerReplayPlaying = 0;
    ReplayTest::TearDown();
  }
  // `frame` counts from the race start: Game(100, ...) stashes at network frame 1100, which is
  // written to the file as frame 100.
  static void Game(int frame, int connection, const std::vector<uint8_t>& p) {
    StashGamePacket(static_cast<uint32_t>(1000 + frame), connection, static_cast<int>(p.size()), p.data());
  }
  // Takes the race step as it is, without the 1000 that Game adds. The whole packet is `fill`, so
  // the step it is stored under comes from the argument and not from its bytes.
  static void Position(int step, int connection, int fill) {
    std::vector<uint8_t> p(68, static_cast<uint8_t>(fill));
    StashPosPacket(static_cast<uint32_t>(step), connection, p.data());
  }
  // The records of the file after the initial state of `initialBytes`.
  std::vector<uint8_t> Records(size_t initialBytes) {
    std::vector<uint8_t> bytes = testing::ReadFileBytes("data/mpr/temp_mpr.mpr");
    // Skips the 2960 bytes of header and race block, the initial state and the 4-byte step
    // counter. `initialBytes` includes the length byte before each packet, so one 16-byte packet
    // counts 17.
    return std::vector<uint8_t>(bytes.begin() + static_cast<long>(2960 + initialBytes + 4), bytes.end());
  }
};

TEST_F(MprTest, The65thPacketWritesTheEarliestFrameFirst) {
  StartMpRecording(0);
  for (int i = 0; i < 64; ++i) Game(100 + i, 1, Packet(30, 4, i));
  EXPECT_EQ(StashedGamePackets(), 64);
  EXPECT_EQ(LastMprFrameWritten(), 99);
  // The stash holds 64 packets, one for each of the frames 100 to 163. Frame 100 is written to
  // make room, which leaves 63, and this packet brings the count back to 64.
  Game(300, 2, Packet(31, 4, 99));
  EXPECT_EQ(Lines().back(), "Warning : GamePStash is full");
  EXPECT_EQ(LastMprFrameWritten(), 100);
  EXPECT_EQ(StashedGamePackets(), 64);
  StopMpReplay();

  // The packets come out one frame after the other, the 65th last; then
  // the end record.
  Bytes want;
  // A record is the frame (16 bits), a kind byte (252 for game packets), the connection, the
  // length (16 bits) and the data. The end record has kind 255 and no length.
  for (int i = 0; i < 64; ++i) want.U16(100 + i).U8(252).U8(1).U16(4).U8(30).U8(i).U8(i).U8(i);
  want.U16(300).U8(252).U8(2).U16(4).U8(31).U8(99).U8(99).U8(99);
  want.U16(0).U8(255).U8(0);
  // After the race's initial state: its 16-byte game state.
  EXPECT_EQ(Records(17), want.data);
}

TEST_F(MprTest, ControlAndPositionPacketsWaitForTheFirstGamePacket) {
  StartMpRecording(0);
  std::vector<uint8_t> chat = Packet(1, 68, 7);
  StashControlPacket(1100, 0, 68, chat.data());
  Position(100, 0, 5);
  EXPECT_EQ(StashedGamePackets() + StashedPositionPackets(), 0);
  Game(100, 0, Packet(30, 4, 1));
  StashControlPacket(1101, 0, 68, chat.data());
  Position(101, 0, 5);
  // Control packets share the stash of the game packets, hence two entries: the game packet and
  // the second chat. The earlier chat and position were dropped, not held back.
  EXPECT_EQ(StashedGamePackets(), 2);
  EXPECT_EQ(StashedPositionPackets(), 1);
}

TEST_F(MprTest, LatePositionPacketsAreDroppedAndAFullStashSaysSoOnce) {
  StartMpRecording(0);
  Game(100, 0, Packet(30, 4, 1));
  WriteMprStep();
  WriteMprStep();  // frames 100 and 101 are out
  Position(101, 3, 1);
  EXPECT_EQ(StashedPositionPackets(), 0);
  EXPECT_EQ(Lines().back(), "Pos packet too late for MPR");

  // Three positions a frame fill the 768 entries with frames 102 to 357.
  for (int i = 0; i < POSITION_STASH_ENTRIES; ++i) Position(102 + i / 3, i % 3, i);
  EXPECT_EQ(StashedPositionPackets(), 768);
  size_t before = Lines().size();
  // Both are refused for want of space, but the warning appears once, so exactly one line is
  // added.
  Position(500, 0, 1);
  Position(500, 1, 1);
  EXPECT_EQ(StashedPositionPackets(), 768);
  ASSERT_EQ(Lines().size(), before + 1);
  EXPECT_EQ(Lines().back(), "MP Replay : Out of stash space");

  // Below 63 entries in use a store says the space is back.
  while (StashedPositionPackets() > 70) WriteMprStep();
  // Each step takes out three positions, so the loop above stops at 69 entries. That is not yet
  // below 63, so the last line is still the old warning.
  Position(600, 0, 1);
  EXPECT_EQ(Lines().back(), "MP Replay : Out of stash space");
  while (StashedPositionPackets() >= 63) WriteMprStep();
  Position(600, 0, 1);
  EXPECT_EQ(Lines().back(), "MP Replay : Stash space recovered");
}

TEST_F(MprTest, ARecordedRacePlaysBackThroughTheSameHandlers) {
  // A game state without a results timer: no results check at each step.
  std::vector<uint8_t> gameState = Packet(19, 40, 0);
  gameState[4] = 3;  // the race's laps
  const std::vector<std::vector<uint8_t>> initial = {Packet(4, 68, 4), Packet(5, 212, 5), Packet(99, 8, 9), gameState};
  UseRecordedState(initial);
  Add("Ann", PLAYER_REMOTE, 1);
  race->laps = 3;
  race->resultsCount = 1;
  strcpy(race->results[0].name, "Ann");
  race->results[0].totalTime = 6543;
  StartMpRecording(1);
  // Packets arrive out of frame order, positions for later steps first.
  Game(101, 2, Packet(30, 5, 1));
  Position(102, 2, 0xA2);
  Game(100, 1, Packet(17, 4, 2));
  std::vector<uint8_t> chat = Packet(1, 68, 3);
  StashControlPacket(1101, 1, 68, chat.data());
  Position(101, 1, 0xB1);
  Game(102, 0, Packet(40, 12, 4));
  // Writes frames 100 to 103, one past the last frame that holds a packet.
  for (int i = 0; i < 4; ++i) WriteMprStep();
  StopMpReplay();

  std::vector<uint8_t> bytes = testing::ReadFileBytes("data/mpr/temp_mpr.mpr");
  Bytes head;
  head.Text("QOVMPR", 6).U8(0).U8(5).U8(8).U8(1).U8(12).U8(0).I32(0x3FFFF).I32(0x40);
  head.U8(3).U8(race->skillLevel).U8(race->wind).U8(1);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 24), head.data);
  // The initial state as it was produced, then the step counter.
  size_t at = 2960;
  // One length byte stands before each packet. The four take 69 + 213 + 9 + 41 = 332 bytes, which
  // puts the step counter at offset 3292.
  for (const std::vector<uint8_t>& p : initial) {
    ASSERT_EQ(bytes[at], p.size());
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + static_cast<long>(at + 1),
                                   bytes.begin() + static_cast<long>(at + 1 + p.size())),
              p);
    at += 1 + p.size();
  }
  EXPECT_EQ(bytes[at] | bytes[at + 1] << 8, 100);
  // The result row went into the race block at the end.
  EXPECT_EQ(bytes[75], 1);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[80])), "Ann");

  // Playback.
  ASSERT_TRUE(RenameTempMpr("played"));
  // The fixture's `race` still owns the recorded race; the global is emptied so that what
  // OpenMpReplay puts there is the replay's own race, which `played` then owns.
  CurrentRace = nullptr;
  calls.clear();
  OpenMpReplay(&owner, "played");
  ASSERT_EQ(TakeBox(), "");
  ASSERT_TRUE(IsMprOpenForPlayback());
  std::unique_ptr<Race> played(CurrentRace);
  // The laps come from the recorded game state, not from this race setup.
  SetupRaceLength = 7;
  ReadMprInitialState();
  // The packet of type 99 is in the file but reaches no handler. Packets of the initial state
  // carry connection -1, as they come from no connection.
  const std::vector<HandlerCall> initialCalls = {
      {"initial", -1, initial[0]}, {"initial", -1, initial[1]}, {"game state", -1, initial[3]}};
  EXPECT_EQ(calls, initialCalls);
  EXPECT_EQ(played->stepCounter, 100u);
  EXPECT_EQ(played->laps, 3);
  EXPECT_EQ(MultiplayerGameOn, 1);
  EXPECT_EQ(MultiplayerReplayPlaying, 1);

  calls.clear();
  for (uint32_t frame = 100; frame <= 103; ++frame) PlayMprStep(frame);
  // Frame 100 comes first although 101 was stashed before it. Within frame 101 the game and
  // control packets keep their order of arrival and the position follows them.
  const std::vector<HandlerCall> played100to102 = {
      {"game packets", 1, Packet(17, 4, 2)},
      {"game packets", 2, Packet(30, 5, 1)},
      {"control", 1, chat},
      {"position", 1, std::vector<uint8_t>(68, 0xB1)},
      {"game packets", 0, Packet(40, 12, 4)},
      {"position", 2, std::vector<uint8_t>(68, 0xA2)},
  };
  EXPECT_EQ(calls, played100to102);
  EXPECT_TRUE(MprReplayEnded());
  StopMpReplay();
  EXPECT_EQ(MultiplayerGameOn, 0);
  // `played` is freed at the end of this body, before TearDown runs, so the global must point back
  // at a race that still exists.
  CurrentRace = race.get();
}

TEST_F(MprTest, PlayersOfTheInitialStateJoinTheReplaysRace) {
  PlayerInfo info;
  strcpy(info.name, "Ann");
  info.playerId = 7;
  CarData data;
  strcpy(data.carName, "TOVIN GTI");
  std::vector<uint8_t> player(PLAYER_INFO_PACKET_SIZE), car(CAR_DATA_PACKET_SIZE);
  BuildPlayerInfoPacket(info, player.data());
  CarDataPacket::Build(info, data, car.data());
  // Four bytes short of a player packet. With byte 4 changed it also differs from Ann's, and the
  // player count of 1 below shows that it added nobody.
  std::vector<uint8_t> cut(player.begin(), player.end() - 4);  // refused as a network packet would be
  cut[4] = 'B';
  // The player packet stands before the car packet built from the same `info`, so the player is in
  // the race when the car data arrives for them.
  const std::vector<std::vector<uint8_t>> initial = {player, car, cut, Packet(19, 4, 0)};
  UseRecordedState(initial);
  StartMpRecording(0);
  StopMpReplay();
  ASSERT_TRUE(RenameTempMpr("grid"));
  CurrentRace = nullptr;
  OpenMpReplay(&owner, "grid");
  std::unique_ptr<Race> played(CurrentRace);
  ReadMprInitialState();
  ASSERT_EQ(played->playerCount, 1);
  EXPECT_STREQ(played->players[0].info.name, "Ann");
  EXPECT_EQ(played->players[0].info.playerId, 7);
  EXPECT_STREQ(played->players[0].carData.carName, "TOVIN GTI");
  StopMpReplay();
  CurrentRace = race.get();
}

TEST_F(MprTest, KeptNamesSayWhatKindOfRaceItWas) {
  // `laps` is a coded byte: 12 stands for itself, but 150 is named as 600 laps and 193 as 3 hours.
  // In qualifying the minutes are used and the 5 laps ignored. The 5R comes from playerCount and
  // the 2F or 2Q from resultsCount; with neither laps nor qualifying, just the track and 5R
  // remain.
  struct Row {
    int kind, laps, qualifying;
    const char* name;
  } rows[] = {
      {1, 0, 0, "DQ1_5R"},
      {2, 5, 12, "DQ1_qual_12M_5R_2Q"},
      {1, 12, 0, "DQ1_race_12L_5R_2F"},
      {1, 150, 0, "DQ1_race_600L_5R_2F"},
      {1, 193, 0, "DQ1_race_3H_5R_2F"},
  };
  race->playerCount = 5;
  race->resultsCount = 2;
  for (const Row& row : rows) {
    RaceKind = row.kind;
    race->laps = static_cast<uint8_t>(row.laps);
    race->qualifyingMinutes = static_cast<uint8_t>(row.qualifying);
    char name[64];
    DefaultMprName(name, sizeof name);
    EXPECT_STREQ(name, row.name);
  }
  RaceKind = 1;
  race->laps = 0;
  // The same race is saved twice: the second time DQ1_5R.mpr exists already, so the name gets "_2"
  // and the first file is kept.
  for (const char* expected : {"DQ1_5R", "DQ1_5R_2"}) {
    StartMpRecording(0);
    StopMpReplay();
    ASSERT_TRUE(SaveMpReplay());
    EXPECT_EQ(Lines().back(), std::string("Saved MP replay - ") + expected);
    EXPECT_TRUE(PathExists((std::string("data/mpr/") + expected + ".mpr").c_str()));
  }
}

// The name entered for the multiplayer replay keeps what was recorded so
// far under it; the race goes on unrecorded.
TEST_F(MprTest, TheNameEnteredKeepsTheRecordingSoFar) {
  // Hides the fixture's `owner`, so TakeBox, which looks at that one, can't be used here. Declared
  // before `session`, it outlives the session that points at it.
  Screen owner{};
  Screen::Init(&owner, nullptr, nullptr, nullptr, nullptr, 0);
  auto session = std::make_unique<GameSession>();
  session->owner = &owner;
  struct Row {
    const char* what;
    bool recording;
    const char* name;
    const char* box;  // null: kept
  } rows[] = {
      {"no recording", false, "mine", "Replay is not being recorded"},
      {"no name", true, "", "Can't save with no name"},
      {"a name", true, "mine", nullptr},
  };
  for (const Row& row : rows) {
    // Clears what the row before left behind, so that the checks below see this row's box or none.
    owner.child = nullptr;
    MessageBoxPopup.text[0] = 0;
    if (row.recording) StartMpRecording(0);
    SaveMpReplayAs(session.get(), row.name);
    if (row.box) {
      EXPECT_STREQ(MessageBoxPopup.text, row.box) << row.what;
      // A refusal leaves the recording as it was: after an empty name it is still running.
      EXPECT_EQ(IsMprRecording(), row.recording) << row.what;
    } else {
      EXPECT_EQ(owner.child, nullptr) << row.what;
      EXPECT_FALSE(IsMprRecording()) << row.what;
      EXPECT_TRUE(PathExists("data/mpr/mine.mpr")) << row.what;
      EXPECT_EQ(Lines().back(), "Saved MP replay - mine") << row.what;
    }
    // Ends the recording that the "no name" row leaves running, so that the next row starts a
    // fresh one.
    StopMpReplay();
  }
}

// An MPR written by hand: header, a race block on DQ1, the game state
// packet alone, step counter 10, then `records`.
std::vector<uint8_t> HandMpr(int version, int format, const Bytes& records) {
  Bytes b;
  b.U8(format).U8(0).U8(12).U8(0).I32(-1).I32(0);
  b.U8(2).U8(1).U8(1).U8(1).Text("QOV 0.1", 16).Text("DQ1", 32).U8(1).U8(0).U8(0).U8(0);
  // Padding up to the end of the race block: 8 header bytes, 68 bytes written so far and these
  // 2884 make the 2960 at which the initial state begins.
  b.Text("", 4 + 1920 + 960);
  // The length byte 4, a game state packet of type 19, then the step counter 10.
  b.U8(4).U8(19).U8(0).U8(0).U8(0).I32(10);
  b.Append(records);
  return testing::HeaderBytes("QOVMPR", version, b.data);
}

// File version 5 with format 8 is the pair that opens. Each row moves one of them up or down by
// one; a newer file version gets a box of its own, with the path in backslashes. A refused file
// must leave CurrentRace untouched.
TEST_F(MprTest, VersionsAreRefusedWithTheirBoxes) {
  struct Row {
    int version, format;
    std::string box;
  } rows[] = {
      {5, 9, "Video was made with a later version"},
      {5, 7, "Obsolete video"},
      {4, 8, "Obsolete video"},
      {6, 8, "File was created by a later version : data\\mpr\\hand.mpr"},
  };
  for (const Row& row : rows) {
    testing::WriteFileBytes("data/mpr/hand.mpr", HandMpr(row.version, row.format, Bytes()));
    OpenMpReplay(&owner, "hand");
    EXPECT_EQ(TakeBox(), row.box) << row.version << " " << row.format;
    EXPECT_FALSE(IsMprOpenForPlayback());
    EXPECT_EQ(CurrentRace, race.get());
  }
}

TEST_F(MprTest, RecordsOfUnknownConnectionsAndOverlongPacketsGoNoFurther) {
  Bytes records;
  // Dropped for its connection, but its 4 data bytes must still be read past, or the next record
  // would be read from the wrong place.
  records.U16(10).U8(253).U8(99).U16(4).U8(1).U8(2).U8(3).U8(4);  // connection 99
  records.U16(10).U8(252).U8(1).U16(3).U8(30).U8(0).U8(0);
  records.U16(11).U8(252).U8(1).U16(60000);  // a length no packet has
  records.Text("", 300);
  testing::WriteFileBytes("data/mpr/odd.mpr", HandMpr(5, 8, records));
  OpenMpReplay(&owner, "odd");
  ASSERT_EQ(TakeBox(), "");
  std::unique_ptr<Race> played(CurrentRace);
  ReadMprInitialState();
  EXPECT_EQ(played->stepCounter, 10u);
  calls.clear();
  PlayMprStep(10);
  const std::vector<HandlerCall> want = {{"game packets", 1, {30, 0, 0}}};
  EXPECT_EQ(calls, want);
  // The bad length belongs to frame 11 but is reported during frame 10: the reader goes on to the
  // next record to learn whether it is due yet. The replay counts as ended only once frame 11 is
  // played.
  EXPECT_EQ(Lines().back(), "Corrupted file");
  EXPECT_FALSE(MprReplayEnded());
  PlayMprStep(11);
  EXPECT_TRUE(MprReplayEnded());
  StopMpReplay();
  CurrentRace = race.get();
}

}  // namespace
}  // namespace qov
