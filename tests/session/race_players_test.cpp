// The race's player table: adding, updating, removing, searching, and the
// connection a received record is held to.
#include <cstring>

#include "car/car.h"
#include "core/crc_tea.h"
#include "karvo/karvo.h"
#include "net/net_services.h"
#include "tests/session/race_fixture.h"
#include "tests/support/karvo_client.h"
#include "tests/support/net_watch.h"

namespace qov::testing {
namespace {

using RacePlayersTest = RaceTest;

// Both numbers are connection ids. GUEST is also the row of "guestuser" in the three-row user
// tables installed below, so changing it means moving that row; OTHER_GUEST lies outside those
// tables.
constexpr int GUEST = 2;
constexpr int OTHER_GUEST = 5;

// Every row starts from an empty race, puts some players on one connection, then adds one more
// record and checks the return value, the count, the stored record and the message.
TEST_F(RacePlayersTest, AddingPlayers) {
  struct Case {
    const char* what;
    bool multiplayer;
    int alreadyOnConnection;  // players of `connection` before
    int connection;           // named in the record
    int sender;
    int kind;
    bool added;
    // Both are compared only when the record was added, so refused rows just hold zeros.
    int storedConnection, storedKind;
    const char* line;  // the message shown, or ""
  };
  // Connection 0 is this program's. A guest's record is stored under its sender whatever it names,
  // while a trusted sender's keeps the connection it names. Any kind stored for a guest turns
  // remote: PLAYER_LOCAL becomes PLAYER_REMOTE even when the host passes it on.
  const Case cases[] = {
      {"a fourth of this program's players", true, 3, 0, TRUSTED_SENDER, PLAYER_LOCAL, false, 0, 0,
       "Maximum 3 local players"},
      {"a fourth of a guest's players, silently", true, 3, GUEST, GUEST, PLAYER_LOCAL, false, 0, 0, ""},
      {"a fourth local player in single player", false, 3, 0, TRUSTED_SENDER, PLAYER_LOCAL, true, 0, PLAYER_LOCAL, ""},
      {"a guest's human becomes remote", true, 0, GUEST, GUEST, PLAYER_LOCAL, true, GUEST, PLAYER_REMOTE, ""},
      {"a guest's AI becomes a remote AI", true, 0, GUEST, GUEST, PLAYER_LOCAL_AI, true, GUEST, PLAYER_REMOTE_AI, ""},
      {"a guest naming this program's connection stays the guest's", true, 0, 0, GUEST, PLAYER_LOCAL, true, GUEST,
       PLAYER_REMOTE, ""},
      {"the host's record of a guest keeps its connection", true, 0, GUEST, TRUSTED_SENDER, PLAYER_LOCAL, true, GUEST,
       PLAYER_REMOTE, ""},
      {"a kind no program sends", true, 0, GUEST, GUEST, 7, false, 0, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // googletest has already run SetUp once for the whole test and runs TearDown once more after
    // it. The calls by hand give each row a fresh race, so the fixture must bear being set up and
    // torn down repeatedly.
    SetUp();
    MultiplayerGameOn = c.multiplayer;
    // The early players take ids from 10 up, clear of id 1 used by the new record. They come from
    // the trusted sender so that they land on the connection the row names.
    for (int i = 0; i < c.alreadyOnConnection; ++i) {
      ASSERT_NE(race->AddPlayer(Info("Early", c.connection, PLAYER_LOCAL_AI, 10 + i), TRUSTED_SENDER), nullptr);
    }
    const int before = race->playerCount;
    RacePlayer* p = race->AddPlayer(Info("New", c.connection, c.kind, 1), c.sender);
    EXPECT_EQ(p != nullptr, c.added);
    EXPECT_EQ(race->playerCount, before + (c.added ? 1 : 0));
    if (p) {
      EXPECT_EQ(p->info.connection, c.storedConnection);
      EXPECT_EQ(p->info.kind, c.storedKind);
      EXPECT_STREQ(p->info.name, "New");
    }
    // The lines are read after all the row's adds, so the early players must not have shown a
    // message either.
    std::vector<std::string> lines = Lines();
    if (c.line[0]) {
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_EQ(lines[0], c.line);
    } else {
      EXPECT_TRUE(lines.empty());
    }
    TearDown();
  }
}

// Multiplayer is not switched on here, because its limit of three players for a connection would
// stop the loop long before the table is full.
TEST_F(RacePlayersTest, TheTwentyFifthPlayerIsRefused) {
  for (int i = 0; i < RACE_MAX_PLAYERS; ++i) {
    ASSERT_NE(race->AddPlayer(Info("P", 0, PLAYER_LOCAL_AI, i + 1), TRUSTED_SENDER), nullptr);
  }
  EXPECT_EQ(race->AddPlayer(Info("P", 0, PLAYER_LOCAL_AI, 99), TRUSTED_SENDER), nullptr);
  // Id 98 and the name "Q" are both new, so the update turns into an add, and only the full table
  // can refuse it.
  EXPECT_EQ(race->UpdatePlayerInfo(Info("Q", 0, PLAYER_LOCAL_AI, 98), TRUSTED_SENDER), nullptr);
  EXPECT_EQ(race->playerCount, RACE_MAX_PLAYERS);
  EXPECT_EQ(race->PlayerIndexById(99), -1);
}

// Only a player of this program moves the selection: it goes to slot 0, stays there when the guest
// takes slot 1, then jumps to slot 2.
TEST_F(RacePlayersTest, AddingSelectsThisProgramsPlayer) {
  race->AddPlayer(Info("Me", 0, PLAYER_LOCAL, 1), TRUSTED_SENDER);
  race->AddPlayer(Info("Them", GUEST, PLAYER_LOCAL, 2), GUEST);
  EXPECT_EQ(race->selectedPlayer, 0);
  race->AddPlayer(Info("My AI", 0, PLAYER_LOCAL_AI, 3), TRUSTED_SENDER);
  EXPECT_EQ(race->selectedPlayer, 2);
  EXPECT_EQ(race->selectionTimer, 4000);
}

// The id decides what an update does: a known id rewrites that player in place, and an unknown one
// adds a player, subject to the checks on names and humans.
TEST_F(RacePlayersTest, UpdatingPlayerInfo) {
  MultiplayerGameOn = 1;
  // An AI of a guest, then the same record sent again by its owner.
  RacePlayer* ai = race->UpdatePlayerInfo(Info("Robo", GUEST, PLAYER_LOCAL_AI, 7), GUEST);
  ASSERT_NE(ai, nullptr);
  EXPECT_EQ(ai->info.kind, PLAYER_REMOTE_AI);
  // The owner still calls its AI local, so the change to a remote kind has to happen on updates as
  // well as on adds. The new fuelStart shows that the rest of the record is taken over.
  PlayerInfo again = Info("Robo", GUEST, PLAYER_LOCAL_AI, 7);
  again.fuelStart = 80;
  EXPECT_EQ(race->UpdatePlayerInfo(again, GUEST), ai);
  EXPECT_EQ(race->playerCount, 1);
  EXPECT_EQ(ai->info.kind, PLAYER_REMOTE_AI);
  EXPECT_EQ(ai->info.fuelStart, 80);

  // Another AI of that name on the same connection, in other letters.
  EXPECT_EQ(race->UpdatePlayerInfo(Info("rOBO", GUEST, PLAYER_LOCAL_AI, 8), GUEST), nullptr);
  // The same name on another connection is another driver.
  EXPECT_NE(race->UpdatePlayerInfo(Info("Robo", OTHER_GUEST, PLAYER_LOCAL_AI, 9), OTHER_GUEST), nullptr);
  // One human per program.
  EXPECT_NE(race->UpdatePlayerInfo(Info("Ann", GUEST, PLAYER_LOCAL, 10), GUEST), nullptr);
  // Bea's id and name are both unused, so only the human already on that connection can keep her
  // out.
  EXPECT_EQ(race->UpdatePlayerInfo(Info("Bea", GUEST, PLAYER_LOCAL, 11), GUEST), nullptr);
  // The three are the two Robos and Ann; the refused records left no slot behind.
  EXPECT_EQ(race->playerCount, 3);

  // A program cannot rewrite the record of another program's player.
  EXPECT_EQ(race->UpdatePlayerInfo(Info("Hijack", OTHER_GUEST, PLAYER_LOCAL_AI, 7), OTHER_GUEST), nullptr);
  EXPECT_STREQ(ai->info.name, "Robo");
  EXPECT_EQ(ai->info.connection, GUEST);
}

// Removing a slot in front of the selection lowers its index by one: with C selected at 2,
// removing 0 leaves C at 1. Removing the selected slot keeps the index, now held by the next
// player, unless it was the last slot.
TEST_F(RacePlayersTest, RemovingKeepsTheSelectionOnItsPlayer) {
  struct Case {
    int count, selected, removed;
    int expected;
    const char* name;  // the selected player afterwards
  };
  const Case cases[] = {
      {4, 2, 0, 1, "C"},  // in front of the selection
      {4, 1, 3, 1, "B"},  // behind it
      {4, 3, 3, 2, "C"},  // the selected last slot: the new last slot
      {4, 1, 1, 1, "C"},  // the selected one in the middle: the next one
      {1, 0, 0, -1, ""},  // the only player: no selection
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.count << " players, selected " << c.selected << ", removing " << c.removed);
    SetUp();
    const char* names[] = {"A", "B", "C", "D"};
    for (int i = 0; i < c.count; ++i) race->AddPlayer(Info(names[i], 0, PLAYER_LOCAL_AI, i + 1), TRUSTED_SENDER);
    // Each add above selected the new player, so the row's own choice has to be set after the
    // loop.
    race->selectedPlayer = c.selected;
    race->RemovePlayer(c.removed);
    EXPECT_EQ(race->playerCount, c.count - 1);
    EXPECT_EQ(race->selectedPlayer, c.expected);
    if (c.expected >= 0) {
      EXPECT_STREQ(race->players[c.expected].info.name, c.name);
    }
    TearDown();
  }
}

TEST_F(RacePlayersTest, RemovingMovesTheLaterPlayersAndTheirCarsDown) {
  for (int i = 0; i < 3; ++i) AddWithCar(i == 0 ? "A" : i == 1 ? "B" : "C", 0, PLAYER_LOCAL_AI, i + 1);
  race->LinkCarControls();
  // The slot owns the car and this pointer only observes it. Removal must hand over the same
  // object, so the address is compared afterwards.
  Car* carOfC = race->players[2].car.get();
  // An unusual value marks C's set-up, so that it can be recognised after the move.
  race->players[2].carData.setup.steerLock = 33;
  race->RemovePlayer(0);
  ASSERT_EQ(race->playerCount, 2);
  EXPECT_STREQ(race->players[1].info.name, "C");
  EXPECT_EQ(race->players[1].car.get(), carOfC);
  // The car reads its set-up from the slot it moved to.
  ASSERT_EQ(carOfC->setup, &race->players[1].carData.setup);
  EXPECT_EQ(carOfC->setup->steerLock, 33);
  // Slot 2 is now past the end of the table and must no longer hold a car, as C's went to slot 1.
  EXPECT_EQ(race->players[2].car, nullptr);
  EXPECT_EQ(FindPlayerOfCar(*carOfC), &race->players[1]);
  // An index outside the table changes nothing.
  race->RemovePlayer(2);
  // With two players left, 2 is the first index past the end, and -1 is the value that stands for
  // no selection.
  race->RemovePlayer(-1);
  EXPECT_EQ(race->playerCount, 2);
}

TEST_F(RacePlayersTest, RemovingTellsTheOutsideProgram) {
  // The row number is the connection: row 2 supplies the user name that the packet must carry for
  // Ann, and row 1 stays empty.
  const char* users[] = {"host", "", "guestuser"};
  const char* drivers[] = {"Hosty", "", "Ann"};
  testing::UseTestUsers(users, drivers, 3);
  race->AddPlayer(Info("Hosty", 0, PLAYER_LOCAL, 4), TRUSTED_SENDER);
  race->AddPlayer(Info("Ann", GUEST, PLAYER_LOCAL, 9), GUEST);
  KarvoClient client;
  ASSERT_TRUE(client.ok());
  // The client registers after both players have joined, so the single packet it takes comes from
  // the removal.
  client.Register(ISF_EVENTS);
  race->RemovePlayer(1);
  const std::vector<KarvoBytes> karvoPackets = client.Take();
  ASSERT_EQ(karvoPackets.size(), 1u);
  const std::vector<uint8_t>& p = karvoPackets[0];
  // The checks below read as far as byte 59, so a shorter packet has to end the test here.
  ASSERT_EQ(p.size(), 60u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(p.data())), "PLL");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(p.data() + 4)), "guestuser");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(p.data() + 28)), "Ann");
  EXPECT_EQ(p[52], 9);
  EXPECT_EQ(p[56], GUEST);
  EXPECT_EQ(p[57], 1);
  // The sequence is two bytes, low byte first: 1 and 0 would read as 1. Only its not being zero is
  // checked.
  EXPECT_NE(p[58] | p[59] << 8, 0);  // the link's sequence
}

