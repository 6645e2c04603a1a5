// The 25 sound samples of the sample data, synthesised here: the car loops
// (tyres on each surface, scrapes, wind, horns, dump valve) and the effects
// (click, message sounds, refusal, error, finish sounds), written as 16-bit
// PCM files data\snd\<name>.raw with their settings file data\misc\wave.inf.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace qov::content {

struct SampleSound {
  int flags = 0;        // 1 stereo, 2 forward-backward
  int repeatCount = 1;
  std::vector<int16_t> values;  // left and right interleaved when stereo
};

// Sample number 0..24.
SampleSound BuildSampleSound(int number);

// Writes data\snd\*.raw and data\misc\wave.inf under `dataDir`.
bool WriteSampleSounds(const std::string& dataDir, std::string& error);

// Writes a headerless 16-bit little-endian file.
bool WriteRawFile(const std::string& path, const std::vector<int16_t>& values);

}  // namespace qov::content
