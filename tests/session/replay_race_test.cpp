// Whole races recorded and played back: 60 s of eight sample cars on the
// sample track, driven by path drivers, kept as a single-player replay and
// driven again from it by a replay session; and the same race's packets
// kept in a multiplayer replay and handed back through the network's
// handlers frame by frame.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "car/car.h"
#include "core/config.h"
#include "core/frame_clock.h"
#include "net/frame_stream.h"
#include "net/net_services.h"
#include "screens/screen_services.h"
#include "session/race.h"
#include "session/replay_mpr.h"
#include "session/replay_spr.h"
#include "tests/session/session_fixture.h"
#include "tests/support/headless_race.h"
#include "tests/support/net_watch.h"
#include "world/track_world.h"

namespace qov::testing {
namespace {

const std::vector<const char*> CARS = {"VZA", "VQA", "VZU", "JN7", "ZK2", "YHN", "VQN", "QW3"};
constexpr uint32_t STEPS = 6000;  // 60 s
constexpr int FRAME_MS = 100;

// Every car's place and motion, bit for bit.
struct CarState {
  FixedVector position;
  int32_t orientation[9];
  float velocity[3];
  bool operator==(const CarState& o) const {
    return memcmp(this, &o, sizeof *this) == 0;
  }
};

std::vector<CarState> Snap() {
  std::vector<CarState> cars;
  for (int i = 0; i < CurrentRace->playerCount; i++) {
    const Car* car = CurrentRace->players[i].car.get();
    CarState s{};
    if (car) {
      s.position = car->position;
      memcpy(s.orientation, &car->orientation, sizeof s.orientation);
      memcpy(s.velocity, &car->velocity, sizeof s.velocity);
    }
    cars.push_back(s);
  }
  return cars;
}

class ReplayRaceTest : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    snprintf(MapName, sizeof MapName, "%s", "DQ1");
    snprintf(CurrentRace->trackName, sizeof CurrentRace->trackName, "%s", "DQ1");
    CurrentRace->laps = 3;
    for (const char* car : CARS) AddPlayer(car, PLAYER_LOCAL_AI);
  }
  void TearDown() override {
    CloseSpReplay();
    StopMpReplay();
    SessionTest::TearDown();
  }

  // Starts the race and drives it with path drivers for STEPS steps.
  void DriveRace(void (*eachFrame)() = nullptr) {
    // A little apart in grip, so that the cars spread out.
    PathDriversAtTheWheel drivers(*world->drivingPath, static_cast<int>(CARS.size()), 6.0f, 0.1f);
    ASSERT_TRUE(Create());
    while (CurrentRace->stepCounter < STEPS) {
      Frame(FRAME_MS);
      if (eachFrame) eachFrame();
    }
  }

  // The session ends, and the race with it.
  void EndSession() {
    RequestSessionEnd();
    GameSession::Frame(CurrentSession);
    session = nullptr;
    delete CurrentRace;
    CurrentRace = nullptr;
  }
};

TEST_F(ReplayRaceTest, SixtySecondsOfEightCarsPlayBackWithEveryCheckMatching) {
  SprAutoSave = 1;
  DriveRace();
  ASSERT_TRUE(IsSprRecording());
  const uint32_t last = CurrentRace->stepCounter;
  const std::vector<CarState> recorded = Snap();
  // A race of cars standing still would match trivially: cars still drive
  // at the end (not all of them: some of the path drivers' cars come to
  // rest off the road).
  int driving = 0;
  for (const CarState& car : recorded) {
    if (car.velocity[0] * car.velocity[0] + car.velocity[1] * car.velocity[1] > 25.0f) driving++;
  }
  EXPECT_GE(driving, 1);
  EndSession();
  ASSERT_EQ(SprRecorderState(), SPR_RECORDER_FINISHED);
  ASSERT_TRUE(RenameTempSpr("eight"));

  // The replay behind a menu: its own race, the cars driven by the file.
  ASSERT_EQ(OpenSpReplay(&owner, "eight", 1), 1);
  ReadSprRaceSetup(&owner);
  ASSERT_EQ(owner.child, nullptr);
  ASSERT_EQ(CurrentRace->playerCount, static_cast<int>(CARS.size()));
  SessionState = SESSION_REPLAY;
  ASSERT_TRUE(Create(SESSION_KIND_MENU_REPLAY));
  while (CurrentRace->stepCounter < last) Frame(FRAME_MS);
  ASSERT_EQ(CurrentRace->stepCounter, last);
  EXPECT_EQ(GetSprPlaybackState().mismatches, 0);
  EXPECT_EQ(session->outOfSync, 0);
  EXPECT_TRUE(GetSprPlaybackState().ended);
  EXPECT_TRUE(Snap() == recorded);
}

