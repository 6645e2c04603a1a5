/*
 * Synthesises two short tunes from note tables, encodes them as Ogg Vorbis and lists them for the
 * radio. Render adds each instrument's notes into one stereo Track, fades and levels the sum, and
 * returns interleaved samples, which EncodeOggVorbis turns into a complete file in memory.
 * WriteSampleMusic runs that path for both tunes and writes the radio list last, so the list is
 * written only once both tunes are on disk. The instruments only add to the Track, so they can
 * overlap freely and their levels matter only relative to each other.
 */
#include "tools/content/music.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/data_file.h"
#include "sound/radio.h"
#include "tools/content/synth.h"

namespace qov::content {

// Indexed by tune number, like RenderTune. The same strings name the .ogg files and the radio
// list's tracks, which keeps the two in step.
const char* const TUNE_NAMES[2] = {"entry", "dqarrin_run"};

// ---- Encoding ------------------------------------------------------------------------

namespace {

// The page only points at memory held by the stream, so its bytes are copied before the next page
// is asked for.
void AppendPage(std::vector<uint8_t>& out, const ogg_page& page) {
  out.insert(out.end(), page.header, page.header + page.header_len);
  out.insert(out.end(), page.body, page.body + page.body_len);
}

}  // namespace

// Takes interleaved samples and returns the whole file, or an empty vector when the encoder
// refuses the settings. Samples left over after the last full frame are dropped.
std::vector<uint8_t> EncodeOggVorbis(const std::vector<float>& samples, int channels, int rate, float quality,
                                     const std::vector<std::string>& comments, int serial) {
  std::vector<uint8_t> out;
  if (channels < 1) return out;
  vorbis_info info;
  vorbis_info_init(&info);
  // The info structure is cleared even after a failed setup, since it was initialised before.
  if (vorbis_encode_init_vbr(&info, channels, rate, quality) != 0) {
    vorbis_info_clear(&info);
    return out;
  }
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  for (const std::string& c : comments) vorbis_comment_add(&comment, c.c_str());
  vorbis_dsp_state dsp;
  vorbis_block block;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  ogg_stream_init(&stream, serial);

  ogg_packet header, commentHeader, codeHeader;
  // A Vorbis stream must open with these three packets in this order: identification, comments,
  // codebooks.
  vorbis_analysis_headerout(&dsp, &comment, &header, &commentHeader, &codeHeader);
  ogg_stream_packetin(&stream, &header);
  ogg_stream_packetin(&stream, &commentHeader);
  ogg_stream_packetin(&stream, &codeHeader);
  ogg_page page;
  // The audio starts on a page of its own, as decoders expect.
  while (ogg_stream_flush(&stream, &page)) AppendPage(out, page);

  const size_t frames = samples.size() / static_cast<size_t>(channels);
  const size_t chunk = 1024;
  bool done = false;
  for (size_t at = 0; !done;) {
    // After the last frame n becomes 0, and that empty pass is what ends the stream. With 2500
    // frames the passes take 1024, 1024, 452 and 0.
    size_t n = std::min(chunk, frames - at);
    if (n == 0) {
      // Writing zero frames tells the encoder that the input is over, so it releases what it still
      // holds and marks the last packet.
      vorbis_analysis_wrote(&dsp, 0);
    } else {
      float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
      for (size_t f = 0; f < n; ++f) {
        // The encoder wants one array for each channel, so the interleaved frames are split here.
        for (int c = 0; c < channels; ++c) buffer[c][f] = samples[(at + f) * static_cast<size_t>(channels) + c];
      }
      vorbis_analysis_wrote(&dsp, static_cast<int>(n));
      at += n;
    }
    // One write may complete no block or several, hence a loop; analysed blocks pass through the
    // bitrate manager before they come out as packets.
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
        ogg_stream_packetin(&stream, &packet);
        while (ogg_stream_pageout(&stream, &page)) {
          AppendPage(out, page);
          if (ogg_page_eos(&page)) done = true;
        }
      }
    }
    // Ends the loop after the empty pass even if no end-of-stream page came out of it; the flush
    // below collects what remains.
    if (n == 0) done = true;
  }
  while (ogg_stream_flush(&stream, &page)) AppendPage(out, page);
  // Torn down in reverse order of setup, because the block refers to the coder state and that
  // state to the info.
  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  return out;
}

// ---- The tunes -----------------------------------------------------------------------

