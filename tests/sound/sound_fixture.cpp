/*
 * Puts the sound code's global state into a known condition around each test and gives tests
 * direct access to samples, ring frames and messages. The fake sink goes in before sound starts
 * and comes out only after it has shut down, since the sink is a member that dies with the
 * fixture.
 */
#include "tests/sound/sound_fixture.h"

#include <cstring>

#include "core/config.h"
#include "sound/music.h"
#include "sound/radio.h"
#include "sound/samples.h"
#include "sound/sound_services.h"
#include "ui/message_lines.h"

namespace qov::testing {

void SoundTest::SetUp() {
  UseAudioSink(&sink);
  ResetMessageLines();
  MessageFilterMode = 0;
  ActiveEffectCount = 0;
  MusicPath[0] = 0;
  MusicWritePosition = 0;
  // The sample table is global and its settings outlive the freeing of sounds, so a previous
  // test's values would otherwise carry over.
  for (SoundSample& s : SoundSamples) {
    s.flags = 0;
    s.repeatCount = 1;
  }
  ASSERT_EQ(InitSound(), 1);
  ASSERT_EQ(SoundOutputStopped, 0);
  SetMusicVolume(20);
}

void SoundTest::TearDown() {
  ShutdownSound();
  UseAudioSink(nullptr);
  ActiveEffectCount = 0;
  Radio = RadioList();
  RecentTrackCount = 0;
  CurrentRadioTrack = -1;
  RadioTrackChange = 0;
  RadioEnabled = 0;
  ResetMessageLines();
}

void SoundTest::SetSample(int number, const std::vector<int16_t>& values, int flags, int repeatCount) {
  SoundSample& s = SoundSamples[number];
  // The table owns its array, which must come from new[] to match this delete[].
  delete[] s.data;
  // Exactly the values given, so that a read past them is caught.
  s.data = new int16_t[values.size()];
  if (!values.empty()) memcpy(s.data, values.data(), values.size() * sizeof(int16_t));
  s.length = static_cast<int32_t>(values.size());
  s.flags = static_cast<uint16_t>(flags);
  s.repeatCount = static_cast<int16_t>(repeatCount);
}

int SoundTest::Left(int frame) { return OutputRing[frame * 2]; }
int SoundTest::Right(int frame) { return OutputRing[frame * 2 + 1]; }

std::vector<std::string> SoundTest::Messages() {
  std::vector<std::string> out;
  for (const MessageLine& line : MessageLines.lines) {
    if (line.text[0]) out.push_back(line.text);
  }
  return out;
}

}  // namespace qov::testing
