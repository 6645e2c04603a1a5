// The sample track is a drivable circuit: ground all along its path and pit
// lane, timing lines found on load, start and pit places, the pit-lane area
// and the start lights.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "car/tyre_tables.h"
#include "tests/support/mutate.h"
#include "tests/support/temp_dir.h"
#include "tests/world/world_fixture.h"
#include "tools/content/content.h"
#include "tools/content/track_builder.h"
#include "tools/content/track_dqarrin.h"
#include "world/figure_area.h"
#include "world/layout_object.h"
#include "world/path_follower.h"
#include "world/track_queries.h"
#include "world/track_world.h"
#include "world/world_links.h"

namespace qov {
namespace {

using testing::M;

// Surface kinds of the sample track's materials.
constexpr int ASPHALT = 0, PIT = 6;

class SampleTrackTest : public testing::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    std::string error;
    ASSERT_TRUE(content::BuildSampleData(".", error)) << error;
  }

  // Loads DQ1 in configuration `config`, forwards or reversed.
  void Load(TrackWorld& world, int config, int reversed) {
    ASSERT_EQ(testing::LoadWorld(world, "DQ1", "DQ", config, reversed), WORLD_LOAD_DONE)
        << (Messages().empty() ? "" : Messages().back());
  }
};

// The ground under a point: from 2 m above to 2 m below it.
bool GroundAt(const FixedVector& p, ContactTrace& trace) {
  return ProbeWorldObjects({p.x, p.y, p.z - 2 * M}, {0, 0, -4 * M}, trace);
}

int KindOf(const ContactTrace& trace) { return trace.material ? trace.material->surfaceKind : -1; }

// Every metre along the path: ground at the centre with the road's surface,
// on the road at 4.5 m to either side and ground at 9 m.
void DriveAlong(const TrackPath& path) {
  const int last = path.IsClosed() ? path.nodeCount : path.nodeCount - 1;
  double carry = 0;
  int probes = 0;
  for (int i = 0; i < last; ++i) {
    const PathNode& a = path.nodes[static_cast<size_t>(i)];
    const PathNode& b = path.nodes[static_cast<size_t>((i + 1) % path.nodeCount)];
    const double length = FixedDistance(a.position, b.position);
    for (double s = carry; s < length; s += 1.0, ++probes) {
      const double f = s / length;
      PathNode between;
      between.Interpolate(a, b, static_cast<float>(f));
      ContactTrace trace;
      ASSERT_TRUE(GroundAt(between.position, trace)) << "no ground at node " << i << " + " << s << " m";
      ASSERT_EQ(KindOf(trace), ASPHALT) << "node " << i << " + " << s << " m";
      EXPECT_NEAR(trace.hit.z, between.position.z, M / 10) << "node " << i;
      for (float side : {-4.5f, 4.5f}) {
        ASSERT_TRUE(GroundAt(between.LateralPoint(side), trace)) << "node " << i << " side " << side;
        EXPECT_TRUE(SurfaceOnRoad(KindOf(trace))) << "node " << i << " side " << side << " kind " << KindOf(trace);
      }
      for (float side : {-9.0f, 9.0f}) {
        EXPECT_TRUE(GroundAt(between.LateralPoint(side), trace)) << "node " << i << " side " << side;
      }
      carry = s + 1.0 - length;
    }
  }
  EXPECT_GT(probes, 500);
}

TEST_F(SampleTrackTest, ProbesAlongEveryPathFindTheRoad) {
  const struct {
    int config, reversed;
  } runs[] = {{1, 0}, {1, 1}, {2, 0}, {3, 0}};
  for (const auto& run : runs) {
    SCOPED_TRACE("configuration " + std::to_string(run.config) + (run.reversed ? " reversed" : ""));
    TrackWorld world;
    Load(world, run.config, run.reversed);
    ASSERT_NE(world.drivingPath, nullptr);
    DriveAlong(*world.drivingPath);
    EXPECT_FALSE(world.HasLowRoadShare());
    EXPECT_NEAR(world.drivingPath->roadShare, 1.0f, 1e-4f);
  }
}

