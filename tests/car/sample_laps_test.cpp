// Every sample car driven as a driver would: from standstill to its top
// speed on a long straight, and round the sample track under a scripted
// driver, with every value of its state a number all the way.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "core/car_tables.h"
#include "tests/car/car_figures.h"
#include "tests/car/driving_fixture.h"
#include "tests/support/path_driver.h"
#include "tests/car/test_ground.h"
#include "world/track_world.h"

namespace qov {
namespace {

class SampleCarDriveTest : public testing::DrivingTest, public ::testing::WithParamInterface<int> {
 protected:
  const char* Code() const { return CarCodes[GetParam()]; }
  std::unique_ptr<Car> ReadyAt(const FixedVector& at, float heading) {
    auto car = Load(Code());
    if (!car) return nullptr;
    car->fuel = car->tankCapacity;
    car->UpdateMassProperties();
    car->SetPosition(at.x, at.y, at.z);
    car->ResetAtPosition(heading, 1, 0);
    car->engine.Start();
    car->autoClutch = car->autoGears = 1;
    car->gear = car->targetGear = 2;  // first
    return car;
  }
};

TEST_P(SampleCarDriveTest, AcceleratesToItsTopSpeedWithinItsRealWorldBand) {
  TrackWorld pad;
  testing::GroundShape shape;
  shape.length = 9000;
  ASSERT_TRUE(testing::LoadTestGround(pad, shape));
  auto car = ReadyAt({0, 30 * 65536, 0}, 0);
  ASSERT_TRUE(car);
  testing::PathDriver driver(pad.configs[0].path, 1000.0f);
  float to100 = 0, top = 0, second = 0;
  for (int t = 0; t < 9000; ++t) {
    driver.Drive(*car);
    Step(*car);
    ASSERT_TRUE(testing::CarStateFinite(*car)) << "step " << t;
    if (to100 == 0 && car->speed >= 100 / 3.6f) to100 = t * 0.01f;
    top = std::max(top, car->speed * 3.6f);
    // Top speed: no more than 0.2 km/h gained in a second.
    if (t % 100 == 0) {
      if (t > 0 && top - second < 0.2f) break;
      second = top;
    }
  }
  // Inside the car's real-world band (tests/car/car_figures.cpp, for the
  // car with a driver and half a tank): the time to 100 km/h scaled by
  // the mass this car has without the driver and with a full tank (a run
  // limited by power or grip takes time in proportion to the mass it
  // moves), and 5 % either way for this driver, who eases the throttle
  // by the tyres' slip against their peak where the road test's driver
  // eases it by their spin; the top speed, which the mass barely moves,
  // as it stands.
  const testing::FigureBand* band = testing::BandOf(Code());
  ASSERT_NE(band, nullptr);
  const float scale = car->mass / (car->mass + 70.0f - car->tankCapacity * 0.5f * 0.74f);
  EXPECT_GE(to100, band->to100[0] * scale * 0.95f);
  EXPECT_LE(to100, band->to100[1] * scale * 1.05f);
  EXPECT_GE(top, band->top[0]);
  EXPECT_LE(top, band->top[1]);
  printf("%s class %d 0-100 %.1f s top %.0f km/h\n", Code(), car->carClass, to100, top);
}

TEST_P(SampleCarDriveTest, LapsTheSampleTrack) {
  TrackWorld track;
  ASSERT_TRUE(testing::LoadTrack(track, "DQ1", "DQ", 1));
  FixedVector start;
  float heading = 0;
  track.GetStartPosition(start, heading, 0, true, nullptr);
  auto car = ReadyAt(start, heading);
  ASSERT_TRUE(car);
  testing::PathDriver driver(*track.drivingPath, 6.0f);
  float worst = 0;
  int t = 0;
  for (; t < 30000 && driver.progress() < track.drivingPath->nodeCount; ++t) {
    driver.Drive(*car);
    Step(*car);
    ASSERT_TRUE(testing::CarStateFinite(*car)) << "step " << t;
    if (t > 300) worst = std::max(worst, driver.offLine());
  }
  EXPECT_GE(driver.progress(), track.drivingPath->nodeCount) << "went off at node " << driver.node();
  // On the road all the way (6 m either side of the line), in the time of
  // a lap at a little over 100 km/h.
  EXPECT_LT(worst, 6.0f);
  EXPECT_LT(t * 0.01f, 150.0f);
}

INSTANTIATE_TEST_SUITE_P(EveryCar, SampleCarDriveTest, ::testing::Range(0, CAR_MODEL_COUNT),
                         [](const ::testing::TestParamInfo<int>& i) { return std::string(CarCodes[i.param]); });

}  // namespace
}  // namespace qov
