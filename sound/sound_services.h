// Sound and music: the entry points that start-up, the main loop, the
// settings and the rest of the program call. The parts live in their own
// headers: the output ring (output.h), the samples (samples.h), the effect
// voices (effects.h), the music player (music.h) and the radio (radio.h).
// Sound exists only in the game run mode; elsewhere the output stays stopped
// and every function returns at once.
#pragma once

#include "core/sample_numbers.h"
#include "sound/effects.h"
#include "sound/output.h"

namespace qov {

// Allocates the music window and opens and starts the output. A machine
// without an audio device runs silently.
int InitSound();
// Every sample file, then data\misc\wave.inf.
int LoadSounds();
// Closes the output, frees the samples and the music window.
void ShutdownSound();
// The mixer's share of the frame, after presenting, through the frame mixer
// in place (MixMusicAndEffects unless another is put in place, as tests do
// to count the frames mixed).
void MixSoundFrame();
using FrameMixer = void (*)();
void UseFrameMixer(FrameMixer mixer);
// Music into the ring about 2 s ahead, effects 0.1 to 0.2 s ahead of the
// play position.
void MixMusicAndEffects();
// The music write position goes to the play position.
void SyncMusicPosition();

// Volume of the car sounds: pow(1.15, v) x 0.06109855 for the "Vol Car "
// setting v (0..20; 20 is full scale).
extern float EffectsVolume;
void SetEffectsVolume(float v);
void SetMusicVolume(float v);
// Both volumes from the settings; loading the settings calls it.
void ApplySoundVolumes();

}  // namespace qov
