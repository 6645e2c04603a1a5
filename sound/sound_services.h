// Services of sound and music that start-up, the main loop and the main
// window call.
#pragma once

namespace qov {

// Sample numbers of the interface sounds.
// (13 and 15, the system message and error sounds, are named with the
// message lines.)
enum { SAMPLE_BUTTON_CLICK = 11, SAMPLE_CHAT = 12, SAMPLE_INVALID_KEY = 14 };

int InitSound();
int LoadSounds();
void ShutdownSound();
// The mixer's share of the frame: fills the output 0.1 s ahead.
void MixSoundFrame();
// Starts a sound effect; ignored while the output is stopped.
void PlaySound(int sample, float left, float right);
void SyncMusicPosition();

// Tests watch the sounds asked for and the frames mixed.
using PlaySoundObserver = void (*)(int sample, float left, float right);
void SetPlaySoundObserverForTesting(PlaySoundObserver observer);
using MixObserver = void (*)();
void SetMixObserverForTesting(MixObserver observer);

}  // namespace qov
