/*
 * Checks how requested sounds become voices and how mixing adds them to the ring of stereo frames
 * that the output plays. A test fills a sample slot, starts it with PlaySound, calls MixSoundFrame
 * and reads the ring back. With the play position at P, a new voice begins at frame P + 4410 and
 * one mix reaches up to frame P + 8820, so the expected frame numbers follow from how far the sink
 * has advanced. Unfinished voices stay in a shared list between mixes; setting ActiveEffectCount
 * to zero drops them.
 */
#include "sound/effects.h"

#include <gtest/gtest.h>

#include <vector>

#include "sound/output.h"
#include "sound/samples.h"
#include "sound/sound_services.h"
#include "tests/sound/sound_fixture.h"
#include "ui/message_lines.h"

namespace qov {
namespace {

class EffectsTest : public testing::SoundTest {
 protected:
  // The left values of `count` ring frames from `first`.
  static std::vector<int> LeftRun(int first, int count) {
    std::vector<int> out;
    // The index wraps at the end of the ring, so a run may cross from its last frame to frame 0.
    for (int i = 0; i < count; ++i) out.push_back(Left((first + i) % OUTPUT_RING_FRAMES));
    return out;
  }
  static std::vector<int> RightRun(int first, int count) {
    std::vector<int> out;
    for (int i = 0; i < count; ++i) out.push_back(Right((first + i) % OUTPUT_RING_FRAMES));
    return out;
  }
};

TEST_F(EffectsTest, PlaySoundStartsAVoiceOnlyWhileTheOutputPlays) {
  SetSample(SAMPLE_ERROR, {100});
  PlaySound(SAMPLE_ERROR, 0.5f, 0.5f);
  EXPECT_EQ(ActiveEffectCount, 1);

  PauseSoundOutput();
  EXPECT_EQ(GetPlayPosition(), -1);
  PlaySound(SAMPLE_ERROR, 0.5f, 0.5f);
  EXPECT_EQ(ActiveEffectCount, 1);
  // The paused voice stays and plays on after resuming.
  ASSERT_EQ(ResumeSoundOutput(), 1);
  // Resuming counts from frame 0 again, while the voice list is left as it was.
  EXPECT_EQ(GetPlayPosition(), 0);
  EXPECT_EQ(ActiveEffectCount, 1);
}

TEST_F(EffectsTest, EightVoicesAtMostAndNoSystemSoundWhileMessagesAreFiltered) {
  for (int i = 0; i < 9; ++i) PlaySound(SAMPLE_BUTTON_CLICK, 1, 1);
  EXPECT_EQ(ActiveEffectCount, EFFECT_VOICE_COUNT);

  ActiveEffectCount = 0;
  // Mode 2 refuses only the system message here: the ordinary message still gets a voice, and mode
  // 1 lets both through.
  MessageFilterMode = 2;
  PlaySound(SAMPLE_SYS_MESSAGE, 0.5f, 0.5f);
  EXPECT_EQ(ActiveEffectCount, 0);
  PlaySound(SAMPLE_MESSAGE, 0.5f, 0.5f);
  EXPECT_EQ(ActiveEffectCount, 1);
  MessageFilterMode = 1;
  PlaySound(SAMPLE_SYS_MESSAGE, 0.5f, 0.5f);
  EXPECT_EQ(ActiveEffectCount, 2);
}

TEST_F(EffectsTest, AnEffectStartsATenthOfASecondAheadAndEndsWithItsSample) {
  sink.Advance(1000);
  SetSample(SAMPLE_MESSAGE, {1000, -2000, 3000});
  PlaySound(SAMPLE_MESSAGE, 0.5f, 0.25f);
  MixSoundFrame();
  // Mono: the same value on both sides, each scaled by its volume.
  EXPECT_EQ(LeftRun(5409, 5), (std::vector<int>{0, 500, -1000, 1500, 0}));
  EXPECT_EQ(RightRun(5409, 5), (std::vector<int>{0, 250, -500, 750, 0}));
  MixSoundFrame();
  EXPECT_EQ(ActiveEffectCount, 0);
}

TEST_F(EffectsTest, AdditionsSaturateAtFullScaleWithoutWrapping) {
  // The sum is held to +-32767: 32000 + 10000 = 42000 becomes 32767, and the lower limit is -32767
  // rather than -32768.
  struct Row {
    int16_t music;
    int16_t effect;
    int expected;
  };
  const Row rows[] = {
      {32000, 10000, 32767}, {-32000, -10000, -32767}, {-32767, -32767, -32767}, {32767, -32767, 0}, {100, 200, 300},
  };
  SetSample(SAMPLE_ERROR, {0});
  for (const Row& row : rows) {
    ClearOutputRing();
    // The ring interleaves left and right, so the left value of frame 4410 is at index 4410 * 2.
    // Writing it beforehand shows that the effect is added to what the ring holds.
    OutputRing[4410 * 2] = row.music;
    SetSample(SAMPLE_ERROR, {row.effect});
    PlaySound(SAMPLE_ERROR, 1.0f, 1.0f);
    MixSoundFrame();
    EXPECT_EQ(Left(4410), row.expected) << row.music << " + " << row.effect;
    ActiveEffectCount = 0;
  }
}

TEST_F(EffectsTest, RepeatsFollowEachOtherWithoutAGap) {
  // The last argument is the number of passes: 4 values x 3 give 12 frames, then silence.
  SetSample(SAMPLE_INVALID_KEY, {100, 200, 300, 400}, 0, 3);
  PlaySound(SAMPLE_INVALID_KEY, 1, 1);
  MixSoundFrame();
  EXPECT_EQ(LeftRun(4410, 14),
            (std::vector<int>{100, 200, 300, 400, 100, 200, 300, 400, 100, 200, 300, 400, 0, 0}));
  MixSoundFrame();
  EXPECT_EQ(ActiveEffectCount, 0);
}

TEST_F(EffectsTest, ForwardBackwardSamplesPlayOnceEachWayAndEnd) {
  // Mono: the turn repeats the last value, as the end of the forward pass
  // and the start of the backward one meet there.
  SetSample(SAMPLE_WIN_RACE, {100, 200, 300}, SAMPLE_FORWARD_BACKWARD, 5);
  PlaySound(SAMPLE_WIN_RACE, 1, 1);
  MixSoundFrame();
  EXPECT_EQ(LeftRun(4410, 8), (std::vector<int>{100, 200, 300, 300, 200, 100, 0, 0}));
  EXPECT_EQ(ActiveEffectCount, 0);

  // Stereo steps by whole frames: left and right stay on their sides and
  // the voice ends instead of turning forever past its last value.
  ClearOutputRing();
  SetSample(SAMPLE_FINISH_RACE, {1, -1, 2, -2, 3, -3}, SAMPLE_STEREO | SAMPLE_FORWARD_BACKWARD);
  PlaySound(SAMPLE_FINISH_RACE, 100, 100);
  MixSoundFrame();
  EXPECT_EQ(LeftRun(4410, 7), (std::vector<int>{100, 200, 300, 300, 200, 100, 0}));
  EXPECT_EQ(RightRun(4410, 7), (std::vector<int>{-100, -200, -300, -300, -200, -100, 0}));
  EXPECT_EQ(ActiveEffectCount, 0);
}

TEST_F(EffectsTest, AStereoSampleOfOddLengthLosesItsLastValue) {
  SetSample(SAMPLE_FINISH_RACE, {10, 20, 30, 40, 50}, SAMPLE_STEREO);
  PlaySound(SAMPLE_FINISH_RACE, 1, 1);
  // Five values make two whole frames and a left value without its right; 50 is dropped.
  EXPECT_EQ(SoundSamples[SAMPLE_FINISH_RACE].length, 4);
  MixSoundFrame();
  EXPECT_EQ(LeftRun(4410, 3), (std::vector<int>{10, 30, 0}));
  EXPECT_EQ(RightRun(4410, 3), (std::vector<int>{20, 40, 0}));
}

TEST_F(EffectsTest, AVoiceGoesOnWhereItStoppedInTheNextFrame) {
  std::vector<int16_t> values(20000);
  for (int i = 0; i < 20000; ++i) values[static_cast<size_t>(i)] = static_cast<int16_t>(i % 1000 + 1);
  SetSample(SAMPLE_WIN_RACE, values);
  PlaySound(SAMPLE_WIN_RACE, 1, 1);
  MixSoundFrame();
  // The first mix writes frames 4410 to 8819, which takes values 0 to 4409 of the sample.
  EXPECT_EQ(Left(8819), 410);  // value 4409 % 1000 + 1
  EXPECT_EQ(Left(8820), 0);
  sink.Advance(700);
  MixSoundFrame();
  // With the play position at 700 the mix reaches 700 + 8820 = 9520, so 9520 - 4410 = 5110 frames
  // are written by now. Checking each one shows that the second mix neither skips nor repeats a
  // value at frame 8820.
  for (int k = 0; k < 5110; ++k) ASSERT_EQ(Left(4410 + k), k % 1000 + 1) << k;
  EXPECT_EQ(Left(9520), 0);
}

TEST_F(EffectsTest, AnEndedVoiceMakesWayForTheLastWhichStillPlaysThisFrame) {
  SetSample(SAMPLE_BUTTON_CLICK, {7});
  SetSample(SAMPLE_MESSAGE, {}, 0);  // no values: ends at once
  SetSample(SAMPLE_ERROR, std::vector<int16_t>(10000, 5));
  PlaySound(SAMPLE_MESSAGE, 1, 1);
  PlaySound(SAMPLE_BUTTON_CLICK, 1, 1);
  PlaySound(SAMPLE_ERROR, 1, 1);
  MixSoundFrame();
  EXPECT_EQ(ActiveEffectCount, 1);
  EXPECT_EQ(EffectVoices[0].sample, &SoundSamples[SAMPLE_ERROR]);
  // The first frame holds 7 + 5 = 12. The long sample has moved into the place of an ended voice,
  // and would be missing here if the mix passed over a voice it had just moved.
  EXPECT_EQ(LeftRun(4410, 3), (std::vector<int>{12, 5, 5}));
}

TEST_F(EffectsTest, ASampleReloadedShorterUnderAPlayingVoiceIsNotReadPastItsEnd) {
  SetSample(SAMPLE_WIN_RACE, std::vector<int16_t>(20000, 9));
  PlaySound(SAMPLE_WIN_RACE, 1, 1);
  MixSoundFrame();
  // The voice has already read 4410 values, so its position lies beyond the two that are left and
  // it ends.
  SetSample(SAMPLE_WIN_RACE, {1, 2});
  sink.Advance(700);
  MixSoundFrame();
  EXPECT_EQ(ActiveEffectCount, 0);

  // Backward when the sample shrank: it goes on from the new last value.
  SetSample(SAMPLE_WIN_RACE, std::vector<int16_t>(20000, 9), SAMPLE_FORWARD_BACKWARD);
  PlaySound(SAMPLE_WIN_RACE, 1, 1);
  MixSoundFrame();
  ASSERT_EQ(ActiveEffectCount, 1);
  // Direction 1 is the backward pass. Position 15000 is inside the old sample but far beyond the
  // four values loaded next.
  EffectVoices[0].direction = 1;
  EffectVoices[0].samplePosition = 15000;
  // Taken before the mix moves it on, as this is where the resumed voice writes its next frame.
  int at = EffectVoices[0].ringPosition;
  SetSample(SAMPLE_WIN_RACE, {4, 3, 2, 1}, SAMPLE_FORWARD_BACKWARD);
  ClearOutputRing();
  // The last mix filled the ring as far as it may go; 100 more frames make room for the four
  // values.
  sink.Advance(100);
  MixSoundFrame();
  EXPECT_EQ(LeftRun(at, 5), (std::vector<int>{1, 2, 3, 4, 0}));
  EXPECT_EQ(ActiveEffectCount, 0);
}

TEST_F(EffectsTest, AVoiceLeftBehindThePlayPositionStartsAgainAhead) {
  SetSample(SAMPLE_WIN_RACE, std::vector<int16_t>(60000, 3));
  PlaySound(SAMPLE_WIN_RACE, 1, 1);
  MixSoundFrame();  // mixed up to frame 8820
  PauseSoundOutput();
  ResumeSoundOutput();
  // The play position is now 50000, far past frame 8820 where the voice stopped. It restarts at
  // 50000 + 4410 = 54410, and the mix ends before 50000 + 8820 = 58820.
  sink.Advance(50000);
  ClearOutputRing();
  MixSoundFrame();
  // Only the 0.1 s after the effect lead is written, not the whole ring
  // from where the voice stopped.
  EXPECT_EQ(Left(54409), 0);
  EXPECT_EQ(Left(54410), 3);
  EXPECT_EQ(Left(58819), 3);
  EXPECT_EQ(Left(58820), 0);
  EXPECT_EQ(Left(20000), 0);
  EXPECT_EQ(Left(8820), 0);
}

TEST_F(EffectsTest, ThePlayPositionIsTheFrameCountModuloTheRing) {
  sink.position = (uint64_t{1} << 32) + 5;  // past what a 32-bit byte count holds
  // The ring has 92160 frames, so the position is 34816 + 5.
  EXPECT_EQ(GetPlayPosition(), 34821);      // 2^32 mod 92160 = 34816
  sink.failPosition = true;
  EXPECT_EQ(GetPlayPosition(), -1);
  sink.failPosition = false;
  PauseSoundOutput();
  EXPECT_EQ(GetPlayPosition(), -1);
}

TEST_F(EffectsTest, WithoutADeviceTheGameRunsSilently) {
  // The output is already open here, so it is shut down first to make InitSound try the failing
  // sink.
  ShutdownSound();
  sink.failOpen = true;
  ResetMessageLines();
  // InitSound still returns 1 when the device cannot be opened; the failure shows in
  // SoundOutputStopped and the message line.
  EXPECT_EQ(InitSound(), 1);
  EXPECT_EQ(SoundOutputStopped, 1);
  EXPECT_EQ(Messages(), (std::vector<std::string>{"Error initialising : SOUND"}));
  EXPECT_EQ(MessageLines.lines[0].colour, &NamedColours[COLOUR_PASTEL_RED]);
  SetSample(SAMPLE_ERROR, {100});
  PlaySound(SAMPLE_ERROR, 1, 1);
  EXPECT_EQ(ActiveEffectCount, 0);
  MixSoundFrame();
  EXPECT_EQ(GetPlayPosition(), -1);
}

TEST_F(EffectsTest, ReopeningRestartsTheOutputAtFrameZero) {
  sink.Advance(5000);
  ReopenSoundOutput();
  // One opening comes from before the test and one from the reopening, which closes the old output
  // once.
  EXPECT_EQ(sink.openCount, 2);
  EXPECT_EQ(sink.closeCount, 1);
  EXPECT_EQ(SoundOutputStopped, 0);
  EXPECT_EQ(GetPlayPosition(), 0);
  CloseSoundOutput();
  EXPECT_EQ(SoundOutputStopped, 1);
  // A closed output cannot be resumed, unlike a paused one.
  EXPECT_EQ(ResumeSoundOutput(), 0);
}

}  // namespace
}  // namespace qov
