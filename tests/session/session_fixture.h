// The sample track loaded and a race of sample cars made, for the tests of
// the game session: a fake clock (the test moves GameClockMs and runs the
// session frame), scripted keys and the game packets, sounds and message
// lines watched.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "session/game_session.h"
#include "session/race.h"
#include "tests/support/path_driver.h"
#include "tests/support/temp_dir.h"
#include "ui/screen.h"
#include "world/track_world.h"

namespace qov::testing {

class SessionTest : public ::testing::Test {
 public:
  static std::vector<std::vector<uint8_t>> queued;  // game packets queued
  static std::vector<std::vector<uint8_t>> toHost;  // game packets sent to the host
  static int refusals;                              // refusal sounds played

 protected:
  // The sample data is written once for the suite.
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;
  void TearDown() override;

  // Adds a player of the race with a sample car (car code).
  RacePlayer& AddPlayer(const char* car, int kind, int connection = 0);
  GameSession* Create(int kind = SESSION_KIND_RACE, int resume = 0);
  // The game clock moves by `ms` and the session runs one frame.
  void Frame(int ms);
  // A key event of the session, with Shift held when asked.
  void Key(int code, bool shift = false);
  // The last message line's text, "" when none.
  static std::string LastMessage();

  Screen owner{};
  GameSession* session = nullptr;
  std::unique_ptr<TrackWorld> world;

 private:
  static std::unique_ptr<TempDir> folder;
};

// While it lives, path drivers drive the race's first `count` players each
// race step, player i with a grip of `grip - spread * i` (m/s^2), so that
// the cars spread out.
class PathDriversAtTheWheel {
 public:
  PathDriversAtTheWheel(const TrackPath& path, int count, float grip, float spread);
  ~PathDriversAtTheWheel();
  PathDriversAtTheWheel(const PathDriversAtTheWheel&) = delete;
  PathDriversAtTheWheel& operator=(const PathDriversAtTheWheel&) = delete;
  std::vector<PathDriver> drivers;
};

// For the tests whose races make their own world and race (the headless
// races): the fixture's are freed first.
class OwnRaceTest : public SessionTest {
 protected:
  void SetUp() override;
};

}  // namespace qov::testing
