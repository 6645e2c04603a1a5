// The same controls give the same car, to the bit: two runs in one
// process, and a run in a second process.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "tests/car/driving_fixture.h"
#include "tests/car/test_ground.h"
#include "tests/support/car_state_hash.h"
#include "tests/support/grid_car.h"
#include "tests/support/path_driver.h"
#include "tests/support/second_process.h"

namespace qov {
namespace {

using testing::HashCar;
using testing::StateHash;

constexpr uint64_t GOLDEN_SCENE_HASH = 13433323655132292174ULL;

class CarDeterminismTest : public testing::DrivingTest {
 protected:
  // Three cars of different drives round the start of the sample track.
  uint64_t RunScene() {
    TrackWorld track;
    EXPECT_TRUE(testing::LoadTrack(track, "DQ1", "DQ", 1));
    StateHash hash;
    // The last one with the single step of reduced physics.
    for (const char* code : {"VZA", "VQN", "HJU", "JEP"}) {
      auto car = Load(code);
      if (!car) return 0;
      testing::PlaceOnGrid(*car, track, 0);
      car->reducedPhysics = code[0] == 'J';
      testing::PathDriver driver(*track.drivingPath, 6.0f);
      for (int t = 0; t < 2500; ++t) {
        driver.Drive(*car);
        // A stab of the handbrake and a shift by hand now and then.
        car->controls[CTL_HANDBRAKE] = t % 700 < 20 ? 65535 : 0;
        Step(*car);
      }
      HashCar(hash, *car);
    }
    CurrentWorld = &ground;
    return hash.h;
  }
};

TEST_F(CarDeterminismTest, TheSameControlsGiveTheSameStateInTwoRunsAndTwoProcesses) {
  if (const char* out = getenv("QOV_CAR_HASH_OUT")) {
    std::ofstream(out) << RunScene() << "\n";
    return;
  }
  const uint64_t first = RunScene();
  if (getenv("QOV_PRINT_GOLDEN")) printf("car scene hash %llu\n", static_cast<unsigned long long>(first));
  const uint64_t second = RunScene();
  EXPECT_EQ(first, second);
  // The bits of the car step as it stands: a change to the physics or to
  // the sample cars changes them (QOV_PRINT_GOLDEN=1 prints the new value).
  EXPECT_EQ(first, GOLDEN_SCENE_HASH);

  uint64_t third = 0;
  ASSERT_TRUE(testing::RunTestInSecondProcess("CarDeterminismTest.TheSameControlsGiveTheSameStateInTwoRunsAndTwoProcesses", "QOV_CAR_HASH_OUT",
                                              dir.path() + "/hash.txt", third));
  EXPECT_EQ(first, third);
}

}  // namespace
}  // namespace qov
