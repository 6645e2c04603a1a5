// The host's services of a race start and the network's events that the
// outside program hears: the grid order packet for each way of ordering
// the grid, a guest playing it, the control letters of the connection
// list, and the connect, leave and multiplayer packets, each against bytes
// written out by hand from their layouts.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/frame_clock.h"
#include "core/start_options.h"
#include "karvo/karvo.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "net/control_packets.h"
#include "net/frame_stream.h"
#include "net/game_packets.h"
#include "net/net_services.h"
#include "screens/screen_services.h"
#include "session/game_session.h"
#include "session/player_info.h"
#include "session/race.h"
#include "tests/session/session_fixture.h"
#include "tests/support/karvo_client.h"
#include "ui/message_lines.h"
#include "world/track_path.h"
#include "world/track_world.h"

namespace qov::testing {
namespace {

using Bytes = std::vector<uint8_t>;

// The 28-byte grid order: type 15, the count, two zeros, 24 ids.
Bytes GridPacket(std::initializer_list<uint8_t> ids) {
  Bytes p(28, 0);
  p[0] = 15;
  p[1] = static_cast<uint8_t>(ids.size());
  int k = 4;
  for (uint8_t id : ids) p[k++] = id;
  return p;
}

class GridOrderTest : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    FakeClock::Install(5000);
    savedRaceStart = RaceStart;
    savedQualifying = SetupQualifyingMinutes;
    savedRaceLength = SetupRaceLength;
  }
  void TearDown() override {
    Karvo::Close();
    FakeClock::Uninstall();
    RaceStart = savedRaceStart;
    SetupQualifyingMinutes = savedQualifying;
    SetupRaceLength = savedRaceLength;
    StartMultiplayerSession(1, 0);
    MultiplayerGameOn = MultiplayerHost = 0;
    SessionTest::TearDown();
  }
  // Players Ann, Bob, Cy and Dee in slots 0..3 with the ids 11..14.
  void FourPlayers() {
    const char* names[] = {"Ann", "Bob", "Cy", "Dee"};
    for (int i = 0; i < 4; ++i) {
      RacePlayer& p = AddPlayer("VZA", PLAYER_LOCAL_AI);
      snprintf(p.info.name, sizeof p.info.name, "%s", names[i]);
      p.info.playerId = static_cast<uint8_t>(11 + i);
    }
  }
  void Results(std::initializer_list<const char*> names) {
    Race& race = *CurrentRace;
    race.resultsCount = 0;
    for (const char* n : names) snprintf(race.results[race.resultsCount++].name, 32, "%s", n);
  }
  std::vector<int> SlotIds() const {
    std::vector<int> ids;
    for (int i = 0; i < CurrentRace->playerCount; ++i) ids.push_back(CurrentRace->players[i].info.playerId);
    return ids;
  }
  Bytes Built(int mode) {
    uint8_t p[28];
    if (!BuildGridOrder(*CurrentRace, mode, p)) return {};
    return Bytes(p, p + 28);
  }
  int savedRaceStart = 0;
  int savedQualifying = 0, savedRaceLength = 0;
};

