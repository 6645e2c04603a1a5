// The session's check point entry and its status text.
#include <cstring>
#include <memory>
#include <string>

#include "car/car.h"
#include "core/config.h"
#include "session/game_session.h"
#include "tests/session/race_fixture.h"
#include "world/track_world.h"
#include "world/world.h"

namespace qov::testing {
namespace {

// Calls the car's PassCheckPoint by hand at chosen steps, with no driving, and reads back its
// laps, times and display. With highestCheckpoint at 3 a lap runs 2, 3, 1, where 1 is the line. A
// display of 4000 means a time was just put up, and 0 that none was. CurrentWorld points into the
// fixture's own world, so TearDown clears it before that world is freed.
class CheckPointTest : public RaceTest {
 protected:
  void SetUp() override {
    RaceTest::SetUp();
    world = std::make_unique<TrackWorld>();
    world->highestCheckpoint = 3;  // two splits before the line
    CurrentWorld = world.get();
    race->laps = 5;
    car = AddWithCar("Kim", 0, PLAYER_LOCAL, 7).car.get();
    car->PrepareRaceStart();
    savedCheckpointText = CheckpointText;
    CheckpointText = 1;
  }
  void TearDown() override {
    CheckpointText = savedCheckpointText;
    LessonPhase = 0;
    CurrentWorld = nullptr;
    RaceTest::TearDown();
  }
  // Check point `index` crossed at race step `step`.
  void Pass(int index, int32_t step, int countRemoteLaps = 1) {
    // Both counters are set to the same step, so car and race agree on the time of the crossing.
    car->stepCounter = step;
    race->stepCounter = static_cast<uint32_t>(step);
    car->PassCheckPoint(index, countRemoteLaps);
  }
  std::unique_ptr<TrackWorld> world;
  Car* car = nullptr;
  int savedCheckpointText = 0;
};

TEST_F(CheckPointTest, ATimedSplitOrLapShowsItsTime) {
  Pass(2, 1000);
  EXPECT_EQ(car->timeDisplay, 4000);
  // Cleared by hand so that a second showing could be seen.
  car->timeDisplay = 0;
  Pass(2, 1100);  // the same split again: nothing timed
  EXPECT_EQ(car->timeDisplay, 0);
  Pass(3, 2000);
  Pass(1, 3000);
  EXPECT_EQ(car->lapsDone, 1);
  EXPECT_EQ(car->timeDisplay, 4000);
}

TEST_F(CheckPointTest, WithoutCheckpointTextTheLapIsTimedButNotShown) {
  CheckpointText = 0;
  Pass(2, 1000);
  Pass(3, 2000);
  Pass(1, 3000);
  EXPECT_EQ(car->lapsDone, 1);
  // The lap counts from step 600: crossing the line at 3000 gives 2400.
  EXPECT_EQ(car->lastTime, 3000 - 600);
  EXPECT_EQ(car->timeDisplay, 0);
}

TEST_F(CheckPointTest, InALessonOnALayoutOnlyACarShowingItsOwnTimingShowsIt) {
  LessonPhase = 1;
  world->layoutObjectCount = 2;
  car->timingFlag = 0;
  Pass(2, 1000);
  EXPECT_EQ(car->timeDisplay, 0);
  // The flag holds back only the display: the split still counts and the car now waits for 3.
  EXPECT_EQ(car->nextCheckPoint, 3);
  car->timingFlag = 1;
  Pass(3, 2000);
  EXPECT_EQ(car->timeDisplay, 4000);
}

TEST_F(CheckPointTest, ACarDrivenElsewhereCountsOnlyWholeLaps) {
  car->drivenElsewhere = 1;
  car->nextCheckPoint = 2;  // a split still to pass
  Pass(1, 3000);
  EXPECT_EQ(car->lapsDone, 0);
  // One past highestCheckpoint, 3 + 1. The two passes that follow count nothing and leave this
  // value standing, so the last one completes the lap.
  car->nextCheckPoint = 4;  // every split passed
  Pass(1, 3000, 0);
  EXPECT_EQ(car->lapsDone, 0);
  Pass(2, 3000);
  EXPECT_EQ(car->lapsDone, 0);
  Pass(1, 3000);
  EXPECT_EQ(car->lapsDone, 1);
  // Its timing comes from the network.
  EXPECT_EQ(car->lastTime, 0);
  EXPECT_EQ(car->timeDisplay, 0);
}

TEST_F(RaceTest, TheSessionTextIsCutToItsField) {
  SetSessionText("no session");  // nothing to write to
  auto session = std::make_unique<GameSession>();
  CurrentSession = session.get();
  const std::string text(100, 'x');
  SetSessionText(text.c_str());
  // Cleared before the session is freed at the end of the test, so that the global never points to
  // a dead object.
  CurrentSession = nullptr;
  // One character fewer than the field holds, which leaves room for the terminator.
  EXPECT_EQ(std::string(session->statusText), text.substr(0, STATUS_TEXT_SIZE - 1));
}

}  // namespace
}  // namespace qov::testing
