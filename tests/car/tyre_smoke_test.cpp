#include <gtest/gtest.h>

#include <limits>

#include "car/car.h"
#include "core/config.h"
#include "graphics/tyre_marks.h"
#include "tests/car/car_fixture.h"
#include "world/path_follower.h"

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

// A sliding tyre starts its mark: the first step it slides only keeps
// its contact point (there is no segment before it to continue), the
// second lays the mark's first rung, which starts a new mark, and the
// third continues that mark. Read literally, a wheel with no current
// segment would keep only the point at every step and never start one.
TEST_F(TyreSmokeTest, ASlidingTyreStartsItsMarkOnItsSecondStep) {
  auto car = Load("VZA");
  ASSERT_TRUE(car);
  const int savedNoRubber = NoRubber;
  NoRubber = 0;
  ClearSkidMarks();
  car->pathFollower->currentNode = 7;
  car->speed = 10;
  Wheel& w = car->wheels[0];
  w.skidSegment = -1;
  w.skidPointSet = 0;
  w.referenceSlip = 1;
  w.slipUsed = 3;                           // q = min(3 - 1.2, 1) = 1
  w.load = car->mass * 9.81f * 0.25f;       // intensity 0.25
  w.ground.trace.body = nullptr;
  w.ground.stepNormal = {0, 0, 1};
  w.gripGate = 0.1f;
  w.contactWidth = 0.1f;
  w.surfaceType = 0;
  w.forward = {0, 1, 0};
  struct Step {
    bool rung;          // a rung stands for the wheel afterwards
    int rungsWritten;   // of the ring
    int previous;       // the wheel's rung's previous rung
  } steps[] = {{false, 0, -1}, {true, 1, -1}, {true, 2, 0}};
  float y = 0;
  for (const Step& s : steps) {
    w.contactPosition = {0.8f, y, -0.3f};
    y += 0.1f;  // 0.1 m a step: within 0.02 .. 10 x 0.01 + 0.4 m
    car->LayTyreMark(w);
    EXPECT_EQ(w.skidSegment >= 0, s.rung) << y;
    EXPECT_EQ(SkidMarks.write, s.rungsWritten) << y;
    if (s.rung) {
      EXPECT_EQ(SkidMarks.rungs[w.skidSegment].previous, s.previous) << y;
    }
    EXPECT_EQ(w.skidPointSet, 1) << y;
  }
  NoRubber = savedNoRubber;
  ClearSkidMarks();
}

}  // namespace
}  // namespace qov
