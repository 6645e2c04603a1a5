// The track world's race step: the wind from WorldRandom within its bounds,
// and the start light sequence.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "graphics/model_node.h"
#include "tests/support/world_race_stand_in.h"
#include "tests/world/world_fixture.h"
#include "tools/content/track_builder.h"
#include "world/layout_object.h"
#include "world/track_world.h"
#include "world/world.h"
#include "world/world_links.h"

namespace qov {
namespace {

constexpr float PI_F = 3.14159265f;

class WorldStepTest : public testing::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    UseWorldRaceStandIn(&race);
  }
  WorldRaceStandIn race;
};

void ExpectWindWithinBounds(const TrackWorld& w) {
  EXPECT_GE(w.windStrength, 0.5f * w.windBaseStrength);
  EXPECT_LE(w.windStrength, 1.5f * w.windBaseStrength);
  EXPECT_GE(w.windHeading, w.windBaseHeading - PI_F / 4);
  EXPECT_LE(w.windHeading, w.windBaseHeading + PI_F / 4);
  // The wind vector is as long as the strength.
  EXPECT_NEAR(std::hypot(w.windX, w.windY), w.windStrength, 1e-5f * w.windStrength);
}

// A new world is a zeroed record with a few values of its own: no start
// light sequence has begun, and none is over.
TEST_F(WorldStepTest, NewWorldIsZeroedButForItsOwnValues) {
  TrackWorld world;
  EXPECT_EQ(world.startLightState, 0);
  EXPECT_EQ(world.startLightClock, 0u);
  EXPECT_EQ(world.nextLightTime, 0u);
  EXPECT_EQ(world.windStrength, 0.0f);
  EXPECT_EQ(world.objectCount, 0);
  EXPECT_EQ(world.lightSchemeIndex, 0);
  EXPECT_EQ(world.gravity, -9.81f);
  EXPECT_EQ(world.configIndex, 1);
  EXPECT_EQ(world.crowdDensity, 0.5f);
  EXPECT_EQ(world.bumpSeed, 30168);
  EXPECT_EQ(world.bumpCount, 32);
  EXPECT_EQ(world.bumpRadius, 48);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(world.startLights[k].onColour, (Colour{255, 30, 30, 1})) << k;
  EXPECT_EQ(world.startLights[3].onColour, (Colour{30, 255, 30, 1}));
  for (const StartLight& light : world.startLights) EXPECT_EQ(light.targetCount, 0);
}

TEST_F(WorldStepTest, GoldenWindOverTenThousandSteps) {
  TrackWorld world;
  race.wind = 1;
  WorldRandom = 12345;
  world.ResetForRace();
  // r = 61726: 8 x 61726 / 65536; r = 46487: (46487 - 32767) pi / 32768.
  EXPECT_FLOAT_EQ(world.windBaseStrength, 7.5349121f);
  EXPECT_FLOAT_EQ(world.windBaseHeading, 1.3153886f);
  EXPECT_FLOAT_EQ(world.windStrengthRoot, 2.7449794f);  // the square root of 7.5349121
  bool strengthMoved = false, headingMoved = false;
  for (int step = 0; step < 10000; ++step) {
    world.Step();
    ExpectWindWithinBounds(world);
    if (::testing::Test::HasFailure()) FAIL() << "step " << step;
    strengthMoved |= world.windStrength != world.windBaseStrength;
    headingMoved |= world.windHeading != world.windBaseHeading;
  }
  EXPECT_TRUE(strengthMoved);
  EXPECT_TRUE(headingMoved);
  // The same seed gives the same wind on every computer of the race.
  // Two draws for the wind, two a step.
  EXPECT_EQ(WorldRandom, 8183);
  EXPECT_EQ(world.windStrength, 8.83092594f);
  EXPECT_EQ(world.windHeading, 1.28490651f);
  // Towards the heading's side: 8.8309 x (sin 1.2849, -cos 1.2849).
  EXPECT_EQ(world.windX, 8.4724884f);
  EXPECT_EQ(world.windY, -2.49041891f);
}

