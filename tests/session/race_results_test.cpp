// The result table: the finishing order with its penalties, the winner's
// cascade, held-back and final announcements, credits, practice and
// qualifying rows, and the host's check for stalled cars.
#include <algorithm>
#include <cstring>

#include "car/car.h"
#include "core/player_profile.h"
#include "net/net_services.h"
#include "session/game_session.h"
#include "tests/session/race_fixture.h"
#include "tests/support/net_watch.h"
#include "ui/message_lines.h"
#include "world/track_world.h"
#include "world/world.h"

namespace qov::testing {
namespace {

// Each test builds its field with Racer, ends cars through FinishPlayer or times them through
// UpdateResult, and then reads the rows in race->results, often after AnnounceResults has turned
// them into message lines, sounds and texts on the cars. Player indices follow the order of the
// Racer calls, while row indices follow the ranking, so players[i] and results[i] may belong to
// different drivers. Much of the input is global state (PlayerProfile, CurrentWorld, RaceKind,
// RacePlayerLimit), so it has to be set before the call that reads it.
class RaceResultsTest : public RaceTest {
 protected:
  void SetUp() override {
    RaceTest::SetUp();
    SetDefaultPlayerProfile();
    PlayerProfile.name.name[0] = 0;  // nothing to save the profile to
    world = std::make_unique<TrackWorld>();
    strcpy(world->trackCode, "DQ");
    CurrentWorld = world.get();
  }
  void TearDown() override {
    // CurrentWorld is a bare pointer to the world this fixture owns, so it is cleared before that
    // world can be destroyed.
    CurrentWorld = nullptr;
    RaceTest::TearDown();
  }
  // A player whose car has run `lapsKnown` laps and is still running.
  RacePlayer& Racer(const char* name, int kind = PLAYER_LOCAL_AI, int lapsKnown = 0) {
    // The last argument is one above the current player count, so players added in turn get
    // different values. Tests keep the returned reference while adding more players, which means
    // race->players must not move its entries.
    RacePlayer& p = AddWithCar(name, 0, kind, race->playerCount + 1);
    p.car->lapsKnown = static_cast<uint16_t>(lapsKnown);
    return p;
  }
  std::vector<std::string> RowNames() const {
    std::vector<std::string> names;
    for (int r = 0; r < race->resultsCount; ++r) names.emplace_back(race->results[r].name);
    return names;
  }
  std::unique_ptr<TrackWorld> world;
};

// Times are in hundredths of a second: B's 9900 plus 30 s is 12900, and G's 8000 plus 45 s is
// 12500. Laps rank before time, so E with 4 laps stays below B although 11000 is the smaller time.
// Disqualified rows keep their raw time.
TEST_F(RaceResultsTest, FinishingOrderWithPenalties) {
  struct Finisher {
    const char* name;
    int32_t time;
    int laps;
    int penalty;  // the car's penalty state
  };
  const Finisher finishers[] = {
      {"A", 10000, 5, 0}, {"B", 9900, 5, 5}, {"C", 9000, 5, 1}, {"D", 12000, 5, 0},
      {"E", 11000, 4, 0}, {"F", 9500, 5, 3}, {"G", 8000, 5, 6},
  };
  // The penalty state has to be on the car before it finishes, because the rows are checked right
  // after FinishPlayer, with no announcement in between.
  for (const Finisher& f : finishers) Racer(f.name).car->penaltyState = static_cast<uint8_t>(f.penalty);
  for (int i = 0; i < 7; ++i) race->FinishPlayer(i, finishers[i].time, finishers[i].laps);

  // B's 30 s put it behind D; G's 45 s behind B; disqualified rows last in
  // their finishing order, behind a car a lap down.
  const struct {
    const char* name;
    int32_t time;
    uint8_t flags;
  } expected[] = {
      {"A", 10000, 0}, {"D", 12000, 0}, {"G", 12500, RF_ADDED_45}, {"B", 12900, RF_ADDED_30},
      {"E", 11000, 0}, {"C", 9000, RF_PENALTY_DRIVE}, {"F", 9500, RF_PENALTY_STOP},
  };
  ASSERT_EQ(race->resultsCount, 7);
  for (int r = 0; r < 7; ++r) {
    SCOPED_TRACE(expected[r].name);
    EXPECT_STREQ(race->results[r].name, expected[r].name);
    EXPECT_EQ(race->results[r].totalTime, expected[r].time);
    EXPECT_EQ(race->results[r].resultFlags, expected[r].flags);
  }
  // A disqualification is written on the car as soon as it finishes. Added time is not: B's text
  // stays empty.
  EXPECT_STREQ(race->players[2].car->resultText, "DISQUALIFIED");
  EXPECT_STREQ(race->players[5].car->resultText, "DISQUALIFIED");
  EXPECT_STREQ(race->players[1].car->resultText, "");
  for (int i = 0; i < 7; ++i) EXPECT_EQ(race->players[i].car->resultFinal, 1);
  // The timer is set to the network frame plus 100. The next test shows the sum with a frame other
  // than 0: 500 gives 600.
  EXPECT_EQ(race->resultsTimer, 100);
}

TEST_F(RaceResultsTest, TheRowHoldsTheFinishersDetails) {
  RacePlayer& p = Racer("Dana", PLAYER_LOCAL);
  p.info.flags = 0x0209;
  // Four bytes without a terminator, so the row's engine name is compared below by length and not
  // as a C string.
  memcpy(p.car->engineName, "V6T2", 4);
  p.car->pitStopCount = 2;
  p.car->bestLap = 6543;
  NetworkFrame = 500;
  race->FinishPlayer(0, 33000, 5);
  const RaceResult& row = race->results[0];
  EXPECT_STREQ(row.name, "Dana");
  EXPECT_EQ(std::string(row.engineName, 4), "V6T2");
  EXPECT_EQ(row.laps, 5);
  EXPECT_EQ(row.playerFlags, 0x0209);
  EXPECT_EQ(row.pitStops, 2);
  EXPECT_EQ(row.totalTime, 33000);
  EXPECT_EQ(row.bestLap, 6543);
  EXPECT_EQ(race->resultsTimer, 600);
}

TEST_F(RaceResultsTest, AMissingPitStopDisqualifiesWhenTheHostRequiresOne) {
  MultiplayerGameOn = 1;
  HostFlags = HOST_PIT_STOP_REQUIRED;
  Racer("Stopped").car->pitStopCount = 1;
  Racer("Never stopped");
  // The car without a stop finishes first and with the better time, so the order below can come
  // from the disqualification alone.
  race->FinishPlayer(1, 10000, 5);
  race->FinishPlayer(0, 11000, 5);
  EXPECT_EQ(RowNames(), (std::vector<std::string>{"Stopped", "Never stopped"}));
  EXPECT_EQ(race->results[1].resultFlags, RF_NO_PIT_STOP);
  EXPECT_STREQ(race->players[1].car->resultText, "DISQUALIFIED");
  EXPECT_EQ(race->results[0].resultFlags, 0);
}

// The table takes RacePlayerLimit rows, here two. C finishes third, gets no row, and its car is
// not marked final either. Index 7 lies past the players added and must be ignored.
TEST_F(RaceResultsTest, AFullTableOrAPlayerWithoutACarAddsNoRow) {
  RacePlayerLimit = 2;
  for (const char* n : {"A", "B", "C"}) Racer(n);
  race->AddPlayer(Info("No car", 0, PLAYER_LOCAL_AI, 9), TRUSTED_SENDER);
  race->FinishPlayer(3, 9000, 5);
  EXPECT_EQ(race->resultsCount, 0);
  race->FinishPlayer(0, 10000, 5);
  race->FinishPlayer(1, 11000, 5);
  race->FinishPlayer(2, 12000, 5);
  race->FinishPlayer(7, 12000, 5);
  EXPECT_EQ(RowNames(), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(race->players[2].car->resultFinal, 0);
}

// When the winner finishes at 10000, a car whose published time is already later is finished with
// it, on its own time and laps: Slower gets 10500 and 4 laps. A published time of 0 means nothing
// is known yet, 9000 means the car has not reached the winner's time, and a car already final must
// not get a second row.
TEST_F(RaceResultsTest, TheWinnerFinishesEveryoneAlreadyPastItsTime) {
  Racer("Winner");
  RacePlayer& slower = Racer("Slower", PLAYER_LOCAL_AI, 4);
  slower.car->publishedTotalTime = 10500;
  RacePlayer& silent = Racer("No lap report", PLAYER_LOCAL_AI, 4);
  silent.car->publishedTotalTime = 0;
  RacePlayer& behind = Racer("Still behind", PLAYER_LOCAL_AI, 4);
  behind.car->publishedTotalTime = 9000;
  RacePlayer& done = Racer("Already final", PLAYER_LOCAL_AI, 5);
  done.car->publishedTotalTime = 20000;
  done.car->resultFinal = 1;

  race->FinishPlayer(0, 10000, 5);
  EXPECT_EQ(RowNames(), (std::vector<std::string>{"Winner", "Slower"}));
  EXPECT_EQ(race->results[1].totalTime, 10500);
  EXPECT_EQ(race->results[1].laps, 4);
  EXPECT_EQ(slower.car->finished, 1);
  EXPECT_STREQ(slower.car->resultText, "FINISHED");
  EXPECT_EQ(silent.car->finished, 0);
  EXPECT_EQ(behind.car->finished, 0);
  EXPECT_EQ(done.car->finished, 0);
}

TEST_F(RaceResultsTest, AHeldBackFinisherIsAnnouncedOnceAndThenGetsItsFinalPosition) {
  race->skillLevel = 0;
  Racer("Ann", PLAYER_LOCAL_AI, 5);
  Racer("Bob", PLAYER_LOCAL, 5);
  RacePlayer& cid = Racer("Cid", PLAYER_LOCAL_AI, 5);
  race->FinishPlayer(0, 10000, 5);
  race->FinishPlayer(1, 11000, 5);
  Sounds().clear();
  // Cid is still on the last lap: both rows wait.
  race->AnnounceResults();
  // The second call must add nothing: RF_ANNOUNCED on a row keeps its held-back line from being
  // repeated.
  race->AnnounceResults();
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Ann^8 finished", "Bob^8 finished"}));
  EXPECT_EQ(race->resultsPending, 1);
  EXPECT_EQ(Sounds(), (std::vector<int>{17}));  // Bob is local
  EXPECT_EQ(race->results[1].resultFlags, RF_ANNOUNCED);

  ResetMessageLines();
  Sounds().clear();
  cid.car->lapsKnown = 5;
  race->FinishPlayer(2, 12000, 5);
  race->AnnounceResults();
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Ann^8 won the race", "Bob^8's final position is 2nd",
                                               "1 credit awarded - total now 1", "Cid^8 finished 3rd"}));
  EXPECT_EQ(race->resultsPending, 0);
  // RF_FINAL replaces RF_ANNOUNCED here, since the flags are compared for equality.
  for (int r = 0; r < 3; ++r) EXPECT_EQ(race->results[r].resultFlags, RF_FINAL);
  EXPECT_STREQ(race->players[0].car->resultText, "WINNER");
  EXPECT_STREQ(race->players[1].car->resultText, "2nd");
  EXPECT_STREQ(race->players[2].car->resultText, "3rd");
  // Bob was announced before: no finish sound again, one sound for the
  // rows that became final.
  EXPECT_EQ(Sounds(), (std::vector<int>{13}));
}