namespace {

// Beats count from the start of the tune, not of the bar: beat 16 opens the fifth bar.
struct Note {
  float beat, length;  // beats
  int midi;
};

// The chord and bass arrays hold eight bars, so `bars` must not exceed 8; entries past it are not
// read.
struct Score {
  float bpm;
  int bars;
  int chords[8][3];  // MIDI notes of each bar's chord
  int bass[8];       // MIDI root of each bar
  bool drivingBass;  // straight eighths, else a syncopated figure
  bool arpeggio;     // a lead arpeggio over the chords
  std::vector<Note> melody;
};

// Entry: a calm A minor theme with a melody over pad, bass and drums.
const Score ENTRY = {
    120, 6,
    {{57, 60, 64}, {53, 57, 60}, {55, 60, 64}, {55, 59, 62}, {53, 57, 60}, {56, 59, 64}},
    {45, 41, 48, 43, 41, 40},
    false, false,
    {{0, 1, 69},    {1, 0.5f, 72},  {1.5f, 0.5f, 71}, {2, 1, 69},       {3, 1, 64},     {4, 1.5f, 65},
     {5.5f, 0.5f, 69}, {6, 1, 72},  {7, 1, 69},       {8, 1, 67},       {9, 0.5f, 72},  {9.5f, 0.5f, 74},
     {10, 1.5f, 76}, {11.5f, 0.5f, 74}, {12, 1, 71},  {13, 1, 74},      {14, 2, 67},    {16, 1, 69},
     {17, 0.5f, 72}, {17.5f, 0.5f, 77}, {18, 1, 76},  {19, 1, 72},      {20, 2, 71},    {22, 2, 68}},
};

// The radio track: a driving E minor piece with an arpeggiated lead.
const Score RUN = {
    136, 8,
    {{52, 55, 59}, {48, 52, 55}, {50, 55, 59}, {50, 54, 57}, {52, 55, 59}, {48, 52, 55}, {50, 54, 57}, {51, 54, 59}},
    {40, 36, 43, 38, 40, 36, 38, 35},
    true, true,
    {{16, 2, 71}, {18, 1, 74}, {19, 1, 72}, {20, 2, 71}, {22, 2, 67}, {24, 1.5f, 69}, {25.5f, 0.5f, 71},
     {26, 2, 74}, {28, 2, 75}, {30, 2, 71}},
};

// Equal temperament around A at MIDI 69: note 57 is twelve semitones lower and gives 220 Hz.
float Frequency(int midi) { return 440.0f * std::pow(2.0f, static_cast<float>(midi - 69) / 12.0f); }

// Both channels have the same length, and Add drops samples past the end, so a note's tail may run
// over. Pan goes from -1 (left) to 1 (right), and the two shares always sum to x: at -0.6 the left
// gets 0.8 of it and the right 0.2.
struct Track {
  std::vector<float> left, right;
  size_t Size() const { return left.size(); }
  void Add(size_t i, float x, float pan) {
    if (i >= left.size()) return;
    left[i] += x * 0.5f * (1 - pan);
    right[i] += x * 0.5f * (1 + pan);
  }
};

size_t At(float seconds) { return static_cast<size_t>(std::max(0.0f, seconds) * SYNTH_RATE); }

// The phase is in whole cycles, not radians; the result climbs from -1 towards 1 in each cycle.
float Saw(double phase) { return static_cast<float>(2.0 * (phase - std::floor(phase)) - 1.0); }

// Two detuned saws through a soft filter, swelling in and dying away.
void Pad(Track& t, float start, float length, int midi, float gain) {
  LowPass filter(1400);
  double f = Frequency(midi);
  // The extra 0.4 s holds the release, which has fallen to about 4% by then, so the cut is hardly
  // heard.
  size_t first = At(start), count = At(length + 0.4f);
  for (size_t i = 0; i < count; ++i) {
    float s = static_cast<float>(i) / SYNTH_RATE;
    double time = s;
    float env = std::min(1.0f, s / 0.15f) * (s < length ? 1.0f : std::exp(-(s - length) / 0.12f));
    // The detuning makes the pair beat slowly: at 220 Hz the saws run at 220.66 and 219.34 Hz,
    // 1.32 beats a second.
    float a = Saw(f * 1.003 * time), b = Saw(f * 0.997 * time);
    float x = filter.Run(0.5f * (a + b)) * env * gain;
    // Together the two calls put 1.12 of x on the left and 0.88 on the right, a slight lean to the
    // left.
    t.Add(first + i, x * 1.2f, -0.6f);
    t.Add(first + i, x * 0.8f, 0.6f);
  }
}

void Bass(Track& t, float start, float length, int midi, float gain) {
  // Two filters in series cut the saw's upper harmonics more steeply than one would.
  LowPass a(350), b(350);
  double f = Frequency(midi);
  size_t first = At(start), count = At(length + 0.05f);
  for (size_t i = 0; i < count; ++i) {
    float s = static_cast<float>(i) / SYNTH_RATE;
    float env = Envelope(s, 0.005f, 0.25f) * (s < length ? 1.0f : std::exp(-(s - length) / 0.02f));
    t.Add(first + i, b.Run(a.Run(Saw(f * s))) * env * gain * 2.0f, 0);
  }
}

// A square lead with a little vibrato once the note has settled.
void Lead(Track& t, float start, float length, int midi, float gain, float pan) {
  LowPass filter(3000);
  double f = Frequency(midi);
  double phase = 0;
  size_t first = At(start), count = At(length + 0.3f);
  for (size_t i = 0; i < count; ++i) {
    float s = static_cast<float>(i) / SYNTH_RATE;
    float vibrato = s > 0.15f ? 0.004f * std::sin(TWO_PI * 5.0f * s) : 0.0f;
    // The phase is summed step by step because the pitch varies. When the vibrato sets in the
    // pitch jumps by up to 0.4%, but the wave itself carries on without a break.
    phase += f * (1.0 + vibrato) / SYNTH_RATE;
    float square = phase - std::floor(phase) < 0.5 ? 1.0f : -1.0f;
    float env = Envelope(s, 0.01f, 0.5f) * (s < length ? 1.0f : std::exp(-(s - length) / 0.06f));
    t.Add(first + i, filter.Run(square) * env * gain, pan);
  }
}

void Kick(Track& t, float start) {
  double phase = 0;
  size_t first = At(start);
  for (size_t i = 0; i < At(0.3f); ++i) {
    float s = static_cast<float>(i) / SYNTH_RATE;
    // The pitch drops from 110 Hz towards 45 Hz, passing about 69 Hz after 0.04 s; this fall gives
    // the drum its thump.
    float f = 45.0f + 65.0f * std::exp(-s / 0.04f);
    phase += f / SYNTH_RATE;
    t.Add(first + i, static_cast<float>(std::sin(TWO_PI * phase)) * std::exp(-s / 0.18f) * 0.9f, 0);
  }
}

void Snare(Track& t, float start, uint32_t seed) {
  Noise noise(seed);
  BandPass band(2000, 0.8f);
  size_t first = At(start);
  for (size_t i = 0; i < At(0.25f); ++i) {
    float s = static_cast<float>(i) / SYNTH_RATE;
    // Filtered noise makes the rattle and a 190 Hz sine the body; the sine dies away sooner,
    // leaving the noise as the tail.
    float x = band.Run(noise.Next()) * std::exp(-s / 0.1f) * 0.9f + std::sin(TWO_PI * 190.0f * s) * std::exp(-s / 0.06f) * 0.4f;
    t.Add(first + i, x, 0.05f);
  }
}

void Hat(Track& t, float start, uint32_t seed, float gain) {
  Noise noise(seed);
  LowPass low(6000);
  size_t first = At(start);
  for (size_t i = 0; i < At(0.08f); ++i) {
    float s = static_cast<float>(i) / SYNTH_RATE;
    float n = noise.Next();
    // Subtracting the low-passed noise from the noise itself leaves its high part.
    t.Add(first + i, (n - low.Run(n)) * std::exp(-s / 0.025f) * gain, -0.3f);
  }
}

std::vector<float> Render(const Score& score) {
  const float beat = 60.0f / score.bpm;
  const float bar = 4 * beat;
  // The extra second leaves room for the last notes to ring. ENTRY has 0.5 s beats and 2 s bars,
  // so six bars and the tail make 13 s.
  const float length = static_cast<float>(score.bars) * bar + 1.0f;
  Track t;
  t.left.assign(At(length), 0.0f);
  t.right.assign(At(length), 0.0f);
  // Moves on with each snare and hat, so no two hits in a tune share a seed, while a new render of
  // the same score uses the same seeds again.
  uint32_t seed = 1;
  for (int b = 0; b < score.bars; ++b) {
    float start = static_cast<float>(b) * bar;
    for (int n : score.chords[b]) Pad(t, start, bar, n, 0.12f);
    if (score.drivingBass) {
      // Each note sounds for 0.8 of its eighth, which separates the repeated root.
      for (int e = 0; e < 8; ++e) Bass(t, start + static_cast<float>(e) * beat / 2, beat / 2 * 0.8f, score.bass[b], 0.35f);
    } else {
      const float figure[4] = {0, 1.5f, 2, 3};
      for (float at : figure) Bass(t, start + at * beat, beat * 0.9f, score.bass[b], 0.4f);
    }
    if (score.arpeggio) {
      // Indexes into the three chord notes: lowest, highest, middle, highest, played twice a bar
      // and an octave above the pad.
      const int order[8] = {0, 2, 1, 2, 0, 2, 1, 2};
      for (int e = 0; e < 8; ++e) {
        Lead(t, start + static_cast<float>(e) * beat / 2, beat * 0.3f, score.chords[b][order[e]] + 12, 0.08f, 0.35f);
      }
    }
    for (int k = 0; k < 4; ++k) {
      float at = start + static_cast<float>(k) * beat;
      if (k % 2 == 0) Kick(t, at);
      if (k % 2 == 1) Snare(t, at, seed++);
      Hat(t, at, seed++, 0.25f);
      Hat(t, at + beat / 2, seed++, 0.15f);
    }
  }
  // The melody lies outside the bar loop because its beats already count from the start of the
  // tune.
  for (const Note& note : score.melody) Lead(t, note.beat * beat, note.length * beat * 0.9f, note.midi, 0.16f, 0.2f);

  // A short fade at both ends, then the loudest moment at 0.85 of full scale.
  size_t n = t.Size();
  float peak = 0;
  for (size_t i = 0; i < n; ++i) {
    float s = static_cast<float>(i) / SYNTH_RATE;
    // The closing fade takes the last 0.6 s, so it begins 0.4 s after the final bar ends.
    float g = std::min(1.0f, s / 0.01f) * std::min(1.0f, (length - s) / 0.6f);
    t.left[i] *= g;
    t.right[i] *= g;
    peak = std::max(peak, std::max(std::fabs(t.left[i]), std::fabs(t.right[i])));
  }
  std::vector<float> out(n * 2);
  // Measured after the fades, so the peak is the one really heard; a silent tune keeps a scale of
  // 1 instead of dividing by zero.
  float scale = peak > 0 ? 0.85f / peak : 1.0f;
  for (size_t i = 0; i < n; ++i) {
    out[2 * i] = t.left[i] * scale;
    out[2 * i + 1] = t.right[i] * scale;
  }
  return out;
}

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // The close comes first in the test so that it also runs after a short write.
  return fclose(f) == 0 && ok;
}