TEST_F(RacePlayersTest, Searches) {
  const char* users[] = {"host", "", "guestuser"};
  const char* drivers[] = {"Hosty", "", "Ann"};
  testing::UseTestUsers(users, drivers, 3);
  race->AddPlayer(Info("Robo", 0, PLAYER_LOCAL_AI, 3), TRUSTED_SENDER);
  race->AddPlayer(Info("Hosty", 0, PLAYER_LOCAL, 4), TRUSTED_SENDER);
  race->AddPlayer(Info("Ann", GUEST, PLAYER_LOCAL, 9), GUEST);
  race->AddPlayer(Info("Me Too", 0, PLAYER_LOCAL, 5), TRUSTED_SENDER);

  // Slot 0 is skipped because Robo is an AI, and Hosty in slot 1 wins over Me Too, a later local
  // human in slot 3.
  EXPECT_EQ(race->LocalPlayerIndex(), 1);
  EXPECT_EQ(race->FindLocalPlayer(), &race->players[1]);
  EXPECT_TRUE(race->HasOwnConnectionPlayer());
  EXPECT_EQ(race->PlayerIndexById(9), 2);
  EXPECT_EQ(race->PlayerIndexById(77), -1);
  EXPECT_EQ(race->FindPlayerByName("ann"), &race->players[2]);
  EXPECT_EQ(race->FindConnectionPlayer(2), &race->players[2]);
  // Three players share connection 0; the one found is Hosty, the driver the user table lists for
  // that row.
  EXPECT_EQ(race->FindConnectionPlayer(0), &race->players[1]);
  EXPECT_EQ(race->FindConnectionPlayer(3), nullptr);  // outside the user table
  EXPECT_EQ(race->FindConnectionPlayer(-1), nullptr);

  race->SelectOwnRow();
  EXPECT_EQ(race->selectedPlayer, 3);
  // Adding Me Too had already selected slot 3 and started the timer, so the zero here is the
  // visible effect of SelectOwnRow.
  EXPECT_EQ(race->selectionTimer, 0);
}

