// Bodies on the sample track: a cone comes to rest, is knocked by a body
// driven into it, charged to the nearest car, dropped and restored; and a
// scripted scene of falling, sliding and colliding bodies gives the same
// state in two runs and in two processes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/second_process.h"
#include "tests/support/world_race_stand_in.h"
#include "tests/world/body_fixture.h"
#include "tests/world/sample_world.h"
#include "world/layout.h"
#include "world/layout_object.h"
#include "world/physics_object.h"
#include "world/physics_world.h"
#include "world/track_queries.h"
#include "world/world.h"
#include "world/world_links.h"

namespace qov {
namespace {

using testing::M;

// A body driven at a set velocity whatever it meets, as a car under a
// steady driver would be: it pushes, and nothing pushes it.
class Pusher : public PhysicsObject {
 public:
  void CollideFixed(float dt) override {
    impulse = {};
    angularImpulse = {};
    PhysicsObject::CollideFixed(dt);
  }
  void Integrate(float dt, float) override {
    displacement = velocity * dt;
    MoveOrigin();
  }
};

// The ground from 10 m above to 10 m below height 0.
int32_t GroundAt(int32_t x, int32_t y) {
  ContactTrace t;
  EXPECT_TRUE(ProbeWorldObjects({x, y, -10 * M}, {0, 0, -20 * M}, t)) << x / 65536.0 << " " << y / 65536.0;
  return t.hit.z;
}

class PhysicsSceneTest : public testing::SampleWorldTest {
 protected:
  void SetUp() override {
    SampleWorldTest::SetUp();
    Load(world);
    SetPhysicsWorld(&physics);
    UseWorldRaceStandIn(&race);
    race.sessionRunning = true;
    race.checksZnop = true;
    world.BuildLayoutBodies();
    physics.AddPlayerCars();
  }
  void TearDown() override {
    ClearPhysicsWorld();
    LayoutCheckpointCount = 0;
    SampleWorldTest::TearDown();
  }
  // The cones of the world file, in list order.
  std::vector<LayoutObject*> Cones() {
    std::vector<LayoutObject*> cones;
    for (LayoutObject* o : world.layoutBodies) {
      if (o->body && o->body->movable) cones.push_back(o);
    }
    return cones;
  }
  void Step() {
    ++race.step;
    physics.Step(0);
  }
  TrackWorld world;
  PhysicsWorld physics;
  WorldRaceStandIn race;
};

TEST_F(PhysicsSceneTest, AConeComesToRestIsKnockedChargedDroppedAndRestored) {
  std::vector<LayoutObject*> cones = Cones();
  ASSERT_EQ(cones.size(), 10u);
  LayoutObject& cone = *cones[0];
  PhysicsObject* body = cone.body;
  const int32_t ground = GroundAt(cone.x, cone.y);

  // Dropped from a metre above the ground, it falls for about 45 steps and
  // comes to rest on its base.
  world.RemoveBodyFromGrid(&cone);
  body->position.z = ground + M;
  body->awake = 1;
  body->TurnIntoWorld();
  physics.Add(body);
  int asleepAt = 0;
  for (int step = 1; step <= 300 && !asleepAt; ++step) {
    Step();
    if (!body->awake) asleepAt = step;
  }
  ASSERT_GT(asleepAt, 40);
  EXPECT_NEAR(body->position.z, ground, M / 50);
  EXPECT_GT(body->orientation.m[2][2], 0.999f) << "upright";
  // Asleep it leaves the list and waits in the body grid again.
  EXPECT_FALSE(physics.IsListed(body));
  const GridCell* cell = world.CellAt(body->position.x, body->position.y);
  ASSERT_NE(cell, nullptr);
  const int column = static_cast<int>(cell - world.gridCells) % GRID_CELLS, row = static_cast<int>(cell - world.gridCells) / GRID_CELLS;
  bool filed = false;
  for (const BodyGridNode* n = world.bodyGrid[column + GRID_CELLS * row]; n; n = n->next) filed |= n->object == &cone;
  EXPECT_TRUE(filed);

  // Start over from a cone standing at its place, with the layout's lines
  // in force: knocking it costs the nearest car.
  world.RebuildLayoutBodies();
  race.step = 0;
  race.knocks.clear();
  race.znopReports.clear();
  LayoutCheckpointCount = 2;
  cones = Cones();
  LayoutObject& target = *cones[0];
  Pusher pusher;
  testing::BodyValues v;
  v.density = 10;
  const FixedVector start = {target.x - 3 * M, target.y, GroundAt(target.x - 3 * M, target.y) + M / 20};
  testing::MakeBody(pusher, testing::CubeShape(1, {-0.5f, -0.5f, 0}), v, start, IdentityMatrix3());
  pusher.velocity = {2, 0, 0};
  physics.Add(&pusher);
  race.carPositions = {pusher.position};
  race.carRadii = {1.0f};
  for (int step = 0; step < 250; ++step) {
    if (step == 200) pusher.velocity = {};
    race.carPositions[0] = pusher.position;
    Step();
  }
  EXPECT_EQ(target.knocked, 1);
  EXPECT_GT(FixedDistance(target.body->position, {target.x, target.y, target.body->position.z}), 0.5f) << "pushed along";
  ASSERT_FALSE(race.knocks.empty());
  EXPECT_EQ(race.knocks[0], 0);
  EXPECT_NE(std::find(race.znopReports.begin(), race.znopReports.end(), 2), race.znopReports.end());

  // Eight checks of 100 steps after the knock it is dropped where it lies;
  // it comes back only once no listed body is within 100 m.
  while (race.step < 1000 && !target.dropped) Step();
  ASSERT_EQ(target.dropped, 1);
  EXPECT_EQ(race.step, 900);
  EXPECT_FALSE(physics.IsListed(target.body));
  for (int step = 0; step < 300; ++step) Step();
  EXPECT_EQ(target.dropped, 1) << "the pusher stands beside it";
  pusher.position.x += 150 * M;
  while (race.step < 1400 && target.dropped) Step();
  EXPECT_EQ(target.dropped, 0);
  EXPECT_EQ(target.knocked, 0);
  EXPECT_EQ(race.step, 1300);
  ASSERT_NE(target.body, nullptr);
  EXPECT_EQ(target.body->position.x, target.x);
  EXPECT_EQ(target.body->position.y, target.y);
  EXPECT_EQ(target.body->awake, 0);
}

// FNV-1a over the raw bits of a body's state.
void HashBody(uint64_t& h, const PhysicsObject& b) {
  auto add = [&h](const void* p, size_t n) {
    const auto* bytes = static_cast<const uint8_t*>(p);
    for (size_t i = 0; i < n; ++i) {
      h ^= bytes[i];
      h *= 1099511628211ULL;
    }
  };
  add(&b.position, sizeof b.position);
  add(&b.orientation, sizeof b.orientation);
  add(&b.velocity, sizeof b.velocity);
  add(&b.angularMomentum, sizeof b.angularMomentum);
  add(&b.awake, 1);
  for (const ContactPoint& c : b.contacts) {
    add(&c.trace.fraction, sizeof c.trace.fraction);
    add(&c.force, sizeof c.force);
    add(&c.anchor, sizeof c.anchor);
  }
}

// Cubes dropped and thrown onto the road, one onto another, and a pusher
// running through the line of cones, for 10000 steps.
uint64_t RunScriptedScene(TrackWorld& world, PhysicsWorld& physics, WorldRaceStandIn& race) {
  const TrackPath& path = *world.currentPath;
  std::vector<std::unique_ptr<PhysicsObject>> cubes;
  struct Throw {
    double metres;
    float side, height;
    FloatVector velocity, spin;
  } throws[] = {
      {20, 0, 1.0f, {0, 0, 0}, {0, 0, 0}},      {60, 2, 2.5f, {0, 0, 0}, {3, 1, 0}},
      {60, 2, 4.5f, {0, 0, 0}, {0, 0, 0}},      {150, -3, 0.5f, {8, 2, 0}, {0, 0, 5}},
      {300, 4, 1.5f, {-3, 6, 1}, {2, -2, 1}},   {500, -5, 0.2f, {0, 12, 0}, {0, 0, 0}},
  };
  for (const Throw& t : throws) {
    PathDirection d;
    FixedVector p = testing::PathPoint(path, t.metres, t.side, &d);
    p.z += FixedOfMetres(t.height);
    auto cube = std::make_unique<PhysicsObject>();
    testing::BodyValues v;
    v.density = 20;
    v.stiffness = 60000;
    v.damping = 1500;
    v.friction = 0.9f;
    testing::MakeBody(*cube, testing::CubeShape(0.8f, {-0.4f, -0.4f, 0}), v, p, IdentityMatrix3());
    cube->velocity = t.velocity;
    cube->angularMomentum = t.spin;
    physics.Add(cube.get());
    cubes.push_back(std::move(cube));
  }
  LayoutObject* first = nullptr;
  for (LayoutObject* o : world.layoutBodies) {
    if (o->body && o->body->movable) {
      first = o;
      break;
    }
  }
  Pusher pusher;
  testing::MakeBody(pusher, testing::CubeShape(1, {-0.5f, -0.5f, 0}), {},
                    {first->x - 54 * M / 100, first->y - 3 * M, M / 10}, IdentityMatrix3());
  pusher.velocity = {0.54f, 3, 0};  // along the line of cones
  physics.Add(&pusher);
  for (int step = 0; step < 10000; ++step) {
    if (step == 1500) pusher.velocity = {0, 0, 0};
    if (step == 6000) pusher.position.x += 200 * M;

    ++race.step;
    physics.Step(0);
  }
  // Every cube came to rest on the ground: its centre half a side (0.4 m)
  // above it, less a few millimetres of spring. The one dropped onto
  // another glanced off it and lies beside it.
  for (const auto& cube : cubes) {
    ContactTrace t;
    const FixedVector c = cube->position + FixedOf(Rotate(cube->orientation, cube->centreOfMass));
    EXPECT_TRUE(ProbeWorldObjects({c.x, c.y, c.z - 3 * M}, {0, 0, -6 * M}, t));
    EXPECT_NEAR(static_cast<float>(c.z - t.hit.z) / M, 0.4f, 0.01f);
    EXPECT_LT(Length(cube->velocity), 0.05f);
  }
  EXPECT_GT(FixedDistance(cubes[1]->position, cubes[2]->position), 0.8f);
  int knocked = 0;
  for (const LayoutObject* o : world.layoutBodies) knocked += o->knocked;
  EXPECT_GE(knocked, 5) << "the pusher ran through the cones";
  uint64_t h = 1469598103934665603ULL;
  HashBody(h, pusher);
  for (const auto& cube : cubes) HashBody(h, *cube);
  for (const LayoutObject* o : world.layoutBodies) {
    if (o->body) HashBody(h, *o->body);
    h = (h ^ (o->knocked | o->dropped << 1)) * 1099511628211ULL;
  }
  h = (h ^ static_cast<uint64_t>(physics.count)) * 1099511628211ULL;
  ClearPhysicsWorld();
  return h;
}

TEST_F(PhysicsSceneTest, ScriptedSceneGivesTheSameStateInTwoRunsAndTwoProcesses) {
  if (const char* out = getenv("QOV_SCENE_HASH_OUT")) {
    // The second process: only the hash, written where the first reads it.
    std::ofstream(out) << RunScriptedScene(world, physics, race) << "\n";
    return;
  }
  const uint64_t first = RunScriptedScene(world, physics, race);
  // The second run starts from the same world and layout.
  world.RebuildLayoutBodies();
  race = {};
  race.sessionRunning = true;
  race.checksZnop = true;
  SetPhysicsWorld(&physics);
  physics.AddPlayerCars();
  const uint64_t second = RunScriptedScene(world, physics, race);
  EXPECT_EQ(first, second);

  uint64_t third = 0;
  ASSERT_TRUE(testing::RunTestInSecondProcess("PhysicsSceneTest.ScriptedSceneGivesTheSameStateInTwoRunsAndTwoProcesses", "QOV_SCENE_HASH_OUT",
                                              dir.path() + "/hash.txt", third));
  EXPECT_EQ(first, third);
}

}  // namespace
}  // namespace qov