TEST_F(SampleTrackTest, ThePitLaneHasItsOwnSurfaceAndArea) {
  TrackWorld world;
  Load(world, 1, 0);
  const std::vector<content::CentrePoint> lane = content::DqarrinPitLane();
  int onLane = 0;
  for (size_t i = 0; i + 1 < lane.size(); ++i) {
    const content::CentrePoint& a = lane[i];
    const content::CentrePoint& b = lane[i + 1];
    const double length = std::hypot(b.x - a.x, b.y - a.y);
    for (double s = 0; s < length; s += 1.0) {
      const double x = a.x + (b.x - a.x) * s / length, y = a.y + (b.y - a.y) * s / length;
      ContactTrace trace;
      ASSERT_TRUE(GroundAt({content::Fixed(x), content::Fixed(y), 0}, trace)) << x << " " << y;
      // Where it leaves and joins the road the lane lies on the road.
      EXPECT_TRUE(KindOf(trace) == PIT || KindOf(trace) == ASPHALT) << x << " " << y << " kind " << KindOf(trace);
      if (KindOf(trace) == PIT) ++onLane;
    }
  }
  EXPECT_GT(onLane, 450);

  // The area along the lane's straight with its limit, and its camera on
  // the path.
  AreaObject* area = world.FindAreaAt(content::Fixed(22.2), content::Fixed(300));
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(area->speedLimit, 60);
  EXPECT_EQ(world.GetLowestAreaLimit(), 30) << "the paddock is slower";
  EXPECT_EQ(world.FindAreaAt(0, content::Fixed(300)), nullptr) << "the road beside it";
  EXPECT_EQ(world.pitPlaceCount, 20);
  for (int n = 0; n < 20; ++n) {
    FixedVector p;
    float heading;
    world.GetPitPosition(p, heading, n, nullptr);
    EXPECT_EQ(world.FindAreaAt(p.x, p.y), area) << "pit place " << n;
    ContactTrace trace;
    ASSERT_TRUE(GroundAt(p, trace)) << "pit place " << n;
    EXPECT_EQ(KindOf(trace), PIT) << "pit place " << n;
  }
}

// The autocross has no pit lane: wherever a car drives on its road, no
// speed-limited area lies under it (a car in one is judged by the pit lane
// rules, and a race start there earns a time penalty).
TEST_F(SampleTrackTest, TheAutocrossRoadLiesInNoPitArea) {
  TrackWorld world;
  ASSERT_EQ(testing::LoadWorld(world, "DQ2", "DQ"), WORLD_LOAD_DONE);
  ASSERT_NE(world.drivingPath, nullptr);
  ASSERT_GT(world.drivingPath->nodeCount, 0);
  for (const PathNode& node : world.drivingPath->nodes) {
    for (float across : {-5.5f, -2.5f, 0.0f, 2.5f, 5.5f}) {
      const FixedVector p = node.LateralPoint(across);
      EXPECT_EQ(world.FindAreaAt(p.x, p.y), nullptr) << p.x / 65536.0 << " " << p.y / 65536.0;
    }
  }
}

TEST_F(SampleTrackTest, EveryLoadPlacesThePitCameraOnThePath) {
  // The pit lane's area camera watches the lane from beside the road; the
  // follower must find it on the path of every configuration, both ways,
  // or it says so on every load.
  for (int config = 1; config <= 3; ++config) {
    for (int reversed = 0; reversed <= 1; ++reversed) {
      SCOPED_TRACE("configuration " + std::to_string(config) + (reversed ? " reversed" : ""));
      ClearMessages();
      TrackWorld world;
      Load(world, config, reversed);
      EXPECT_FALSE(Shown("Follower could not find position"));
      AreaObject* area = world.FindAreaAt(content::Fixed(22.2), content::Fixed(300));
      ASSERT_NE(area, nullptr);
      EXPECT_TRUE(area->areaFlags & AREA_CAMERA_PLACED);
      // Beside the road, not over it: an outer slot.
      EXPECT_TRUE(area->cameraSlot <= 1 || area->cameraSlot >= 6) << area->cameraSlot;
    }
  }
}

