#include "tools/content/sounds.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

#include "core/data_file.h"
#include "core/sample_numbers.h"
#include "tools/content/synth.h"

namespace qov::content {

namespace {

using Samples = std::vector<float>;

constexpr int HALF_SECOND = 22050;
constexpr int SECOND = 44100;

float Seconds(int i) { return static_cast<float>(i) / SYNTH_RATE; }

// Scales to the given peak.
Samples Normalised(Samples s, float peak) {
  float most = 0;
  for (float x : s) most = std::max(most, std::fabs(x));
  if (most > 0) {
    for (float& x : s) x *= peak / most;
  }
  return s;
}

Samples NoiseLoop(uint32_t seed, int n) {
  Noise noise(seed);
  Samples s(static_cast<size_t>(n));
  for (float& x : s) x = noise.Next();
  return s;
}

// Sparse clicks of random strength: grit, gravel, crackling grass.
Samples Impulses(uint32_t seed, int n, float chance) {
  Noise noise(seed);
  Samples s(static_cast<size_t>(n), 0.0f);
  for (float& x : s) {
    if (noise.Uniform() < chance) x = noise.Next();
  }
  return s;
}

// Runs a filter over a loop twice and keeps the second pass, so that the
// filter's state at the end of the loop is the state it starts with: the
// loop joins without a click.
Samples Circular(const Samples& in, const std::function<float(float)>& filter) {
  Samples out(in.size());
  for (int pass = 0; pass < 2; ++pass) {
    for (size_t i = 0; i < in.size(); ++i) {
      float y = filter(in[i]);
      if (pass == 1) out[i] = y;
    }
  }
  return out;
}

Samples Add(Samples a, const Samples& b, float gain) {
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) a[i] += gain * b[i];
  return a;
}

// A slow swell: 1 - depth + depth x sin^2, `cycles` times over the loop.
Samples Swell(Samples s, int cycles, float depth) {
  for (size_t i = 0; i < s.size(); ++i) {
    float v = std::sin(TWO_PI * 0.5f * static_cast<float>(cycles) * static_cast<float>(i) / static_cast<float>(s.size()));
    s[i] *= 1.0f - depth + depth * v * v;
  }
  return s;
}

// A tyre squeal: a tone whose pitch wavers `wobbleCycles` times per loop by
// `wobbleHz`, with harmonics. The loop holds whole cycles of both, so it
// repeats seamlessly when f0 x loop length is whole.
Samples Squeal(int n, float f0, float wobbleHz, int wobbleCycles, std::vector<float> harmonics) {
  Samples s(static_cast<size_t>(n));
  double period = static_cast<double>(n) / SYNTH_RATE;
  for (int i = 0; i < n; ++i) {
    double t = static_cast<double>(i) / SYNTH_RATE;
    double phase = 2.0 * M_PI * f0 * t -
                   wobbleHz * period / wobbleCycles * std::cos(2.0 * M_PI * wobbleCycles * t / period);
    float x = 0;
    for (size_t k = 0; k < harmonics.size(); ++k) x += harmonics[k] * static_cast<float>(std::sin(phase * (k + 1)));
    s[static_cast<size_t>(i)] = x;
  }
  return s;
}

// A reedy tone (odd harmonics falling as 1/k, as a horn's membrane gives).
float Reed(double phase, int top) {
  float x = 0;
  for (int k = 1; k <= top; k += 2) x += static_cast<float>(std::sin(phase * k)) / static_cast<float>(k);
  return x;
}

Samples Band(const Samples& in, float hz, float q) {
  BandPass filter(hz, q);
  return Circular(in, [&](float x) { return filter.Run(x); });
}

Samples Low(const Samples& in, float hz) {
  LowPass filter(hz);
  return Circular(in, [&](float x) { return filter.Run(x); });
}

// ---- Car loops ------------------------------------------------------------------

Samples SkidHeavyMajor() {
  Samples s = Squeal(HALF_SECOND, 780, 30, 3, {1.0f, 0.45f, 0.2f, 0.08f});
  s = Add(s, Band(NoiseLoop(11, HALF_SECOND), 1600, 2), 0.8f);
  return Normalised(s, 0.55f);
}

Samples SkidHeavyMinor() {
  Samples s = Squeal(HALF_SECOND, 940, 18, 4, {1.0f, 0.3f, 0.1f});
  s = Add(s, Band(NoiseLoop(12, HALF_SECOND), 1800, 2), 0.7f);
  return Normalised(s, 0.45f);
}

Samples SkidHeavyPre() {
  Samples s = Swell(Squeal(HALF_SECOND, 620, 10, 2, {0.35f, 0.1f}), 6, 0.6f);
  s = Add(s, Band(NoiseLoop(13, HALF_SECOND), 1200, 1.5f), 1.5f);
  return Normalised(s, 0.4f);
}

Samples SkidLight() {
  Samples s = Squeal(HALF_SECOND, 1220, 20, 5, {0.3f});
  s = Add(s, Band(NoiseLoop(14, HALF_SECOND), 2500, 1), 1.2f);
  return Normalised(s, 0.35f);
}

Samples SkidGrass() {
  Samples s = Low(NoiseLoop(15, HALF_SECOND), 350);
  s = Add(s, Band(Impulses(16, HALF_SECOND, 0.002f), 2200, 3), 6.0f);
  return Normalised(s, 0.5f);
}

Samples SkidDirt() {
  Samples grains = Impulses(17, HALF_SECOND, 0.01f);
  Samples s = Add(Band(grains, 900, 1.2f), Band(grains, 2800, 2), 0.7f);
  s = Add(s, Low(NoiseLoop(18, HALF_SECOND), 200), 0.6f);
  return Normalised(s, 0.55f);
}

Samples SkidSand() {
  Samples noise = NoiseLoop(19, HALF_SECOND);
  Samples s = Add(Band(noise, 2000, 0.8f), Low(noise, 300), 0.5f);
  return Normalised(s, 0.45f);
}

Samples Road() {
  Samples rumble = Low(Low(NoiseLoop(20, HALF_SECOND), 120), 120);
  Samples s = Add(rumble, Band(NoiseLoop(21, HALF_SECOND), 60, 4), 0.3f);
  return Normalised(s, 0.5f);
}

Samples ScrapeHard() {
  Samples noise = Add(NoiseLoop(22, HALF_SECOND), Impulses(23, HALF_SECOND, 0.003f), 4.0f);
  Samples s = Add(Add(Band(noise, 1900, 12), Band(noise, 3300, 15), 0.8f), Band(noise, 5200, 10), 0.6f);
  return Normalised(Swell(s, 7, 0.5f), 0.5f);
}

Samples ScrapeSoft() {
  Samples s = Swell(Low(NoiseLoop(24, HALF_SECOND), 500), 4, 0.5f);
  return Normalised(s, 0.5f);
}

Samples Wind() {
  Samples noise = NoiseLoop(25, SECOND);
  Samples s = Add(Band(noise, 450, 0.7f), Low(noise, 200), 0.5f);
  return Normalised(Swell(s, 1, 0.3f), 0.5f);
}

Samples WindExternal() {
  Samples s = Low(Low(NoiseLoop(26, SECOND), 300), 300);
  return Normalised(Swell(s, 1, 0.3f), 0.5f);
}

// Two reedy tones a third or so apart, as twin horns are tuned; both hold
// whole cycles in the half-second loop (even frequencies).
Samples Horn(float low, float high) {
  Samples s(HALF_SECOND);
  for (int i = 0; i < HALF_SECOND; ++i) {
    double t = static_cast<double>(i) / SYNTH_RATE;
    s[static_cast<size_t>(i)] = Reed(2.0 * M_PI * low * t, 9) + 0.8f * Reed(2.0 * M_PI * high * t, 9);
  }
  return Normalised(Low(s, 2500), 0.45f);
}

Samples DumpValve() {
  Samples noise = NoiseLoop(27, HALF_SECOND);
  Samples low = Low(noise, 1500);
  Samples high = Add(noise, low, -1.0f);
  Samples s = Band(high, 4000, 0.7f);
  return Normalised(Swell(s, 15, 0.5f), 0.45f);
}

// ---- Effects ----------------------------------------------------------------------

Samples Silence(float seconds) { return Samples(static_cast<size_t>(seconds * SYNTH_RATE), 0.0f); }

// A struck note: partials with their strengths, from `start` s.
void AddNote(Samples& s, float start, float hz, float attack, float decay, std::vector<float> partials) {
  for (size_t i = 0; i < s.size(); ++i) {
    float t = Seconds(static_cast<int>(i)) - start;
    if (t < 0) continue;
    float env = Envelope(t, attack, decay);
    for (size_t k = 0; k < partials.size(); ++k) {
      s[i] += env * partials[k] * std::sin(TWO_PI * hz * static_cast<float>(k + 1) * t);
    }
  }
}

// A steady tone between two times with 3 ms ramps, so it starts and stops
// without a click.
void AddBuzz(Samples& s, float from, float to, float hz, int top) {
  const float ramp = 0.003f;
  for (size_t i = 0; i < s.size(); ++i) {
    float t = Seconds(static_cast<int>(i));
    if (t < from || t > to) continue;
    float gain = std::min(1.0f, std::min(t - from, to - t) / ramp);
    s[i] += gain * Reed(TWO_PI * hz * (t - from), top);
  }
}

Samples ButtonClick() {
  Samples s = Silence(0.015f);
  AddNote(s, 0, 2400, 0.0005f, 0.003f, {1.0f});
  return Normalised(s, 0.6f);
}

Samples Message() {
  Samples s = Silence(0.35f);
  AddNote(s, 0, 1318.5f, 0.004f, 0.06f, {1.0f, 0.3f});
  AddNote(s, 0.09f, 1760, 0.004f, 0.1f, {1.0f, 0.3f});
  return Normalised(s, 0.5f);
}

Samples SysMessage() {
  Samples s = Silence(0.15f);
  AddNote(s, 0, 1046.5f, 0.003f, 0.05f, {1.0f, 0.15f});
  return Normalised(s, 0.4f);
}

// A short buzz and a gap: played twice (repeat count 2) it is a double
// buzz.
Samples InvalidKey() {
  Samples s = Silence(0.1f);
  AddBuzz(s, 0, 0.06f, 180, 9);
  return Normalised(s, 0.45f);
}

Samples Error() {
  Samples s = Silence(0.3f);
  AddBuzz(s, 0, 0.12f, 660, 5);
  AddBuzz(s, 0.13f, 0.3f, 440, 5);
  return Normalised(s, 0.5f);
}

// Interleaves two sides, fading the last 0.15 s out so that a sound whose
// notes still ring stops without a click.
Samples StereoFadedOut(const Samples& left, const Samples& right) {
  Samples s(left.size() * 2);
  size_t fade = static_cast<size_t>(0.15f * SYNTH_RATE);
  for (size_t i = 0; i < left.size(); ++i) {
    size_t rest = left.size() - i;
    float g = rest < fade ? static_cast<float>(rest - 1) / static_cast<float>(fade) : 1.0f;
    s[2 * i] = left[i] * g;
    s[2 * i + 1] = right[i] * g;
  }
  return s;
}

// A stereo fanfare: a rising arpeggio of brassy notes spread across the
// field, the top note held in the middle.
Samples WinRace() {
  const float notes[4] = {523.25f, 659.26f, 783.99f, 1046.5f};
  const float pans[4] = {-0.5f, -0.15f, 0.15f, 0};
  const float length = 1.5f;
  Samples left = Silence(length), right = Silence(length);
  for (int n = 0; n < 4; ++n) {
    Samples note = Silence(length);
    AddNote(note, 0.15f * static_cast<float>(n), notes[n], 0.02f, n == 3 ? 0.6f : 0.25f,
            {1.0f, 0.5f, 0.33f, 0.25f, 0.2f, 0.16f});
    left = Add(left, note, 0.5f * (1 - pans[n]));
    right = Add(right, note, 0.5f * (1 + pans[n]));
  }
  return Normalised(StereoFadedOut(left, right), 0.6f);
}

// A bell with the uneven partials of a struck bar, a little apart on the
// two sides for width.
Samples FinishRace() {
  const float length = 1.2f;
  Samples left = Silence(length), right = Silence(length);
  const float ratios[4] = {1.0f, 2.76f, 5.40f, 8.93f};
  const float decays[4] = {0.6f, 0.3f, 0.15f, 0.08f};
  for (int k = 0; k < 4; ++k) {
    AddNote(left, 0, 880 * ratios[k], 0.002f, decays[k], {1.0f / static_cast<float>(k + 1)});
    AddNote(right, 0, 882 * ratios[k], 0.002f, decays[k], {1.0f / static_cast<float>(k + 1)});
  }
  return Normalised(StereoFadedOut(left, right), 0.55f);
}

struct SampleRecipe {
  int flags;
  int repeatCount;
  Samples (*build)();
};

Samples Horn1() { return Horn(404, 504); }
Samples Horn2() { return Horn(350, 440); }
Samples Horn3() { return Horn(300, 378); }
Samples Horn4() { return Horn(520, 656); }
Samples Horn5() { return Horn(440, 554); }

// By sample number. Wind and rolling noise turn at their ends; the rest
// loop forward (their loops join seamlessly) or play once.
const SampleRecipe RECIPES[SOUND_SAMPLE_COUNT] = {
    {0, 1, SkidHeavyMajor}, {0, 1, SkidHeavyMinor}, {0, 1, SkidHeavyPre}, {0, 1, SkidLight},
    {0, 1, SkidGrass},      {0, 1, SkidDirt},       {0, 1, SkidSand},     {2, 1, Road},
    {0, 1, ScrapeHard},     {0, 1, ScrapeSoft},     {2, 1, Wind},         {0, 1, ButtonClick},
    {0, 1, Message},        {0, 1, SysMessage},     {0, 2, InvalidKey},   {0, 1, Error},
    {1, 1, WinRace},        {1, 1, FinishRace},     {0, 1, Horn1},        {0, 1, Horn2},
    {0, 1, Horn3},          {0, 1, Horn4},          {0, 1, Horn5},        {2, 1, DumpValve},
    {2, 1, WindExternal},
};

}  // namespace

