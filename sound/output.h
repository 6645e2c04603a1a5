// The sound output: one looping ring of stereo 16-bit frames at 44100 Hz,
// played over and over by the device. The mixer reads the play position
// every frame and writes just ahead of it: music about a ring length ahead,
// effects and cars 0.1 to 0.2 s ahead. There is no sound thread.
#pragma once
#include <cstdint>

namespace qov {

class AudioSink;

constexpr int OUTPUT_RING_FRAMES = 92160;  // 2.09 s
constexpr int OUTPUT_RATE = 44100;         // frames per second

// Frame i is OutputRing[2 i] (left) and OutputRing[2 i + 1] (right).
extern int16_t OutputRing[OUTPUT_RING_FRAMES * 2];

// 1 while nothing plays (at start-up, after a pause, when no device opened);
// every sound function then returns at once.
extern int SoundOutputStopped;
extern int SoundDeviceOpen;

// Opens the device and clears the ring; 0 with "Error initialising : SOUND"
// on the message lines when no device opens.
int OpenSoundOutput();
// Starts the ring playing from frame 0; 0 when it does not start (or already
// plays), leaving the stopped flag as it was.
int ResumeSoundOutput();
// Stops playing; the play position starts again at 0 on resume. Effect
// voices stay where they are.
int PauseSoundOutput();
void CloseSoundOutput();
// Close, open and, when that worked, resume (the restore-sound key).
void ReopenSoundOutput();

// The frame being played, 0..92159; -1 when stopped or unknown.
int GetPlayPosition();
void ClearOutputRing();

// Adds to a ring value with saturation at -32767..32767 (never -32768, so
// a value and its negation always fit).
inline int16_t AddSaturated(int16_t value, int add) {
  int sum = value + add;
  if (sum > 32767) sum = 32767;
  if (sum < -32767) sum = -32767;
  return static_cast<int16_t>(sum);
}
// round(value x volume), bounded first so that no volume can overflow the
// rounding; NaN gives 0.
int ScaledSample(float value, float volume);

// The device the ring plays into from the next open on: SDL's (null, as
// start-up leaves it), or another sink, as the off-line listener and the
// sound tests use to play into a sink whose position they move themselves.
void UseAudioSink(AudioSink* sink);

}  // namespace qov
