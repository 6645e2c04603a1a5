// Drawing a car on the recording device: the level of detail its distance
// gives, the projected shadow it prepares at each level, the road's light
// map it is lit by, the driver's steering pose at and beyond the lock, and
// where its wheels and visible suspension stand for known suspension
// states.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>
#include <memory>

#include "car/car.h"
#include "car/car_draw.h"
#include "car/car_driver.h"
#include "core/config.h"
#include "graphics/arm_drawing.h"
#include "graphics/batches.h"
#include "graphics/camera.h"
#include "graphics/gfx_device.h"
#include "graphics/material_registry.h"
#include "graphics/mesh_group.h"
#include "tests/car/car_fixture.h"
#include "tests/support/recording_device.h"
#include "world/human_model_system.h"
#include "world/track_path.h"

namespace qov {
namespace {

constexpr int32_t M = 65536;

FixedVector At(float x, float y, float z) {
  return {static_cast<int32_t>(std::lround(x * M)), static_cast<int32_t>(std::lround(y * M)),
          static_cast<int32_t>(std::lround(z * M))};
}

class CarDrawTest : public testing::SampleCarTest {
 protected:
  void SetUp() override {
    SampleCarTest::SetUp();
    device = std::make_unique<testing::ScopedRecordingDevice>();
    ASSERT_EQ(device->createResult, 0);
    BuildArrowTables();
    kept = {ViewScaleFactor, LodDistanceFactor, ShadowMode};
    // A view 2 wide at a distance of 1 (90 degrees): the camera's
    // distance scale is 1, so distances are taken as they are.
    ViewScaleFactor = 2.0f;
    LodDistanceFactor = 1.0f;
    ShadowMode = 2;
    GfxScreenWidth = 640;
    GfxScreenHeight = 480;
    // At the origin looking along +y.
    FixedCamera::Init(&camera, {0, 0, 0}, {0, -M, 0}, M, 0, {0, 0, M});
    camera.BuildViewMatrix();
    GfxBeginScene();
  }
  void TearDown() override {
    ViewScaleFactor = kept.scale;
    LodDistanceFactor = kept.lod;
    ShadowMode = kept.shadow;
    CurrentCamera = nullptr;
    HumanModelSystem::Free();
    car.reset();
    device.reset();
    SampleCarTest::TearDown();
  }
  // A sample car standing `distance` metres ahead of the camera, turned
  // to face it sideways on.
  void Place(float distance) {
    car->SetPosition(0, FixedOfMetres(distance), 0);
    car->orientation = IdentityMatrix3();
  }

