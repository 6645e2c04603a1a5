// The sound output of the sound fuzz targets: a fake device, opened once
// per process, whose position moves only when a target advances it.
#pragma once
#include "platform/audio.h"
#include "sound/sound_services.h"

namespace qov::fuzz {

inline FakeAudioSink& SoundOutput() {
  static FakeAudioSink sink;
  static bool started = false;
  if (!started) {
    started = true;
    UseAudioSink(&sink);
    InitSound();
  }
  return sink;
}

}  // namespace qov::fuzz