SampleSound BuildSampleSound(int number) {
  SampleSound sound;
  if (number < 0 || number >= SOUND_SAMPLE_COUNT) return sound;
  const SampleRecipe& recipe = RECIPES[number];
  sound.flags = recipe.flags;
  sound.repeatCount = recipe.repeatCount;
  Samples s = recipe.build();
  sound.values.reserve(s.size());
  for (float x : s) sound.values.push_back(ToPcm16(x));
  return sound;
}

bool WriteRawFile(const std::string& path, const std::vector<int16_t>& values) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return false;
  std::vector<uint8_t> bytes;
  bytes.reserve(values.size() * 2);
  for (int16_t v : values) {
    uint16_t u = static_cast<uint16_t>(v);
    bytes.push_back(static_cast<uint8_t>(u & 0xFF));
    bytes.push_back(static_cast<uint8_t>(u >> 8));
  }
  bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return fclose(f) == 0 && ok;
}

bool WriteSampleSounds(const std::string& dataDir, std::string& error) {
  DataFile settings;
  std::string settingsPath = dataDir + "/misc/wave.inf";
  if (!settings.Create(nullptr, settingsPath.c_str(), "KWWINF", 0, 247)) {
    error = "cannot write " + settingsPath;
    return false;
  }
  settings.WriteInt(SOUND_SAMPLE_COUNT);
  for (int i = 0; i < SOUND_SAMPLE_COUNT; ++i) {
    SampleSound sound = BuildSampleSound(i);
    std::string path = dataDir + "/snd/" + SoundSampleNames[i] + ".raw";
    if (!WriteRawFile(path, sound.values)) {
      error = "cannot write " + path;
      return false;
    }
    settings.WriteShort(sound.flags);
    settings.WriteShort(sound.repeatCount);
  }
  if (!settings.Close()) {
    error = "cannot write " + settingsPath;
    return false;
  }
  return true;
}

}  // namespace qov::content
