// The mixer's cost per second of sound: each iteration mixes one second as
// the game does it, in frames of 1/60 s.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/audio.h"
#include "sound/music.h"
#include "sound/samples.h"
#include "sound/sound_services.h"
#include "tools/content/music.h"

namespace qov {
namespace {

constexpr int FRAME = 735;  // output frames in 1/60 s

struct Output {
  FakeAudioSink sink;
  Output() {
    SetSoundSinkForTesting(&sink);
    InitSound();
  }
  ~Output() {
    ShutdownSound();
    SetSoundSinkForTesting(nullptr);
  }
};

// Eight effects at once, each a minute long so none ends.
void BM_EffectMixSecond(benchmark::State& state) {
  Output out;
  std::vector<int16_t> values(OUTPUT_RATE * 60);
  for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<int16_t>((i * 37) % 20000 - 10000);
  SoundSample& s = SoundSamples[SAMPLE_WIN_RACE];
  s.data = values.data();
  s.length = static_cast<int32_t>(values.size());
  s.flags = SAMPLE_STEREO;
  for (int i = 0; i < EFFECT_VOICE_COUNT; ++i) PlaySound(SAMPLE_WIN_RACE, 0.5f, 0.5f);
  for (auto _ : state) {
    for (int f = 0; f < 60; ++f) {
      MixEffects();
      out.sink.Advance(FRAME);
    }
    // Voices near the end start again, so every second costs alike.
    for (int i = 0; i < ActiveEffectCount; ++i) {
      if (EffectVoices[i].samplePosition > s.length / 2) EffectVoices[i].samplePosition = 0;
    }
    if (ActiveEffectCount != EFFECT_VOICE_COUNT) state.SkipWithError("a voice ended");
  }
  s.data = nullptr;
  s.length = 0;
  ActiveEffectCount = 0;
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 60 * FRAME);
}
BENCHMARK(BM_EffectMixSecond)->Unit(benchmark::kMicrosecond);

// One second of the sample data's radio track decoded into the ring.
void BM_MusicStreamSecond(benchmark::State& state) {
  Output out;
  std::vector<uint8_t> file = content::EncodeOggVorbis(content::RenderTune(1), 2, 44100, 0.2f, {}, 1);
  PlayMusicData(file.data(), file.size(), "bench");
  for (auto _ : state) {
    for (int f = 0; f < 60; ++f) {
      MixSoundFrame();
      out.sink.Advance(FRAME);
    }
    if (!MusicFileOpen()) {
      state.PauseTiming();
      PlayMusicData(file.data(), file.size(), "bench");
      state.ResumeTiming();
    }
  }
  CloseMusicFile();
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 60 * FRAME);
}
BENCHMARK(BM_MusicStreamSecond)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace qov
