// Every sample car driven as a driver would: from standstill to its top
// speed on a long straight, and round the sample track under a scripted
// driver, with every value of its state a number all the way.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "car/car_class.h"
#include "core/car_tables.h"
#include "tests/car/driving_fixture.h"
#include "tests/support/path_driver.h"
#include "tests/car/test_ground.h"
#include "world/track_world.h"

namespace qov {
namespace {

// Every float of the car's motion and of its wheels and engine.
bool AllFinite(const Car& car) {
  const float values[] = {car.velocity.x, car.velocity.y, car.velocity.z, car.angularMomentum.x, car.angularMomentum.y,
                          car.angularMomentum.z, car.orientation.m[0][0], car.orientation.m[1][1], car.orientation.m[2][2],
                          car.speed, car.steerAngle, car.engine.speed, car.engine.turboSpeed, car.engine.clutchAngle,
                          car.fuel, car.brake, car.handbrake};
  for (float v : values) {
    if (!std::isfinite(v)) return false;
  }
  for (const Wheel& w : car.wheels) {
    const float more[] = {w.spinSpeed, w.travel, w.travelSpeed, w.load, w.force.x, w.force.y, w.force.z,
                          w.combinedSlip, w.airHeat, w.rimHeat, w.segments[0].zones[1].treadEnergy, w.pressure};
    for (float v : more) {
      if (!std::isfinite(v)) return false;
    }
  }
  return true;
}

// What a car of each class does on a level straight: 0-100 km/h (s) and
// top speed (km/h), from the cars of the kind in the real world.
struct ClassBand {
  int carClass;
  float to100Low, to100High, topLow, topHigh;
};
const ClassBand BANDS[] = {
    {CLASS_TOURING_CAR, 4.5f, 12.0f, 180, 280},  // club and touring racers, a V6 coupe
    {CLASS_SALOON, 4.5f, 14.0f, 170, 270},       // road cars of 90 to 180 kW
    {CLASS_BUGGY, 8.0f, 20.0f, 140, 200},        // an 800 cc small car
    {CLASS_FORMULA_1, 2.0f, 4.5f, 250, 360},  // wings at their grip settings
    {CLASS_GT, 2.5f, 7.0f, 230, 340},
    {CLASS_FSAE, 3.0f, 7.0f, 170, 260},          // a junior single-seater
};

const ClassBand& BandOf(int carClass) {
  for (const ClassBand& b : BANDS) {
    if (b.carClass == carClass) return b;
  }
  static const ClassBand none{-1, 0, 0, 0, 0};
  return none;
}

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

TEST_P(SampleCarDriveTest, AcceleratesToItsTopSpeedWithinItsClassBand) {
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
    ASSERT_TRUE(AllFinite(*car)) << "step " << t;
    if (to100 == 0 && car->speed >= 100 / 3.6f) to100 = t * 0.01f;
    top = std::max(top, car->speed * 3.6f);
    // Top speed: no more than 0.2 km/h gained in a second.
    if (t % 100 == 0) {
      if (t > 0 && top - second < 0.2f) break;
      second = top;
    }
  }
  const ClassBand& band = BandOf(car->carClass);
  ASSERT_NE(band.carClass, -1) << "class " << car->carClass;
  EXPECT_GE(to100, band.to100Low);
  EXPECT_LE(to100, band.to100High);
  EXPECT_GE(top, band.topLow);
  EXPECT_LE(top, band.topHigh);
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
    ASSERT_TRUE(AllFinite(*car)) << "step " << t;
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
