// A straight road on a constant grade, as the content builder writes it:
// the ground the world's queries find lies on the designed plane between
// the profiles as well as on them, with the plane's normal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tests/support/world_race_stand_in.h"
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
    UseWorldRaceStandIn(&race);
  }
  void TearDown() override {
    UseWorldRaceStandIn(nullptr);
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
  WorldRaceStandIn race;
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

// A probe that leans along the road (a wheel's, along the up axis of a car
// standing on the grade) meets the ground where the line does, not at the
// height the ground has under the probe's end. From a point d below the
// ground square to it, a probe of 1 m along the normal meets it at d; one
// leaning by an angle a from the normal at d / cos(a).
TEST_F(GradedRoadTest, AProbeLeaningAlongTheRoadMeetsTheGroundWhereItIs) {
  constexpr double DEPTH = 0.1;  // m under the ground, square to it
  // 16.16 units: the crossing fraction is cut to 1/65536 of the probe.
  constexpr double ON_GROUND = 16, FRACTION = 8;
  for (double grade : {0.1, 0.3, 1.0}) {
    TrackWorld world;
    Load(world, grade);
    const double length = std::sqrt(1 + grade * grade);
    const double ny = -grade / length, nz = 1 / length;  // the ground's normal
    // Leaning from the normal towards the top of the road and back, and
    // across it.
    for (const double lean : {0.0, 0.3, -0.3}) {
      for (const bool across : {false, true}) {
        if (across && lean == 0) continue;
        SCOPED_TRACE("grade " + std::to_string(grade) + " lean " + std::to_string(lean) + (across ? " across" : ""));
        // Unit direction from the point up the probe, the normal turned by
        // `lean` about the road's cross axis (or about its length).
        const double c = std::cos(lean), s = std::sin(lean);
        const double up[3] = {across ? s : 0, across ? c * ny : c * ny + s * nz, across ? c * nz : c * nz - s * ny};
        const double x = 1.0, y = 50.0;
        const double p[3] = {x - DEPTH * 0, y - DEPTH * ny, y * grade - DEPTH * nz};
        ContactTrace trace;
        const FixedVector point = {content::Fixed(p[0]), content::Fixed(p[1]), content::Fixed(p[2])};
        const FixedVector probe = {content::Fixed(-up[0]), content::Fixed(-up[1]), content::Fixed(-up[2])};
        ASSERT_TRUE(ProbeWorldObjects(point, probe, trace));
        EXPECT_NEAR(trace.fraction, DEPTH / std::cos(lean) * M, FRACTION);
        // On the plane z = grade y.
        const double off = (trace.hit.z - grade * trace.hit.y) * nz;
        EXPECT_NEAR(off, 0, ON_GROUND);
      }
    }
  }
}

}  // namespace
}  // namespace qov