// The distance is counted in laps from the leading row: 5 - 4 gives "1 lap", 5 - 2 gives "3 laps".
// While Dee runs, the lines name no final position.
TEST_F(RaceResultsTest, HeldBackLinesSayHowFarBehind) {
  Racer("Ann", PLAYER_LOCAL_AI, 5);
  Racer("Bob", PLAYER_LOCAL_AI, 4);
  Racer("Cid", PLAYER_LOCAL_AI, 2);
  Racer("Dee", PLAYER_LOCAL_AI, 5);  // still running on the last lap
  race->FinishPlayer(0, 10000, 5);
  race->FinishPlayer(1, 10100, 4);
  race->FinishPlayer(2, 10200, 2);
  race->AnnounceResults();
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Ann^8 finished", "Bob^8 finished 1 lap behind",
                                               "Cid^8 finished 3 laps behind"}));
}

TEST_F(RaceResultsTest, RowsThatNeedNoWaiting) {
  Racer("Ann", PLAYER_LOCAL_AI, 5);
  Racer("Bob", PLAYER_LOCAL_AI, 5).car->penaltyState = 1;
  Racer("Still running", PLAYER_LOCAL_AI, 5);
  race->FinishPlayer(0, 10000, 5);
  race->FinishPlayer(1, 9000, 5);
  // The third row is written by hand, since FinishPlayer makes rows for players of the race. Its
  // name matches none of them, which is the state after a driver has left.
  race->resultsCount = 3;
  strcpy(race->results[2].name, "Gone");
  race->results[2].laps = 5;
  race->results[2].resultFlags = RF_PENALTY_STOP;
  // A disqualified row is final at once; so is a row whose player left.
  race->AnnounceResults();
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Ann^8 finished", "Bob^8 is disqualified", "Unknown finisher"}));
  EXPECT_EQ(race->results[0].resultFlags, RF_ANNOUNCED);
  // Becoming final adds RF_FINAL to the penalty flag, so the reason for the disqualification stays
  // in the row.
  EXPECT_EQ(race->results[1].resultFlags, RF_PENALTY_DRIVE | RF_FINAL);

  // In qualifying nothing waits.
  ResetMessageLines();
  RaceKind = 2;
  race->AnnounceResults();
  // Ann's row was merely announced, so it now becomes final as the win. The other two were final
  // already and are not repeated.
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Ann^8 won the race"}));
}

