/*
 * Checks how raw sample files and the wave.inf settings table are loaded into SoundSamples. Sample
 * files and settings are written by hand as bytes, loaded through the real readers, then compared
 * value by value. Data and settings are separate state in each table slot: a failed settings load
 * changes nothing, and freeing the data leaves the settings in place.
 */
#include "sound/samples.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/data_file.h"
#include "platform/files.h"
#include "tests/sound/sound_fixture.h"

namespace qov {
namespace {

using testing::HeaderBytes;
using testing::WriteFileBytes;

class SamplesTest : public testing::SoundTest {};

// A wave.inf body written by hand: count, then (flags, repeat count) as
// little-endian int16 pairs.
std::vector<uint8_t> SettingsBody(int32_t count, int entries) {
  // The count is written apart from the entries that follow, so a caller can make a file that
  // claims more than it holds, or a negative number.
  std::vector<uint8_t> b = {static_cast<uint8_t>(count), static_cast<uint8_t>(count >> 8),
                            static_cast<uint8_t>(count >> 16), static_cast<uint8_t>(count >> 24)};
  for (int i = 0; i < entries; ++i) {
    int flags = i % 4;  // 0, stereo, forward-backward, both
    int repeat = i + 2;
    // Entry 5, for example, gets flags 1 and repeat count 7. Only the low byte of the repeat count
    // is written, so entries must stay at 253 or fewer.
    b.insert(b.end(), {static_cast<uint8_t>(flags), 0, static_cast<uint8_t>(repeat), 0});
  }
  return b;
}

TEST_F(SamplesTest, ARawFileIsReadWholeAsLittleEndianValues) {
  // Eight bytes make four values; the low byte comes first, so 00 80 is 0x8000, which is -32768 as
  // int16.
  WriteFileBytes("a.raw", {0x01, 0x00, 0xFF, 0x7F, 0x00, 0x80, 0xFE, 0xFF});
  SoundSample s;
  ASSERT_EQ(LoadSample(s, "a.raw"), 1);
  ASSERT_EQ(s.length, 4);
  EXPECT_EQ(s.data[0], 1);
  EXPECT_EQ(s.data[1], 32767);
  EXPECT_EQ(s.data[2], -32768);
  EXPECT_EQ(s.data[3], -2);

  // Odd length and missing files leave the sample empty, as does an empty
  // file.
  WriteFileBytes("odd.raw", {1, 2, 3});
  // The sample still holds the four values loaded above, so the null pointer and zero length show
  // that a failed load clears it.
  EXPECT_EQ(LoadSample(s, "odd.raw"), 0);
  EXPECT_EQ(s.data, nullptr);
  EXPECT_EQ(s.length, 0);
  EXPECT_EQ(LoadSample(s, "missing.raw"), 0);
  WriteFileBytes("empty.raw", {});
  EXPECT_EQ(LoadSample(s, "empty.raw"), 0);
}

TEST_F(SamplesTest, SettingsBeyondTheTableAreIgnoredAndMissingOnesDefault) {
  MakeDirectories("data\\misc");
  struct Row {
    int32_t count;
    int entries;
    int set;  // samples taken from the file
  };
  // The table has 25 slots: 30 entries fill it and the last five are dropped, 10 leave 15 slots at
  // their defaults, and a count of -3 acts as zero yet still loads.
  const Row rows[] = {{30, 30, 25}, {10, 10, 10}, {0, 0, 0}, {-3, 0, 0}, {25, 25, 25}};
  for (const Row& row : rows) {
    for (SoundSample& s : SoundSamples) {
      // Stale values, so that a slot the file does not reach must be reset to 0 and 1, not merely
      // left alone.
      s.flags = 7;
      s.repeatCount = 9;
    }
    WriteFileBytes("data/misc/wave.inf", HeaderBytes("KWWINF", 247, SettingsBody(row.count, row.entries)));
    ASSERT_EQ(LoadSoundSettings("data\\misc\\wave.inf"), 1) << row.count;
    for (int i = 0; i < SOUND_SAMPLE_COUNT; ++i) {
      if (i < row.set) {
        EXPECT_EQ(SoundSamples[i].flags, i % 4) << row.count << " " << i;
        EXPECT_EQ(SoundSamples[i].repeatCount, i + 2) << row.count << " " << i;
      } else {
        EXPECT_EQ(SoundSamples[i].flags, 0) << row.count << " " << i;
        EXPECT_EQ(SoundSamples[i].repeatCount, 1) << row.count << " " << i;
      }
    }
  }
}

TEST_F(SamplesTest, ASettingsFileThatFailsLeavesTheTableAsItIs) {
  MakeDirectories("data\\misc");
  // Entry 3 of the files below would set flags 3 and repeat count 5. Having 2 and 4 here makes
  // even a partly applied file show.
  SoundSamples[3].flags = 2;
  SoundSamples[3].repeatCount = 4;
  const std::vector<std::vector<uint8_t>> files = {
      HeaderBytes("KWWINF", 247, SettingsBody(25, 24)),  // short of its count
      HeaderBytes("KWWINF", 248, SettingsBody(25, 25)),  // a later version
      HeaderBytes("KWWINX", 247, SettingsBody(25, 25)),  // another file
      HeaderBytes("KWWINF", 247, {1, 0}),                // ends inside the count
  };
  for (const std::vector<uint8_t>& bytes : files) {
    WriteFileBytes("data/misc/wave.inf", bytes);
    EXPECT_EQ(LoadSoundSettings("data\\misc\\wave.inf"), 0);
    EXPECT_EQ(SoundSamples[3].flags, 2);
    EXPECT_EQ(SoundSamples[3].repeatCount, 4);
  }
  EXPECT_EQ(LoadSoundSettings("data\\misc\\none.inf"), 0);
  EXPECT_EQ(SoundSamples[3].repeatCount, 4);
}

TEST_F(SamplesTest, LoadSoundsReadsEveryNamedFileAndFreeSoundsKeepsTheSettings) {
  MakeDirectories("data\\snd");
  MakeDirectories("data\\misc");
  WriteFileBytes("data/snd/Horn3.raw", {10, 0, 20, 0});
  WriteFileBytes("data/snd/SkidRoadHeavyMajor.raw", {5, 0});
  // An earlier version number than the 247 used above is accepted with the same layout.
  WriteFileBytes("data/misc/wave.inf", HeaderBytes("KWWINF", 200, SettingsBody(25, 25)));
  LoadSounds();
  EXPECT_EQ(SoundSamples[SAMPLE_HORN_1 + 2].length, 2);
  EXPECT_EQ(SoundSamples[SAMPLE_HORN_1 + 2].data[1], 20);
  EXPECT_EQ(SoundSamples[SAMPLE_SKID_ROAD_HEAVY_MAJOR].length, 1);
  // No file was written for this sample, so it has no data, but its settings still come from
  // wave.inf.
  EXPECT_EQ(SoundSamples[SAMPLE_WIND].data, nullptr);
  EXPECT_EQ(SoundSamples[SAMPLE_WIND].repeatCount, SAMPLE_WIND + 2);
  FreeSounds();
  EXPECT_EQ(SoundSamples[SAMPLE_HORN_1 + 2].data, nullptr);
  EXPECT_EQ(SoundSamples[SAMPLE_WIND].repeatCount, SAMPLE_WIND + 2);
}

}  // namespace
}  // namespace qov
