// A car driven off the sample circuit's road, at full throttle with the
// wheel straight, is stopped by the barrier beyond the verge: beside a road
// the world holds nothing else up, so without one the car would fall
// through the ground.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

#include "tests/car/driving_fixture.h"
#include "tests/car/test_ground.h"

namespace qov {
namespace {

struct RunOff {
  const char* name;
  const char* config;
  int configIndex;
  float x, y, heading;  // where the car starts, facing the barrier (rad)
  // The car's centre stays within `reach` m of the road's centre: of the
  // line x = centreX of a straight that runs north, else of the centre
  // (centreX, centreY) of a bend.
  bool straight;
  float centreX, centreY, reach;
};

// Headings: 0 north, pi/2 west. The Grand Prix road is 12 m wide
// with a 1 m kerb and a 10 m verge each side: its barriers stand 17 m from
// the centre line. The pit lane's centre runs 22.2 m right of the main
// straight's, 5 m + 0.3 m + 1 m to its outer barrier; the autocross oval's
// are 5 m + 0.5 m + 6 m from its centre line.
const RunOff RUN_OFFS[] = {
    {"main straight, to the left", "DQ1", 1, 0, 300, 1.5707963f, true, 0, 0, 17},
    {"pit lane, to the right", "DQ1", 1, 22.2f, 300, -1.5707963f, true, 22.2f, 0, 6.3f},
    // Where the lane has come back (521 m up the straight): the wall again.
    {"main straight past the pit lane, to the right", "DQ1", 1, 0, 525, -1.5707963f, true, 0, 0, 17},
    {"straight on at the first turn", "DQ1", 1, 0, 690, 0, false, 50, 700, 50 + 17},
    {"autocross oval, to the left", "DQ2", 1, 0, 60, 1.5707963f, true, 0, 0, 11.5f},
};

void PrintTo(const RunOff& c, std::ostream* out) { *out << c.name; }

class TrackBarrierTest : public testing::DrivingTest, public ::testing::WithParamInterface<RunOff> {};

TEST_P(TrackBarrierTest, ACarDrivenOffTheRoadStaysOnTheGround) {
  const RunOff& c = GetParam();
  TrackWorld track;
  ASSERT_TRUE(testing::LoadTrack(track, c.config, "DQ", c.configIndex));
  auto car = Ready("QW3", c.x, c.y, c.heading);
  ASSERT_TRUE(car);
  car->gear = car->targetGear = 2;  // first
  const float startZ = car->position.z / 65536.0f;
  float lowest = startZ, farthest = 0;  // the centre's most distance off the road's centre
  for (int t = 0; t < 800; ++t) {
    Drive(*car, 1, 0);
    Step(*car);
    lowest = std::min(lowest, car->position.z / 65536.0f);
    const float x = car->position.x / 65536.0f, y = car->position.y / 65536.0f;
    const float off = c.straight ? std::fabs(x - c.centreX) : std::hypot(x - c.centreX, y - c.centreY);
    ASSERT_LT(off, c.reach) << c.name << ": through the barrier at step " << t;
    farthest = std::max(farthest, off);
  }
  EXPECT_GT(lowest, startZ - 0.5f) << c.name << ": fell through the ground";
  // It did reach the barrier, nose first: its centre within 3 m of it.
  EXPECT_GT(farthest, c.reach - 3) << c.name;
  EXPECT_EQ(car->outOfPlay, 0);
}

INSTANTIATE_TEST_SUITE_P(SampleTracks, TrackBarrierTest, ::testing::ValuesIn(RUN_OFFS),
                         [](const ::testing::TestParamInfo<RunOff>& info) { return "Case" + std::to_string(info.index); });

}  // namespace
}  // namespace qov
