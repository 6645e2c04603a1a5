// A car heard by a listener, with its sounds mixed into a buffer of the
// test's own.
#pragma once
#include <vector>

#include "car/car.h"
#include "sound/car_sound.h"
#include "tests/sound/sound_fixture.h"

namespace qov::testing {

class CarSoundTest : public SoundTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Clears the buffer and mixes `frames` frames of the car.
  void Mix(int frames, int viewed = 0, int inside = 0, int silent = 0);
  float LastLeft() const { return buffer[buffer.size() - 2]; }
  float LastRight() const { return buffer[buffer.size() - 1]; }
  // A wheel of the car on the given side (-1 left, +1 right).
  Wheel& AddWheel(float side);

  Car car;
  std::vector<float> buffer;
};

}  // namespace qov::testing
