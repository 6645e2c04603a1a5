// The sample and noise voices of the car sounds, and the gain that thins
// them out when many play.
#include <cmath>

#include "core/rounding.h"
#include "sound/car_sound.h"
#include "sound/output.h"
#include "sound/samples.h"

namespace qov {

// Adds looping samples and table noise to a stereo float buffer. Each voice remembers its
// position, level and side volumes, so the next call ramps on from where the last one ended. Both
// mixers first ask Audible, which counts loud enough voices in CarSoundsMixed and may skip the
// work. UpdateCarVoiceGain turns a voice count into CarVoiceGain, and a lower gain raises the
// level a voice needs to be heard.
const uint8_t SurfaceSoundGroup[SURFACE_SOUND_KINDS] = {3, 3, 5, 4, 6, 5, 3, 3, 5, 3, 3, 5, 3, 5, 3, 3, 3};

SoundListener CarSoundListener;
int CarSoundsMixed = 0;
float CarVoiceGain = 1.0f;

void UpdateCarVoiceGain(int voices) {
  // The factor is 1/56: 8 voices give 1.0 and 36 give 0.5. The floor below also keeps Audible from
  // dividing by zero.
  float target = 1.0f - static_cast<float>(voices - 8) * 0.017857143f;
  if (target < 0.1f) target = 0.1f;
  if (target > 1.0f) target = 1.0f;
  // Moves about a third of the way per call: from 1.0 towards 0.5 the first result is 0.8325.
  CarVoiceGain = 0.333f * target + 0.666f * CarVoiceGain;
}

namespace {

// Counts the voice and says whether it is heard now or was a moment ago;
// a voice that is not keeps its place and takes its new values.
bool Audible(SoundVoice& voice, float level, float left, float right) {
  // Counts against the fixed level, not the raised one, so voices silenced by the gain still
  // count. Otherwise silencing them would lift the gain and bring them straight back.
  if (level > AUDIBLE_LEVEL) ++CarSoundsMixed;
  float audible = AUDIBLE_LEVEL / CarVoiceGain;
  // The previous level counts too, so a voice that falls silent gets one more block to ramp down
  // instead of being cut off.
  if (level >= audible || voice.level >= audible) return true;
  voice.level = level;
  voice.left = left;
  voice.right = right;
  return false;
}

}  // namespace

void MixRampedVoice(int frames, SoundVoice& voice, float level, float left, float right, float* out) {
  const SoundSample* sample = voice.sample;
  if (!sample || !sample->data || frames <= 0) return;
  if (!Audible(voice, level, left, right)) return;
  int channels = (sample->flags & SAMPLE_STEREO) ? 2 : 1;
  // Length counts single values, so a stereo sample of 7 is cut to 6 and last becomes 4, the start
  // of its final frame.
  int32_t length = sample->length & ~(channels - 1);
  if (length < channels) return;
  const int16_t* data = sample->data;
  bool turns = (sample->flags & SAMPLE_FORWARD_BACKWARD) != 0;
  int32_t last = length - channels;
  int32_t at = voice.samplePosition;
  // A sample reloaded shorter under the voice.
  if (at < 0 || at > last) at = voice.direction == 1 ? last : 0;
  float l = voice.left, r = voice.right;
  float leftStep = (left - l) / static_cast<float>(frames), rightStep = (right - r) / static_cast<float>(frames);
  for (int i = 0; i < frames; ++i) {
    l += leftStep;
    r += rightStep;
    out[2 * i] += static_cast<float>(data[at]) * l;
    out[2 * i + 1] += static_cast<float>(data[at + channels - 1]) * r;
    if (voice.direction == 1) {
      if (at - channels < 0) {
        voice.direction = 0;
      } else {
        at -= channels;
      }
    } else if (at + channels > last) {
      // Turning does not move the position, so the end frame plays twice: three mono values run 0
      // 1 2 2 1 0 0 1.
      if (turns) {
        voice.direction = 1;
      } else {
        at = 0;
      }
    } else {
      at += channels;
    }
  }
  voice.samplePosition = at;
  voice.level = level;
  voice.left = left;
  voice.right = right;
}

void MixNoiseVoice(int frames, SoundVoice& voice, float a, int n, const int32_t* table, float rate, float level,
                   float left, float right, float* out) {
  if (n <= 0 || !table || frames <= 0) return;
  if (!Audible(voice, level, left, right)) return;
  const float size = static_cast<float>(n);
  float step = voice.rate;
  // Table entries per output frame: at 6.283 rad/s the whole table passes once a second.
  float target = rate / (6.28318530718f * OUTPUT_RATE) * size;
  if (!std::isfinite(target)) target = 0;
  float stepChange = (target - step) / static_cast<float>(frames);
  float l = voice.left, r = voice.right;
  float leftStep = (left - l) / static_cast<float>(frames), rightStep = (right - r) / static_cast<float>(frames);
  float y = voice.smoothed;
  float position = voice.tablePosition;
  if (!std::isfinite(position)) position = 0;
  for (int i = 0; i < frames; ++i) {
    step += stepChange;
    l += leftStep;
    r += rightStep;
    // The position is kept in -0.5 .. n - 0.5, so it rounds to an index of
    // the table whichever way it runs.
    if (position >= size - 0.5f || position < -0.5f) {
      // The half is added so the wrap works from zero. With n = 8, 7.6 becomes -0.4, and -0.7
      // becomes 7.3 because fmod keeps the minus sign.
      position = std::fmod(position + 0.5f, size);
      if (position < 0) position += size;
      position -= 0.5f;
    }
    int index = Rounded(position);
    if (index >= n) index = n - 1;
    if (index < 0) index = 0;
    // With a = 0.9 and a steady table value of 100, y goes from 0 to 10 and then 19.
    y = (1 - a) * static_cast<float>(table[index]) + a * y;
    out[2 * i] += y * l;
    out[2 * i + 1] += y * r;
    position += step;
  }
  voice.rate = target;
  voice.tablePosition = position;
  // y feeds its own next value, so a non-finite one left here would spoil every later block.
  voice.smoothed = std::isfinite(y) ? y : 0;
  voice.level = level;
  voice.left = left;
  voice.right = right;
}

CarSound::CarSound() {
  // Voices point at the table entry, not its data, so a sample reloaded in place is used from the
  // next mix.
  for (int g = 0; g < SKID_GROUPS; ++g) skids[g][0].sample = skids[g][1].sample = &SoundSamples[g];
  for (SoundVoice& v : scrapeSoft) v.sample = &SoundSamples[SAMPLE_SCRAPE_SOFT];
  for (SoundVoice& v : scrapeHard) v.sample = &SoundSamples[SAMPLE_SCRAPE_HARD];
  wind.sample = &SoundSamples[SAMPLE_WIND];
  windExternal.sample = &SoundSamples[SAMPLE_WIND_EXTERNAL];
  dumpValve.sample = &SoundSamples[SAMPLE_DUMP_VALVE];
  for (int h = 0; h < HORN_COUNT; ++h) horns[h].sample = &SoundSamples[SAMPLE_HORN_1 + h];
}

CarSound* CreateCarSound() { return new CarSound(); }
void DestroyCarSound(CarSound* sound) { delete sound; }

}  // namespace qov
