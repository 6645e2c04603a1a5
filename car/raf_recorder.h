// The car data recorder: one lap of one car written for analysis outside
// the program, data\raf\<name>.raf (magic QOVRAF, version 246). A 1024-byte
// header describes the car, the track and the set-up; then one 192-byte
// block per race step holds the inputs, the place and every wheel.
#pragma once
#include <cstdint>

#include "core/data_file.h"

namespace qov {

class Car;

constexpr int RAF_VERSION = 246;
constexpr int RAF_HEADER_SIZE = 1024;
constexpr int RAF_STEP_SIZE = 192;
constexpr int RAF_WHEEL_HEADER_SIZE = 128;
constexpr int RAF_WHEEL_STEP_SIZE = 32;
// File offsets of the values written when the recording ends.
constexpr long RAF_STEP_COUNT_OFFSET = 20;
constexpr long RAF_ZNOP_OFFSET = 170;
constexpr long RAF_SPLITS_OFFSET = 172;

class RafRecorder {
 public:
  // Checks that the car has a race player, creates the file named by the
  // car's recorder name and writes the header; 1 when recording, 0 with an
  // error line otherwise (nothing is created for a car without a player).
  static int Start(Car& car);
  // Appends the block of the step just run.
  static void WriteStep(Car& car);

  DataFile file;
  int32_t steps = 0;  // blocks written
};

}  // namespace qov
