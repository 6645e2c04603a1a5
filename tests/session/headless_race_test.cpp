// A whole race run headless: eight sample cars on the sample track,
// driven by recorded control streams, as a dedicated host would run it.
// The same streams give the same race, the same results and the same
// state. (Longer races of recorded streams are the session benchmark's.)
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "car/car.h"
#include "core/config.h"
#include "session/race.h"
#include "tests/session/session_fixture.h"
#include "tests/support/car_state_hash.h"
#include "tests/support/headless_race.h"
#include "world/track_world.h"
#include "world/world.h"

namespace qov::testing {
namespace {

using HeadlessRaceTest = OwnRaceTest;

const std::vector<const char*> CARS = {"VZA", "VQA", "VZU", "JN7", "ZK2", "YHN", "VQN", "QW3"};
constexpr int CONFIG = 2;  // the National loop
constexpr int LAPS = 5;
constexpr uint32_t STEP_LIMIT = 5 * 60 * 100 * 3;  // far beyond five laps
// One lap takes the cars from the grid past one another to the finish and
// the results; more laps show the same again (the lap timing tests count
// laps, the replay tests play races back check by check).
constexpr int RECORDED_LAPS = 1;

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

TEST_F(HeadlessRaceTest, ALapOfEightCarsEndsInOrderAndTheSameWhenPlayedBack) {
  std::vector<ControlStream> streams;
  Outcome recorded;
  {
    HeadlessRace race;
    ASSERT_TRUE(race.Begin(CONFIG, RECORDED_LAPS, CARS));
    race.Record();
    recorded = Drive(race);
    streams = race.streams();
  }
  // Every car finished its laps, the winner first.
  ASSERT_EQ(recorded.order.size(), CARS.size());
  for (size_t r = 0; r < recorded.times.size(); r++) {
    EXPECT_EQ(recorded.laps[r], RECORDED_LAPS) << r;
    if (r > 0) {
      EXPECT_LE(recorded.times[r - 1], recorded.times[r]) << r;
    }
  }
  HeadlessRace race;
  ASSERT_TRUE(race.Begin(CONFIG, RECORDED_LAPS, CARS));
  race.Play(streams);
  Outcome played = Drive(race);
  EXPECT_EQ(played.order, recorded.order);
  EXPECT_EQ(played.times, recorded.times);
  EXPECT_EQ(played.hash, recorded.hash);
}

// Twelve AI drivers race as a dedicated host runs a race of AI cars: every
// car finishes, none is off the road for more than a second, the lap after
// learning is no slower, and the same start gives the same race. Three laps
// show it: the first from the grid, the second the first flying one on what
// the first taught, the third on what two laps taught.
const std::vector<const char*> TWELVE_CARS = {"VZA", "VQA", "VZU", "JN7", "ZK2", "YHN",
                                              "VQN", "QW3", "VZA", "VQA", "VZU", "JN7"};
constexpr int OFF_ROAD_FRAMES = 10;  // 1 s of 0.1 s frames

struct CarRecord {
  std::vector<int32_t> laps;  // hundredths
  int offRoad = 0;            // frames in a row with the whole car off the road
  int longestOffRoad = 0;
};

bool AnyKnowledgeFile() {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("data/knw", error)) {
    if (entry.path().extension() == ".knw") return true;
  }
  return false;
}

void TwelveDriversRace(int laps, uint32_t sameRaceSteps) {
  namespace fs = std::filesystem;
  // What the drivers and the track know before the race, to start the
  // second race from the same place.
  fs::remove_all("knw-before");
  if (fs::exists("data/knw")) fs::copy("data/knw", "knw-before", fs::copy_options::recursive);
  ASSERT_FALSE(AnyKnowledgeFile());
  uint32_t hashAtSameRace = 0;
  std::vector<CarRecord> records(TWELVE_CARS.size());
  {
    HeadlessRace race;
    ASSERT_TRUE(race.Begin(CONFIG, laps, TWELVE_CARS, true));
    Race& r = *CurrentRace;
    for (int i = 0; i < r.playerCount; i++) ASSERT_NE(r.players[i].aiDriver, nullptr) << i;
    uint32_t steps = 0;
    while (steps < STEP_LIMIT && !race.AllFinished() && CurrentRace) {
      steps += race.Run(10, 100);  // one frame
      if (steps == sameRaceSteps) hashAtSameRace = race.StateHash();
      for (int i = 0; i < r.playerCount; i++) {
        const Car& car = *r.players[i].car;
        CarRecord& rec = records[static_cast<size_t>(i)];
        if (car.lapsDone > rec.laps.size()) rec.laps.push_back(car.lastTime);
        // Off the road: the whole car past an edge, not a car with its
        // outer wheels on the verge.
        const float reach = car.halfWidth;
        const bool off = car.lateralPosition < car.nodeCopy.leftLimit - reach ||
                         car.lateralPosition > car.nodeCopy.rightLimit + reach;
        rec.offRoad = off && !car.finished ? rec.offRoad + 1 : 0;
        rec.longestOffRoad = std::max(rec.longestOffRoad, rec.offRoad);
      }
    }
    EXPECT_TRUE(race.AllFinished()) << steps;
    ASSERT_EQ(r.resultsCount, static_cast<int>(TWELVE_CARS.size()));
    for (int k = 0; k < r.resultsCount; k++) EXPECT_EQ(r.results[k].laps, laps) << k;
  }
  for (size_t i = 0; i < records.size(); i++) {
    const CarRecord& rec = records[i];
    EXPECT_LE(rec.longestOffRoad, OFF_ROAD_FRAMES) << "car " << i;
    ASSERT_EQ(rec.laps.size(), static_cast<size_t>(laps)) << "car " << i;
    // The second lap is the first flying one; the last is driven on what
    // the laps before taught. Traffic may cost a little.
    EXPECT_LE(rec.laps[laps - 1], rec.laps[1] * 102 / 100) << "car " << i << ": " << rec.laps[1] << " then "
                                                           << rec.laps[laps - 1];
  }
  // Every driver learned: the session end saved what they know.
  EXPECT_TRUE(AnyKnowledgeFile());
  fs::remove_all("data/knw");
  if (fs::exists("knw-before")) fs::copy("knw-before", "data/knw", fs::copy_options::recursive);
  HeadlessRace again;
  ASSERT_TRUE(again.Begin(CONFIG, laps, TWELVE_CARS, true));
  EXPECT_EQ(again.Run(sameRaceSteps, 100), sameRaceSteps);
  EXPECT_EQ(again.StateHash(), hashAtSameRace);
}

// A car begun alone from the third grid place stands where the third car
// of a race of four does; told to wait two seconds after the lights, it
// still stands there a second and a half after them and has driven off
// two seconds later.
TEST_F(HeadlessRaceTest, ACarAloneStartsFromTheGridPlaceGivenAndWaitsItsStartDelay) {
  FixedVector third;
  {
    HeadlessRace four;
    ASSERT_TRUE(four.Begin(CONFIG, 1, {"VZA", "VZA", "VZA", "VZA"}));
    third = CurrentRace->players[2].car->position;
  }
  HeadlessRace race;
  race.SetFirstGridPlace(2);
  race.SetStartDelay(200);
  ASSERT_TRUE(race.Begin(CONFIG, 1, {"VZA"}));
  race.Record();
  const Car& car = *CurrentRace->players[0].car;
  EXPECT_EQ(car.position.x, third.x);
  EXPECT_EQ(car.position.y, third.y);
  uint32_t green = 0;
  float metresAt150 = -1, metresAt400 = -1;
  race.WatchSteps([&] {
    const uint32_t step = CurrentRace->stepCounter;
    if (!green && CurrentWorld->startLightState == START_LIGHTS_GREEN) green = step;
    const float metres = Length(MetresBetween(car.position, third));
    if (green && step == green + 150) metresAt150 = metres;
    if (green && step == green + 400) metresAt400 = metres;
  });
  race.Run(3000, 100);
  ASSERT_NE(green, 0u);
  EXPECT_GE(metresAt150, 0.0f);
  EXPECT_LT(metresAt150, 0.2f);
  EXPECT_GT(metresAt400, 5.0f);
}

TEST_F(HeadlessRaceTest, TwelveDriversFinishOnTheRoadLearnAndTheSameStartGivesTheSameRace) {
  // The start and the first bends run twice.
  TwelveDriversRace(3, 20 * 100);
}

TEST_F(HeadlessRaceTest, LongFormTwelveDriversFinishFiveLapsOnTheRoadAndTheSameStartGivesTheSameRace) {
  TwelveDriversRace(LAPS, 60 * 100);
}


// A race of AI drivers, to the bit: twelve sample cars of different kinds
// driven by their AI drivers through the start and the first bends, with
// the session, the race rules and the drivers' view of the other cars in
// the loop. Every car's state is the same as the AI, the session and the
// car step gave it when the golden value was taken. A suite of its own:
// a fresh data folder, with nothing learned in the races before.
class AiRaceHashTest : public HeadlessRaceTest {};

constexpr uint64_t GOLDEN_AI_RACE_HASH = 13653719140246946096ULL;
const std::vector<const char*> KINDS = {"VZA", "VQA", "VZU", "JN7", "ZK2", "YHN", "VQN", "QW3", "WYL", "ZK9", "HJ2", "WQS"};
constexpr uint32_t HASH_STEPS = 1000;  // 10 s between hashes of the field
constexpr int HASHES = 3;

// The hash of the field every 10 s, with every driver under way.
uint64_t AiRaceHash() {
  HeadlessRace race;
  EXPECT_TRUE(race.Begin(CONFIG, LAPS, KINDS, true));
  StateHash hash;
  for (int h = 0; h < HASHES; h++) {
    EXPECT_EQ(race.Run(HASH_STEPS, 100), HASH_STEPS);
    hash.Add(CurrentRace->stepCounter);
    for (int i = 0; i < CurrentRace->playerCount; i++) HashCar(hash, *CurrentRace->players[i].car);
  }
  // The drivers got going.
  for (int i = 0; i < CurrentRace->playerCount; i++) EXPECT_GT(CurrentRace->players[i].car->odometer, 100.0f) << i;
  return hash.h;
}

TEST_F(AiRaceHashTest, ThirtySecondsOfTwelveAiDriversKeepTheirBits) {
  const uint64_t h = AiRaceHash();
  if (getenv("QOV_PRINT_GOLDEN")) printf("ai race hash %llu\n", static_cast<unsigned long long>(h));
  // QOV_PRINT_GOLDEN=1 prints the new value after a change that means to
  // change the bits.
  EXPECT_EQ(h, GOLDEN_AI_RACE_HASH);
}

// The same bits for any number of physics threads.
class AiRaceThreadsTest : public HeadlessRaceTest, public ::testing::WithParamInterface<int> {
 protected:
  void TearDown() override {
    PhysicsThreads = 0;
    HeadlessRaceTest::TearDown();
  }
};

TEST_P(AiRaceThreadsTest, TheAiRaceKeepsItsBitsOnAnyNumberOfThreads) {
  PhysicsThreads = GetParam();
  EXPECT_EQ(AiRaceHash(), GOLDEN_AI_RACE_HASH);
}

INSTANTIATE_TEST_SUITE_P(Threads, AiRaceThreadsTest, ::testing::Values(1, 2, 3, 4, 8, 24));

}  // namespace
}  // namespace qov::testing
