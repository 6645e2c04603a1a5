// Sound tests play into a fake sink whose position moves only when told,
// in a working folder of their own.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "tests/support/temp_dir.h"

namespace qov::testing {

class SoundTest : public InTempDir {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Gives sample `number` these values and settings.
  void SetSample(int number, const std::vector<int16_t>& values, int flags = 0, int repeatCount = 1);
  // Ring frame i (0..92159) as (left, right).
  static int Left(int frame);
  static int Right(int frame);
  // The texts of the live message lines, oldest first.
  static std::vector<std::string> Messages();

  FakeAudioSink sink;
};

}  // namespace qov::testing