TEST_F(RacePlayersTest, NamesInUse) {
  const char* users[] = {"host", "", "guestuser"};
  const char* drivers[] = {"Hosty", "", "Ann"};
  testing::UseTestUsers(users, drivers, 3);
  race->AddPlayer(Info("^1Robo", 0, PLAYER_LOCAL_AI, 3), TRUSTED_SENDER);
  race->AddPlayer(Info("Ann", GUEST, PLAYER_LOCAL, 9), GUEST);
  race->AddPlayer(Info("Ann's AI", GUEST, PLAYER_LOCAL_AI, 10), GUEST);

  // Colours do not make another name.
  EXPECT_TRUE(race->NameTakenByOther("robo", GUEST));
  EXPECT_TRUE(race->NameTakenByOther("^4ROBO", GUEST));
  // Connection 0 owns Robo, so for that connection the name is not taken by another.
  EXPECT_FALSE(race->NameTakenByOther("robo", 0));
  // A guest may keep his own name, not take his AI's.
  EXPECT_FALSE(race->IsNameInUse("Ann", GUEST));
  EXPECT_TRUE(race->IsNameInUse("ann's ai", GUEST));
  EXPECT_TRUE(race->IsNameInUse("Robo", GUEST));
}

// A packet counts only if its size is exact, its id is in the race and its sender is the player's
// connection or the host. The refused packets come first, so the car name can be seen to stay
// empty until Ann's own arrives.
TEST_F(RacePlayersTest, CarDataIsTakenFromItsOwnerOrTheHostOnly) {
  MultiplayerGameOn = 1;
  RacePlayer* ann = race->AddPlayer(Info("Ann", GUEST, PLAYER_LOCAL, 9), GUEST);
  ASSERT_NE(ann, nullptr);
  CarData data;
  strcpy(data.carName, "FROM ANN");
  uint8_t packet[CAR_DATA_PACKET_SIZE];
  CarDataPacket::Build(ann->info, data, packet);

  EXPECT_EQ(race->ReceiveCarDataPacket(packet, sizeof packet, OTHER_GUEST), nullptr);
  EXPECT_STREQ(ann->carData.carName, "");
  EXPECT_EQ(race->ReceiveCarDataPacket(packet, sizeof packet - 1, GUEST), nullptr);
  EXPECT_EQ(race->ReceiveCarDataPacket(packet, sizeof packet, GUEST), ann);
  EXPECT_STREQ(ann->carData.carName, "FROM ANN");

  strcpy(data.carName, "FROM HOST");
  CarDataPacket::Build(ann->info, data, packet);
  EXPECT_EQ(race->ReceiveCarDataPacket(packet, sizeof packet, HostConnectionId()), ann);
  EXPECT_STREQ(ann->carData.carName, "FROM HOST");

  // Byte 1 holds the player id that picks the record. Ann's 9 is the only id in the race, so even
  // her own connection gets no match for 200.
  packet[1] = 200;  // nobody's id
  EXPECT_EQ(race->ReceiveCarDataPacket(packet, sizeof packet, GUEST), nullptr);
}

}  // namespace
}  // namespace qov::testing
