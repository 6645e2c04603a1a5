// The music of the sample data: two short original tunes rendered here and
// encoded as Ogg Vorbis with libvorbisenc ("entry", the tune of the entry
// screen, and a radio track), and the radio list data\ogg\radio.rad that
// puts them on the stations.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace qov::content {

// Encodes interleaved float samples (-1..1, `channels` per frame) as an Ogg
// Vorbis file at the given quality (-0.1 .. 1.0), with "KEY=value" user
// comments. The same input always gives the same bytes.
std::vector<uint8_t> EncodeOggVorbis(const std::vector<float>& samples, int channels, int rate, float quality,
                                     const std::vector<std::string>& comments, int serial);

// The tunes as stereo samples at 44100 Hz: 0 "entry", 1 the radio track.
std::vector<float> RenderTune(int tune);
extern const char* const TUNE_NAMES[2];

// Writes data\ogg\<name>.ogg for both tunes and data\ogg\radio.rad.
bool WriteSampleMusic(const std::string& dataDir, std::string& error);

}  // namespace qov::content
