// The drivable surface against the shape it was made to have: a closed oval
// whose straights are flat in the middle and whose half-circle ends are
// banked (a cone about each end's centre), with the bank coming and going
// over the last and first metres of the straights.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tests/support/world_race_stand_in.h"
#include "tests/world/world_fixture.h"
#include "tools/content/track_builder.h"
#include "world/curve_surface.h"
#include "world/track_queries.h"
#include "world/track_world.h"
#include "world/world_links.h"

namespace qov {
namespace {

using content::CentrePoint;
using testing::M;

constexpr double STRAIGHT = 60, RADIUS = 30, STEP = 2;
constexpr double LIFT = 2.0;   // m: the whole oval stands above 0
constexpr double BANK = 0.1;   // tangent of the ends' bank
constexpr double RAMP = 10.0;  // m of straight over which the bank goes
constexpr int ASPHALT = 0, KERB = 1, GRASS = 2;

double SmoothStep(double t) {
  t = std::clamp(t, 0.0, 1.0);
  return t * t * (3 - 2 * t);
}

std::vector<CentrePoint> OvalLine() {
  using content::Arc;
  using content::Straight;
  std::vector<CentrePoint> points =
      content::TraceCentreLine(0, 0, 0, {Straight(STRAIGHT), Arc(RADIUS, 180), Straight(STRAIGHT), Arc(RADIUS, 180)},
                               STEP, true);
  for (CentrePoint& p : points) {
    p.z = LIFT;
    double bank = BANK;
    if (p.segment % 2 == 0) bank = BANK * (1 - SmoothStep(p.along / RAMP)) + BANK * SmoothStep((p.along - (STRAIGHT - RAMP)) / RAMP);
    p.bank = std::atan(bank);
  }
  return points;
}

// One point of the designed surface with its height and unit normal.
struct SurfacePoint {
  double x, y, z;
  double normal[3];
  double offset;  // m across the road, right positive
};

// Points across the road at three places along every piece: with a profile
// at every point of the line, each piece is one step of a straight or a
// bend.
std::vector<SurfacePoint> DesignedSurface(const std::vector<CentrePoint>& line) {
  const double offsets[] = {-9.5, -6.5, -3.0, 0.0, 2.5, 6.5, 9.5};
  const double centres[2][2] = {{RADIUS, STRAIGHT}, {RADIUS, 0}};  // of the two bends
  std::vector<SurfacePoint> out;
  for (size_t k = 0; k < line.size(); ++k) {
    const CentrePoint& a = line[k];
    const CentrePoint& b = line[(k + 1) % line.size()];
    // The step into the first point closes the last bend.
    const int segment = k + 1 == line.size() ? 3 : b.segment;
    for (double tau : {0.1, 0.5, 0.9}) {
      for (double o : offsets) {
        SurfacePoint p;
        p.offset = o;
        if (segment % 2 == 0) {
          // A straight: the bank eases from one profile to the next.
          const double ta = std::tan(a.bank), tb = std::tan(b.bank), s = SmoothStep(tau);
          const double fx = std::sin(a.heading), fy = std::cos(a.heading), rx = fy, ry = -fx;
          const double length = std::hypot(b.x - a.x, b.y - a.y);
          p.x = a.x + (b.x - a.x) * tau + o * rx;
          p.y = a.y + (b.y - a.y) * tau + o * ry;
          p.z = LIFT - o * (ta + (tb - ta) * s);
          const double dzAcross = -(ta + (tb - ta) * s), dzAlong = -o * (tb - ta) * 6 * tau * (1 - tau) / length;
          double n[3] = {-dzAcross * rx - dzAlong * fx, -dzAcross * ry - dzAlong * fy, 1};
          double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + 1);
          for (int i = 0; i < 3; ++i) p.normal[i] = n[i] / len;
        } else {
          // A bend: a cone about the bend's centre.
          const double* c = centres[segment == 1 ? 0 : 1];
          const double fa = std::atan2(a.y - c[1], a.x - c[0]), fb = std::atan2(b.y - c[1], b.x - c[0]);
          const double turn = std::remainder(fb - fa, 2 * M_PI);
          const double angle = fa + turn * tau, radius = RADIUS - o;
          const double ux = std::cos(angle), uy = std::sin(angle);
          p.x = c[0] + radius * ux;
          p.y = c[1] + radius * uy;
          p.z = LIFT - o * BANK;
          // The road's right is towards the centre: the ground tilts that way.
          double len = std::sqrt(1 + BANK * BANK);
          p.normal[0] = -BANK * ux / len;
          p.normal[1] = -BANK * uy / len;
          p.normal[2] = 1 / len;
        }
        out.push_back(p);
      }
    }
  }
  return out;
}

class SurfaceContactTest : public testing::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    race.sessionRunning = true;
    UseWorldRaceStandIn(&race);
    line = OvalLine();
    TrackWorld in;
    in.lightSchemes.resize(1);
    in.lightSchemeCount = 1;
    in.configs.resize(1);
    in.configCount = 1;
    const content::RoadShape road{6.0f, 1.0f, 3.0f};
    content::FillPath(in.configs[0].path, line, PATH_CLOSED | PATH_DRIVING, road, 1, 4);
    content::RoadSurface surface;
    surface.road = road;
    surface.materials = {content::AddMaterial(in, "grass", "grass", GRASS, {60, 140, 60, 0}),
                         content::AddMaterial(in, "kerb", "kerb", KERB, {200, 40, 40, 0}),
                         content::AddMaterial(in, "asphalt", "asphalt", ASPHALT, {80, 80, 80, 0})};
    surface.stride = 1;
    content::AddRoadSurface(in, line, true, surface);
    content::AddSchemeLighting(in);
    testing::WriteTestWorld(in);
    ASSERT_EQ(testing::LoadWorld(world, testing::TEST_CONFIG, testing::TEST_TRACK), WORLD_LOAD_DONE);
  }

  // The first surface piece of the loaded oval.
  CurveSurfaceObject& Piece(int n) {
    int seen = 0;
    for (int i = 0; i < world.objectCount; ++i) {
      if (world.objects[i]->GetType() == WOT_CURVE_SURFACE && seen++ == n) {
        return *static_cast<CurveSurfaceObject*>(world.objects[i]);
      }
    }
    ADD_FAILURE() << "no piece " << n;
    return *static_cast<CurveSurfaceObject*>(world.objects[0]);
  }

  WorldRaceStandIn race;
  std::vector<CentrePoint> line;
  TrackWorld world;
};

