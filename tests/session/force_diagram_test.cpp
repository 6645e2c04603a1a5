// The wheel displays' pure parts: the thick line's corners (and no line
// at all between coincident points), the tyre temperature ramp and the
// steering gauge's width, which every screen mode keeps round.
#include "session/force_diagram.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/device_caps.h"
#include "core/display.h"
#include "ui/input_gauges.h"

namespace qov::testing {
namespace {

TEST(ForceDiagramTest, ThickLineCorners) {
  float xs[4], ys[4];
  // Along x: the perpendicular is straight down the screen, its vertical
  // part doubled by the aspect.
  ASSERT_TRUE(ThickLineCorners(0.5f, 2.0f, 0, 0, 1, 0, xs, ys));
  const float wantX[4] = {0, 0, 1, 1}, wantY[4] = {1, -1, -1, 1};
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(xs[i], wantX[i]) << i;
    EXPECT_FLOAT_EQ(ys[i], wantY[i]) << i;
  }
  // A 3-4-5 diagonal: the perpendicular (-4, 3) / 5 x 0.5.
  ASSERT_TRUE(ThickLineCorners(0.5f, 1.0f, 0, 0, 3, 4, xs, ys));
  EXPECT_FLOAT_EQ(xs[0], -0.4f);
  EXPECT_FLOAT_EQ(ys[0], 0.3f);
  EXPECT_FLOAT_EQ(xs[2], 3.4f);
  EXPECT_FLOAT_EQ(ys[2], 3.7f);
  // Coincident points give no direction: nothing is drawn and nothing
  // that is not a number comes out.
  for (int i = 0; i < 4; ++i) xs[i] = ys[i] = 7;
  EXPECT_FALSE(ThickLineCorners(0.5f, 1.0f, 0.25f, 0.25f, 0.25f, 0.25f, xs, ys));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(xs[i], 7) << i;
  EXPECT_FALSE(ThickLineCorners(0.5f, 1.0f, NAN, 0, 1, 1, xs, ys));
}

TEST(ForceDiagramTest, TyreTemperatureRamp) {
  const float ideal = 350;
  const struct {
    float temperature;
    uint32_t rgb;
  } rows[] = {
      {300, 0x000000},  // 50 K below: black
      {250, 0x000000},
      {325, 0x0000FF},  // 25 K below: blue
      {350, 0x00FF00},  // ideal: green
      {375, 0xFF0000},  // 25 K above: red
      {400, 0xFF0000},
      {337.5f, 0x008080},  // half way from blue to green
      {NAN, 0x000000},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(TyreTemperatureColour(r.temperature, ideal) & 0xFFFFFFu, r.rgb) << r.temperature;
  }
}

TEST(ForceDiagramTest, TheSteeringGaugeIsAsWideOnThreeScreens) {
  const int width = DisplayWidth, height = DisplayHeight, triple = GfxTripleScreen;
  DisplayWidth = 1024;
  DisplayHeight = 768;
  GfxTripleScreen = 0;
  const float single = SteeringGaugeRadiusX();
  EXPECT_NEAR(single, 1.716f * 3 / 4, 1e-5);
  // Three screens side by side: each as wide as the one before.
  DisplayWidth = 3 * 1024;
  GfxTripleScreen = 1;
  EXPECT_NEAR(SteeringGaugeRadiusX(), single, 1e-5);
  DisplayWidth = width;
  DisplayHeight = height;
  GfxTripleScreen = triple;
}

}  // namespace
}  // namespace qov::testing
