/*
 * Owns the looping ring and steers the sink that plays it through two flags: SoundDeviceOpen, set
 * once the sink has opened, and SoundOutputStopped, clear only while the ring plays. Opening comes
 * before resuming, and the sink is asked for the play position only while it plays; pausing and
 * closing both raise the stopped flag again.
 */
#include "sound/output.h"

#include <cstring>

#include "core/debug_log.h"
#include "core/rounding.h"
#include "graphics/colours.h"
#include "platform/audio.h"
#include "ui/message_lines.h"

namespace qov {

int16_t OutputRing[OUTPUT_RING_FRAMES * 2];
int SoundOutputStopped = 1;
int SoundDeviceOpen = 0;

namespace {

AudioSink* chosenSink = nullptr;

AudioSink& Sink() { return chosenSink ? *chosenSink : SdlAudioSink(); }

void LogDevice() {
  const AudioSink& sink = Sink();
  const char* driver = sink.DriverName();
  if (!driver[0]) return;
  const char* reason = sink.LastError();
  if (reason[0]) {
    WriteDebugLogf("sound output : %s (%s)", driver, reason);
  } else {
    WriteDebugLogf("sound output : %s", driver);
  }
}

}  // namespace

void UseAudioSink(AudioSink* sink) { chosenSink = sink; }

int ScaledSample(float value, float volume) {
  float x = value * volume;
  // Twice full scale already saturates whatever it is added to.
  if (x >= 65534.0f) return 65534;
  if (x <= -65534.0f) return -65534;
  // NaN fails both bounds above, as it fails every ordered comparison, and is caught here as the
  // one value unequal to itself.
  if (!(x == x)) return 0;
  return Rounded(x);
}

void ClearOutputRing() { memset(OutputRing, 0, sizeof OutputRing); }

int OpenSoundOutput() {
  ClearOutputRing();
  if (!Sink().Open(OutputRing, OUTPUT_RING_FRAMES)) {
    const char* reason = Sink().LastError();
    if (reason[0]) WriteDebugLogf("sound output : %s", reason);
    ShowMessage2("Error initialising :", "SOUND", &NamedColours[COLOUR_PASTEL_RED]);
    return 0;
  }
  LogDevice();
  SoundDeviceOpen = 1;
  return 1;
}

int ResumeSoundOutput() {
  if (!SoundOutputStopped) return 0;
  if (!SoundDeviceOpen || !Sink().Start()) return 0;
  SoundOutputStopped = 0;
  return 1;
}

int PauseSoundOutput() {
  // Without a device the sink is not touched, but the stopped flag is set all the same.
  bool reset = SoundDeviceOpen && Sink().Reset();
  SoundOutputStopped = 1;
  return reset ? 1 : 0;
}

void CloseSoundOutput() {
  if (!SoundDeviceOpen) return;
  SoundDeviceOpen = 0;
  if (!SoundOutputStopped) {
    Sink().Reset();
    SoundOutputStopped = 1;
  }
  Sink().Close();
}

void ReopenSoundOutput() {
  CloseSoundOutput();
  if (OpenSoundOutput()) ResumeSoundOutput();
}

int GetPlayPosition() {
  if (SoundOutputStopped) return -1;
  uint64_t frames = 0;
  if (!Sink().Position(&frames)) return -1;
  // A count past the end wraps round the ring: 100000 gives 100000 - 92160 = 7840.
  return static_cast<int>(frames % OUTPUT_RING_FRAMES);
}

}  // namespace qov