TEST_F(GridOrderTest, EachWayOfOrderingTheGrid) {
  struct Row {
    const char* what;
    int players;
    std::vector<const char*> results;
    int mode;
    uint16_t seed;
    Bytes expected;  // empty: nothing to send
  };
  const Row rows[] = {
      // Cy and Ann finished; Bob and Dee follow in slot order.
      {"by results", 4, {"Cy", "Ann"}, 1, 1, GridPacket({13, 11, 12, 14})},
      {"a result row names its player without regard to case", 4, {"DEE", "bob"}, 1, 1, GridPacket({14, 12, 11, 13})},
      {"by results reversed: the whole list", 4, {"Cy", "Ann"}, 2, 1, GridPacket({14, 12, 11, 13})},
      {"every player has a row", 4, {"Bob", "Dee", "Ann", "Cy"}, 1, 1, GridPacket({12, 14, 11, 13})},
      // From 1 the sequence x = 5x + 1 (mod 65536) gives 6, 31, 156, 781,
      // 3906, 19531, 32120, 29529, 16574, 17335, 21140; their high bytes
      // mod 4 draw 0, 0, 0, 3, 3, 0, 1, 3, 0, 3, 2: slots 0, 3, 1, 2.
      {"random from seed 1", 4, {}, 3, 1, GridPacket({11, 14, 12, 13})},
      // From 40000: 3393 (high byte 13: slot 1), 16966 (66: slot 0).
      {"random from seed 40000, two players", 2, {}, 3, 40000, GridPacket({12, 11})},
      {"random needs no results", 4, {}, 3, 1, GridPacket({11, 14, 12, 13})},
      {"no order", 4, {"Cy", "Ann"}, 0, 1, {}},
      {"results without rows", 4, {}, 1, 1, {}},
      {"reversed results without rows", 4, {}, 2, 1, {}},
      {"a single player", 1, {"Ann"}, 1, 1, {}},
      {"a single player at random", 1, {}, 3, 1, {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    while (CurrentRace->playerCount > 0) CurrentRace->RemovePlayer(CurrentRace->playerCount - 1);
    FourPlayers();
    while (CurrentRace->playerCount > r.players) CurrentRace->RemovePlayer(CurrentRace->playerCount - 1);
    Results({});
    for (const char* n : r.results) snprintf(CurrentRace->results[CurrentRace->resultsCount++].name, 32, "%s", n);
    SharedRandom = r.seed;
    EXPECT_EQ(Built(r.mode), r.expected);
  }
}

TEST_F(GridOrderTest, RandomDrawsStepTheSharedSequenceUntilEverySlotIsListed) {
  FourPlayers();
  SharedRandom = 1;
  ASSERT_FALSE(Built(3).empty());
  // Eleven draws (above): the last value drawn was 21140.
  EXPECT_EQ(SharedRandom, 21140u);
}

TEST_F(GridOrderTest, TheHostsSettingPicksTheOrderUnlessAQualifyingRan) {
  FourPlayers();
  Results({"Cy", "Ann"});
  ASSERT_NE(CurrentWorld->drivingPath, nullptr);
  ASSERT_TRUE(CurrentWorld->drivingPath->IsClosed());
  struct Row {
    const char* what;
    int raceStart;
    bool qualifyingRan;
    int qualifyingMinutes;
    Bytes expected;
  } rows[] = {
      {"race start: finishing order", 1, false, 0, GridPacket({13, 11, 12, 14})},
      {"race start: reversed", 2, false, 0, GridPacket({14, 12, 11, 13})},
      {"race start: random from seed 1", 3, false, 0, GridPacket({11, 14, 12, 13})},
      {"race start: fixed", 0, false, 0, {}},
      {"after a qualifying, with qualifying set: its results", 3, true, 10, GridPacket({13, 11, 12, 14})},
      {"after a qualifying, qualifying since unset: the setting", 2, true, 0, GridPacket({14, 12, 11, 13})},
      {"no qualifying ran, qualifying set: the setting", 2, false, 10, GridPacket({14, 12, 11, 13})},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    session = Create();
    ASSERT_NE(session, nullptr);
    // The race start numbered the grid again; the order is of the slots.
    Results({"Cy", "Ann"});
    session->qualifyingRun = r.qualifyingRan ? 1 : 0;
    SetupQualifyingMinutes = r.qualifyingMinutes;
    SetupRaceLength = 5;
    RaceStart = r.raceStart;
    SharedRandom = 1;
    queued.clear();
    SendGridOrder();
    std::vector<Bytes> grids;
    for (const Bytes& q : queued) {
      if (!q.empty() && q[0] == MPT_GRID_ORDER) grids.push_back(q);
    }
    if (r.expected.empty()) {
      EXPECT_TRUE(grids.empty());
    } else {
      ASSERT_EQ(grids.size(), 1u);
      EXPECT_EQ(grids[0], r.expected);
    }
    session->running = 0;
    GameSession::Frame(session);
    session = nullptr;
  }
}

// The order goes out as the action is decided, before the countdown ends
// in the start: a restart takes the host's order with or without
// qualifying; a qualify decision orders the grid only where qualifying is
// set; the end orders nothing.
TEST_F(GridOrderTest, ADecidedRestartSendsTheOrderBeforeTheStart) {
  FourPlayers();
  struct Row {
    const char* what;
    int action;
    int qualifyingMinutes;
    bool sent;
  } rows[] = {
      {"restart without qualifying", 2, 0, true},
      {"restart with qualifying set", 2, 10, true},
      {"qualify with qualifying set", 3, 10, true},
      {"qualify without qualifying set", 3, 0, false},
      {"end", 1, 10, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    session = Create();
    ASSERT_NE(session, nullptr);
    RaceKind = RACE_KIND_RACE;
    Results({"Cy", "Ann"});
    SetupQualifyingMinutes = r.qualifyingMinutes;
    SetupRaceLength = 5;
    RaceStart = 2;
    queued.clear();
    HandleVote(0, r.action, nullptr);
    std::vector<Bytes> grids;
    for (const Bytes& q : queued) {
      if (!q.empty() && q[0] == MPT_GRID_ORDER) grids.push_back(q);
    }
    EXPECT_EQ(grids, r.sent ? std::vector<Bytes>{GridPacket({14, 12, 11, 13})} : std::vector<Bytes>{});
    EXPECT_NE(PendingRaceAction, 0);
    CancelAllVotes();
    PendingRaceAction = 0;
    session->running = 0;
    GameSession::Frame(session);
    session = nullptr;
  }
}

// The whole way: the decision, the order played at the next steps, and
// the restart numbering the grid places in the new order.
TEST_F(GridOrderTest, TheRestartedRaceStartsInTheNewOrder) {
  FourPlayers();
  RaceStart = 2;
  SetupQualifyingMinutes = 0;
  session = Create();
  ASSERT_NE(session, nullptr);
  Frame(100);
  Results({"Cy", "Ann"});
  HandleVote(0, 2, nullptr);
  for (int i = 0; i < 400 && PendingRaceAction != 0; ++i) Frame(10);
  ASSERT_EQ(PendingRaceAction, 0);
  EXPECT_EQ(SlotIds(), (std::vector<int>{14, 12, 11, 13}));
  for (int i = 0; i < CurrentRace->playerCount; ++i) EXPECT_EQ(CurrentRace->players[i].info.gridPlace, i) << i;
}

TEST_F(GridOrderTest, AQualifyingStartMarksTheSessionAndARaceStartDoesNot) {
  FourPlayers();
  RaceKind = RACE_KIND_RACE;
  session = Create();
  ASSERT_NE(session, nullptr);
  EXPECT_EQ(session->qualifyingRun, 0);
  RaceKind = RACE_KIND_QUALIFYING;
  GameSession::StartRace(session, 0, 0, 0);
  EXPECT_EQ(session->qualifyingRun, 1);
}

TEST_F(GridOrderTest, TheOutsideProgramHearsTheOrderReliably) {
  FourPlayers();
  Results({"Cy", "Ann"});
  RaceStart = 2;
  KarvoClient client;
  ASSERT_TRUE(client.ok());
  client.Register(ISF_EVENTS | ISF_ACK);
  SendGridOrder();
  std::vector<KarvoBytes> got = client.Take("REO");
  ASSERT_EQ(got.size(), 1u);
  // Grid places 1..4: Dee (slot 3, id 14), Bob (1, 12), Ann (0, 11), Cy (2,
  // 13); the other places zero, the player count at +61, the sequence last.
  KarvoBytes expected =
      KarvoLayout("REO", 64, {}, {{4, 3}, {5, 14}, {6, 1}, {7, 12}, {8, 0}, {9, 11}, {10, 2}, {11, 13}, {61, 4}});
  const uint16_t sequence = static_cast<uint16_t>(got[0][62] | got[0][63] << 8);
  EXPECT_NE(sequence, 0);
  expected[62] = got[0][62];
  expected[63] = got[0][63];
  EXPECT_EQ(got[0], expected);
  // Kept until acknowledged: sent again after 4 s, then no more.
  FakeClock::Advance(KARVO_RESEND_MS);
  Karvo::Poll();
  EXPECT_EQ(client.Take("REO"), std::vector<KarvoBytes>{got[0]});
  client.Send(KarvoClient::Pack("ACK", sequence));
  FakeClock::Advance(KARVO_RESEND_MS);
  Karvo::Poll();
  EXPECT_TRUE(client.Take("REO").empty());
}

TEST_F(GridOrderTest, AGuestPlaysTheHostsOrderIntoItsSlots) {
  struct Row {
    const char* what;
    int from;
    Bytes packet;
    std::vector<int> slots;
  } rows[] = {
      {"the host's order", 0, GridPacket({13, 11, 12, 14}), {13, 11, 12, 14}},
      // Moved by swaps: Dee to slot 0 sends Ann to Dee's slot; Bob stays.
      {"an id nobody has is passed over", 0, GridPacket({99, 14, 12}), {14, 12, 13, 11}},
      {"another guest may not order the grid", 1, GridPacket({14, 13, 12, 11}), {11, 12, 13, 14}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    while (CurrentRace->playerCount > 0) CurrentRace->RemovePlayer(CurrentRace->playerCount - 1);
    StartMultiplayerSession(1, 0);
    MultiplayerGameOn = 0;
    FourPlayers();
    // This computer is the guest of user 1, user 0 its host.
    StartMultiplayerSession(2, 1);
    UserTable[0].ucid = 1;
    UserTable[1].ucid = 2;
    MultiplayerGameOn = 1;
    MultiplayerHost = 0;
    Bytes block = {static_cast<uint8_t>(r.packet.size())};
    block.insert(block.end(), r.packet.begin(), r.packet.end());
    ProcessGamePackets(r.from, block.data(), block.size());
    EXPECT_EQ(SlotIds(), r.slots);
  }
}

TEST_F(GridOrderTest, ControlLettersFollowThePlayerFlags) {
  StartMultiplayerSession(2, 0);
  struct Row {
    uint16_t flags;
    int kind;
    const char* letters;
  } rows[] = {
      {0x20, PLAYER_REMOTE, "X"},   {0x400, PLAYER_REMOTE, "M"},  {0x800, PLAYER_REMOTE, "Kn"},
      {0x1000, PLAYER_REMOTE, "Ks"}, {0, PLAYER_REMOTE, "W"},     {0x1020, PLAYER_REMOTE, "X"},
      {0x1800, PLAYER_LOCAL, "Kn"},  {PF_AI_CONTROLS, PLAYER_REMOTE, "W"},
  };
  for (const Row& r : rows) {
    RacePlayer p;
    p.info.connection = 1;
    p.info.kind = static_cast<uint8_t>(r.kind);
    p.info.flags = r.flags;
    SetControlLetters(p);
    EXPECT_STREQ(UserTable[1].controlLetters, r.letters) << r.flags;
  }
  // An AI of the user says nothing of how the user drives.
  RacePlayer ai;
  ai.info.connection = 1;
  ai.info.kind = PLAYER_REMOTE_AI;
  ai.info.flags = 0x20;
  SetControlLetters(ai);
  EXPECT_STREQ(UserTable[1].controlLetters, "W");
}

// A host of this program with a client of the link that asked for events
// and acknowledgements; guests join and leave through the frame stream and
// their own byes.
class NetworkEventsTest : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    FakeClock::Install(5000);
    client = std::make_unique<KarvoClient>();
    snprintf(savedName, sizeof savedName, "%s", GameName);
    snprintf(GameName, sizeof GameName, "^1Race^7 night");
    ASSERT_TRUE(client->ok());
    client->Register(ISF_EVENTS | ISF_ACK);
    StartMultiplayerSession(1, 0);
    UserTable[0].ucid = 1;
    snprintf(UserTable[0].driverName, sizeof UserTable[0].driverName, "Host");
    MultiplayerHost = 1;
  }
  void TearDown() override {
    SetMultiplayerOn(0);
    client.reset();
    Karvo::Close();
    FakeClock::Uninstall();
    MultiplayerHost = 0;
    StartMultiplayerSession(1, 0);
    snprintf(GameName, sizeof GameName, "%s", savedName);
    SessionTest::TearDown();
  }
  // MPT_NEW_USER in the host's block: [20][UCID][0][0][driver name 32][user name 24].
  static void NewUser(int ucid, const char* driver, const char* user) {
    Bytes packet(60, 0);
    packet[0] = MPT_NEW_USER;
    packet[1] = static_cast<uint8_t>(ucid);
    memcpy(packet.data() + 4, driver, strlen(driver));
    memcpy(packet.data() + 36, user, strlen(user));
    Bytes block = {60};
    block.insert(block.end(), packet.begin(), packet.end());
    ProcessGamePackets(0, block.data(), block.size());
  }
  static void Bye(int user) {
    uint8_t bye[4] = {MPT_BYE, UserTable[user].ucid, 0, 0};
    RXPacket(user, bye, sizeof bye);
    RemoveMarkedUsers();
  }
  // What reached the client but the state packet, which the link's poll
  // sends whenever the game's state changed.
  std::vector<KarvoBytes> Events() {
    std::vector<KarvoBytes> events;
    for (KarvoBytes& p : client->Take()) {
      if (memcmp(p.data(), "STA", 4) != 0) events.push_back(std::move(p));
    }
    return events;
  }
  static uint16_t Sequence(const KarvoBytes& p) { return static_cast<uint16_t>(p[p.size() - 2] | p[p.size() - 1] << 8); }
  // The packet with its sequence bytes cleared.
  static KarvoBytes Unsequenced(KarvoBytes p) {
    p[p.size() - 2] = p[p.size() - 1] = 0;
    return p;
  }
  std::unique_ptr<KarvoClient> client;
  char savedName[sizeof GameName] = {};
};

TEST_F(NetworkEventsTest, MultiplayerStartingAndEndingAreSentOnceEach) {
  SetMultiplayerOn(1);
  SetMultiplayerOn(1);
  std::vector<KarvoBytes> got = Events();
  ASSERT_EQ(got.size(), 1u);
  // ISM: hosting, three zeros, the game's name without its colour codes.
  EXPECT_EQ(got[0], KarvoLayout("ISM", 40, {{8, "Race night"}}, {{4, 1}}));
  SetMultiplayerOn(0);
  SetMultiplayerOn(0);
  got = Events();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], (KarvoBytes{'M', 'P', 'E', 0, 0, 0, 0, 0}));
  // Both go once: nothing waits for an acknowledgement.
  FakeClock::Advance(KARVO_RESEND_MS);
  Karvo::Poll();
  EXPECT_TRUE(Events().empty());
}