// What the network's handlers were given.
std::vector<std::string> handled;
void LogHandler(const char* handler, int connection, const uint8_t* data, int length) {
  std::string line = std::string(handler) + " " + std::to_string(connection) + " " + std::to_string(NetworkFrame);
  for (int i = 0; i < length; i++) line += " " + std::to_string(data[i]);
  handled.push_back(line);
}

// During the race: each car's position every 25 steps, and every 10th
// frame a block of game packets, as a guest receives them. What they are
// expected to be handed back as.
std::vector<std::string> expected;
int64_t lastStashed = -1;
void StashFrame() {
  const uint32_t step = CurrentRace->stepCounter;
  // The race clock starts 250 ms a car after the session: the first frames
  // run no step.
  if (static_cast<int64_t>(step) == lastStashed) return;
  lastStashed = step;
  if (step % 100 == 0) {
    uint8_t block[6] = {5, 30, static_cast<uint8_t>(step / 100), 0, 0, 0};
    StashGamePacket(static_cast<uint32_t>(RaceStartFrame) + step, 0, 6, block);
    std::string line = "game packets 0 " + std::to_string(step);
    for (uint8_t b : block) line += " " + std::to_string(b);
    expected.push_back(line);
  }
  if (step % 50 == 0) {
    for (int i = 0; i < CurrentRace->playerCount; i++) {
      uint8_t packet[POSITION_PACKET_SIZE] = {};
      const Car* car = CurrentRace->players[i].car.get();
      memcpy(packet, &step, 2);
      packet[2] = static_cast<uint8_t>(i + 1);
      memcpy(packet + 12, &car->position, 12);
      StashPosPacket(step, 1 + i % 3, packet);
      std::string line = "position " + std::to_string(1 + i % 3) + " " + std::to_string(step);
      for (uint8_t b : packet) line += " " + std::to_string(b);
      expected.push_back(line);
    }
  }
  // One multiplayer frame a race step: the frames up to this step go out.
  while (LastMprFrameWritten() < static_cast<int32_t>(step)) WriteMprStep();
}

TEST_F(ReplayRaceTest, TheSameRaceInAMultiplayerReplayComesBackThroughTheHandlers) {
  SprAutoSave = 0;
  handled.clear();
  expected.clear();
  lastStashed = -1;
  // The recording begins with the race's first frame.
  DriveRace([] {
    if (!IsMprRecording()) StartMpRecording(0);
    StashFrame();
  });
  StopMpReplay();
  EndSession();
  ASSERT_TRUE(RenameTempMpr("eight"));

  testing::WatchReplayHandlers(LogHandler);
  // The race setup here holds other settings than the recorded race's.
  SetupRaceLength = 7;
  OpenMpReplay(&owner, "eight");
  ASSERT_EQ(owner.child, nullptr);
  ASSERT_TRUE(IsMprOpenForPlayback());
  ReadMprInitialState();
  EXPECT_EQ(CurrentRace->laps, 3);
  handled.clear();
  const uint32_t first = CurrentRace->stepCounter;
  for (uint32_t frame = first; frame <= STEPS + 10 && !MprReplayEnded(); frame++) {
    NetworkFrame = frame;
    PlayMprStep(frame);
  }
  testing::WatchReplayHandlers(nullptr);
  StopMpReplay();
  EXPECT_TRUE(MprReplayEnded());
  // The frame stream records the blocks the race played as well (the cars'
  // own flag packets); those stashed here come back among them in order.
  std::vector<std::string> stashed;
  for (const std::string& line : handled) {
    if (line.rfind("game packets", 0) != 0 || line.find(" 5 30 ") != std::string::npos) stashed.push_back(line);
  }
  EXPECT_EQ(stashed.size(), expected.size());
  EXPECT_EQ(stashed, expected);
  delete CurrentRace;
  CurrentRace = nullptr;
}

}  // namespace
}  // namespace qov::testing
