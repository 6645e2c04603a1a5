// Cars entering a running session and being put on the grid, a race
// joined in progress, the view options of a car, the dashboard's lights
// and what the session's end sends.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "car/car.h"
#include "car/raf_recorder.h"
#include "core/config.h"
#include "net/frame_stream.h"
#include "net/net_services.h"
#include "platform/files.h"
#include "session/game_session.h"
#include "session/race.h"
#include "tests/session/session_fixture.h"
#include "tests/support/net_watch.h"
#include "world/track_world.h"
#include "world/world.h"

namespace qov::testing {
namespace {

using SessionPlayersTest = SessionTest;

// A player joining after the start lights is timed like the cars that
// started: the lap and the race start at the end of the start delay (600
// steps of a race with laps), its first crossing of the line starts
// nothing, and the splits come first. Before the green light it waits for
// the race start like the rest.
TEST_F(SessionPlayersTest, ACarJoiningAfterTheGreenLightIsTimedFromTheStart) {
  struct Row {
    const char* what;
    int lights;
    int32_t raceStart, nextCheckPoint, lineArmed;
  } rows[] = {
      {"after the green light", START_LIGHTS_GREEN, 600, 2, 1},
      {"under the lights", 2, 0, 1, 0},
  };
  for (const Row& r : rows) {
    TearDown();
    SetUp();
    AddPlayer("VZA", PLAYER_LOCAL_AI);
    ASSERT_TRUE(Create());
    CurrentWorld->startLightState = r.lights;
    CurrentRace->stepCounter = 5000;
    RacePlayer& joining = AddPlayer("VQA", PLAYER_LOCAL_AI);
    ASSERT_EQ(AddPlayerCar(joining), 1) << r.what;
    const Car& car = *joining.car;
    EXPECT_EQ(car.raceStartStep, r.raceStart) << r.what;
    EXPECT_EQ(car.lapStartStep, r.raceStart) << r.what;
    EXPECT_EQ(car.nextCheckPoint, r.nextCheckPoint) << r.what;
    EXPECT_EQ(car.lineArmed, r.lineArmed) << r.what;
    EXPECT_EQ(car.beforeFirstLine, 1) << r.what;
    EXPECT_EQ(car.stepCounter, 5000) << r.what;
  }
}

// Putting a car on the grid finishes a recording of the race before,
// marks where it started, and asks for its skins again.
TEST_F(SessionPlayersTest, PlacingACarOnTheGridEndsItsRecordingAndAsksForItsSkins) {
  AddPlayer("VZA", PLAYER_LOCAL);
  ASSERT_TRUE(Create());
  Car& car = *CurrentRace->players[0].car;
  car.ArmRecorder("grid lap");
  car.recorderState = RafRecorder::Start(car) ? 2 : 0;
  ASSERT_EQ(car.recorderState, 2);
  ASSERT_NE(car.recorder, nullptr);
  snprintf(car.skinName, sizeof car.skinName, "%s", "RED");
  snprintf(car.helmetSkin, sizeof car.helmetSkin, "%s", "BLUE");
  ClearMissingSkins();
  GameSession::PlaceCarOnGrid(session, 0, 0);
  EXPECT_EQ(car.recorder, nullptr);
  EXPECT_EQ(car.recorderState, 0);
  EXPECT_EQ(LastMessage(), "Output : Finished");
  EXPECT_TRUE(PathExists("data/raf/grid lap.raf"));
  EXPECT_EQ(car.startedOnGrid, 1);
  ASSERT_EQ(MissingSkinCount(), 2);
  EXPECT_STREQ(MissingSkinName(0), "VZA_RED");
  EXPECT_STREQ(MissingSkinName(1), "HEL_BLUE");
  // In the pits; a replay fetches no skins, nor does a default skin.
  ClearMissingSkins();
  session->replayPlayback = 1;
  GameSession::PlaceCarOnGrid(session, 0, 1);
  EXPECT_EQ(car.startedOnGrid, 0);
  EXPECT_EQ(MissingSkinCount(), 0);
  session->replayPlayback = 0;
  snprintf(car.skinName, sizeof car.skinName, "%s", car.defaultSkin);
  snprintf(car.helmetSkin, sizeof car.helmetSkin, "%s", "DEFAULT");
  GameSession::PlaceCarOnGrid(session, 0, 0);
  EXPECT_EQ(MissingSkinCount(), 0);
}

// "Update Path " says whose cars lay rubber: 0 none, 1 the local
// player's, 2 every car; a replay's cars never.
TEST_F(SessionPlayersTest, UpdatePathChoosesTheCarsThatLayRubber) {
  struct Row {
    int updatePath;
    bool replay;
    uint8_t local, ai, remote;
  } rows[] = {
      {0, false, 0, 0, 0},
      {1, false, 1, 0, 0},
      {2, false, 1, 1, 1},
      {2, true, 0, 0, 0},
  };
  for (const Row& r : rows) {
    TearDown();
    SetUp();
    UpdatePath = r.updatePath;
    AddPlayer("VZA", PLAYER_LOCAL);
    AddPlayer("VQA", PLAYER_LOCAL_AI);
    AddPlayer("JN7", PLAYER_REMOTE, 1);
    if (r.replay) SessionState = SESSION_REPLAY;
    ASSERT_TRUE(Create());
    const Race& race = *CurrentRace;
    EXPECT_EQ(race.players[0].car->laysRubber, r.local) << r.updatePath << r.replay;
    EXPECT_EQ(race.players[1].car->laysRubber, r.ai) << r.updatePath << r.replay;
    EXPECT_EQ(race.players[2].car->laysRubber, r.remote) << r.updatePath << r.replay;
  }
  UpdatePath = 2;
}

// The shift light (bit 0) of the own car shifted by hand: lit when its
// gearbox would go up, with "Shift Indicator " 2 also when it would go
// down; never for a car with automatic gears or another car than the own.
TEST_F(SessionPlayersTest, TheShiftLightSaysWhenTheGearboxWouldShift) {
  AddPlayer("VZA", PLAYER_LOCAL);
  AddPlayer("VQA", PLAYER_LOCAL_AI);
  ASSERT_TRUE(Create());
  Car& car = *CurrentRace->players[0].car;
  ASSERT_EQ(session->ownCar, &car);
  session->viewedCar = &car;
  car.autoGears = 0;
  car.gear = car.targetGear = 3;  // second gear
  car.engine.clutchEngagement = 1;
  car.engine.throttle = 1;
  for (Wheel& w : car.wheels) {
    w.groundContact = 1;
    w.combinedSlip = 0;
  }
  // The driven wheels turn with the engine through the gear: a gearbox
  // decides nothing on an engine that flares past its wheels.
  auto turnWheelsWithEngine = [&car] {
    for (Wheel& w : car.wheels) w.spinSpeed = 1;
    const float perUnitSpin = car.WheelDrivenEngineSpeed(car.gear);
    for (Wheel& w : car.wheels) w.spinSpeed = car.engine.speed / perUnitSpin;
  };
  // Past the power peak second gear gives way to third; well below it, at
  // full throttle, first gear pulls harder.
  const float high = car.engine.maxPowerSpeed * 1.3f;
  car.engine.speed = high;
  turnWheelsWithEngine();
  ASSERT_EQ(car.DecideGearChange(), 2);
  struct Row {
    int indicator;
    float engineSpeed;
    int autoGears;
    bool own;
    int bit;
  } rows[] = {
      {1, high, 0, true, 1}, {2, high, 0, true, 1}, {0, high, 0, true, 0},
      {1, high, 1, true, 0}, {1, high, 0, false, 0},
  };
  for (const Row& r : rows) {
    ShiftIndicator = r.indicator;
    car.engine.speed = r.engineSpeed;
    turnWheelsWithEngine();
    car.autoGears = r.autoGears;
    session->viewedCar = r.own ? &car : CurrentRace->players[1].car.get();
    EXPECT_EQ(GameSession::DashboardLights(session) & 1, r.bit) << r.indicator << " " << r.autoGears << r.own;
  }
  session->viewedCar = &car;
  car.autoGears = 0;
  // A down-shift: lit with indicator 2 only.
  for (float w = car.engine.maxPowerSpeed * 0.9f; w > car.engine.idleSpeed; w *= 0.95f) {
    car.engine.speed = w;
    turnWheelsWithEngine();
    if (car.DecideGearChange() == 1) break;
  }
  ASSERT_EQ(car.DecideGearChange(), 1);
  ShiftIndicator = 1;
  EXPECT_EQ(GameSession::DashboardLights(session) & 1, 0);
  ShiftIndicator = 2;
  EXPECT_EQ(GameSession::DashboardLights(session) & 1, 1);
  ShiftIndicator = 1;
}

// A race joined in progress: each car takes its condition, damage and race
// state from the initial game state, counts the published laps and time
// as its own, is finished when its result was final, and its next
// crossing of the line is a lap.
TEST_F(SessionPlayersTest, ARaceJoinedInProgressTakesItsCarsStateAndTiming) {
  RacePlayer& p = AddPlayer("VZA", PLAYER_REMOTE, 1);
  AddPlayer("VQA", PLAYER_REMOTE, 1);  // received nothing
  // The race has run 300 s where this program joins it.
  StepDue = 30000;
  RaceStartFrame = 0;
  // The condition packet: type 2, player id, engine health 102 of 255,
  // fuel 51 of 255 of the tank.
  p.condition[0] = 2;
  p.condition[1] = p.info.playerId;
  p.condition[2] = 102;
  p.condition[3] = 51;
  // The race state: result final, no penalty, 2 pit stops, 7 laps known,
  // no take-over, best lap 80.19 s, published total time 650.00 s.
  const uint8_t state[16] = {1, 0, 2, 0, 7, 0, 255, 255, 0x53, 0x1F, 0, 0, 0xE8, 0xFD, 0, 0};
  memcpy(p.raceState, state, sizeof state);
  ASSERT_TRUE(Create(SESSION_KIND_RACE, 1));
  const Car& car = *p.car;
  EXPECT_NEAR(car.engine.health, 102 / 255.0f, 1e-6f);
  EXPECT_NEAR(car.fuel, 51 * car.tankCapacity / 255.0f, 1e-4f);
  EXPECT_EQ(car.pitStopCount, 2);
  EXPECT_EQ(car.bestLap, 8019);
  EXPECT_EQ(car.lapsKnown, 7);
  EXPECT_EQ(car.lapsDone, 7);
  EXPECT_EQ(car.publishedTotalTime, 65000);
  EXPECT_EQ(car.totalTime, 65000);
  EXPECT_EQ(car.finished, 1);
  EXPECT_STREQ(car.resultText, "FINISHED");
  EXPECT_EQ(car.stepCounter, 30000);
  EXPECT_EQ(car.nextCheckPoint, CurrentWorld->GetCheckpointCount() + 1);
  // The car that received nothing keeps its fresh state.
  const Car& other = *CurrentRace->players[1].car;
  EXPECT_EQ(other.finished, 0);
  EXPECT_EQ(other.lapsDone, 0);
  EXPECT_EQ(other.bestLap, -1);
  EXPECT_EQ(other.takeOver[0], 255);
  EXPECT_FLOAT_EQ(other.engine.health, 1.0f);
  StepDue = 0;
}

// The session's end sends the last distance and fuel of the local car
// (packet 48: fuel used, then the metres as a 16-bit word).
TEST_F(SessionPlayersTest, TheSessionEndSendsTheLastDistanceReports) {
  AddPlayer("VZA", PLAYER_LOCAL);
  ASSERT_TRUE(Create());
  Car& car = *CurrentRace->players[0].car;
  car.distanceToReport = 1234 << 16;
  car.fuelToReport = 5 << 16;
  toHost.clear();
  MultiplayerGameOn = 1;
  StatisticsReporting = 1;
  RequestSessionEnd();
  Frame(0);
  MultiplayerGameOn = 0;
  StatisticsReporting = 0;
  ASSERT_EQ(CurrentSession, nullptr);
  ASSERT_EQ(toHost.size(), 1u);
  EXPECT_EQ(toHost[0], (std::vector<uint8_t>{48, 5, 1234 & 255, 1234 >> 8}));
}

}  // namespace
}  // namespace qov::testing
