// The sound subsystem's start, frame and end.
#include <cmath>

#include "core/config.h"
#include "sound/music.h"
#include "sound/samples.h"
#include "sound/sound_services.h"

namespace qov {

float EffectsVolume = 1.0f;

namespace {
constinit FrameMixer frameMixer = MixMusicAndEffects;
}  // namespace

void UseFrameMixer(FrameMixer mixer) { frameMixer = mixer; }

int InitSound() {
  AllocateMusicWindow();
  if (OpenSoundOutput()) ResumeSoundOutput();
  return 1;
}

void ShutdownSound() {
  // Once this returns, SoundOutputStopped is 1, so a later MixMusicAndEffects returns before it
  // touches the freed samples or window.
  CloseSoundOutput();
  FreeSounds();
  FreeMusicWindow();
}

void MixSoundFrame() { frameMixer(); }

void MixMusicAndEffects() {
  if (SoundOutputStopped) return;
  StreamMusic();
  // Fewer than 8192 of the window's 131072 bytes are then unread; the second pass decodes from the
  // topped-up window.
  if (MusicFileOpen() && MusicBuffer.bytesDecoded < MusicBuffer.fileSize && MusicBuffer.readPos > MUSIC_REFILL_FRAME) {
    FillMusicBuffer();
    StreamMusic();
  }
  MixEffects();
}

// Setting 0 is quiet, not silent: 1.15^0 = 1 gives about 0.061.
void SetEffectsVolume(float v) { EffectsVolume = static_cast<float>(std::pow(1.15, v) * 0.06109855); }

void ApplySoundVolumes() {
  SetMusicVolume(VolMusic);
  SetEffectsVolume(VolCar);
}

}  // namespace qov