// The switch itself: the clock's correction starts again, and the status
// file for outside tools is written as multiplayer starts and removed as
// it ends; a switch to the state it is in does nothing.
TEST_F(NetworkEventsTest, SwitchingMultiplayerResetsTheClockCorrectionAndTheStatusFile) {
  char savedPort[sizeof GamePort];
  snprintf(savedPort, sizeof savedPort, "%s", GamePort);
  snprintf(GamePort, sizeof GamePort, "63411");
  void (*savedProvider)(HostStatus*) = HostStatusProvider;
  HostStatusProvider = [](HostStatus* s) {
    s->isHost = true;
    s->multiplayerOn = MultiplayerGameOn != 0;
  };
  ClockAdjust = 7;
  SetMultiplayerOn(1);
  EXPECT_EQ(ClockAdjust, 0);
  EXPECT_TRUE(PathExists("host63411.txt"));
  ClockAdjust = 7;
  SetMultiplayerOn(1);
  EXPECT_EQ(ClockAdjust, 7);
  SetMultiplayerOn(0);
  EXPECT_EQ(ClockAdjust, 0);
  EXPECT_FALSE(PathExists("host63411.txt"));
  HostStatusProvider = savedProvider;
  snprintf(GamePort, sizeof GamePort, "%s", savedPort);
}

