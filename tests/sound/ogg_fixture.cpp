/*
 * Makes test signals, encodes them as Ogg Vorbis, and works out the 16-bit stereo values a player
 * should produce from such a file. ReferenceDecode runs the bytes through libogg and libvorbis in
 * one go, with no streaming window, and ExpectedRing then applies the volume, the mix to two
 * speakers and the rounding. Samples are interleaved floats throughout, one value per channel in
 * each frame.
 */
#include "tests/sound/ogg_fixture.h"

#include <ogg/ogg.h>
#include <vorbis/codec.h>

#include <cmath>
#include <cstring>

#include "core/rounding.h"
#include "tools/content/music.h"

namespace qov::testing {

// Each channel gets its own pitch, 220 Hz for channel 0 and 477 Hz for channel 1, so swapped or
// wrongly mixed channels show up in a comparison.
std::vector<float> Tones(int channels, float seconds, float level) {
  size_t frames = static_cast<size_t>(seconds * 44100);
  std::vector<float> out(frames * static_cast<size_t>(channels));
  for (size_t f = 0; f < frames; ++f) {
    for (int c = 0; c < channels; ++c) {
      double hz = 220.0 * (c + 1) + 37.0 * c;
      out[f * static_cast<size_t>(channels) + static_cast<size_t>(c)] =
          level * static_cast<float>(std::sin(2 * M_PI * hz * static_cast<double>(f) / 44100.0));
    }
  }
  return out;
}

// The generator wraps modulo 2^32 and its state is read as signed, giving values between about
// -0.8 and 0.8. The same seed gives the same signal.
std::vector<float> NoiseSignal(int channels, float seconds, uint32_t seed) {
  size_t n = static_cast<size_t>(seconds * 44100) * static_cast<size_t>(channels);
  std::vector<float> out(n);
  for (float& x : out) {
    seed = seed * 1664525u + 1013904223u;
    x = 0.8f * static_cast<float>(static_cast<int32_t>(seed)) / 2147483648.0f;
  }
  return out;
}

// The samples are not resampled: 2205 frames made for 0.05 s at 44100 last 0.2 s when rate is
// 11025.
std::vector<uint8_t> EncodeFixture(const std::vector<float>& samples, int channels, float quality,
                                   const std::vector<std::string>& comments, int rate) {
  return content::EncodeOggVorbis(samples, channels, rate, quality, comments, 1234);
}

// libvorbisenc itself leaks a block of its set-up for files of more than
// two channels; the leak is the library's, not the player's.
extern "C" const char* __lsan_default_suppressions() { return "leak:vorbis_encode_setup_init\n"; }

DecodedFile ReferenceDecode(const std::vector<uint8_t>& file) {
  DecodedFile out;
  ogg_sync_state sync;
  ogg_sync_init(&sync);
  char* buffer = ogg_sync_buffer(&sync, static_cast<long>(file.size()));
  memcpy(buffer, file.data(), file.size());
  ogg_sync_wrote(&sync, static_cast<long>(file.size()));
  ogg_stream_state stream;
  vorbis_info info;
  vorbis_comment comment;
  vorbis_info_init(&info);
  vorbis_comment_init(&comment);
  vorbis_dsp_state dsp;
  vorbis_block block;
  bool started = false, decoding = false;
  int headers = 0;
  ogg_page page;
  bool ended = false;
  // An incomplete last page is not returned, so a truncated file decodes up to its last whole
  // page.
  while (!ended && ogg_sync_pageout(&sync, &page) == 1) {
    if (!started) {
      ogg_stream_init(&stream, ogg_page_serialno(&page));
      started = true;
    }
    ogg_stream_pagein(&stream, &page);
    ogg_packet packet;
    int result;
    while ((result = ogg_stream_packetout(&stream, &packet)) != 0) {
      // A negative result marks a gap in the data; the packets after it can still be read.
      if (result < 0) continue;
      if (headers < 3) {
        if (vorbis_synthesis_headerin(&info, &comment, &packet) < 0) break;
        if (++headers == 3) {
          vorbis_synthesis_init(&dsp, &info);
          vorbis_block_init(&dsp, &block);
          decoding = true;
          out.channels = info.channels;
        }
        continue;
      }
      if (vorbis_synthesis(&block, &packet) == 0) vorbis_synthesis_blockin(&dsp, &block);
      float** pcm;
      int n;
      while ((n = vorbis_synthesis_pcmout(&dsp, &pcm)) > 0) {
        for (int f = 0; f < n; ++f) {
          for (int c = 0; c < info.channels; ++c) out.samples.push_back(pcm[c][f]);
        }
        // Without marking the frames as consumed, pcmout would report them again and this loop
        // would not end.
        vorbis_synthesis_read(&dsp, n);
      }
    }
    if (ogg_page_eos(&page)) ended = true;
  }
  if (decoding) {
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
  }
  if (started) ogg_stream_clear(&stream);
  vorbis_comment_clear(&comment);
  // The decoder state refers to the info, so the info is cleared after it.
  vorbis_info_clear(&info);
  ogg_sync_clear(&sync);
  return out;
}

namespace {
// Clamps before the cast, since a float outside the int16_t range has no defined conversion: 39320
// becomes 32767.
int16_t Ring(float x) {
  if (x >= 32767) return 32767;
  if (x <= -32768) return -32768;
  return static_cast<int16_t>(Rounded(x));
}
}  // namespace

std::vector<int16_t> ExpectedRing(const DecodedFile& d, float volume) {
  std::vector<int16_t> out;
  // A file whose three headers were not all read has no channel count to divide by.
  if (d.channels == 0) return out;
  float scale = volume * 32767.0f;
  size_t frames = d.samples.size() / static_cast<size_t>(d.channels);
  const float h = 0.70710678f;
  for (size_t f = 0; f < frames; ++f) {
    const float* s = &d.samples[f * static_cast<size_t>(d.channels)];
    float l = 0, r = 0;
    if (d.channels == 1) {
      l = r = s[0];
    } else if (d.channels == 2) {
      l = s[0];
      r = s[1];
    } else if (d.channels == 6) {
      // Front left, centre, front right, rear left, rear right, LFE: the
      // centre at -3 dB on both sides, the rears on their side, no LFE,
      // each side scaled back to full scale by 1 + 2h.
      l = (s[0] + h * s[1] + h * s[3]) / (1 + 2 * h);
      // With every channel at 1 the sum is 1 + 2h, about 2.414, and the division brings it back to
      // 1.
      r = (s[2] + h * s[1] + h * s[4]) / (1 + 2 * h);
    }
    out.push_back(Ring(scale * l));
    out.push_back(Ring(scale * r));
  }
  return out;
}

}  // namespace qov::testing
