/*
 * Puts a motionless car and a listener with unit gains in a known state, so that expected levels
 * follow from what a test changes. The listener is global and Mix points it at the test's own
 * buffer.
 */
#include "tests/sound/car_sound_fixture.h"

#include "core/config.h"
#include "sound/sound_services.h"

namespace qov::testing {

void CarSoundTest::SetUp() {
  SoundTest::SetUp();
  EffectsVolume = 1.0f;
  CarVoiceGain = 1.0f;
  CarSoundsMixed = 0;
  SkidBoost = 1.0f;
  WindBoost = 1.0f;
  CarSoundListener = SoundListener();
  CarSoundListener.orientation = IdentityMatrix3();
  // A car standing still with its engine off, 1000 kg.
  car.engine.speed = 0;
  car.mass = 1000.0f;
  car.emptyMass = 1000.0f;
  car.position = {0, 0, 0};
  car.velocity = {};
}

void CarSoundTest::TearDown() {
  // Drops the pointer into this test's buffer before the buffer is destroyed.
  CarSoundListener = SoundListener();
  SoundTest::TearDown();
}

void CarSoundTest::Mix(int frames, int viewed, int inside, int silent) {
  buffer.assign(static_cast<size_t>(frames) * 2, 0.0f);
  CarSoundListener.buffer = buffer.data();
  car.UpdateSound(frames, viewed, inside, silent);
}

Wheel& CarSoundTest::AddWheel(float side) {
  // Growing the vector can move its wheels, so a reference from an earlier call may no longer
  // hold.
  car.wheels.emplace_back();
  car.wheelCount = static_cast<int32_t>(car.wheels.size());
  Wheel& w = car.wheels.back();
  w.side = side;
  w.axle = 1;
  car.tyreSpecs[1].width = 0.2f;
  return w;
}

}  // namespace qov::testing
