// seeds: data/misc/wave.inf
// The sample settings file: whatever it holds, a table that loads plays
// every sample through the effect mixer without reading outside a sample,
// however its flags and repeat counts are set.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/data_file.h"
#include "sound/samples.h"
#include "sound/sound_services.h"
#include "tests/fuzz/sound_fuzz_output.h"

using namespace qov;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FakeAudioSink& sink = fuzz::SoundOutput();
  DataFile file;
  int version = 0;
  if (!file.OpenImage(data, size, "KWWINF", nullptr, &version, SOUND_SETTINGS_VERSION)) return 0;
  SoundSample table[SOUND_SAMPLE_COUNT];
  if (!ReadSoundSettings(file, table)) return 0;
  // Seven values: odd, so that a stereo sample has half a frame at its end.
  static int16_t values[SOUND_SAMPLE_COUNT][7];
  for (int i = 0; i < SOUND_SAMPLE_COUNT; ++i) {
    SoundSamples[i].flags = table[i].flags;
    SoundSamples[i].repeatCount = table[i].repeatCount;
    SoundSamples[i].data = values[i];
    SoundSamples[i].length = 7;
  }
  ActiveEffectCount = 0;
  for (int i = 0; i < SOUND_SAMPLE_COUNT; ++i) {
    PlaySound(i, 1.0f, 1.0f);
    if (ActiveEffectCount > EFFECT_VOICE_COUNT) abort();
    MixEffects();
    sink.Advance(4410);
  }
  ActiveEffectCount = 0;
  for (SoundSample& s : SoundSamples) {
    s.data = nullptr;
    s.length = 0;
  }
  return 0;
}
