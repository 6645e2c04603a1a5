// Effect voices: the short sounds every part of the program starts with
// PlaySound (clicks, message sounds, refusals, finish sounds). At most 8 play
// at once, kept packed at the front of the voice array; each frame every one
// is mixed from where it stopped to 0.2 s past the play position.
#pragma once
#include <cstdint>

namespace qov {

struct SoundSample;

constexpr int EFFECT_VOICE_COUNT = 8;
// 4410 frames (0.1 s): a new effect starts this far past the play position,
// and each frame the effects are mixed this much further again.
constexpr int EFFECT_LEAD_FRAMES = 4410;

// One playing sample. The same record serves the car voices, which alone use
// the level, the rate and the table position.
struct SoundVoice {
  int32_t direction = 0;       // 0 forward, 1 backward
  int32_t repeatsLeft = 0;
  int32_t ringPosition = -1;   // next ring frame to mix, -1 not yet placed
  float level = 0;             // last level (car voices)
  float left = 0, right = 0;   // volumes
  float rate = 0;              // car noise voices: table steps per frame
  float tablePosition = 0;     // car noise voices: position in the noise table
  int32_t samplePosition = 0;  // index into the sample's 16-bit values
  SoundSample* sample = nullptr;
  float smoothed = 0;          // car noise voices: the low-pass output of the last frame
};

extern SoundVoice EffectVoices[EFFECT_VOICE_COUNT];
extern int ActiveEffectCount;

// Starts sample 0..24 at the given volumes through the effect player in
// place (StartEffectVoice unless another is put in place, as tests do to
// hear which sounds are asked for).
void PlaySound(int sample, float left, float right);
using EffectPlayer = void (*)(int sample, float left, float right);
void UseEffectPlayer(EffectPlayer player);
// The mixer's player: a voice for the sample, except while the output is
// stopped, when 8 effects play, and for the system message sound while
// message lines are filtered completely.
void StartEffectVoice(int sample, float left, float right);

// Adds one voice to the ring from its ring position up to
// start + EFFECT_LEAD_FRAMES (a voice not yet placed, or one left behind the
// play position by a long frame or a pause, starts at `start`). Returns 1
// when the voice has ended.
int MixVoice(int start, SoundVoice& voice);
// Every active effect, up to 0.2 s past the play position.
void MixEffects();

}  // namespace qov
