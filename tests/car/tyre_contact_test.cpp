// The tyre's grip: the two slip curves against the cubics they are made
// of, and the steering column's pull in the two physics modes.
#include <gtest/gtest.h>

#include <cmath>

#include "car/tyre_slip_curve.h"
#include "tests/car/driving_fixture.h"

namespace qov {
namespace {

// The Hermite cubic from p0 (slope s0) to p1 (slope s1) on 0..1, from its
// four basis functions.
double Hermite(double p0, double p1, double s0, double s1, double t) {
  const double t2 = t * t, t3 = t2 * t;
  return (2 * t3 - 3 * t2 + 1) * p0 + (t3 - 2 * t2 + t) * s0 + (-2 * t3 + 3 * t2) * p1 + (t3 - t2) * s1;
}

TEST(TyreSlipCurveTest, SamplesFollowTheRiseAndTheFall) {
  BuildTyreSlipCurves();
  struct Case {
    const char* what;
    int index;
    double a, b, c, d, e, f;
  };
  // Tarmac: up at slope 2 to 1.0 at 1.25 (flat there), down to 0.9 at
  // 2.1875. Loose: up at 1.5 to 0.85 at 8/3, on to 1.0 at 14/3.
  const Case cases[] = {{"tarmac", 0, 2.0, 1.25, 0.0, 1.0, 1.75 * 1.25, 0.9},
                        {"loose", 1, 1.5, 4.0 / 1.5, 0.15, 0.85, 1.75 * 4.0 / 1.5, 1.0}};
  for (const Case& c : cases) {
    const TyreSlipCurve& curve = TyreSlipCurves[c.index];
    EXPECT_FLOAT_EQ(curve.peakSlip, static_cast<float>(c.b)) << c.what;
    EXPECT_FLOAT_EQ(curve.range, static_cast<float>(c.e)) << c.what;
    EXPECT_FLOAT_EQ(curve.shape, static_cast<float>(c.a * c.b)) << c.what;
    EXPECT_FLOAT_EQ(curve.step, static_cast<float>(c.e / 64)) << c.what;
    for (int k = 1; k <= SLIP_CURVE_SAMPLES; ++k) {
      const double x = k * c.e / 64;
      const double want = x < c.b ? Hermite(0, c.d, c.a, c.b * c.c, x / c.b)
                                  : Hermite(c.d, c.f, c.c * (c.e - c.b), 0, (x - c.b) / (c.e - c.b));
      EXPECT_NEAR(curve.samples[k - 1], want, 2e-5) << c.what << " sample " << k;
    }
    EXPECT_NEAR(curve.samples[63], c.f, 1e-5) << c.what;
    // Lookup: a straight line to the first sample, between samples, and
    // the last sample past the range.
    EXPECT_FLOAT_EQ(curve.Lookup(curve.step * 0.5f), curve.samples[0] * 0.5f) << c.what;
    EXPECT_NEAR(curve.Lookup(curve.step * 10.25f), curve.samples[9] * 0.75f + curve.samples[10] * 0.25f, 1e-6)
        << c.what;
    EXPECT_FLOAT_EQ(curve.Lookup(curve.range * 3.0f), curve.samples[63]) << c.what;
  }
}

class TyreGripTest : public testing::DrivingTest {};

TEST_F(TyreGripTest, OnlyTheFullPhysicsPullsTheSteering) {
  for (int reduced : {0, 1}) {
    auto car = Ready("VZA");
    ASSERT_TRUE(car);
    car->reducedPhysics = static_cast<uint8_t>(reduced);
    car->gear = car->targetGear = 2;
    float largest = 0;
    for (int t = 0; t < 400; ++t) {
      Drive(*car, 0.4f, 0, t > 200 ? 0.5f : 0.0f);
      Step(*car);
      largest = std::max(largest, std::fabs(car->aligningTorqueTotal));
    }
    if (reduced) {
      EXPECT_EQ(largest, 0.0f);
    } else {
      EXPECT_GT(largest, 1.0f);
    }
  }
}

}  // namespace
}  // namespace qov
