#include "sound/effects.h"

#include "sound/output.h"
#include "sound/samples.h"
#include "ui/message_lines.h"

namespace qov {

SoundVoice EffectVoices[EFFECT_VOICE_COUNT];
int ActiveEffectCount = 0;

namespace {

constinit EffectPlayer effectPlayer = StartEffectVoice;

int Channels(const SoundSample& sample) { return (sample.flags & SAMPLE_STEREO) ? 2 : 1; }

// The end of a forward pass: a forward-backward sample turns on its last
// frame (heard twice, as the turn of the original sound does); any other
// sample uses up one repeat and starts again. Returns 1 when the voice ends.
int EndForwardPass(SoundVoice& voice, int32_t length, int channels) {
  if (voice.sample->flags & SAMPLE_FORWARD_BACKWARD) {
    voice.samplePosition = length - channels;
    voice.direction = 1;
    return 0;
  }
  if (--voice.repeatsLeft <= 0) return 1;
  voice.samplePosition = 0;
  return 0;
}

// True when the ring position lies between the play position and the end
// of this frame's mixing; anything else was left behind (a frame longer than
// 0.2 s, or the output paused and resumed at 0) and would otherwise be mixed
// round the whole ring.
bool InMixWindow(int ringPosition, int start) {
  int play = (start - EFFECT_LEAD_FRAMES + OUTPUT_RING_FRAMES) % OUTPUT_RING_FRAMES;
  int ahead = (ringPosition - play + OUTPUT_RING_FRAMES) % OUTPUT_RING_FRAMES;
  return ahead <= 2 * EFFECT_LEAD_FRAMES;
}

}  // namespace

void UseEffectPlayer(EffectPlayer player) { effectPlayer = player; }

void PlaySound(int sample, float left, float right) { effectPlayer(sample, left, right); }

void StartEffectVoice(int sample, float left, float right) {
  if (SoundOutputStopped) return;
  if (ActiveEffectCount >= EFFECT_VOICE_COUNT) return;
  if (sample < 0 || sample >= SOUND_SAMPLE_COUNT) return;
  if (sample == SAMPLE_SYS_MESSAGE && MessageFilterMode == 2) return;
  SoundSample& s = SoundSamples[sample];
  SoundVoice& voice = EffectVoices[ActiveEffectCount];
  voice.left = left;
  voice.right = right;
  voice.ringPosition = -1;
  voice.samplePosition = 0;
  voice.sample = &s;
  voice.direction = 0;
  voice.repeatsLeft = s.repeatCount;
  if (s.flags & SAMPLE_STEREO) s.length &= ~1;
  ++ActiveEffectCount;
}

int MixVoice(int start, SoundVoice& voice) {
  SoundSample* sample = voice.sample;
  if (!sample || !sample->data) return 1;
  int channels = Channels(*sample);
  // Whole frames only: a stereo sample steps two values at a time, so an odd
  // value at its end would be read as half a frame.
  int32_t length = sample->length & ~(channels - 1);
  if (length < channels) return 1;
  const int16_t* data = sample->data;

  int end = (start + EFFECT_LEAD_FRAMES) % OUTPUT_RING_FRAMES;
  if (voice.ringPosition < 0 || voice.ringPosition >= OUTPUT_RING_FRAMES || !InMixWindow(voice.ringPosition, start)) {
    voice.ringPosition = start;
  }
  while (voice.ringPosition != end) {
    // Past the end of the data: the end of a forward pass, or a sample that
    // was reloaded shorter under a playing voice.
    if (voice.samplePosition > length - channels || voice.samplePosition < 0) {
      if (voice.direction == 1) {
        voice.samplePosition = length - channels;
      } else if (EndForwardPass(voice, length, channels)) {
        return 1;
      }
    }
    int16_t* frame = &OutputRing[voice.ringPosition * 2];
    int32_t at = voice.samplePosition;
    frame[0] = AddSaturated(frame[0], ScaledSample(data[at], voice.left));
    frame[1] = AddSaturated(frame[1], ScaledSample(data[at + channels - 1], voice.right));
    if (voice.direction == 1) {
      if (at <= 0) return 1;
      voice.samplePosition = at - channels;
    } else {
      voice.samplePosition = at + channels;
      if (voice.samplePosition > length - channels && EndForwardPass(voice, length, channels)) return 1;
    }
    voice.ringPosition = voice.ringPosition + 1 == OUTPUT_RING_FRAMES ? 0 : voice.ringPosition + 1;
  }
  return 0;
}

void MixEffects() {
  int play = GetPlayPosition();
  if (play < 0) return;
  int start = (play + EFFECT_LEAD_FRAMES) % OUTPUT_RING_FRAMES;
  int i = 0;
  while (i < ActiveEffectCount) {
    if (MixVoice(start, EffectVoices[i])) {
      // The last voice fills the hole and is mixed in the same pass.
      --ActiveEffectCount;
      EffectVoices[i] = EffectVoices[ActiveEffectCount];
    } else {
      ++i;
    }
  }
}

}  // namespace qov