TEST_F(WorldStepTest, WindStrengthRangesAndCalmRaces) {
  const struct {
    int wind;
    bool multiplayer;
    float low, high;  // base strength range, [low, high)
  } cases[] = {{1, false, 1.0f, 8.0f}, {2, false, 8.0f, 16.0f}, {0, false, 0, 0}, {2, true, 0, 0}};
  for (const auto& c : cases) {
    race.wind = c.wind;
    race.multiplayer = c.multiplayer;
    for (uint16_t seed : {0, 1, 999, 40000, 65535}) {
      TrackWorld world;
      WorldRandom = seed;
      world.ResetForRace();
      if (c.high == 0) {
        // No wind, or a guest waiting for the host's: calm, and it stays so.
        for (int step = 0; step < 100; ++step) world.Step();
        EXPECT_EQ(world.windX, 0.0f) << c.wind << " " << seed;
        EXPECT_EQ(world.windY, 0.0f) << c.wind << " " << seed;
        EXPECT_EQ(world.windBaseStrength, 0.0f);
        continue;
      }
      EXPECT_GE(world.windBaseStrength, c.low) << c.wind << " " << seed;
      EXPECT_LT(world.windBaseStrength, c.high) << c.wind << " " << seed;
      EXPECT_GE(world.windBaseHeading, -PI_F);
      EXPECT_LE(world.windBaseHeading, PI_F);
    }
  }
  // The host's values arrive; none the draw cannot make is taken.
  TrackWorld guest;
  EXPECT_FALSE(guest.SetWind(-0.5f, 1.0f));
  EXPECT_FALSE(guest.SetWind(16.01f, 1.0f));
  EXPECT_FALSE(guest.SetWind(5.0f, -3.15f));
  EXPECT_EQ(guest.windStrengthRoot, 0.0f);
  EXPECT_TRUE(guest.SetWind(5.0f, 1.0f));
  EXPECT_EQ(guest.windBaseStrength, 5.0f);
  EXPECT_EQ(guest.windHeading, 1.0f);
  EXPECT_FLOAT_EQ(guest.windStrengthRoot, std::sqrt(5.0f));
  guest.Step();
  ExpectWindWithinBounds(guest);
  EXPECT_NE(guest.windX, 0.0f);
}

TEST_F(WorldStepTest, StartLightsComeOnOneAfterAnotherThenGreen) {
  auto world = std::make_unique<TrackWorld>();
  CurrentWorld = world.get();
  world->models.resize(1);
  world->modelCount = 1;
  world->models[0].kind = WORLD_MODEL_OBJECT;
  world->models[0].node = content::MakeBoxModel("gantry", 1, 1, 1, {"l_red1", "l_red2", "l_red3", "l_green"});
  ModelColourTable& lamps = world->models[0].node->colours;
  const char* names[4] = {"l_red1", "l_red2", "l_red3", "l_green"};
  for (int k = 0; k < 4; ++k) snprintf(lamps.entries[static_cast<size_t>(k)].name, 10, "%s", names[k]);
  auto* gantry = new LayoutObject(0, 0);
  gantry->objectFlags = LAYOUT_START_LIGHT;
  gantry->modelIndex = 0;
  content::AddObject(*world, gantry);
  world->configs.resize(1);
  world->configCount = 1;
  world->CollectStartObjects();
  const Colour red = world->startLights[0].onColour, green = world->startLights[3].onColour;
  const Colour darkRed = world->startLights[0].offColour, darkGreen = world->startLights[3].offColour;

  race.sessionRunning = true;
  race.laps = 3;
  world->ResetForRace();
  EXPECT_EQ(world->startLightState, 0);
  EXPECT_EQ(race.startsSignalled, 0);
  // Steps taken -> state and which lamps are lit. The step that finds the
  // clock at 3000 ms lights the first lamp.
  const struct {
    int steps, state;
    bool lit[4];
  } table[] = {
      {300, 0, {false, false, false, false}}, {301, 1, {true, false, false, false}},
      {400, 1, {true, false, false, false}},  {401, 2, {true, true, false, false}},
      {501, 3, {true, true, true, false}},    {600, 3, {true, true, true, false}},
      {601, 4, {false, false, false, true}},  {2000, 4, {false, false, false, true}},
  };
  int taken = 0;
  for (const auto& row : table) {
    while (taken < row.steps) {
      world->Step();
      ++taken;
    }
    EXPECT_EQ(world->startLightState, row.state) << row.steps;
    for (int k = 0; k < 4; ++k) {
      const Colour on = k == 3 ? green : red, off = k == 3 ? darkGreen : darkRed;
      EXPECT_EQ(lamps.entries[static_cast<size_t>(k)].colour, row.lit[k] ? on : off) << row.steps << " lamp " << k;
    }
  }
  EXPECT_EQ(world->startLightClock, 20000u);
  EXPECT_EQ(race.startsSignalled, 1) << "the cars are told once, at green";

  // Practice: green from the start.
  race.laps = 0;
  world->ResetForRace();
  EXPECT_EQ(world->startLightState, START_LIGHTS_GREEN);
  EXPECT_EQ(lamps.entries[3].colour, green);
  EXPECT_EQ(lamps.entries[0].colour, darkRed);
  EXPECT_EQ(race.startsSignalled, 2);
  for (int step = 0; step < 700; ++step) world->Step();
  EXPECT_EQ(lamps.entries[0].colour, darkRed) << "the sequence never runs";
}

}  // namespace
}  // namespace qov
