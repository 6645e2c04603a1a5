#include <gtest/gtest.h>

#include <limits>

#include "car/car.h"
#include "core/config.h"
#include "graphics/tyre_marks.h"
#include "tests/car/car_fixture.h"

namespace qov {
namespace {

class TyreSmokeTest : public testing::SampleCarTest {
 protected:
  void TearDown() override {
    SmokeLod = savedLod;
    ClearSmoke();
    SampleCarTest::TearDown();
  }
  float savedLod = SmokeLod;
};

// A burning tyre puffs every 4 / "Smoke LOD" steps (4 at full detail, 16
// at the lowest, 0.25). A detail of 0, as before the settings are read,
// puffs as the lowest does. The tread is as hot as a car blown up by a
// broken definition makes it: infinitely.
TEST_F(TyreSmokeTest, ABurningTyrePuffsByTheSmokeDetail) {
  auto car = Load("VZA");
  ASSERT_TRUE(car);
  Wheel& w = car->wheels[0];
  for (auto& segment : w.segments) {
    for (TreadZone& z : segment.zones) z.surfaceEnergy = std::numeric_limits<float>::infinity();
  }
  const struct {
    float lod;
    int puffs;  // in 16 steps
  } cases[] = {{1.0f, 4}, {0.5f, 2}, {0.25f, 1}, {0.0f, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lod);
    ClearSmoke();
    w.smokeCounter = 0;
    SmokeLod = c.lod;
    for (int step = 0; step < 16; ++step) car->MakeTyreSmoke(w);
    ASSERT_EQ(Smoke.count, c.puffs);
    // Burning rubber: white, at the alpha's cap of 128.
    EXPECT_EQ(Smoke.particles[0].colour[0], 255);
    EXPECT_EQ(Smoke.particles[0].colour[3], 128);
  }
}

}  // namespace
}  // namespace qov
