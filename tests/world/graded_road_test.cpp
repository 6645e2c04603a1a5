// A straight road on a constant grade, as the content builder writes it:
// the ground the world's queries find lies on the designed plane between
// the profiles as well as on them, with the plane's normal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tests/world/world_fixture.h"
#include "tools/content/track_builder.h"
#include "world/track_queries.h"
#include "world/track_world.h"
#include "world/world_links.h"

namespace qov {
namespace {

using testing::M;

constexpr double LENGTH = 120;  // m, a profile every 24 m (4 points of 6 m)

class GradedRoadTest : public testing::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    race.sessionRunning = true;
    SetWorldRaceForTesting(&race);
  }
  void TearDown() override {
    SetWorldRaceForTesting(nullptr);
    WorldTest::TearDown();
  }
  // The road rising `grade` per metre along +y from 0 m at the origin.
  void Load(TrackWorld& world, double grade) {
    TrackWorld in;
    in.lightSchemes.resize(1);
    in.lightSchemeCount = 1;
    in.configs.resize(1);
    in.configCount = 1;
    std::vector<content::CentrePoint> line = content::TraceCentreLine(0, 0, 0, {content::Straight(LENGTH)}, 6.0, false);
    for (content::CentrePoint& p : line) {
      p.z = p.along * grade;
      p.grade = grade;
    }
    const content::RoadShape road{10.0f, 1.0f, 3.0f};
    content::FillPath(in.configs[0].path, line, PATH_DRIVING, road, 1, 4);
    content::RoadSurface surface;
    surface.road = road;
    const int asphalt = content::AddMaterial(in, "asphalt", "asphalt", 0, {80, 80, 80, 0});
    surface.materials = {asphalt, asphalt, asphalt};
    content::AddRoadSurface(in, line, false, surface);
    content::AddSchemeLighting(in);
    testing::WriteTestWorld(in);
    ASSERT_EQ(testing::LoadWorld(world, testing::TEST_CONFIG, testing::TEST_TRACK), WORLD_LOAD_DONE);
  }
  WorldRaceForTesting race;
};

TEST_F(GradedRoadTest, TheGroundLiesOnTheGradeWithItsNormal) {
  // 16.16 units: the probe's resolution (its length / 65536) and a little
  // rounding of the cubics.
  constexpr double NEAR_HEIGHT = 8, ABOVE_HEIGHT = 60, NORMAL = 4.0 / M;
  for (double grade : {0.05, 0.3, 1.0}) {
    TrackWorld world;
    Load(world, grade);
    // The normal of z = grade y.
    const double length = std::sqrt(1 + grade * grade);
    const double normal[3] = {0, -grade / length, 1 / length};
    // On the profiles (24, 48) and between them, across the road and on
    // the verges.
    for (double y : {3.0, 12.0, 24.0, 37.5, 48.0, 95.0}) {
      for (double x : {-12.0, -5.0, 0.0, 9.0}) {
        SCOPED_TRACE("grade " + std::to_string(grade) + " at " + std::to_string(x) + ", " + std::to_string(y));
        const double z = y * grade;
        const int32_t px = content::Fixed(x), py = content::Fixed(y);
        EXPECT_NEAR(WorldHeightAt(px, py, content::Fixed(z + 0.5), false), z * M, NEAR_HEIGHT);
        // From above the world looks down from 50 m only.
        EXPECT_NEAR(WorldHeightAt(px, py, 0, true), z < 50 ? z * M : 0, ABOVE_HEIGHT);
        ContactTrace trace;
        ASSERT_TRUE(ProbeWorldObjects({px, py, content::Fixed(z - 1)}, {0, 0, -2 * M}, trace));
        EXPECT_NEAR(trace.hit.z, z * M, NEAR_HEIGHT);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(trace.normal[i], normal[i], NORMAL) << "normal " << i;
      }
    }
  }
}

}  // namespace
}  // namespace qov
