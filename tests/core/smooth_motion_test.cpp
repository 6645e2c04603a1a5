#include "core/smooth_motion.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qov {
namespace {

// The position polynomial's derivatives at t, from the move's own
// coefficients: what Step gives for value and rate, and the acceleration.
double Accel(const SmoothMotion& m, double t) { return m.a + m.b * t + m.c * t * t / 2; }
double Value(const SmoothMotion& m, double t) {
  return m.startValue + m.startRate * t + m.a * t * t / 2 + m.b * t * t * t / 6 + m.c * t * t * t * t / 24;
}
double Rate(const SmoothMotion& m, double t) { return m.startRate + m.a * t + m.b * t * t / 2 + m.c * t * t * t / 6; }

// For every move: at T the curve reaches the target with the final rate
// and no acceleration; at 0 it starts from the present value and rate.
TEST(SmoothMotionTest, EveryMoveArrivesWithItsRateAndNoAcceleration) {
  struct Case {
    float value, rate, target, finalRate, duration;
  } cases[] = {
      {0, 0, 1, 0, 1},        {0, 0, 0, 0, 2},         {5, -3, -2, 0, 0.1f},  {-1, 4, 10, 2, 3},
      {100, 0, 100.5f, -1, 0.5f}, {0, 10, 0, 0, 1},    {3.14159f, 0.5f, -3.14159f, 0, 2.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.value << " " << c.rate << " -> " << c.target << " " << c.finalRate << " in "
                                    << c.duration);
    SmoothMotion m;
    m.value = c.value;
    m.rate = c.rate;
    m.Start(c.target, c.finalRate, c.duration);
    EXPECT_EQ(m.value, c.value);  // Start moves nothing
    EXPECT_EQ(m.rate, c.rate);
    const double T = c.duration;
    const double scale = 1 + std::fabs(c.target) + std::fabs(c.value) + std::fabs(c.rate) * T;
    EXPECT_NEAR(Value(m, T), c.target, 1e-4 * scale);
    EXPECT_NEAR(Rate(m, T), c.finalRate, 1e-4 * scale / T);
    EXPECT_NEAR(Accel(m, T), 0.0, 1e-3 * scale / (T * T));
    // Stepping there: the values of the polynomial, then the target at rest.
    m.Step(static_cast<float>(T / 2));
    EXPECT_NEAR(m.value, Value(m, T / 2), 1e-4 * scale);
    EXPECT_NEAR(m.rate, Rate(m, T / 2), 1e-4 * scale / T);
    m.Step(static_cast<float>(T));
    EXPECT_EQ(m.value, c.target);
    EXPECT_EQ(m.rate, 0.0f);
    EXPECT_EQ(m.elapsed, m.duration);
    m.Step(1.0f);
    EXPECT_EQ(m.value, c.target);
  }
}

TEST(SmoothMotionTest, AMoveFromRestToWhereItIsStaysPut) {
  SmoothMotion m;
  m.value = 2.5f;
  m.Start(2.5f, 0, 1);
  for (int i = 0; i < 150; ++i) {
    m.Step(0.01f);
    EXPECT_EQ(m.value, 2.5f) << i;
  }
}

// From rest to rest the rate 12 t (T - t)^2 D / T^4 never turns negative:
// the value climbs all the way and never passes the target.
TEST(SmoothMotionTest, FromRestToRestTheValueNeverTurnsBack) {
  SmoothMotion m;
  m.Start(1, 0, 1);
  float last = 0;
  for (int i = 0; i < 100; ++i) {
    m.Step(0.01f);
    // Within the rounding of floats near the end.
    EXPECT_GE(m.value, last - 1e-6f) << i;
    EXPECT_LE(m.value, 1.0f + 1e-6f) << i;
    EXPECT_GE(m.rate, -1e-5f) << i;
    last = m.value;
  }
  m.Step(0.01f);
  EXPECT_EQ(m.value, 1.0f);
}

TEST(SmoothMotionTest, ANewStartMidMoveGoesOnWithoutAJump) {
  SmoothMotion m;
  m.Start(10, 0, 2);
  m.Step(0.7f);
  const float value = m.value, rate = m.rate;
  m.Start(-4, 1, 1.5f);
  m.Step(1e-4f);
  EXPECT_NEAR(m.value, value + rate * 1e-4f, 1e-3f);
  EXPECT_NEAR(m.rate, rate, 0.05f);
}

TEST(SmoothMotionTest, ADurationOfZeroOrBelowEndsTheMoveAtOnce) {
  for (float duration : {0.0f, -1.0f, std::nanf("")}) {
    SmoothMotion m;
    m.value = 1;
    m.rate = 3;
    m.Start(7, 2, duration);
    EXPECT_EQ(m.value, 7.0f) << duration;
    EXPECT_EQ(m.rate, 0.0f) << duration;
    m.Step(0.01f);
    EXPECT_EQ(m.value, 7.0f) << duration;
    EXPECT_TRUE(std::isfinite(m.a) && std::isfinite(m.b) && std::isfinite(m.c));
  }
}

TEST(SmoothMotionTest, AnyStepPastTheEndLandsOnTheTarget) {
  for (float dt : {0.3f, 1.0f, 1000.0f}) {
    SmoothMotion m;
    m.Start(3, 5, 0.25f);
    m.Step(dt);
    EXPECT_EQ(m.value, 3.0f) << dt;
    EXPECT_EQ(m.rate, 0.0f) << dt;
  }
}

}  // namespace
}  // namespace qov
