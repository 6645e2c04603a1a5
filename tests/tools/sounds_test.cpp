#include "tools/content/sounds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/sample_numbers.h"
#include "tools/content/music.h"

namespace qov {
namespace {

bool IsEffect(int number) { return number >= SAMPLE_BUTTON_CLICK && number <= SAMPLE_FINISH_RACE; }

TEST(SampleSoundsTest, EverySampleIsAudibleAndNeverClips) {
  for (int i = 0; i < SOUND_SAMPLE_COUNT; ++i) {
    content::SampleSound s = content::BuildSampleSound(i);
    ASSERT_FALSE(s.values.empty()) << SoundSampleNames[i];
    if (s.flags & 1) {
      EXPECT_EQ(s.values.size() % 2, 0u) << SoundSampleNames[i];
    }
    int peak = 0;
    for (int16_t v : s.values) peak = std::max(peak, std::abs(static_cast<int>(v)));
    EXPECT_GT(peak, 32767 / 4) << SoundSampleNames[i];
    EXPECT_LT(peak, 32000) << SoundSampleNames[i];
  }
  // The two finish sounds are the stereo ones.
  EXPECT_EQ(content::BuildSampleSound(SAMPLE_WIN_RACE).flags, 1);
  EXPECT_EQ(content::BuildSampleSound(SAMPLE_FINISH_RACE).flags, 1);
  EXPECT_EQ(content::BuildSampleSound(SAMPLE_BUTTON_CLICK).flags, 0);
}

// Car sounds loop for as long as a car skids or hoots: a loop played
// forward must join its end to its start no harder than it steps anywhere
// inside; effects start and stop in silence, so they never click.
TEST(SampleSoundsTest, LoopsJoinSmoothlyAndEffectsStartAndEndQuietly) {
  for (int i = 0; i < SOUND_SAMPLE_COUNT; ++i) {
    content::SampleSound s = content::BuildSampleSound(i);
    const std::vector<int16_t>& v = s.values;
    if (IsEffect(i)) {
      int channels = (s.flags & 1) ? 2 : 1;
      EXPECT_LT(std::abs(static_cast<int>(v.back())), 700) << SoundSampleNames[i];
      EXPECT_LT(std::abs(static_cast<int>(v[static_cast<size_t>(channels) - 1])), 700) << SoundSampleNames[i];
      continue;
    }
    if (s.flags & 2) continue;  // turns at its end instead
    int largest = 0;
    for (size_t k = 1; k < v.size(); ++k) largest = std::max(largest, std::abs(v[k] - v[k - 1]));
    EXPECT_LE(std::abs(v.front() - v.back()), largest) << SoundSampleNames[i];
  }
}

TEST(SampleSoundsTest, TheTunesAreAFewSecondsOfStereoMusic) {
  for (int t = 0; t < 2; ++t) {
    std::vector<float> tune = content::RenderTune(t);
    float seconds = static_cast<float>(tune.size()) / 2 / 44100;
    EXPECT_GT(seconds, 10.0f) << content::TUNE_NAMES[t];
    EXPECT_LT(seconds, 20.0f) << content::TUNE_NAMES[t];
    float peak = 0;
    for (float x : tune) peak = std::max(peak, std::fabs(x));
    EXPECT_NEAR(peak, 0.85f, 0.001f);
  }
}

}  // namespace
}  // namespace qov
