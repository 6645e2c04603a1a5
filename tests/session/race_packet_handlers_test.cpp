// The race's packet handlers behind the network's dispatcher: join
// requests take the connection of the user who sent them, track requests
// name a track of the table, and the handlers keep what a packet carries
// within the race's ranges.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "car/car.h"
#include "core/config.h"
#include "net/control_packets.h"
#include "net/frame_stream.h"
#include "net/game_packets.h"
#include "net/master_link.h"
#include "net/net_links.h"
#include "net/net_services.h"
#include "session/game_session.h"
#include "session/player_info.h"
#include "session/race.h"
#include "tests/net/fake_master.h"
#include "tests/session/race_fixture.h"
#include "tests/support/net_watch.h"

namespace qov::testing {
namespace {

std::vector<std::vector<uint8_t>> queued;
void Watch(bool toHost, const uint8_t* data, size_t length) {
  if (!toHost) queued.emplace_back(data, data + length);
}

class RacePacketsTest : public RaceTest {
 protected:
  void SetUp() override {
    RaceTest::SetUp();
    StartMultiplayerSession(3, 0);
    for (int i = 0; i < 3; ++i) UserTable[i].ucid = static_cast<uint8_t>(i + 1);
    MultiplayerGameOn = 1;
    MultiplayerHost = 1;
    CarsInRace = 12;
    CarsPerGuest = 2;
    queued.clear();
    testing::WatchGamePackets(Watch);
  }
  void TearDown() override {
    testing::WatchGamePackets(nullptr);
    StartMultiplayerSession(1, 0);
    OutgoingBlock.Clear();
    RaceTest::TearDown();
  }
  static void Play(int user, std::vector<uint8_t> packet) {
    std::vector<uint8_t> block = {static_cast<uint8_t>(packet.size())};
    block.insert(block.end(), packet.begin(), packet.end());
    ProcessGamePackets(user, block.data(), block.size());
  }
};

std::vector<uint8_t> JoinRequest(const char* name, int connection, int kind) {
  uint8_t packet[PLAYER_INFO_PACKET_SIZE];
  BuildPlayerInfoPacket(Info(name, connection, kind, 77), packet);
  packet[0] = MPT_JOIN_RACE;
  return std::vector<uint8_t>(packet, packet + sizeof packet);
}

TEST_F(RacePacketsTest, AJoinRequestIsThePlayerOfTheUserWhoSentIt) {
  SessionState = SESSION_NONE;
  // Guest 1 claims guest 2's connection and a remote kind.
  const std::vector<uint8_t> ann = JoinRequest("Ann", 2, PLAYER_REMOTE);
  RXPacket(1, ann.data(), static_cast<int>(ann.size()));
  const std::vector<uint8_t> bob = JoinRequest("Bob", 0, PLAYER_LOCAL);
  RXPacket(2, bob.data(), static_cast<int>(bob.size()));
  ASSERT_EQ(queued.size(), 2u);
  PlayerInfo first, second;
  ASSERT_TRUE(ReadPlayerInfoPacket(queued[0].data(), queued[0].size(), first));
  ASSERT_TRUE(ReadPlayerInfoPacket(queued[1].data(), queued[1].size(), second));
  EXPECT_EQ(first.connection, 1);
  EXPECT_EQ(first.kind, PLAYER_LOCAL);
  EXPECT_EQ(second.connection, 2);
  // Two requests before either player is in the race get two ids.
  EXPECT_NE(first.playerId, 0);
  EXPECT_NE(first.playerId, second.playerId);
  EXPECT_NE(first.playerId, 77);
}

TEST_F(RacePacketsTest, ATrackRequestNamesATrackOfTheTable) {
  SessionState = SESSION_NONE;
  struct Row {
    const char* track;
    int configuration;
    bool queuedPacket;
  };
  const Row rows[] = {{"Dqarrin", 1, true}, {"Zzyzx", 1, false}, {"Dqarrin", 16, false}, {"", 1, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.track);
    queued.clear();
    uint8_t packet[36] = {MPT_TRACK, static_cast<uint8_t>(r.configuration), 0, 0};
    snprintf(reinterpret_cast<char*>(packet + 4), 32, "%s", r.track);
    RXPacket(1, packet, sizeof packet);
    bool track = false;
    for (const auto& q : queued) track = track || q[0] == MPT_TRACK;
    EXPECT_EQ(track, r.queuedPacket);
    OutgoingBlock.Clear();
  }
}

TEST_F(RacePacketsTest, APlayerRecordInARaceKeepsItsIdAndKind) {
  RacePlayer& p = AddWithCar("Ann", 1, PLAYER_REMOTE, 4);
  uint8_t packet[PLAYER_INFO_PACKET_SIZE];
  BuildPlayerInfoPacket(Info("Ann", 1, PLAYER_LOCAL, 9), packet);
  Play(1, std::vector<uint8_t>(packet, packet + sizeof packet));
  EXPECT_EQ(p.info.playerId, 4);
  EXPECT_EQ(p.info.kind, PLAYER_REMOTE);
  EXPECT_EQ(race->playerCount, 1);
}

TEST_F(RacePacketsTest, ValuesArriveWithinTheirRanges) {
  RacePlayer& ann = AddWithCar("Ann", 1, PLAYER_REMOTE, 4);
  ann.info.flags = 0x0100;
  Play(0, {MPT_WIND, 5, 0, 0});
  EXPECT_EQ(race->wind, 2);
  Play(0, {MPT_QUALIFY_TIME, 200, 0, 0});
  EXPECT_EQ(race->qualifyingMinutes, 60);
  Play(1, {MPT_HORN, 9, 0, 0});
  EXPECT_EQ(ann.car->horn, 5);
  // Only the control bits come from the packet; the race's own bits stay.
  Play(1, {MPT_PLAYER_FLAGS, 4, 0xFF, 0xFF});
  EXPECT_EQ(ann.info.flags, 0x0100 | 0x02CE);
  // Result rows name at most the players there are.
  uint8_t results[132] = {MPT_RESULTS, 250};
  NetLinks.setResultRows(results, sizeof results);
  uint8_t rows[128] = {};
  EXPECT_EQ(NetLinks.resultRows(0, rows), 1);
}

// The host that the master accepted reports its players' laps, splits
// and pit stops to the statistics service, as the packets play.
TEST_F(RacePacketsTest, LapsSplitsAndPitStopsReachTheMaster) {
  FakeMaster master;
  ASSERT_TRUE(master.Listen());
  snprintf(race->trackName, sizeof race->trackName, "DQ");
  race->configuration = 2;
  race->reversed = 1;
  ASSERT_TRUE(HostAndRegister(master));
  SessionState = SESSION_RACE;
  race->stepCounter = 601;
  UserTable[1].masterId = 0x4242;
  RacePlayer& ann = AddWithCar("Ann", 1, PLAYER_REMOTE, 4);
  snprintf(ann.car->carCode, sizeof ann.car->carCode, "JN7");
  RacePlayer& bot = AddWithCar("Bot", 1, PLAYER_REMOTE_AI, 5);
  snprintf(bot.car->carCode, sizeof bot.car->carCode, "VZA");

  // A lap of 1:30.50 (9050 = 0x235A): DQ is track 0, configuration 2 less
  // one, reversed, JN7 the fourth car.
  Play(1, {MPT_LAP, 4, 1, 0, 0x5A, 0x23, 0, 0, 0x5A, 0x23, 0, 0});
  EXPECT_EQ(master.ReadTagged("LSP"), (Bytes{'L', 'S', 'P', 0, 1, 0x42, 0x42, 0, 0, 0, 1, 1, 3, 1, 30, 50, 0}));
  // An AI driver's lap carries no master id.
  Play(1, {MPT_LAP, 5, 1, 0, 0x5A, 0x23, 0, 0, 0x5A, 0x23, 0, 0});
  EXPECT_EQ(master.ReadTagged("LSP"), (Bytes{'L', 'S', 'P', 0, 1, 0, 0, 0, 0, 0, 1, 1, 0, 1, 30, 50, 0}));
  // Split 2 is kind 13 at least; 45.06 s = 4506 = 0x119A.
  Play(1, {MPT_SPLIT, 4, 2, 0, 0x9A, 0x11, 0, 0});
  EXPECT_EQ(master.ReadTagged("LSP"), (Bytes{'L', 'S', 'P', 0, 13, 0x42, 0x42, 0, 0, 0, 45, 6, 0}));
  Play(1, {MPT_SPLIT, 4, 5, 0, 0x9A, 0x11, 0, 0});
  EXPECT_EQ(master.ReadTagged("LSP"), (Bytes{'L', 'S', 'P', 0, 15, 0x42, 0x42, 0, 0, 0, 45, 6, 0}));
  Play(1, {MPT_PIT, 0, 0, 0});
  EXPECT_EQ(master.ReadTagged("LSP"), (Bytes{'L', 'S', 'P', 0, 17, 0x42, 0x42, 0, 0}));

  ForgetMaster();
  MultiplayerHost = 1;  // the fixture's host
  SessionState = SESSION_NONE;
}

}  // namespace
}  // namespace qov::testing
