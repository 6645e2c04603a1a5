#include "car/pit_lane.h"

#include <gtest/gtest.h>

#include "car/car.h"
#include "car/car_class.h"
#include "car/car_packets.h"
#include "core/config.h"
#include "net/net_services.h"
#include "session/race.h"
#include "tests/car/race_fixture.h"
#include "tests/support/net_watch.h"
#include "ui/message_lines.h"

namespace qov {
namespace {

constexpr float KMH = 1.0f / 3.6f;

TEST(PenaltyRulesTest, SpeedingCandidatesBySpeedOverTheLimit) {
  struct Row {
    float over;  // km/h over a 60 km/h limit
    bool late;
    int candidate;
  };
  const Row rows[] = {
      {0, false, 0},  {-5, false, 0}, {19, false, PENALTY_DRIVE_THROUGH_GIVEN}, {21, false, PENALTY_STOP_GO_GIVEN},
      {19, true, PENALTY_30_SECONDS}, {21, true, PENALTY_45_SECONDS}, {0.5f, false, PENALTY_DRIVE_THROUGH_GIVEN},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(SpeedingCandidate((60 + r.over) * KMH, 60 * KMH, r.late), r.candidate) << r.over << " " << r.late;
  }
}

TEST(PenaltyRulesTest, ThePenaltyGivenOnTopOfEachState) {
  // Candidate rows: drive-through, stop-go, 30 s, 45 s; columns: penalty
  // states 0 to 6.
  const int candidates[4] = {1, 3, 5, 6};
  const int given[4][7] = {
      {1, 0, 1, 0, 3, 0, 0},
      {3, 3, 3, 0, 3, 3, 3},
      {5, 0, 1, 0, 3, 0, 0},
      {6, 3, 3, 0, 3, 6, 0},
  };
  for (int c = 0; c < 4; ++c) {
    for (int state = 0; state < 7; ++state) {
      EXPECT_EQ(SpeedingPenalty(candidates[c], state), given[c][state]) << candidates[c] << " on " << state;
    }
  }
  // A state or candidate outside the table (from a packet) gives nothing.
  EXPECT_EQ(SpeedingPenalty(1, 9), 0);
  EXPECT_EQ(SpeedingPenalty(2, 0), 0);
  const int severity[8] = {0, 1, 0, 2, 0, 1, 2, 0};
  for (int code = 0; code < 8; ++code) EXPECT_EQ(PenaltySeverity(code), severity[code]) << code;
}

class PitLaneTest : public testing::RaceCarTest {
 protected:
  void SetUp() override {
    RaceCarTest::SetUp();
    lane.speedLimit = 60;
    car->stepCounter = 5000;
  }
  // One step's rules in the lane (or outside it) at `kmh`.
  void Step(bool inLane, float kmh, int stoppedChanged = 0) {
    car->speed = kmh * KMH;
    car->ApplyPitLaneRules(inLane ? &lane : nullptr, stoppedChanged, 0.01f);
  }
  // The car stops at the current step.
  void Stop() {
    car->speed = 0;
    car->stopped = 1;
    car->stoppedStep = car->stepCounter;
    car->ApplyPitLaneRules(&lane, 1, 0.01f);
  }
  void DriveOff() {
    car->speed = 2;
    car->stopped = 0;
    car->ApplyPitLaneRules(&lane, 1, 0.01f);
  }
  std::vector<int> PenaltyCodes() const {
    std::vector<int> codes;
    for (const testing::SentPacket& p : PacketsOfType(MPT_PENALTY)) {
      EXPECT_EQ(p.bytes.size(), 4u);
      EXPECT_EQ(p.bytes[1], 7);
      codes.push_back(p.bytes[2]);
    }
    return codes;
  }
  AreaObject lane{0, 0};
};

TEST_F(PitLaneTest, SpeedingGivesOnePenaltyOfEachSeverity) {
  Step(true, 60 + 19);
  EXPECT_EQ(PenaltyCodes(), std::vector<int>{PENALTY_DRIVE_THROUGH_GIVEN});
  EXPECT_EQ(car->newPenalty, PENALTY_DRIVE_THROUGH_GIVEN);
  // The same severity again gives nothing new, a worse one does.
  Step(true, 60 + 19);
  EXPECT_EQ(PenaltyCodes().size(), 1u);
  Step(true, 60 + 21);
  EXPECT_EQ(PenaltyCodes(), (std::vector<int>{PENALTY_DRIVE_THROUGH_GIVEN, PENALTY_STOP_GO_GIVEN}));
  // Within the limit nothing happens.
  car->newPenalty = 0;
  Step(true, 60);
  EXPECT_EQ(PenaltyCodes().size(), 2u);
}

TEST_F(PitLaneTest, InTheLastThreeLapsSpeedingCostsTime) {
  race->laps = 5;
  car->lapsKnown = 2;
  Step(true, 60 + 19);
  car->newPenalty = 0;
  car->penaltyState = 0;
  Step(true, 60 + 21);
  EXPECT_EQ(PenaltyCodes(), (std::vector<int>{PENALTY_30_SECONDS, PENALTY_45_SECONDS}));
  // Earlier in the race the same speeds give a drive-through and a stop-go.
  sent.clear();
  car->lapsKnown = 1;
  car->newPenalty = 0;
  Step(true, 60 + 19);
  EXPECT_EQ(PenaltyCodes(), std::vector<int>{PENALTY_DRIVE_THROUGH_GIVEN});
}

TEST_F(PitLaneTest, EnteringAndLeavingTheLane) {
  struct Row {
    int penaltyState;
    int laneState;
    const char* line;
  };
  const Row rows[] = {
      {PENALTY_NONE, PIT_IN_LANE, "ENTERED pit lane"},
      {PENALTY_DRIVE_THROUGH_GIVEN, PIT_PENALTY_LANE, "ENTERED pit lane for no purpose"},
      {PENALTY_STOP_GO_GIVEN, PIT_PENALTY_LANE, "ENTERED pit lane for no purpose"},
      {PENALTY_DRIVE_THROUGH, PIT_PENALTY_LANE, "ENTERED pit lane for drive-through penalty"},
      {PENALTY_STOP_GO, PIT_PENALTY_LANE, "ENTERED pit lane for stop-go penalty"},
  };
  for (const Row& r : rows) {
    ResetMessageLines();
    car->pitLaneState = PIT_OUTSIDE;
    car->penaltyState = static_cast<uint8_t>(r.penaltyState);
    Step(true, 40);
    EXPECT_EQ(car->pitLaneState, r.laneState) << r.line;
    EXPECT_EQ(Lines().back(), r.line);
    // A given penalty stays given.
    EXPECT_EQ(car->penaltyState, r.penaltyState);
  }
  // Leaving the lane serves a drive-through that was to be served.
  sent.clear();
  car->penaltyState = PENALTY_DRIVE_THROUGH;
  Step(false, 40);
  EXPECT_EQ(car->pitLaneState, PIT_OUTSIDE);
  EXPECT_TRUE(Shown("LEFT pit lane"));
  EXPECT_EQ(PenaltyCodes(), std::vector<int>{PENALTY_NONE});
  // Leaving with a given one serves nothing.
  sent.clear();
  car->pitLaneState = PIT_PENALTY_LANE;
  car->penaltyState = PENALTY_DRIVE_THROUGH_GIVEN;
  Step(false, 40);
  EXPECT_TRUE(PenaltyCodes().empty());
}

TEST_F(PitLaneTest, AStopGoNeedsTenSeconds) {
  struct Row {
    int stopSteps;
    int code;
  };
  // 999 steps are 9.99 s: the stop-go is given again.
  const Row rows[] = {{999, PENALTY_STOP_GO_GIVEN}, {1000, PENALTY_NONE}, {1500, PENALTY_NONE}};
  for (const Row& r : rows) {
    sent.clear();
    car->penaltyState = PENALTY_STOP_GO;
    car->pitLaneState = PIT_PENALTY_LANE;
    car->pitWorkItem = 0;
    Stop();
    // A penalty stop does no work.
    EXPECT_EQ(car->pitWorkItem, PIT_ITEM_STOP);
    EXPECT_EQ(car->pitLaneState, PIT_DONE);
    car->stepCounter += r.stopSteps;
    DriveOff();
    EXPECT_EQ(car->stopDuration, r.stopSteps);
    EXPECT_EQ(car->pitWorkItem, 0);
    EXPECT_EQ(PenaltyCodes(), std::vector<int>{r.code}) << r.stopSteps;
  }
  // Any long stop serves it, in the lane or not.
  sent.clear();
  car->penaltyState = PENALTY_STOP_GO;
  car->speed = 0;
  car->stopped = 1;
  car->stoppedStep = car->stepCounter;
  car->ApplyPitLaneRules(nullptr, 1, 0.01f);
  car->stepCounter += 1000;
  car->speed = 2;
  car->stopped = 0;
  car->ApplyPitLaneRules(nullptr, 1, 0.01f);
  EXPECT_EQ(PenaltyCodes(), std::vector<int>{PENALTY_NONE});
}

TEST_F(PitLaneTest, TheWorkAStopWouldDo) {
  auto bits = [&] { return car->PitWorkNeeded(&Player()); };
  car->fuel = car->WantedFuel(&Player());
  EXPECT_EQ(bits(), 1 << PIT_ITEM_STOP);
  // Impacts: more than two are minor damage, more than eight major.
  struct Row {
    int impacts;
    int32_t damage;
  };
  const Row rows[] = {{2, 0},
                      {3, 1 << PIT_ITEM_MINOR_DAMAGE},
                      {8, 1 << PIT_ITEM_MINOR_DAMAGE},
                      {9, 1 << PIT_ITEM_MINOR_DAMAGE | 1 << PIT_ITEM_MAJOR_DAMAGE}};
  for (const Row& r : rows) {
    car->impactCount = r.impacts;
    EXPECT_EQ(bits(), 1 << PIT_ITEM_STOP | r.damage) << r.impacts;
  }
  car->impactCount = 0;
  // A bent left front strut and a flat right rear tyre.
  for (Wheel& w : car->wheels) {
    if (w.axle == 1 && w.side < 0) {
      w.damage[PART_STRUT] = DAMAGE_RECEIVED;
      w.strutBend = car->SpecOf(w).radius * 0.03f * 0.5f;
    }
    if (w.axle == 0 && w.side > 0) w.flat = 1;
  }
  EXPECT_EQ(bits(), 1 << PIT_ITEM_STOP | 1 << PIT_ITEM_LEFT_FRONT_DAMAGE | 1 << PIT_ITEM_RIGHT_REAR_TYRES);
  // A single-seater's front and rear are changed as one each.
  car->carClass = CLASS_FORMULA_1;
  EXPECT_EQ(bits(), 1 << PIT_ITEM_STOP | 1 << PIT_ITEM_FRONT_DAMAGE | 1 << PIT_ITEM_REAR_TYRES);
  car->carClass = 0;
  for (Wheel& w : car->wheels) w.ClearWear();
  // A set-up asked for, and fuel to add.
  car->wantedSetup.frontWing += 1;
  car->fuel = 0;
  EXPECT_EQ(bits(), 1 << PIT_ITEM_STOP | 1 << PIT_ITEM_SETUP | 1 << PIT_ITEM_REFUEL);
}

TEST_F(PitLaneTest, ABoxStopRunsItsItemsAndFinishes) {
  car->fuel = car->WantedFuel(&Player());
  car->impactCount = 3;
  // During the first 2000 steps a stop in the box does nothing.
  car->stepCounter = 2000;
  Stop();
  EXPECT_EQ(car->pitWorkItem, 0);
  car->stepCounter = 2001;
  car->stopped = 0;
  Stop();
  EXPECT_EQ(car->pitWorkItem, PIT_ITEM_STOP);
  EXPECT_EQ(car->pitLaneState, PIT_WORKING);
  EXPECT_EQ(car->pitWorkFlags, 1 << PIT_ITEM_STOP | 1 << PIT_ITEM_MINOR_DAMAGE);
  // Outside multiplayer the stop counts and repairs at once.
  EXPECT_EQ(car->pitStopCount, 1);
  EXPECT_EQ(car->impactCount, 0);
  EXPECT_TRUE(PacketsOfType(MPT_PIT_STOP).empty());
  // The stop takes 1 s, the minor damage 3 s.
  const int start = car->stepCounter;
  int finished = -1;
  for (int k = 1; k <= 500 && finished < 0; ++k) {
    car->stepCounter = start + k;
    car->ApplyPitLaneRules(&lane, 0, 0.01f);
    if (k == 100) {
      EXPECT_EQ(car->pitWorkItem, PIT_ITEM_MINOR_DAMAGE);
    }
    if (car->pitLaneState == PIT_DONE) finished = k;
  }
  EXPECT_EQ(finished, 100 + 300);
  EXPECT_TRUE(Shown("Finished pit stop"));
  // Driving off ends the stop; the lane state stays until the lane is left.
  DriveOff();
  EXPECT_EQ(car->pitWorkItem, 0);
  EXPECT_EQ(car->pitLaneState, PIT_DONE);
}

TEST_F(PitLaneTest, RefuellingRunsAtTheClassRate) {
  car->tankCapacity = 80;  // the player asks for 50 %: 40 litres
  car->fuel = 10;
  car->stepCounter = 3000;
  Stop();
  ASSERT_EQ(car->pitWorkFlags, 1 << PIT_ITEM_STOP | 1 << PIT_ITEM_REFUEL);
  car->stepCounter += 100;
  car->ApplyPitLaneRules(&lane, 0, 0.125f);
  ASSERT_EQ(car->pitWorkItem, PIT_ITEM_REFUEL);
  // 30 litres at the class's rate, 0.125 s a step.
  const float rate = GetCarClass(car->carClass).refuellingRate;
  const int steps = static_cast<int>(30.0f / (rate * 0.125f));
  int done = 0;
  for (int k = 1; k <= steps + 5 && !done; ++k) {
    ++car->stepCounter;
    car->ApplyPitLaneRules(&lane, 0, 0.125f);
    if (car->pitLaneState == PIT_DONE) done = k;
  }
  EXPECT_EQ(done, steps);
  EXPECT_EQ(car->fuel, 40.0f);
  EXPECT_EQ(car->fuelAtLapStart, 0.0f);
  EXPECT_TRUE(Shown("Finished refuelling : 40.0 litres"));
}

TEST_F(PitLaneTest, InMultiplayerTheStopIsAskedOfTheHost) {
  MultiplayerGameOn = 1;
  car->fuel = car->WantedFuel(&Player());
  car->impactCount = 5;
  Stop();
  auto pit = PacketsOfType(MPT_PIT_STOP);
  ASSERT_EQ(pit.size(), 1u);
  EXPECT_EQ(pit[0].bytes, (std::vector<uint8_t>{MPT_PIT_STOP, 7, 1, 0}));
  EXPECT_TRUE(PacketsOfType(MPT_CAR_SETTINGS).empty());
  EXPECT_EQ(car->pitRequestSent, 1);
  // The host repairs: nothing here yet.
  EXPECT_EQ(car->impactCount, 5);
  EXPECT_EQ(car->pitStopCount, 0);
  // A set-up change goes with the next stop.
  sent.clear();
  DriveOff();
  car->pitLaneState = PIT_IN_LANE;
  car->wantedSetup.rearWing = static_cast<uint8_t>(car->setup->rearWing + 2);
  Stop();
  pit = PacketsOfType(MPT_PIT_STOP);
  ASSERT_EQ(pit.size(), 1u);
  EXPECT_EQ(pit[0].bytes[2], 0);
  auto settings = PacketsOfType(MPT_CAR_SETTINGS);
  ASSERT_EQ(settings.size(), 1u);
  ASSERT_EQ(settings[0].bytes.size(), CAR_SETTINGS_PACKET_SIZE);
  uint8_t wanted[CAR_SETUP_SIZE];
  car->wantedSetup.Pack(wanted);
  EXPECT_EQ(std::vector<uint8_t>(settings[0].bytes.begin() + 4, settings[0].bytes.end()),
            std::vector<uint8_t>(wanted, wanted + CAR_SETUP_SIZE));
}

int disconnected = -1;
bool banned = false;

TEST_F(PitLaneTest, DrivingTheWrongWayWarnsThenActs) {
  const int autoKick = AutoKick;
  testing::WatchGuestDisconnects([](int connection, bool ban) {
    disconnected = connection;
    banned = ban;
  });
  // Guest 3 drives the car.
  const char* const names[4] = {"host", "a", "b", "c"};
  testing::UseTestUsers(names, names, 4);
  Player().info.connection = 3;
  AutoKick = 2;
  car->gear = 2;
  car->controls[CTL_THROTTLE] = 0x5000;  // 6 a node
  for (int k = 0; k < 10; ++k) car->WrongWayPenalty();
  // 6, 12, 18: the first warning at 18; 48 the second; 60 the last.
  auto warnings = PacketsOfType(MPT_WRONG_WAY);
  ASSERT_EQ(warnings.size(), 4u);
  EXPECT_EQ(warnings[0].to, 3);
  EXPECT_EQ(warnings[0].bytes, (std::vector<uint8_t>{MPT_WRONG_WAY, 7, 0, 0}));
  EXPECT_EQ(warnings[1].to, 3);
  EXPECT_EQ(warnings[1].bytes[2], 2);
  // The last goes to everyone and to the host.
  EXPECT_EQ(warnings[2].to, -1);
  EXPECT_EQ(warnings[3].to, -3);
  EXPECT_EQ(car->backwardsBudget, 60);
  // "Auto Kick" 2: the guest is disconnected and banned.
  EXPECT_EQ(disconnected, 3);
  EXPECT_TRUE(banned);
  // 3: he becomes a spectator instead.
  sent.clear();
  disconnected = -1;
  AutoKick = 3;
  car->backwardsBudget = 59;
  car->WrongWayPenalty();
  EXPECT_EQ(disconnected, -1);
  auto spectate = PacketsOfType(17);
  ASSERT_EQ(spectate.size(), 1u);
  EXPECT_EQ(spectate[0].bytes, (std::vector<uint8_t>{17, 9, 7, 0}));
  // In neutral each node costs 1.
  Car idle;
  idle.controls[CTL_THROTTLE] = 0xFFFF;
  idle.gear = 1;
  idle.WrongWayPenalty();
  EXPECT_EQ(idle.backwardsBudget, 1);
  // The host's own players are never acted on.
  sent.clear();
  Player().info.connection = 0;
  car->backwardsBudget = 0;
  for (int k = 0; k < 10; ++k) car->WrongWayPenalty();
  EXPECT_TRUE(PacketsOfType(MPT_WRONG_WAY).empty());
  testing::WatchGuestDisconnects(nullptr);
  AutoKick = autoKick;
}

}  // namespace
}  // namespace qov