// With nobody to beat there is no winner's line, no position text and no credit line. The row
// still becomes final at once, hence both sounds: 17 for the local finisher, then 13 for the final
// row.
TEST_F(RaceResultsTest, ALoneDriverJustFinishes) {
  Racer("Solo", PLAYER_LOCAL, 5);
  race->FinishPlayer(0, 10000, 5);
  race->AnnounceResults();
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Solo^8 finished"}));
  EXPECT_STREQ(race->players[0].car->resultText, "");
  EXPECT_EQ(Sounds(), (std::vector<int>{17, 13}));
}

// At skill 0 the expected values fit a winner's base of 3, less one for each player short of four:
// a field of two gives 3 - 2 = 1, a field of four gives 3. On QB layouts other than the first, the
// winner gets 1 even at skill 4 and the second gets nothing.
TEST_F(RaceResultsTest, Credits) {
  struct Case {
    const char* what;
    int players, position, lapsByte, skill;
    const char* track;
    int configuration;
    int credits;
  };
  const Case cases[] = {
      {"third of three counting players", 3, 2, 5, 3, "DQ", 1, 0},
      {"second of six, 5 laps, skill 1", 6, 1, 5, 1, "DQ", 1, 4},
      {"winner of two, 1 lap, skill 4", 2, 0, 1, 4, "DQ", 1, 4},
      {"winner of two, 2 laps, skill 0", 2, 0, 2, 0, "DQ", 1, 1},
      {"winner on the other QB layouts", 4, 0, 5, 4, "QB", 2, 1},
      {"second on the other QB layouts", 4, 1, 5, 4, "QB", 2, 0},
      {"winner on QB's first layout", 4, 0, 5, 0, "QB", 1, 3},
      {"a track outside the track table", 6, 0, 5, 4, "ZZ", 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case needs a new race, world and profile, or the rows and flags of the case before
    // would carry over.
    SetUp();
    PlayerProfile.credits = 10;
    strcpy(world->trackCode, c.track);
    race->configuration = c.configuration;
    race->laps = static_cast<uint8_t>(c.lapsByte);
    race->skillLevel = static_cast<uint8_t>(c.skill);
    char name[16];
    for (int i = 0; i < c.players; ++i) {
      snprintf(name, sizeof name, "P%d", i);
      // One driver is local, the one at the tested position, because the award goes to this
      // computer's profile.
      Racer(name, i == c.position ? PLAYER_LOCAL : PLAYER_LOCAL_AI, 5);
    }
    // Times rise with the index and laps are equal, so player i ends in row i.
    for (int i = 0; i < c.players; ++i) race->FinishPlayer(i, 10000 + 100 * i, 5);
    race->AnnounceResults();
    EXPECT_EQ(PlayerProfile.credits, 10 + c.credits);
    std::vector<std::string> lines = Lines();
    const std::string line = c.credits == 1 ? "1 credit awarded - total now 11"
                                            : std::to_string(c.credits) + " credits awarded - total now " +
                                                  std::to_string(10 + c.credits);
    // For an award of 0 this looks for "0 credits awarded - total now 10", which must not appear.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), line), c.credits > 0 ? 1 : 0);
    TearDown();
  }
}

TEST_F(RaceResultsTest, NoCreditsOutsideARaceAndNeverAboveTheLimit) {
  Racer("Me", PLAYER_LOCAL, 5);
  Racer("Robo", PLAYER_LOCAL_AI, 5);
  race->laps = 5;
  race->skillLevel = 4;
  race->FinishPlayer(0, 10000, 5);
  race->FinishPlayer(1, 10100, 5);
  SessionState = 3;  // a replay
  PlayerProfile.credits = 0;
  race->AnnounceResults();
  EXPECT_EQ(PlayerProfile.credits, 0);

  // Final rows are not handled again, so the flags are cleared to have the same finish announced a
  // second time.
  for (int r = 0; r < 2; ++r) race->results[r].resultFlags = 0;
  SessionState = 2;
  // The balance starts 10 below the limit of 1000000, and the award must leave it exactly there.
  PlayerProfile.credits = 999990;
  race->AnnounceResults();
  EXPECT_EQ(PlayerProfile.credits, 1000000);
}

TEST_F(RaceResultsTest, OnALayoutOnlyHumansCount) {
  world->layoutObjectCount = 3;
  Racer("Me", PLAYER_LOCAL, 5);
  for (const char* n : {"R1", "R2", "R3", "R4"}) Racer(n, PLAYER_LOCAL_AI, 5);
  race->laps = 5;
  race->skillLevel = 0;
  for (int i = 0; i < 5; ++i) race->FinishPlayer(i, 10000 + i, 5);
  PlayerProfile.credits = 0;
  race->AnnounceResults();
  // The winner among one counting player: 3 - 3.
  EXPECT_EQ(PlayerProfile.credits, 0);
  // Without layout objects the computer drivers count too. Five players are not short of four, so
  // the win brings the whole 3.
  world->layoutObjectCount = 0;
  for (int r = 0; r < 5; ++r) race->results[r].resultFlags = 0;
  race->AnnounceResults();
  EXPECT_EQ(PlayerProfile.credits, 3);
}

// With 0 as the third argument the rows are ordered by best lap, the lower first. A player keeps a
// single row, which moves up when the lap improves; an equal or slower lap leaves the table as it
// was.
TEST_F(RaceResultsTest, PracticeAndQualifyingRows) {
  RaceKind = 2;
  RacePlayer& ann = Racer("Ann");
  RacePlayer& bob = Racer("Bob");
  race->UpdateResult(ann, 6000, 0);
  race->UpdateResult(bob, 5900, 0);
  EXPECT_EQ(RowNames(), (std::vector<std::string>{"Bob", "Ann"}));
  EXPECT_TRUE(Sounds().empty());

  // A time not below the stored one changes nothing.
  race->UpdateResult(ann, 6000, 0);
  race->UpdateResult(ann, 6100, 0);
  EXPECT_EQ(RowNames(), (std::vector<std::string>{"Bob", "Ann"}));
  EXPECT_EQ(race->results[1].bestLap, 6000);
  EXPECT_TRUE(Sounds().empty());

  // A better one moves the row.
  race->UpdateResult(ann, 5800, 0);
  EXPECT_EQ(RowNames(), (std::vector<std::string>{"Ann", "Bob"}));
  EXPECT_EQ(race->results[0].bestLap, 5800);
  EXPECT_EQ(race->resultsCount, 2);
  EXPECT_EQ(race->results[0].laps, 0);
  EXPECT_EQ(race->results[0].resultFlags, 0);
}

// The lap is 3000 throughout, so the third argument decides the order. The sound depends on where
// the row lands: 13 at the end, 17 between others, 16 at the top. The very first row counts as
// appended, not as a new best.
TEST_F(RaceResultsTest, TimedRowsSoundByTheirPlace) {
  RacePlayer& a = Racer("A");
  RacePlayer& b = Racer("B");
  RacePlayer& c = Racer("C");
  RacePlayer& d = Racer("D");
  race->UpdateResult(a, 3000, 30000);  // the first row: appended
  race->UpdateResult(b, 3000, 31000);  // appended
  race->UpdateResult(c, 3000, 30500);  // between
  race->UpdateResult(d, 3000, 29000);  // first of three
  EXPECT_EQ(Sounds(), (std::vector<int>{13, 13, 17, 16}));
  EXPECT_EQ(RowNames(), (std::vector<std::string>{"D", "A", "C", "B"}));
  Sounds().clear();
  // Repeating the stored time is no improvement, so it makes no sound.
  race->UpdateResult(b, 3000, 31000);
  EXPECT_TRUE(Sounds().empty());
  RacePlayerLimit = 4;
  RacePlayer& e = Racer("E");
  // E's time would lead, yet a full table gains no fifth row.
  race->UpdateResult(e, 3000, 100);
  EXPECT_EQ(race->resultsCount, 4);
}

// Names run from 1 to RacePlayerLimit, and a position outside that range is "unclassified".
// Raising the limit to 24 moves the upper bound from 12 to 24.
TEST_F(RaceResultsTest, PositionNames) {
  EXPECT_STREQ(FinishPositionName(0), "unclassified");
  EXPECT_STREQ(FinishPositionName(1), "1st");
  EXPECT_STREQ(FinishPositionName(12), "12th");
  EXPECT_STREQ(FinishPositionName(13), "unclassified");
  RacePlayerLimit = 24;
  EXPECT_STREQ(FinishPositionName(22), "22nd");
  EXPECT_STREQ(FinishPositionName(24), "24th");
  EXPECT_STREQ(FinishPositionName(25), "unclassified");
  EXPECT_STREQ(PlayerKindName(3), "ai (R)");
  EXPECT_STREQ(ZnopItemName(0), "ground");
}

// Announcing the last open row clears the timer. SetResultTimer starts it again just when a row is
// not final: with the flags cleared at frame 40 it becomes 40 + 100.
TEST_F(RaceResultsTest, ResultTimer) {
  Racer("A");
  race->FinishPlayer(0, 10000, 5);
  race->AnnounceResults();
  EXPECT_EQ(race->resultsTimer, 0);
  NetworkFrame = 40;
  race->SetResultTimer();
  EXPECT_EQ(race->resultsTimer, 0);
  race->results[0].resultFlags = 0;
  race->SetResultTimer();
  EXPECT_EQ(race->resultsTimer, 140);
}

// KeepPacket is a free function with no fixture to reach, so what it collects lives at namespace
// scope and is cleared in SetUp.
std::vector<std::vector<uint8_t>> queued;
void KeepPacket(bool toHost, const uint8_t* data, size_t length) {
  // The bytes are copied, so a test can read them after the sender's buffer is gone.
  if (!toHost) queued.emplace_back(data, data + length);
}

// SetUp builds the one situation in which the check acts: a host, an open row from the winner, a
// step on which the check runs, and a car on fewer laps that has stood just long enough. The tests
// then either run the check as it is or change one condition.
class StalledCarsTest : public RaceResultsTest {
 protected:
  void SetUp() override {
    RaceResultsTest::SetUp();
    MultiplayerGameOn = 1;
    MultiplayerHost = 1;
    queued.clear();
    testing::WatchGamePackets(KeepPacket);
    Racer("Winner", PLAYER_LOCAL_AI, 5);
    RacePlayer& parked = Racer("Parked", PLAYER_LOCAL_AI, 4);
    race->FinishPlayer(0, 10000, 5);
    // Set by hand, because AnnounceResults, which leaves it at 1 while rows are held back, is not
    // called here.
    race->resultsPending = 1;
    race->stepCounter = 0x1200;
    parked.car->stopped = 1;
    parked.car->stepCounter = 5000;
    // The standing time is measured on the car's own step counter, not the race's: 5000 - 4199 =
    // 801 steps, one more than the 800 that make 8 s.
    parked.car->stoppedStep = 5000 - 801;
  }
  void TearDown() override {
    // The watcher goes first, so packets sent during the rest of the teardown are not collected.
    testing::WatchGamePackets(nullptr);
    RaceResultsTest::TearDown();
  }
  // Looked up on each call, because the case loop below runs SetUp again and an older reference
  // would point at the previous race's car.
  Car& Parked() { return *race->players[1].car; }
};

TEST_F(StalledCarsTest, ACarStoppedForMoreThanEightSecondsIsTakenOut) {
  race->CheckStalledCars();
  // Stops the test when nothing was sent, since queued[0] of an empty list must not be read.
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_EQ(queued[0], (std::vector<uint8_t>{17, 9, 2, 1}));
}

// Each case breaks one condition and expects no packet. The limits are tested at their edge:
// exactly 800 steps is not yet too long, and 6 laps is one more than the 5 in the winner's row.
// Step 0x1280 is 128 steps after the one on which the check runs.
TEST_F(StalledCarsTest, CarsThatMayStillRaceAreLeftAlone) {
  const struct {
    const char* what;
    void (*change)(Race& race, Car& parked);
  } cases[] = {
      {"stopped for 8 s only", [](Race&, Car& car) { car.stoppedStep = 5000 - 800; }},
      {"moving", [](Race&, Car& car) { car.stopped = 0; }},
      {"a lap ahead of the row", [](Race&, Car& car) { car.lapsKnown = 6; }},
      {"its result final", [](Race&, Car& car) { car.resultFinal = 1; }},
      {"between checks", [](Race& r, Car&) { r.stepCounter = 0x1280; }},
      {"nothing pending", [](Race& r, Car&) { r.resultsPending = 0; }},
      {"a guest", [](Race&, Car&) { MultiplayerHost = 0; }},
      {"qualifying", [](Race&, Car&) { RaceKind = 2; }},
      {"a layout with its own start", [](Race&, Car&) { LayoutStartSet = 1; }},
      {"only final rows", [](Race& r, Car&) { r.results[0].resultFlags = RF_FINAL; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    // The change comes after SetUp, which would otherwise overwrite it, for instance by setting
    // MultiplayerHost back to 1.
    c.change(*race, Parked());
    race->CheckStalledCars();
    EXPECT_TRUE(queued.empty());
    TearDown();
  }
}

}  // namespace
}  // namespace qov::testing
