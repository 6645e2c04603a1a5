// The session frame against a fake clock: the steps it owes, the controls
// they run with, pausing and the sorting of race positions.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "car/car.h"
#include "controls/control_functions.h"
#include "core/config.h"
#include "core/core.h"
#include "core/frame_clock.h"
#include "core/input_state.h"
#include "net/frame_stream.h"
#include "session/game_session.h"
#include "session/race.h"
#include "tests/session/session_fixture.h"

namespace qov::testing {
namespace {

struct StepSeen {
  uint32_t step;
  int lastOfFrame;
  CarControls ownControls;
};
std::vector<StepSeen> steps;

void Observe(GameSession* s, int lastOfFrame) {
  CarControls c;
  if (s->ownCar) c = s->ownCar->controls;
  steps.push_back({CurrentRace->stepCounter, lastOfFrame, c});
}

class SessionFrameTest : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    steps.clear();
    GameSession::WatchRaceSteps(Observe);
  }
  // A session of one local car whose race clock starts with this frame:
  // its car took 250 ms of the clock to build.
  void StartOneCar() {
    AddPlayer("VZA", PLAYER_LOCAL);
    ASSERT_TRUE(Create());
    Frame(250);
    steps.clear();
  }
};

TEST_F(SessionFrameTest, AFrameWithoutADueStepRunsNoStepButReadsTheControls) {
  StartOneCar();
  uint32_t before = CurrentRace->stepCounter;
  KeyDown[ControlKey[KAC_CH_UP]] = 1;
  Frame(5);  // half a step: none due
  EXPECT_TRUE(steps.empty());
  EXPECT_EQ(CurrentRace->stepCounter, before);
  EXPECT_EQ(session->controls[CTL_SHIFT_UP], 1);
  Frame(5);
  EXPECT_EQ(steps.size(), 1u);
}

TEST_F(SessionFrameTest, ALongFrameRunsEveryStepItOwesWithTheFramesControls) {
  StartOneCar();
  KeyDown[ControlKey[KAC_CH_UP]] = 1;
  Frame(200);
  ASSERT_EQ(steps.size(), 20u);
  for (size_t i = 0; i < steps.size(); i++) {
    EXPECT_EQ(steps[i].step, i) << i;
    EXPECT_EQ(steps[i].lastOfFrame, i + 1 == steps.size() ? 1 : 0) << i;
    EXPECT_EQ(steps[i].ownControls[CTL_SHIFT_UP], 1) << i;
  }
  EXPECT_EQ(CurrentRace->stepCounter, 20u);
  EXPECT_EQ(session->stepCount, 20);
  // The next frame owes what its own time adds.
  steps.clear();
  KeyDown[ControlKey[KAC_CH_UP]] = 0;
  Frame(30);
  ASSERT_EQ(steps.size(), 3u);
  EXPECT_EQ(steps[0].ownControls[CTL_SHIFT_UP], 0);
}

TEST_F(SessionFrameTest, APausedRaceOnlyTurnsTheDriversHead) {
  StartOneCar();
  ViewMode = 3;
  Frame(100);
  uint32_t stepAtPause = CurrentRace->stepCounter;
  FixedVector where = session->ownCar->position;
  // P asks for the pause through the packet stream; it acts at the next
  // network frame.
  Key('P');
  ASSERT_EQ(queued.size(), 1u);
  Frame(10);
  EXPECT_EQ(SessionPaused, 1);
  stepAtPause = CurrentRace->stepCounter;
  float look = session->lookAngle;
  KeyDown[ControlKey[KAC_LEFT]] = 1;
  Frame(300);
  EXPECT_EQ(CurrentRace->stepCounter, stepAtPause);
  EXPECT_EQ(session->ownCar->position, where);
  EXPECT_GT(session->lookAngle, look + 0.5f);
  EXPECT_EQ(session->lookKey, 2);
  // P again: the race goes on.
  KeyDown[ControlKey[KAC_LEFT]] = 0;
  Key('P');
  Frame(10);
  EXPECT_EQ(SessionPaused, 0);
  Frame(50);
  EXPECT_GT(CurrentRace->stepCounter, stepAtPause);
}