TEST_F(SampleTrackTest, TimingLinesAreFoundOnLoadBothWays) {
  for (int reversed = 0; reversed <= 1; ++reversed) {
    SCOPED_TRACE(reversed ? "reversed" : "forwards");
    ClearMessages();
    TrackWorld world;
    Load(world, 1, reversed);
    for (const std::string& m : Messages()) {
      EXPECT_EQ(m.find("Checkpoint"), std::string::npos) << m;
      EXPECT_EQ(m.find("Lap timing error"), std::string::npos) << m;
    }
    const TrackPath& path = *world.currentPath;
    EXPECT_EQ(world.highestCheckpoint, 3);
    ASSERT_GE(path.finishNode, 0);
    ASSERT_GE(path.splitNodes[0], 0);
    ASSERT_GE(path.splitNodes[1], 0);
    EXPECT_EQ(path.splitNodes[2], -1);
    // The splits follow each other round the lap from the finish.
    auto fromFinish = [&](int node) { return (node - path.finishNode + path.nodeCount) % path.nodeCount; };
    EXPECT_LT(fromFinish(path.splitNodes[0]), fromFinish(path.splitNodes[1]));
    EXPECT_GT(fromFinish(path.splitNodes[0]), path.nodeCount / 5);
    // The finish stands on the main straight, 150 m up from the start.
    EXPECT_NEAR(path.nodes[static_cast<size_t>(path.finishNode)].position.x, 0, M);
    EXPECT_NEAR(path.nodes[static_cast<size_t>(path.finishNode)].position.y, 150 * M, 25 * M);

    // The lap measured along the path is the designed one.
    TrackWorld designed;
    content::BuildDqarrinCircuit(designed);
    const std::vector<PathNode>& nodes = designed.configs[0].path.nodes;
    double design = 0;
    for (size_t i = 0; i < nodes.size(); ++i) design += FixedDistance(nodes[i].position, nodes[(i + 1) % nodes.size()].position);
    EXPECT_NEAR(path.nodes[static_cast<size_t>(path.finishNode)].distance, design, design * 0.005);
    EXPECT_NEAR(design, 3713, 10);
  }
  // Each of the other configurations has its finish and one split.
  for (int config = 2; config <= 3; ++config) {
    ClearMessages();
    TrackWorld world;
    Load(world, config, 0);
    EXPECT_EQ(world.highestCheckpoint, 2);
    EXPECT_GE(world.currentPath->finishNode, 0) << config;
    EXPECT_GE(world.currentPath->splitNodes[0], 0) << config;
    EXPECT_FALSE(Shown("Lap timing error")) << config;
  }
}

TEST_F(SampleTrackTest, StartPlacesForAFullGridAndStartLights) {
  const struct {
    int config, reversed, places;
  } runs[] = {{1, 0, 24}, {1, 1, 24}, {2, 0, 24}, {3, 0, 8}};
  for (const auto& run : runs) {
    SCOPED_TRACE("configuration " + std::to_string(run.config) + (run.reversed ? " reversed" : ""));
    const bool reversed = run.reversed != 0;
    TrackWorld world;
    Load(world, run.config, run.reversed);
    ASSERT_NE(world.startGrid, nullptr);
    EXPECT_EQ(world.GetStartPlaceCount(), run.places);
    const TrackPath& path = *world.currentPath;
    const FixedVector finish = path.nodes[static_cast<size_t>(path.finishNode)].position;
    for (int n = 0; n < run.places; ++n) {
      FixedVector p;
      float heading;
      world.GetStartPosition(p, heading, n, false, nullptr);
      // Behind the finish in the direction of driving (a loop's), on the
      // road.
      const double behind = (static_cast<double>(finish.y) - p.y) / M;
      if (path.IsClosed()) {
        EXPECT_GT(reversed ? -behind : behind, 0) << "place " << n;
      }
      EXPECT_NEAR(heading, reversed ? M_PI : 0, 1e-6) << "place " << n;
      ContactTrace trace;
      ASSERT_TRUE(GroundAt(p, trace)) << "place " << n;
      EXPECT_EQ(KindOf(trace), ASPHALT) << "place " << n;
      PathFollower follower;
      EXPECT_FALSE(follower.IsLost(p)) << "place " << n;
    }
    // Two gantries of one model, its four lamp colours switched.
    EXPECT_EQ(world.startLightObjectCount, 2);
    EXPECT_GE(world.startLightModel, 0);
    for (const StartLight& light : world.startLights) EXPECT_EQ(light.targetCount, 1);
    EXPECT_EQ(world.startLightState, START_LIGHTS_GREEN) << "no race: practice";
    EXPECT_EQ(*world.startLights[3].targets[0], world.startLights[3].onColour);
    EXPECT_EQ(*world.startLights[0].targets[0], world.startLights[0].offColour);
  }
}

}  // namespace
}  // namespace qov
