// The mixer's cost per second of sound: each iteration mixes one second as
// the game does it, in frames of 1/60 s.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/sample_folder.h"
#include "car/car.h"
#include "car/car_definition.h"
#include "core/car_tables.h"
#include "core/frame_clock.h"
#include "sound/car_sound.h"
#include "tools/content/content.h"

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
    UseAudioSink(&sink);
    InitSound();
  }
  ~Output() {
    ShutdownSound();
    UseAudioSink(nullptr);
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

// The sample data, for the cars' engines.
void EnterSampleData() { bench::EnterSampleFolder(); }

// One car heard from inside at full throttle, every voice fed: engine,
// noise tables, wind and four skidding wheels. Per second of sound.
void BM_CarSoundSecond(benchmark::State& state) {
  EnterSampleData();
  LoadSounds();
  Car car;
  CarLoadRequest request;
  request.car = CarCodes[state.range(0)];
  request.setupIndex = 0;
  if (CarDefinition::Load(car, request) != 1) {
    state.SkipWithError("no sample car");
    return;
  }
  car.engine.speed = 5000 * 0.10471976f;
  car.engine.throttle = 1;
  car.engine.load = 0;
  car.airSpeed = 40;
  for (Wheel& w : car.wheels) {
    w.load = car.mass * 9.81f / 4;
    w.combinedSlip = 1.1f;
    w.spinSpeed = 100;
  }
  std::vector<float> buffer(2 * FRAME);
  CarSoundListener.buffer = buffer.data();
  EffectsVolume = 1;
  SharedRandom = 1;
  for (auto _ : state) {
    for (int f = 0; f < 60; ++f) {
      std::fill(buffer.begin(), buffer.end(), 0.0f);
      car.UpdateSound(FRAME, 1, 1, 0);
    }
    benchmark::DoNotOptimize(buffer.data());
  }
  CarSoundListener.buffer = nullptr;
  FreeSounds();
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 60 * FRAME);
}
// An inline four, a flat six and a V8 (two banks), a V10.
BENCHMARK(BM_CarSoundSecond)->Arg(0)->Arg(10)->Arg(9)->Arg(14)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace qov
