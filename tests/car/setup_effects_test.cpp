// What a set-up changed as the garage's editor changes it (the field
// edited, the record validated, the set-up applied to the car) does to the
// sample car driving alone on the test pad: a table of set-up values
// against a measured effect, each expected from hand reasoning:
// - ride height reduction: the value is the wheel pivot's rest height in
//   the body, so raising it by d leaves the springs as loaded as before
//   and the body d lower;
// - gear ratios: with every gear at one ratio g the top speed is the
//   engine's limit speed times the wheel radius over g times the final
//   drive, so two ratios give speeds in the inverse ratio;
// - brake balance: the front wheels get balance x 2 x the per-wheel
//   torque, the rear (1 - balance) x 2 x it, so 95 % front locks the front
//   wheels and leaves the rear ones rolling, and 5 % the other way round.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "car/car.h"
#include "core/safe_round.h"
#include "tests/car/driving_fixture.h"

namespace qov {
namespace {

class SetupEffectsTest : public testing::DrivingTest {
 protected:
  // The sample car with its first built-in set-up as the player's own,
  // changed by `edit`, applied and put back at rest on the pad.
  template <typename Edit>
  std::unique_ptr<Car> ReadyWith(Edit edit) {
    auto car = Ready("VZA");
    if (!car) return nullptr;
    own = car->setups.at(0).setup;
    edit(own);
    own.Validate();
    car->setupIndex = -1;
    car->setup = &own;
    car->ApplySetup(0);
    car->SetPosition(0, FixedOfMetres(50), 0);
    car->ResetAtPosition(0, 1, 0);
    car->engine.Start();
    car->autoClutch = car->autoGears = 1;
    car->brakeHelp = car->tractionHelp = 0;
    car->controls[CTL_SHIFT_UP] = 1;  // into first
    Step(*car);
    car->controls[CTL_SHIFT_UP] = 0;
    return car;
  }
  static float BodyHeightAtRest(Car& car) {
    Drive(car, 0, 0);
    Step(car, 300);
    return static_cast<float>(car.position.z) / 65536.0f;
  }
  static float TopSpeed(Car& car) {
    Drive(car, 1, 0);
    float best = 0;
    for (int n = 0; n < 40; ++n) {
      Step(car, 50);
      best = std::max(best, car.speed);
    }
    return best;
  }
  CarSetup own;
};

uint16_t RatioCodeOf(float ratio) { return static_cast<uint16_t>(SafeRound((ratio - 0.5) * 65535.0 / 7.0)); }

TEST_F(SetupEffectsTest, RideHeightLowersTheBodyByAsMuch) {
  struct Case {
    float raise;  // m added to both axles' ride height reduction
  };
  auto base = ReadyWith([](CarSetup&) {});
  ASSERT_NE(base, nullptr);
  const float z0 = BodyHeightAtRest(*base);
  for (Case c : {Case{0.01f}, Case{0.02f}}) {
    auto car = ReadyWith([&](CarSetup& s) {
      for (AxleSetup& a : s.axles) a.rideHeight += c.raise;
    });
    ASSERT_NE(car, nullptr);
    const float drop = z0 - BodyHeightAtRest(*car);
    RecordProperty("drop_mm_for_raise_mm_" + std::to_string(static_cast<int>(c.raise * 1000)),
                   std::to_string(drop * 1000.0f));
    EXPECT_NEAR(drop, c.raise, 0.3f * c.raise) << "raise " << c.raise;
    EXPECT_TRUE(testing::CarStateFinite(*car));
  }
}

TEST_F(SetupEffectsTest, TopSpeedFollowsTheGearRatio) {
  struct Case {
    float ratio;
  };
  const Case cases[] = {{2.5f}, {3.5f}};
  float speeds[2] = {};
  for (int i = 0; i < 2; ++i) {
    auto car = ReadyWith([&](CarSetup& s) {
      for (uint16_t& g : s.gears) g = RatioCodeOf(cases[i].ratio);
    });
    ASSERT_NE(car, nullptr);
    speeds[i] = TopSpeed(*car);
    EXPECT_GT(speeds[i], 5.0f);
  }
  RecordProperty("top_speeds", std::to_string(speeds[0]) + " " + std::to_string(speeds[1]));
  EXPECT_NEAR(speeds[0] / speeds[1], 3.5f / 2.5f, 0.05f * 3.5f / 2.5f) << speeds[0] << " " << speeds[1];
}

TEST_F(SetupEffectsTest, BrakeBalanceDecidesWhichAxleLocks) {
  struct Case {
    int balance;
    int lockedAxle;  // 1 front, 0 rear
  };
  for (Case c : {Case{95, 1}, Case{5, 0}}) {
    auto car = ReadyWith([&](CarSetup& s) {
      s.brakeBalance = static_cast<uint8_t>(c.balance);
      s.brakeTorque = 3000.0f;
    });
    ASSERT_NE(car, nullptr);
    Drive(*car, 1, 0);
    for (int n = 0; n < 60 && car->speed < 18.0f; ++n) Step(*car, 10);
    ASSERT_GT(car->speed, 15.0f);
    Drive(*car, 0, 1);
    Step(*car, 20);
    const float v = car->speed;
    float rolling[2] = {0, 0};  // the wheels' rim speed over the car's speed, per axle
    int count[2] = {0, 0};
    for (const Wheel& w : car->wheels) {
      const int axle = w.axle ? 1 : 0;
      rolling[axle] += std::fabs(w.spinSpeed) * car->SpecOf(w).radius / v;
      ++count[axle];
    }
    for (int a = 0; a < 2; ++a) rolling[a] /= static_cast<float>(count[a] > 0 ? count[a] : 1);
    RecordProperty("rolling_rear_front_at_" + std::to_string(c.balance),
                   std::to_string(rolling[0]) + " " + std::to_string(rolling[1]));
    EXPECT_LT(rolling[c.lockedAxle], 0.5f) << "balance " << c.balance << ": the braked axle locks";
    EXPECT_GT(rolling[1 - c.lockedAxle], 0.8f) << "balance " << c.balance << ": the other axle rolls";
  }
}

}  // namespace
}  // namespace qov
