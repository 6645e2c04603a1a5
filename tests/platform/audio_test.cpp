#include "platform/audio.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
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

// The sound library under SDL's ALSA driver prints each failed attempt on
// stderr, which is the program's own. A device name that no machine has
// makes every attempt fail, here as on a server without a sound card.
TEST(AudioTest, ADeviceThatCannotOpenLeavesStderrToTheProgram) {
  setenv("SDL_AUDIODRIVER", "alsa", 1);
  setenv("AUDIODEV", "qov_no_such_device", 1);
  fflush(stderr);
  int saved = dup(2);
  FILE* captured = tmpfile();
  ASSERT_NE(captured, nullptr);
  dup2(fileno(captured), 2);
  std::vector<int16_t> ring(1024 * 2, 0);
  AudioSink& sink = SdlAudioSink();
  bool opened = sink.Open(ring.data(), 1024);
  std::string driver = SdlAudioDriverName();
  sink.Close();
  fflush(stderr);
  dup2(saved, 2);
  close(saved);
  unsetenv("AUDIODEV");
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  std::string told;
  rewind(captured);
  for (int c; (c = fgetc(captured)) != EOF;) told += static_cast<char>(c);
  fclose(captured);
  EXPECT_TRUE(opened);
  EXPECT_EQ(driver, "dummy");
  EXPECT_EQ(told, "");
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
