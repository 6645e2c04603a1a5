// A whole race run headless: eight sample cars on the sample track for
// five laps, driven by recorded control streams, as a dedicated host would
// run it. The same streams give the same race, the same results and the
// same state, every time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "car/car.h"
#include "session/race.h"
#include "tests/session/session_fixture.h"
#include "tests/support/headless_race.h"

namespace qov::testing {
namespace {

class HeadlessRaceTest : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    // The race makes its own world and race.
    delete CurrentRace;
    CurrentRace = nullptr;
    CurrentWorld = nullptr;
    world.reset();
  }
};

const std::vector<const char*> CARS = {"VZA", "VQA", "VZU", "JN7", "ZK2", "YHN", "VQN", "QW3"};
constexpr int CONFIG = 2;  // the National loop
constexpr int LAPS = 5;
constexpr uint32_t STEP_LIMIT = 5 * 60 * 100 * 3;  // far beyond five laps

struct Outcome {
  std::vector<std::string> order;  // result rows by place
  std::vector<int32_t> times;      // hundredths
  std::vector<int> laps;
  uint32_t hash;
};

Outcome Drive(HeadlessRace& race) {
  race.Run(STEP_LIMIT, 100);
  Outcome o;
  EXPECT_TRUE(race.AllFinished());
  for (int r = 0; r < CurrentRace->resultsCount; r++) {
    o.order.push_back(CurrentRace->results[r].name);
    o.times.push_back(CurrentRace->results[r].totalTime);
    o.laps.push_back(CurrentRace->results[r].laps);
  }
  o.hash = race.StateHash();
  return o;
}

TEST_F(HeadlessRaceTest, FiveLapsOfEightCarsEndInOrderAndTheSameEveryTime) {
  std::vector<ControlStream> streams;
  Outcome recorded;
  {
    HeadlessRace race;
    ASSERT_TRUE(race.Begin(CONFIG, LAPS, CARS));
    race.Record();
    recorded = Drive(race);
    streams = race.streams();
  }
  // Every car finished its five laps, the winner first.
  ASSERT_EQ(recorded.order.size(), CARS.size());
  for (size_t r = 0; r < recorded.times.size(); r++) {
    EXPECT_EQ(recorded.laps[r], LAPS) << r;
    if (r > 0) {
      EXPECT_LE(recorded.times[r - 1], recorded.times[r]) << r;
    }
  }
  for (int pass = 0; pass < 2; pass++) {
    HeadlessRace race;
    ASSERT_TRUE(race.Begin(CONFIG, LAPS, CARS));
    race.Play(streams);
    Outcome played = Drive(race);
    EXPECT_EQ(played.order, recorded.order) << pass;
    EXPECT_EQ(played.times, recorded.times) << pass;
    EXPECT_EQ(played.hash, recorded.hash) << pass;
  }
}

}  // namespace
}  // namespace qov::testing