// Cuts a name that is too long for the field and still ends it with a zero.
void SetName(char* field, size_t size, const char* name) { snprintf(field, size, "%s", name); }

}  // namespace

// Tune 0 is ENTRY; any other number gives RUN.
std::vector<float> RenderTune(int tune) { return Render(tune == 0 ? ENTRY : RUN); }

bool WriteSampleMusic(const std::string& dataDir, std::string& error) {
  const char* titles[2] = {"TITLE=Entry", "TITLE=Dqarrin Run"};
  for (int i = 0; i < 2; ++i) {
    // The rate given to the encoder must equal SYNTH_RATE, or the tune would play at the wrong
    // speed and pitch. Adding i gives each file its own stream serial.
    std::vector<uint8_t> ogg =
        EncodeOggVorbis(RenderTune(i), 2, 44100, 0.2f, {titles[i], "ARTIST=QOV sample data"}, 0x514F5600 + i);
    std::string path = dataDir + "/ogg/" + TUNE_NAMES[i] + ".ogg";
    // An empty result means the encoder refused its settings, and is reported like a failed write.
    if (ogg.empty() || !WriteBytes(path, ogg)) {
      error = "cannot write " + path;
      return false;
    }
  }
  // Station 0 plays in the front end; the entry tune stays off the race
  // stations.
  RadioList list;
  list.stationCount = 3;
  SetName(list.stations[0], sizeof list.stations[0], "Paddock");
  SetName(list.stations[1], sizeof list.stations[1], "Race Day");
  SetName(list.stations[2], sizeof list.stations[2], "Night Drive");
  list.trackCount = 2;
  SetName(list.tracks[0].name, sizeof list.tracks[0].name, TUNE_NAMES[0]);
  // One weight for each station by index; entries after the three given are zero.
  const uint8_t entryWeights[RADIO_MAX_STATIONS] = {2, 0, 1};
  memcpy(list.tracks[0].weights, entryWeights, sizeof entryWeights);
  SetName(list.tracks[1].name, sizeof list.tracks[1].name, TUNE_NAMES[1]);
  const uint8_t runWeights[RADIO_MAX_STATIONS] = {1, 3, 2};
  memcpy(list.tracks[1].weights, runWeights, sizeof runWeights);
  std::string path = dataDir + "/ogg/radio.rad";
  DataFile file;
  if (!file.Create(nullptr, path.c_str(), "KWRDIO", 0, RADIO_LIST_VERSION)) {
    error = "cannot write " + path;
    return false;
  }
  WriteRadioList(file, list);
  if (!file.Close()) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace qov::content
