// The sample cars drive like the real cars they stand for: the road test
// of tests/car/car_figures.h against each car's real-world band. Here a
// few cars that between them have every kind of band (a front-drive and
// a rear-drive road car, a GT racer on slicks, a single-seater with
// wings); the table of every car is the benchmark BM_SampleCarFigures.
#include <gtest/gtest.h>

#include "car/tyre_slip_curve.h"
#include "tests/car/car_figures.h"
#include "tests/car/car_fixture.h"
#include "tests/support/world_race_stand_in.h"
#include "world/world.h"
#include "world/world_links.h"

namespace qov {
namespace {

class SampleCarFiguresTest : public testing::SampleCarTest, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    SampleCarTest::SetUp();
    BuildTyreSlipCurves();
    race.sessionRunning = true;
    UseWorldRaceStandIn(&race);
  }
  void TearDown() override {
    CurrentWorld = nullptr;
    UseWorldRaceStandIn(nullptr);
    SampleCarTest::TearDown();
  }
  WorldRaceStandIn race;
};

TEST_P(SampleCarFiguresTest, DrivesInsideItsRealWorldBand) {
  const testing::FigureBand* band = testing::BandOf(GetParam());
  ASSERT_NE(band, nullptr);
  testing::CarRoadTest test(GetParam());
  testing::CarFigures f;
  ASSERT_TRUE(test.Straight(f));
  ASSERT_TRUE(test.Circle(f));
  for (const std::string& line : testing::OutsideBand(*band, f)) ADD_FAILURE() << line << " (" << band->source << ")";
}

INSTANTIATE_TEST_SUITE_P(FourKinds, SampleCarFiguresTest, ::testing::Values("VZA", "VQA", "VQU", "WQ6"),
                         [](const ::testing::TestParamInfo<const char*>& i) { return std::string(i.param); });

}  // namespace
}  // namespace qov
