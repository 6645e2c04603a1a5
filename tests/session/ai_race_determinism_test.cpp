// A race of AI drivers, to the bit: twelve sample cars of different kinds
// on the sample track, driven by their AI drivers through the start and
// the first bends as a dedicated host runs the race, with the session,
// the race rules and the drivers' view of the other cars in the loop. The
// state of every car is the same as the AI, the session and the car step
// gave it when the golden value was taken.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "session/race.h"
#include "tests/session/session_fixture.h"
#include "tests/support/car_state_hash.h"
#include "tests/support/headless_race.h"

namespace qov::testing {
namespace {

constexpr uint64_t GOLDEN_AI_RACE_HASH = 3554643926745789297ULL;
const std::vector<const char*> CARS = {"VZA", "VQA", "VZU", "JN7", "ZK2", "YHN", "VQN", "QW3", "WYL", "ZK9", "HJ2", "WQS"};
constexpr int CONFIG = 2;               // the National loop
constexpr int LAPS = 5;
constexpr uint32_t HASH_STEPS = 1000;   // 10 s between hashes of the field
constexpr int HASHES = 3;

class AiRaceDeterminismTest : public SessionTest {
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

TEST_F(AiRaceDeterminismTest, ThirtySecondsOfTwelveAiDriversKeepTheirBits) {
  HeadlessRace race;
  ASSERT_TRUE(race.Begin(CONFIG, LAPS, CARS, true));
  StateHash hash;
  for (int h = 0; h < HASHES; ++h) {
    ASSERT_EQ(race.Run(HASH_STEPS, 100), HASH_STEPS);
    hash.Add(CurrentRace->stepCounter);
    for (int i = 0; i < CurrentRace->playerCount; ++i) HashCar(hash, *CurrentRace->players[i].car);
  }
  // The drivers got going.
  for (int i = 0; i < CurrentRace->playerCount; ++i) EXPECT_GT(CurrentRace->players[i].car->odometer, 100.0f) << i;
  if (getenv("QOV_PRINT_GOLDEN")) printf("ai race hash %llu\n", static_cast<unsigned long long>(hash.h));
  // QOV_PRINT_GOLDEN=1 prints the new value after a change that means to
  // change the bits.
  EXPECT_EQ(hash.h, GOLDEN_AI_RACE_HASH);
}

}  // namespace
}  // namespace qov::testing