  struct Kept {
    float scale, lod;
    int shadow;
  } kept{};
  std::unique_ptr<testing::ScopedRecordingDevice> device;
  std::unique_ptr<Car> car;
  FixedCamera camera;
};

// The sample bodies change detail beyond 15, 45, 120 and 400 m; the
// detail setting scales the distance; the in-car view is always the full
// detail; each draw counts 4, 2 or 1 towards the detail use.
TEST_F(CarDrawTest, TheDistanceChoosesTheLevelOfDetail) {
  car = Load("VZA");
  ASSERT_TRUE(car);
  struct Case {
    float distance, factor;
    int mode;
    int level;  // -1 not drawn: beyond the last level
    int use;
  } cases[] = {{10, 1, CAR_DRAW_OUTSIDE, 0, 4},  {20, 1, CAR_DRAW_OUTSIDE, 1, 2}, {50, 1, CAR_DRAW_OUTSIDE, 2, 1},
               {130, 1, CAR_DRAW_OUTSIDE, 3, 1}, {450, 1, CAR_DRAW_OUTSIDE, -1, 0}, {10, 2, CAR_DRAW_OUTSIDE, 1, 4},
               {130, 1, CAR_DRAW_INSIDE, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.distance);
    Place(c.distance);
    LodDistanceFactor = c.factor;
    DetailUseCounter = 0;
    int32_t out = -1;
    const int32_t result = car->Draw(c.mode, &out);
    EXPECT_NEAR(out / 65536.0, c.distance, 0.01);
    EXPECT_EQ(result, out);
    EXPECT_EQ(car->detailLevel, c.level);
    EXPECT_EQ(DetailUseCounter, c.use);
  }
  // Behind the camera the car is not drawn at all.
  Place(-20);
  EXPECT_EQ(car->Draw(CAR_DRAW_OUTSIDE), 0);
  EXPECT_EQ(car->drawnThisFrame, 0);
}

// A car casts its projected shadow from the next lower detail, its wheels
// too while that is not the lowest; at its lowest detail it casts none,
// and so never takes one of the eight projectors.
TEST_F(CarDrawTest, TheShadowIsCastFromTheNextLowerDetail) {
  car = Load("VZA");
  ASSERT_TRUE(car);
  struct Case {
    float distance;
    int casts, partMask;
  } cases[] = {{10, 1, 1 | 0x100}, {20, 1, 2 | 0x100}, {50, 1, 3}, {130, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.distance);
    Place(c.distance);
    car->shadowPartMask = 0;
    car->Draw(CAR_DRAW_OUTSIDE);
    EXPECT_EQ(car->castsShadow, c.casts);
    EXPECT_EQ(car->shadowPartMask, c.partMask);
    if (c.casts) {
      // 100 m from the car towards the light (straight up here).
      EXPECT_NEAR(car->shadowLight[2], 100.0f, 1e-3f);
      EXPECT_NEAR(car->shadowLight[1], c.distance, 1e-3f);
    }
  }
  // The viewed car in its in-car view casts none.
  Place(10);
  car->Draw(CAR_DRAW_INSIDE);
  EXPECT_EQ(car->castsShadow, 0);
  EXPECT_TRUE(car->HasRenderMeshes());
}

// Bilinear over the cells round (C u, R v): across the road the columns
// stop one short of the last, along it the last row is followed by the
// first. A map of one column or of no rows lights no car.
TEST_F(CarDrawTest, TheLightMapIsSampledBetweenFourCells) {
  PathLightmap map;
  map.width = 4;
  map.height = 2;
  // Cell (i, j): colour A red = 40 i + 100 j, colour B red = 10 i + 20 j,
  // shade byte 51 j (a shade of 2 for row 1), a light straight up.
  for (int j = 0; j < 2; ++j) {
    for (int i = 0; i < 4; ++i) {
      const uint64_t a = static_cast<uint64_t>(40 * i + 100 * j);
      map.pixelData.push_back(127 | uint64_t{127} << 8 | uint64_t{254} << 16 | uint64_t(51 * j) << 24 | a << 32);
      map.pixels.push_back(static_cast<uint32_t>(10 * i + 20 * j));
    }
  }
  const float div = DeviceCaps.modulate2x ? 256.0f : 128.0f;
  struct Case {
    float u, v;
    float a, b, shade;  // expected red of colour A and B, the shade
  } cases[] = {
      // C u = 1.2: columns 1 and 2 (F 0.2); R v = 1.5: rows 1 and 0 (G 0.5).
      {0.3f, 0.75f, 0.4f * 140 + 0.1f * 180 + 0.4f * 40 + 0.1f * 80, 0.4f * 30 + 0.1f * 40 + 0.4f * 10 + 0.1f * 20,
       0.5f * 2.0f},
      // The far edge: column 3 in full, never column 4.
      {1.0f, 0.0f, 120, 30, 0},
      {0.0f, 0.0f, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.u);
    CarLightmapSample s;
    ASSERT_TRUE(SampleCarLightmap(map, c.u, c.v, s));
    EXPECT_NEAR(s.sun[0], std::round(c.a) / div, 1e-5f);
    EXPECT_EQ(s.light[0], std::min(255, static_cast<int>(std::lround(c.b)) * 2));
    EXPECT_NEAR(s.shade, c.shade, 1e-4f);
    EXPECT_NEAR(s.direction[2], 1.0f, 1e-5f);
  }
  PathLightmap one = map;
  one.width = 1;
  one.pixels.resize(2);
  one.pixelData.resize(2);
  CarLightmapSample s;
  EXPECT_FALSE(SampleCarLightmap(one, 0.5f, 0.5f, s));
  PathLightmap none = map;
  none.height = 0;
  EXPECT_FALSE(SampleCarLightmap(none, 0.5f, 0.5f, s));
  PathLightmap torn = map;
  torn.pixelData.pop_back();
  EXPECT_FALSE(SampleCarLightmap(torn, 0.5f, 0.5f, s));
}

// The steering animation's first frame is full lock one way, its last
// the other way; a wheel turned past the lock holds at that frame, and a
// set-up of no lock poses without dividing by it.
TEST_F(CarDrawTest, TheDriverIsPosedWithinTheLock) {
  ASSERT_EQ(HumanModelSystem::Load(), 1);
  car = Load("WQS");
  ASSERT_TRUE(car);
  car->driverModel = 0;
  car->UpdateDriverAnimation();
  ASSERT_TRUE(car->driver);
  const AnimTrack& steer = car->driver->steer;
  ASSERT_EQ(steer.frames.size(), 3u);
  const float lock = car->setup->steerLock * 3.14159265f / 180.0f;
  struct Case {
    float steer;
    int frame;
  } cases[] = {{lock, 0}, {4 * lock, 0}, {-lock, 2}, {-4 * lock, 2}, {0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.steer);
    car->steerAngle = c.steer;
    const FloatVector head = car->PoseDriver();
    const FixedTransform& expected = steer.frames[static_cast<size_t>(c.frame)].bones[1];
    const FixedTransform& posed = car->driver->pose.bones[1];
    EXPECT_EQ(posed.position, expected.position);
    for (int r = 0; r < 3; ++r) {
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(posed.matrix.m[r][k], expected.matrix.m[r][k], 2);
    }
    // The head (bone 0) at the sample driver's eye.
    EXPECT_NEAR(head.z, 0.85f, 1e-4f);
  }
  car->setup->steerLock = 0;
  car->steerAngle = 0.2f;
  const FloatVector head = car->PoseDriver();
  EXPECT_TRUE(std::isfinite(head.x) && std::isfinite(head.y) && std::isfinite(head.z));
  // Past the smallest lock it takes: full lock, the first frame.
  EXPECT_EQ(car->driver->pose.bones[3].position, steer.frames[0].bones[3].position);
}

// A wheel stands at its pivot plus its centre offset, its axle along the
// camber axis (away from the car on either side), steered about the
// car's vertical and spun about its axle; the shadows read its world
// matrix.
TEST_F(CarDrawTest, WheelsStandWhereTheirSuspensionPutsThem) {
  car = Load("VZA");
  ASSERT_TRUE(car);
  Place(10);
  car->orientation = IdentityMatrix3();
  car->MakeDrawTransform(car->drawTransform);
  struct Case {
    float side;
    FloatVector pivot, offset, camber;
    float steer, spin;
    FloatVector axle, forward;  // expected rows 0 and 1 of the world matrix
  } cases[] = {
      {1, {0.7f, 1.2f, 0.3f}, {0.05f, 0, -0.02f}, {1, 0, 0}, 0, 0, {1, 0, 0}, {0, 1, 0}},
      {-1, {-0.7f, 1.2f, 0.3f}, {-0.05f, 0, -0.02f}, {-1, 0, 0}, 0, 0, {-1, 0, 0}, {0, 1, 0}},
      // Steered 0.3 rad left: the axle and the rolling direction turned.
      {1, {0.7f, 1.2f, 0.3f}, {0, 0, 0}, {1, 0, 0}, 0.3f, 0, {std::cos(0.3f), std::sin(0.3f), 0},
       {-std::sin(0.3f), std::cos(0.3f), 0}},
      // Spun a quarter turn: the rolling direction points up.
      {1, {0.7f, 1.2f, 0.3f}, {0, 0, 0}, {1, 0, 0}, 0, 1.5707964f, {1, 0, 0}, {0, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.steer + 10 * c.spin + 100 * c.side);
    Wheel& w = car->wheels[0];
    w.side = c.side;
    w.pivot = c.pivot;
    w.centreOffset = c.offset;
    w.camberAxis = c.camber;
    w.steerAngle = c.steer;
    w.rotationAngle = c.spin;
    car->DrawWheels(car->drawTransform, 10 * M);
    const Matrix4& m = w.worldMatrix;
    EXPECT_NEAR(m.m[3][0], c.pivot.x + c.offset.x, 1e-4f);
    EXPECT_NEAR(m.m[3][1], 10.0f + c.pivot.y + c.offset.y, 1e-4f);
    EXPECT_NEAR(m.m[3][2], c.pivot.z + c.offset.z, 1e-4f);
    EXPECT_NEAR(m.m[0][0], c.axle.x, 1e-5f);
    EXPECT_NEAR(m.m[0][1], c.axle.y, 1e-5f);
    EXPECT_NEAR(m.m[1][0], c.forward.x, 1e-5f);
    EXPECT_NEAR(m.m[1][1], c.forward.y, 1e-5f);
    EXPECT_NEAR(m.m[1][2], c.forward.z, 1e-5f);
  }
  // The axle line's ends: the centre less and plus the tyre's width along
  // the camber axis.
  Wheel& w = car->wheels[0];
  w.pivot = {0.7f, 1.2f, 0.3f};
  w.centreOffset = {0, 0, 0};
  w.camberAxis = {0.8f, 0, 0.6f};
  FixedVector inner, outer, centre;
  car->WheelArmPoints(w, inner, outer, centre);
  const float width = car->SpecOf(w).width;
  EXPECT_EQ(centre, At(0.7f, 1.2f, 0.3f));
  EXPECT_NEAR(inner.x / 65536.0, 0.7 - 0.8 * width, 2e-5);
  EXPECT_NEAR(outer.z / 65536.0, 0.3 + 0.6 * width, 2e-5);
}

// The visible suspension: a disc at each point and its mirror image, a
// beam between two points and between their mirror images, a point to its
// own mirror image once, and a point to a wheel's axle centre once a side.
TEST_F(CarDrawTest, SuspensionBeamsJoinPointsMirrorImagesAndWheels) {
  car = Load("VZA");
  ASSERT_TRUE(car);
  Place(5);
  car->MakeDrawTransform(car->drawTransform);
  car->flags |= 0x200 | 0x1000 | 0x800;
  car->parts.clear();
  for (float x : {0.3f, 0.4f}) {
    CarPartRecord p;
    p.position = At(x, 1.0f, 0.3f);
    p.flags = 1;
    car->parts.push_back(p);
  }
  struct Case {
    int16_t a, b;
    int beams;
  } cases[] = {{0, 1, 2}, {0, 0, 1}, {0, -6, 2}, {1, -5, 2}, {0, 7, 0}, {0, -7, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a * 100 + c.b);
    car->links.clear();
    CarLinkRecord l;
    l.parts[0] = c.a;
    l.parts[1] = c.b;
    l.massPerMetre = 4.0f;  // 0.02 m thick
    l.flags = 1;
    car->links.push_back(l);
    const size_t before = device->api().draws.size();
    car->DrawSuspension(0);
    ASSERT_EQ(device->api().draws.size(), before + 1);
    // Two points, each with its mirror image: four discs of eight
    // triangles; each beam eight faces of two.
    EXPECT_EQ(device->api().draws.back().primitiveCount, 4u * 8 + 16u * c.beams);
  }
}

// A force arrow: one flat triangle per component of the force, from a base
// 1/16 m either side of the point to the tip at point + force / scale
// metres, its base across both the arrow and the line of sight; the
// horizontal components (car x and y) in the first colour, the vertical
// (car z) in the second. The car's axes are turned to the camera's as a
// level camera sees them: x right, y ahead (depth), z up.
TEST_F(CarDrawTest, ForceArrowsReachOneMetreForEachScaleOfNewtons) {
  FixedTransform t;
  t.matrix.Set(M, 0, 0, 0, 0, M, 0, M, 0);
  t.position = At(0, 0, 5);
  const float nan = std::nanf("");
  struct Case {
    const char* name;
    float force[3];
    float scale;
    // The tips drawn (camera x, y, z) and whether each is vertical.
    std::vector<std::array<float, 4>> tips;
  } cases[] = {
      {"across, 1 m", {160, 0, 0}, 160, {{1, 0, 5, 0}}},
      {"up, half a metre", {0, 0, 80}, 160, {{0, 0.5f, 5, 1}}},
      {"down and to the left", {-80, 0, -160}, 160, {{-0.5f, 0, 5, 0}, {0, -1, 5, 1}}},
      // Straight away from the eye an arrow has no face that looks at it.
      {"along the line of sight", {0, 320, 0}, 160, {}},
      {"no scale", {160, 0, 0}, 0, {}},
      {"not a number", {nan, 0, 160}, 160, {{0, 1, 5, 1}}},
  };
  constexpr uint32_t FIRST = 0x102030, SECOND = 0x405060;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t before = device->api().draws.size();
    GfxSetViewMatrix(nullptr);
    SetWorldBatchMaterial(DefaultMaterial);
    DrawForceArrow(t, {}, c.force, c.scale, FIRST, SECOND);
    FlushWorldBatch();
    if (c.tips.empty()) {
      EXPECT_EQ(device->api().draws.size(), before);
      continue;
    }
    ASSERT_EQ(device->api().draws.size(), before + 1);
    const RecordingGfxApi::Draw& d = device->api().draws.back();
    ASSERT_EQ(d.primitiveCount, c.tips.size());
    const auto& bytes = device->api().objects.at(WorldBatch.vertices->buffer).data[0];
    const auto* v = reinterpret_cast<const WorldVertex*>(bytes.data()) + d.minIndex;
    for (size_t k = 0; k < c.tips.size(); ++k) {
      SCOPED_TRACE(k);
      // Each triangle: two base corners and the tip, in some order.
      const WorldVertex* tri = v + 3 * k;
      const std::array<float, 4>& tip = c.tips[k];
      int tips = 0, bases = 0;
      for (int i = 0; i < 3; ++i) {
        const WorldVertex& p = tri[i];
        if (std::fabs(p.x - tip[0]) < 1e-3f && std::fabs(p.y - tip[1]) < 1e-3f && std::fabs(p.z - tip[2]) < 1e-3f) {
          ++tips;
        } else {
          // 1/16 m from the point, at the eye's depth, square to the arrow.
          EXPECT_NEAR(std::hypot(p.x, p.y, p.z - 5.0f), 0.0625f, 1e-3f);
          EXPECT_NEAR(p.z, 5.0f, 1e-3f);
          EXPECT_NEAR(p.x * tip[0] + p.y * tip[1], 0.0f, 1e-3f);
          ++bases;
        }
        const uint32_t rgb = tip[3] != 0 ? SECOND : FIRST;
        EXPECT_EQ(p.colour & 0xFFFFFFu, rgb);
      }
      EXPECT_EQ(tips, 1);
      EXPECT_EQ(bases, 2);
    }
  }
}

// The garage's force view draws the car's wheels' contact forces as
// arrows, one metre for mass x 1.6 newtons: a car pressing down on its
// four wheels with its weight shows four vertical arrows of a quarter of
// 9.81 / 1.6 m each.
TEST_F(CarDrawTest, TheForceViewDrawsAnArrowForEachWheel) {
  car = Load("VZA");
  ASSERT_TRUE(car);
  Place(10);
  car->MakeDrawTransform(car->drawTransform);
  for (Wheel& w : car->wheels) w.force = {0, 0, car->mass * 9.81f / 4.0f};
  for (AeroElement& e : car->aero) e.force = {};
  const size_t before = device->api().draws.size();
  car->DrawForceArrows();
  ASSERT_EQ(device->api().draws.size(), before + 1);
  const RecordingGfxApi::Draw& d = device->api().draws.back();
  ASSERT_EQ(d.primitiveCount, car->wheels.size());
  const auto& bytes = device->api().objects.at(WorldBatch.vertices->buffer).data[0];
  const auto* v = reinterpret_cast<const WorldVertex*>(bytes.data()) + d.minIndex;
  const float length = 9.81f / 4.0f / 1.6f;
  for (size_t k = 0; k < car->wheels.size(); ++k) {
    const Wheel& w = car->wheels[k];
    FixedVector centre;
    const FloatVector c = w.pivot + w.centreOffset;
    FixedTransform::Apply(car->drawTransform, At(c.x, c.y, c.z), centre);
    // The highest corner is the tip, straight above the wheel's centre.
    const WorldVertex* tri = v + 3 * k;
    const WorldVertex* top = std::max_element(tri, tri + 3, [](const WorldVertex& a, const WorldVertex& b) {
      return a.y < b.y;
    });
    EXPECT_NEAR(top->x, centre.x / 65536.0f, 2e-3f);
    EXPECT_NEAR(top->y, centre.y / 65536.0f + length, 2e-3f);
    EXPECT_NEAR(top->z, centre.z / 65536.0f, 2e-3f);
  }
}

}  // namespace
}  // namespace qov