TEST_F(SessionFrameTest, RacePositionsAreSortedEvery128Steps) {
  AddPlayer("VZA", PLAYER_LOCAL_AI);
  AddPlayer("VQA", PLAYER_LOCAL_AI);
  ASSERT_TRUE(Create());
  Frame(500);  // both cars built: 500 ms before step 0
  EXPECT_EQ(CurrentRace->stepCounter, 0u);
  Frame(1270);
  EXPECT_EQ(CurrentRace->stepCounter, 127u);
  EXPECT_EQ(CurrentRace->orderCount, 0);
  Frame(10);
  EXPECT_EQ(CurrentRace->stepCounter, 128u);
  EXPECT_EQ(CurrentRace->orderCount, 2);
}

TEST_F(SessionFrameTest, ASessionEndsAtTheFrameAfterItsRunningFlagIsCleared) {
  StartOneCar();
  Frame(100);
  RequestSessionEnd();
  EXPECT_EQ(CurrentSession, session);
  steps.clear();
  Frame(100);
  EXPECT_EQ(CurrentSession, nullptr);
  EXPECT_TRUE(steps.empty());
  // A normal race stays for the setup screen, without its cars.
  ASSERT_NE(CurrentRace, nullptr);
  EXPECT_EQ(CurrentRace->players[0].car, nullptr);
  EXPECT_EQ(SessionState, SESSION_NONE);
}

// A dedicated host of a network game steps the remote cars from their
// position packets: one waits until the race reaches its step, is then
// applied once, and every car counts the step.
TEST_F(SessionFrameTest, AHostAppliesAQueuedPositionPacketAtItsStep) {
  AddPlayer("VZA", PLAYER_REMOTE, 1);
  ASSERT_TRUE(Create());
  RunMode = RUN_DEDICATED;
  NetworkGame = 1;
  Frame(250);  // the car built
  RacePlayer& p = CurrentRace->players[0];
  Car* car = p.car.get();
  ASSERT_NE(car, nullptr);
  car->drivenElsewhere = 1;
  car->remoteState = -1;
  // The packet of the car standing where it stands, stamped step 30.
  memset(p.queuedPosition, 0, sizeof p.queuedPosition);
  for (int k = 0; k < 3; k++) {
    int32_t v = (&car->position.x)[k];
    memcpy(p.queuedPosition + 12 + 4 * k, &v, 4);
  }
  p.queuedStep = 30;
  p.queuedFlag = 1;
  Frame(200);  // steps 1 to 20
  EXPECT_EQ(CurrentRace->stepCounter, 20u);
  EXPECT_EQ(p.queuedFlag, 1) << "held until step 30";
  EXPECT_EQ(car->remoteState, -1);
  Frame(200);
  EXPECT_EQ(CurrentRace->stepCounter, 40u);
  EXPECT_EQ(p.queuedFlag, 0);
  EXPECT_EQ(car->remoteState, 0) << "following its packets";
  EXPECT_EQ(car->firstPacketSeen, 1);
  NetworkGame = 0;
  RunMode = RUN_GAME;
}

// A position packet carries the low 16 bits of its step: its age is taken
// round that circle, so the race passing step 65535 changes nothing.
TEST(PositionPacketAgeTest, StepsCompareRoundTheSixteenBitCircle) {
  struct Case {
    uint32_t race, packet;
    int age;
  } cases[] = {
      {100, 90, 10},          // a packet from ten steps ago
      {100, 100, 0},          // due now
      {100, 105, -5},         // not yet due
      {65541, 65534, 7},      // the race has wrapped, the packet not
      {65541, 0xFFFE, 7},     // the same packet as its 16 bits
      {70000, 69990 & 0xFFFF, 10},
      {3, 0xFFFD, 6},         // the packet's bits are near the top, the race's near 0
      {40000, 7232, -32768},  // half the circle away counts as not yet due
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PositionPacketAge(c.race, c.packet), c.age) << c.race << " " << c.packet;
  }
}

}  // namespace
}  // namespace qov::testing
