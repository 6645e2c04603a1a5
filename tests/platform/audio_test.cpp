#include "platform/audio.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/clock.h"

namespace qov {
namespace {

// SDL's dummy driver stands in for a sound card: the ring is taken frame by
// frame at the device's pace and the position moves on.
TEST(AudioTest, TheDummyDriverPlaysTheRing) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  std::vector<int16_t> ring(92160 * 2, 0);
  AudioSink& sink = SdlAudioSink();
  ASSERT_TRUE(sink.Open(ring.data(), 92160));
  EXPECT_STREQ(SdlAudioDriverName(), "dummy");
  uint64_t position = 99;
  ASSERT_TRUE(sink.Position(&position));
  EXPECT_EQ(position, 0u);
  ASSERT_TRUE(sink.Start());
  for (int i = 0; i < 200 && position < 4096; ++i) {
    Sleep(10);
    ASSERT_TRUE(sink.Position(&position));
  }
  EXPECT_GE(position, 4096u);
  // A reset stops the device and brings the position back to 0.
  ASSERT_TRUE(sink.Reset());
  ASSERT_TRUE(sink.Position(&position));
  EXPECT_EQ(position, 0u);
  Sleep(50);
  ASSERT_TRUE(sink.Position(&position));
  EXPECT_EQ(position, 0u);
  sink.Close();
  EXPECT_FALSE(sink.Position(&position));
  EXPECT_STREQ(SdlAudioDriverName(), "");
}

// A driver that cannot open falls back to the dummy one, so the program
// keeps its sound timeline instead of failing.
TEST(AudioTest, ADriverThatCannotOpenFallsBackToSilence) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  std::vector<int16_t> ring(1024 * 2, 0);
  AudioSink& sink = SdlAudioSink();
  ASSERT_TRUE(sink.Open(ring.data(), 1024));
  EXPECT_STREQ(SdlAudioDriverName(), "dummy");
  EXPECT_STRNE(SdlAudioError(), "");
  sink.Close();
  setenv("SDL_AUDIODRIVER", "dummy", 1);
}

TEST(AudioTest, TheFakeSinkMovesOnlyWhenToldAndWhileStarted) {
  FakeAudioSink sink;
  std::vector<int16_t> ring(8, 0);
  uint64_t p = 0;
  EXPECT_FALSE(sink.Position(&p));
  ASSERT_TRUE(sink.Open(ring.data(), 4));
  sink.Advance(10);
  ASSERT_TRUE(sink.Position(&p));
  EXPECT_EQ(p, 0u);
  ASSERT_TRUE(sink.Start());
  sink.Advance(10);
  ASSERT_TRUE(sink.Position(&p));
  EXPECT_EQ(p, 10u);
  ASSERT_TRUE(sink.Reset());
  ASSERT_TRUE(sink.Position(&p));
  EXPECT_EQ(p, 0u);
  sink.failOpen = true;
  EXPECT_FALSE(sink.Open(ring.data(), 4));
}

}  // namespace
}  // namespace qov