// The 16.16 arithmetic of the contact test sets the tolerances. Where the
// ground is flat it is exact. On a tilted strip the strip's slope across
// the piece is a 16.16 fraction of the patch width |S| (22 m here), which
// moves heights inside the strip by up to |S| units and tilts a strip w
// metres wide by up to |S| / w units of its normal; the probe adds its own
// length / 65536.
constexpr double FLAT_HEIGHT = 4, TILTED_HEIGHT = 24;      // units, 4 m probe
constexpr double ABOVE_RESOLUTION = 50;                     // units, 50 m probe
constexpr double FLAT_NORMAL = 1, ROAD_NORMAL = 6, VERGE_NORMAL = 40;  // units

TEST_F(SurfaceContactTest, HeightsAndNormalsMatchTheDesignedSurface) {
  const std::vector<SurfacePoint> points = DesignedSurface(line);
  ASSERT_GT(points.size(), 3000u);
  int flat = 0, banked = 0, eased = 0;
  for (const SurfacePoint& p : points) {
    SCOPED_TRACE("at " + std::to_string(p.x) + ", " + std::to_string(p.y) + " offset " + std::to_string(p.offset));
    const int32_t x = content::Fixed(p.x), y = content::Fixed(p.y);
    const double z = p.z * M;
    const bool level = p.normal[2] == 1.0;
    const double o = std::fabs(p.offset);

    // From 2 m above to 2 m below a point just above the ground; from
    // above, the highest ground under 50 m, found to the probe's
    // resolution (the crossing's fraction is cut, so it reads low).
    const int32_t near = WorldHeightAt(x, y, content::Fixed(p.z + 0.5), false);
    EXPECT_NEAR(near, z, level ? FLAT_HEIGHT : TILTED_HEIGHT);
    const int32_t above = WorldHeightAt(x, y, 0, true);
    EXPECT_LE(above, z + (level ? 0 : TILTED_HEIGHT));
    EXPECT_GE(above, z - ABOVE_RESOLUTION - (level ? 0 : TILTED_HEIGHT));

    ContactTrace trace;
    ASSERT_TRUE(ProbeWorldObjects({x, y, content::Fixed(p.z - 1.5)}, {0, 0, -4 * M}, trace));
    const double tolerance = level ? FLAT_NORMAL : o < 6 ? ROAD_NORMAL : VERGE_NORMAL;
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(trace.normal[i], p.normal[i], tolerance / M) << "normal " << i;
    const int kind = o < 6 ? ASPHALT : o < 7 ? KERB : GRASS;
    ASSERT_NE(trace.material, nullptr);
    EXPECT_EQ(trace.material->surfaceKind, kind);
    EXPECT_EQ(trace.body, nullptr);
    EXPECT_EQ(trace.hit.x, x);
    EXPECT_EQ(trace.hit.y, y);

    if (level) {
      ++flat;
    } else if (std::fabs(p.normal[2] * p.normal[2] - 1 / (1 + BANK * BANK)) < 1e-9) {
      ++banked;
    } else {
      ++eased;
    }
  }
  EXPECT_GT(flat, 500);
  EXPECT_GT(banked, 1500) << "the bends are banked";
  EXPECT_GT(eased, 300) << "the bank eases in and out";
}

}  // namespace
}  // namespace qov