// With the game's own source of the status: a guest's game writes
// guest.txt and removes it as it ends, and leaves a host's file in the same
// folder alone; a host's game does the same with its own.
TEST_F(NetworkEventsTest, EachGameRemovesItsOwnStatusFileAsItEnds) {
  char savedPort[sizeof GamePort];
  snprintf(savedPort, sizeof savedPort, "%s", GamePort);
  snprintf(GamePort, sizeof GamePort, "63412");
  void (*savedProvider)(HostStatus*) = HostStatusProvider;
  InstallHostStatusSource();
  SetMultiplayerOn(0);
  MultiplayerHost = 0;
  testing::WriteFileText("host63412.txt", "another copy's host\n");
  SetMultiplayerOn(1);
  EXPECT_NE(testing::ReadFileText("guest.txt").find("\nstatus=online\n"), std::string::npos);
  SetMultiplayerOn(0);
  EXPECT_FALSE(PathExists("guest.txt"));
  EXPECT_EQ(testing::ReadFileText("host63412.txt"), "another copy's host\n");
  RemoveFile("host63412.txt");
  MultiplayerHost = 1;
  SetMultiplayerOn(1);
  EXPECT_NE(testing::ReadFileText("host63412.txt").find("\nstatus=online\n"), std::string::npos);
  SetMultiplayerOn(0);
  EXPECT_FALSE(PathExists("host63412.txt"));
  HostStatusProvider = savedProvider;
  snprintf(GamePort, sizeof GamePort, "%s", savedPort);
}

