// The sample data folder through the sound code's own readers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/config.h"
#include "sound/music.h"
#include "sound/radio.h"
#include "sound/samples.h"
#include "sound/sound_services.h"
#include "tests/sound/sound_fixture.h"
#include "tools/content/content.h"
#include "ui/message_lines.h"

namespace qov {
namespace {

class SampleDataSoundTest : public testing::SoundTest {
 protected:
  // A fatal assertion in SetUp makes gtest skip the test body, so a folder that could not be built
  // is reported once with its error text, not as a string of load failures.
  void SetUp() override {
    SoundTest::SetUp();
    std::string error;
    ASSERT_TRUE(content::BuildSampleData(".", error)) << error;
  }
};

TEST_F(SampleDataSoundTest, EverySampleLoadsWithItsSettings) {
  LoadSounds();
  for (int i = 0; i < SOUND_SAMPLE_COUNT; ++i) {
    EXPECT_NE(SoundSamples[i].data, nullptr) << SoundSampleNames[i];
    EXPECT_GT(SoundSamples[i].length, 0) << SoundSampleNames[i];
  }
  // SetUp gave every sample flags 0 and repeat count 1, so these values can only come from the
  // settings file that was built.
  EXPECT_EQ(SoundSamples[SAMPLE_INVALID_KEY].repeatCount, 2);
  EXPECT_EQ(SoundSamples[SAMPLE_WIN_RACE].flags, 1);
  EXPECT_EQ(SoundSamples[SAMPLE_WIND].flags, 2);

  // An effect is heard 0.1 s after it is started.
  PlaySound(SAMPLE_MESSAGE, 0.5f, 0.5f);
  MixSoundFrame();
  int loudest = 0;
  // At 44100 Hz, frame 4410 is 0.1 s and frame 8820 is 0.2 s, so this window covers the first
  // tenth of a second in which the effect can be heard.
  for (int f = 4410; f < 8820; ++f) loudest = std::max(loudest, std::abs(Left(f)));
  EXPECT_GT(loudest, 4000);
}

TEST_F(SampleDataSoundTest, TheEntryTuneAndTheRadioPlay) {
  ResetMessageLines();
  PlayMusicFile("entry");
  ASSERT_TRUE(MusicFileOpen());
  EXPECT_EQ(Messages(), (std::vector<std::string>{"OGG: TITLE=Entry", "OGG: ARTIST=QOV sample data"}));
  // About two seconds of music lie ahead once the ring has been filled.
  for (int i = 0; i < 200; ++i) {
    // Each turn plays 735 frames, 1/60 s at 44100 Hz. 200 turns make 147000 frames, more than the
    // 92160 the ring holds.
    MixSoundFrame();
    sink.Advance(735);
  }
  EXPECT_TRUE(MusicFileOpen());
  int loudest = 0;
  for (int f = 0; f < OUTPUT_RING_FRAMES; ++f) loudest = std::max(loudest, std::abs(Left(f)));
  EXPECT_GT(loudest, 10000);
  // With the entry tune closed, the file found open below must be one the radio started.
  CloseMusicFile();

  ASSERT_EQ(LoadRadioList("data\\ogg\\radio.rad"), 1);
  EXPECT_EQ(Radio.stationCount, 3);
  EXPECT_STREQ(Radio.stations[0], "Paddock");
  ASSERT_EQ(Radio.trackCount, 2);
  MusicSetup = 1;
  RadioNextTrack();
  EXPECT_TRUE(MusicFileOpen());
  EXPECT_GE(CurrentRadioTrack, 0);
}

}  // namespace
}  // namespace qov
