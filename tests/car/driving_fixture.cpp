#include "tests/car/driving_fixture.h"

#include <algorithm>
#include <cmath>

#include "car/tyre_slip_curve.h"
#include "tests/car/car_figures.h"
#include "tests/car/test_ground.h"
#include "tests/support/world_race_stand_in.h"
#include "world/world.h"
#include "world/world_links.h"

namespace qov::testing {

void DrivingTest::SetUp() {
  SampleCarTest::SetUp();
  BuildTyreSlipCurves();
  race.sessionRunning = true;
  UseWorldRaceStandIn(&race);
  ASSERT_TRUE(LoadTestGround(ground, {}));
}

void DrivingTest::TearDown() {
  CurrentWorld = nullptr;
  UseWorldRaceStandIn(nullptr);
  SampleCarTest::TearDown();
}

std::unique_ptr<Car> DrivingTest::Ready(const char* code, float x, float y, float heading, int setupIndex) {
  auto car = Load(code, setupIndex);
  if (!car) return nullptr;
  // The tank is filled first so that the mass properties are worked out with that fuel on board.
  car->fuel = car->tankCapacity;
  car->UpdateMassProperties();
  car->SetPosition(FixedOfMetres(x), FixedOfMetres(y), 0);
  car->ResetAtPosition(heading, 1, 0);
  car->engine.Start();
  car->autoClutch = car->autoGears = 1;
  return car;
}

void DrivingTest::Step(Car& car, int steps) { StepAlone(car, steps); }

void DrivingTest::Drive(Car& car, float throttle, float brake, float steer) {
  auto pedal = [](float v) { return static_cast<uint16_t>(std::clamp(v, 0.0f, 1.0f) * 65535.0f + 0.5f); };
  car.controls[CTL_THROTTLE] = pedal(throttle);
  car.controls[CTL_BRAKE] = pedal(brake);
  float s = std::clamp(steer, -1.0f, 1.0f);
  // Straight ahead is 32768, full left 1 and full right 65535.
  car.controls[CTL_STEER] = static_cast<uint16_t>(std::clamp(32768.0f + s * 32767.0f, 0.0f, 65535.0f));
}

// Samples the state: one NaN or infinity among the listed values is enough to fail. Of the
// orientation only the diagonal is looked at, and of each tyre one zone of the first segment.
bool CarStateFinite(const Car& car) {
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

}  // namespace qov::testing