TEST_F(NetworkEventsTest, GuestsConnectingAndLeavingAreSentReliably) {
  SetMultiplayerOn(1);
  Events();
  NewUser(5, "Ann", "annuser");
  NewUser(6, "Bob", "bobuser");
  ASSERT_EQ(UserTableCount, 3);
  std::vector<KarvoBytes> got = Events();
  ASSERT_EQ(got.size(), 2u);
  // NCN: user name, driver name, admin byte, three zeros, the connection
  // and the connection count, the sequence.
  const KarvoBytes ann = KarvoLayout("NCN", 60, {{4, "annuser"}, {28, "Ann"}}, {{56, 1}, {57, 2}});
  const KarvoBytes bob = KarvoLayout("NCN", 60, {{4, "bobuser"}, {28, "Bob"}}, {{56, 2}, {57, 3}});
  EXPECT_EQ(Unsequenced(got[0]), ann);
  EXPECT_EQ(Unsequenced(got[1]), bob);
  const uint16_t first = Sequence(got[0]);
  EXPECT_NE(first, 0);
  EXPECT_EQ(Sequence(got[1]), static_cast<uint16_t>(first == 65535 ? 1 : first + 1));

  // Ann says bye: CNL with her names, her connection and the two left.
  Bye(1);
  ASSERT_EQ(UserTableCount, 2);
  got = Events();
  ASSERT_EQ(got.size(), 1u);
  const KarvoBytes left = KarvoLayout("CNL", 56, {{4, "annuser"}, {28, "Ann"}}, {{52, 1}, {53, 2}});
  EXPECT_EQ(Unsequenced(got[0]), left);
  const KarvoBytes gone = got[0];

  // All three are kept until acknowledged: 4 s on, those not acknowledged
  // come again as they were.
  client->Send(KarvoClient::Pack("ACK", first));
  FakeClock::Advance(KARVO_RESEND_MS);
  Karvo::Poll();
  got = Events();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(Unsequenced(got[0]), bob);
  EXPECT_EQ(got[1], gone);
}

TEST_F(NetworkEventsTest, AClientThatAskedForNoEventsHearsNone) {
  client->Register(ISF_ACK);
  SetMultiplayerOn(1);
  NewUser(5, "Ann", "annuser");
  Bye(1);
  SetMultiplayerOn(0);
  EXPECT_TRUE(Events().empty());
}

}  // namespace
}  // namespace qov::testing
