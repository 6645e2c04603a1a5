// AI drivers on the sample circuit's loops: the shift buttons they press,
// their laps against the time their racing line plans for them and against
// the path driver's, and a faster car that cannot pass keeping its gap
// behind a slower one. The whole table of loops, cars and skills is the
// slow form of the lap test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "ai/ai_driver.h"
#include "car/car.h"
#include "session/race.h"
#include "tests/session/session_fixture.h"
#include "tests/support/ai_laps.h"
#include "tests/support/headless_race.h"
#include "world/track_world.h"
#include "world/world.h"

namespace qov::testing {
namespace {

constexpr int GRAND_PRIX = 1, NATIONAL = 2;
constexpr int NEWBIE = 0, OK = 2, PRO = 4;
constexpr int PATH_DRIVER = -1;

using AiLapsTest = OwnRaceTest;

// The automatic gearbox shifts for the AI; the driver presses shift up
// only to leave neutral on the grid. Before, it pressed it every other
// step while the gearbox passed through neutral (over 200 presses a
// minute, and the car hunted between gears at a walking pace).
TEST_F(AiLapsTest, AnAiLapPressesTheShiftButtonsAHandfulOfTimes) {
  const LapRun r = DriveLaps(NATIONAL, "VZA", PRO, 1, 200);
  ASSERT_TRUE(r.finished);
  const float minutes = r.seconds / 60.0f;
  EXPECT_LE((r.shiftUpPresses + r.shiftDownPresses) / minutes, 5.0f)
      << r.shiftUpPresses << " up, " << r.shiftDownPresses << " down in " << r.seconds << " s";
  // Each shift is two changes of the engaged gear (through neutral): at
  // most one shift every two seconds over a lap of straights and bends.
  EXPECT_LE(r.gearChanges / minutes, 60.0f) << r.gearChanges << " in " << r.seconds << " s";
}

// A flying lap (the second: the first starts from the grid) comes within
// 5% of the time the line planned for it, the car never entirely off the
// road for more than a second.
struct PaceRow {
  int config;
  const char* car;
  int skill;
};

// Runs the laps and checks them; answers the laps.
LapRun ExpectLapsOnPlan(const PaceRow& row, int laps) {
  const LapRun r = DriveLaps(row.config, row.car, row.skill, laps, 200.0f * static_cast<float>(laps));
  SCOPED_TRACE(::testing::Message() << row.car << " on loop " << row.config << " at skill " << row.skill);
  EXPECT_TRUE(r.finished);
  if (!r.finished || r.plannedSeconds.size() < r.lapSeconds.size()) {
    ADD_FAILURE() << "no plan for every lap";
    return r;
  }
  char text[160] = "";
  int at = 0;
  for (size_t lap = 0; lap < r.lapSeconds.size(); lap++) {
    at += snprintf(text + at, sizeof text - static_cast<size_t>(at), " %7.2f/%-7.2f", r.lapSeconds[lap],
                   r.plannedSeconds[lap]);
    if (lap == 0) continue;
    EXPECT_NEAR(r.lapSeconds[lap] / r.plannedSeconds[lap], 1.0f, 0.05f)
        << "lap " << lap + 1 << ": " << r.lapSeconds[lap] << " s, planned " << r.plannedSeconds[lap] << " s";
  }
  EXPECT_LE(r.longestOffRoad, 1.0f) << r.farthestOffRoad << " m past the edge";
  printf("%-4s %-10s %d %s  off road %.2f s\n", row.car, row.config == NATIONAL ? "National" : "Grand Prix", row.skill,
         text, r.longestOffRoad);
  return r;
}

// Skill is the share of the grip the driver dares to use (0.68, 0.84, 1.0
// for newbie, OK and pro): the better driver laps faster, and the pro, who
// plans with the grip it found, beats the path driver, who drives to 6 m/s2
// whatever the car; the newbie keeps within a tenth of it.
TEST_F(AiLapsTest, FlyingLapsOfTheNationalLoopComeWithinFivePercentOfThePlan) {
  std::vector<float> hatch;
  for (int skill : {NEWBIE, OK, PRO}) hatch.push_back(ExpectLapsOnPlan({NATIONAL, "VZA", skill}, 2).lapSeconds.back());
  // A rear-drive coupe and a winged prototype driven by the pro.
  ExpectLapsOnPlan({NATIONAL, "JN7", PRO}, 2);
  ExpectLapsOnPlan({NATIONAL, "JEP", PRO}, 2);
  const LapRun path = DriveLaps(NATIONAL, "VZA", PATH_DRIVER, 2, 400);
  ASSERT_TRUE(path.finished);
  const float pathLap = path.lapSeconds[1];
  EXPECT_LT(hatch[1], hatch[0]);
  EXPECT_LT(hatch[2], hatch[1]);
  EXPECT_LT(hatch[2], pathLap);
  EXPECT_LT(hatch[0], pathLap * 1.1f);
  printf("VZA  National   path driver %.2f\n", pathLap);
}

// The whole table: both loops, three cars, three skills, three laps each.
TEST_F(AiLapsTest, LongFormEveryCarAndSkillOnBothLoopsLapsOnPlan) {
  for (int config : {NATIONAL, GRAND_PRIX}) {
    for (const char* car : {"VZA", "JN7", "JEP"}) {
      const LapRun path = DriveLaps(config, car, PATH_DRIVER, 3, 600);
      printf("%-4s %-10s path driver %7.2f %7.2f %7.2f\n", car, config == NATIONAL ? "National" : "Grand Prix",
             path.lapSeconds.size() > 0 ? path.lapSeconds[0] : 0.0f, path.lapSeconds.size() > 1 ? path.lapSeconds[1] : 0.0f,
             path.lapSeconds.size() > 2 ? path.lapSeconds[2] : 0.0f);
      for (int skill : {NEWBIE, OK, PRO}) ExpectLapsOnPlan({config, car, skill}, 3);
    }
  }
}

// A faster car behind a slower one where the road leaves no room to pass
// (the AI route narrowed to 2.5 m either side of the centre) follows it:
// it backs off to keep its 10 m gap, with the car ahead as fast or faster
// as much as when it is slower, and never forces its way past.
TEST_F(AiLapsTest, AFasterCarThatCannotPassKeepsItsGapBehind) {
  ForgetKnowledge();
  HeadlessRace race;
  ASSERT_TRUE(race.Begin(NATIONAL, 5, {"QW3", "VQU"}, true, PRO));
  for (PathNode& n : CurrentWorld->aiPath->nodes) {
    n.leftLimit = std::max(n.leftLimit, -2.5f);
    n.rightLimit = std::min(n.rightLimit, 2.5f);
  }
  const Car& slow = *CurrentRace->players[0].car;
  const Car& fast = *CurrentRace->players[1].car;
  // Off the grid and into the first bend side by side in their lanes.
  ASSERT_EQ(race.Run(1000, 100), 1000u);
  float closest = 1e9f;
  double sum = 0;
  int frames = 0, ahead = 0;
  for (int frame = 0; frame < 800; frame++) {  // 80 s
    race.Run(10, 100);
    const FloatVector d = MetresBetween(slow.position, fast.position);
    const FloatVector forward{fast.orientation.m[0][1], fast.orientation.m[1][1], fast.orientation.m[2][1]};
    if (!(Dot(d, forward) > 0)) ahead++;
    const float gap = Length(d);
    closest = std::min(closest, gap);
    sum += gap;
    frames++;
  }
  EXPECT_EQ(ahead, 0);
  EXPECT_NEAR(sum / frames, 10.0, 2.5);
  // Centres 3 m apart: still clear of a bumper in the braking for a bend.
  EXPECT_GT(closest, 3.0f);
}

}  // namespace
}  // namespace qov::testing
