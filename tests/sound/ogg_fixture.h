// Ogg Vorbis fixtures for the music tests: files made with the content
// builder's encoder, a plain decode of a whole file for comparison, and a
// player that drains the ring as the fake device plays it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace qov::testing {

class FakeAudioSinkDriver;

// Interleaved test signal: a different sine per channel, `seconds` long.
std::vector<float> Tones(int channels, float seconds, float level);
// White noise (poorly compressible, for large files).
std::vector<float> NoiseSignal(int channels, float seconds, uint32_t seed);
// 44100 Hz unless said; the ring plays every file at 44100 Hz.
std::vector<uint8_t> EncodeFixture(const std::vector<float>& samples, int channels, float quality,
                                   const std::vector<std::string>& comments = {}, int rate = 44100);

// Every channel of every packet a plain libvorbis loop gets from the whole
// file (channel-major per frame: frame f channel c at f * channels + c).
struct DecodedFile {
  int channels = 0;
  std::vector<float> samples;
};
DecodedFile ReferenceDecode(const std::vector<uint8_t>& file);

// The stereo ring frames a decoded file should give at `volume`, with the
// two-speaker mix written out for 1, 2 and 6 channels.
std::vector<int16_t> ExpectedRing(const DecodedFile& decoded, float volume);

}  // namespace qov::testing
