// The 25 sound samples: headerless 16-bit little-endian PCM files
// data\snd\<name>.raw at 44100 Hz, and their settings file
// data\misc\wave.inf (stereo and forward-backward flags, repeat counts).
#pragma once
#include <cstdint>

#include "core/sample_numbers.h"

namespace qov {

class DataFile;

constexpr int SAMPLE_STEREO = 1;            // the values interleave left and right
constexpr int SAMPLE_FORWARD_BACKWARD = 2;  // played forward, then backward
constexpr int SOUND_SETTINGS_VERSION = 247;

struct SoundSample {
  uint16_t flags = 0;          // SAMPLE_STEREO, SAMPLE_FORWARD_BACKWARD
  int16_t repeatCount = 1;     // times an effect plays forward
  int32_t length = 0;          // 16-bit values (two per frame when stereo)
  int16_t* data = nullptr;     // null when not loaded
};

extern SoundSample SoundSamples[SOUND_SAMPLE_COUNT];

// Reads a whole .raw file; a missing file or one of odd length leaves the
// sample empty, without a message. Returns 1 when data was loaded.
int LoadSample(SoundSample& sample, const char* path);
// Reads wave.inf into the table; a file that does not open, or ends before
// its entries, leaves the table as it is. Returns 1 when read.
int LoadSoundSettings(const char* path);
// The entries of an opened wave.inf (after its header): samples beyond the
// file's count get flags 0 and repeat count 1; entries beyond the 25th are
// not read. False, with the table untouched, when the file is short.
bool ReadSoundSettings(DataFile& file, SoundSample table[SOUND_SAMPLE_COUNT]);
// Every .raw file, then wave.inf.
int LoadSounds();
// Frees the data of every sample (the settings stay).
void FreeSounds();

}  // namespace qov
