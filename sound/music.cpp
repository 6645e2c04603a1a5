#include "sound/music.h"

#include <cmath>
#include <cstring>

#include "core/config.h"
#include "core/rounding.h"
#include "graphics/colours.h"
#include "platform/files.h"
#include "sound/output.h"
#include "ui/message_lines.h"

namespace qov {

OggStream MusicStream;
MusicWindow MusicBuffer;
int MusicWritePosition = 0;
int MusicFileSelected = 0;

namespace {

bool musicOpen = false;

// A decoded value in the ring's range; NaN (damaged data) is silence.
int16_t RingValue(float x) {
  if (x >= 32767.0f) return 32767;
  if (x <= -32768.0f) return -32768;
  if (!(x == x)) return 0;
  return static_cast<int16_t>(Rounded(x));
}

const Colour* ErrorColour() { return &NamedColours[COLOUR_PASTEL_RED]; }

}  // namespace

// ---- The window ---------------------------------------------------------------

int MusicWindow::Read(uint8_t* destination, int n) {
  if (data.empty() || n <= 0) return 0;
  if (readPos + n > held && bytesRead < fileSize) Fill();
  int k = held - readPos;
  if (k > n) k = n;
  if (k <= 0) return 0;
  memcpy(destination, data.data() + readPos, static_cast<size_t>(k));
  readPos += k;
  bytesDecoded += static_cast<uint64_t>(k);
  return k;
}

int MusicWindow::Fill() {
  if (data.empty()) return 0;
  int k = readPos & ~3;
  if (k > held) k = held & ~3;
  memmove(data.data(), data.data() + k, static_cast<size_t>(held - k));
  readPos -= k;
  held -= k;
  uint64_t want = static_cast<uint64_t>(MUSIC_WINDOW_SIZE - held);
  if (want > fileSize - bytesRead) want = fileSize - bytesRead;
  size_t got = 0;
  if (memory) {
    memcpy(data.data() + held, memory + bytesRead, static_cast<size_t>(want));
    got = static_cast<size_t>(want);
  } else if (file) {
    got = fread(data.data() + held, 1, static_cast<size_t>(want), file);
  }
  held += static_cast<int>(got);
  bytesRead += got;
  // A file that ends early (shortened while playing, a read error) ends
  // where its data ends instead of being asked again every frame.
  if (got < want) fileSize = bytesRead;
  return static_cast<int>(got);
}

void MusicWindow::Start(uint64_t size) {
  held = 0;
  readPos = 0;
  fileSize = size;
  bytesRead = 0;
  bytesDecoded = 0;
  Fill();
}

// ---- The decoder --------------------------------------------------------------

void OggStream::SetVolume(float v) { volume = static_cast<float>(std::pow(1.15, v) * 0.06109855); }

void OggStream::Release() {
  if (blockReady_) vorbis_block_clear(&block_);
  if (dspReady_) vorbis_dsp_clear(&dsp_);
  if (infoReady_) {
    vorbis_comment_clear(&comment_);
    vorbis_info_clear(&info_);
  }
  if (streamReady_) ogg_stream_clear(&stream_);
  if (syncReady_) ogg_sync_clear(&sync_);
  syncReady_ = streamReady_ = infoReady_ = dspReady_ = blockReady_ = false;
  ok = 0;
  state_ = 0;
}

void OggStream::Fail(const char* message) {
  ShowErrorMessage(message);
  ok = 0;
}

int OggStream::ReadIntoSync(MusicWindow& window) {
  char* buffer = ogg_sync_buffer(&sync_, MUSIC_READ_SIZE);
  if (!buffer) return 0;
  int n = window.Read(reinterpret_cast<uint8_t*>(buffer), MUSIC_READ_SIZE);
  ogg_sync_wrote(&sync_, n);
  return n;
}

// The comment and set-up headers, taking in pages as they come; then one
// more block for the sync state, as the audio pages follow.
bool OggStream::ReadHeaders(MusicWindow& window) {
  int found = 0;
  while (found < 2) {
    while (found < 2) {
      int result = ogg_sync_pageout(&sync_, &page_);
      if (result == 0) break;
      if (result < 0) continue;
      ogg_stream_pagein(&stream_, &page_);
      while (found < 2) {
        result = ogg_stream_packetout(&stream_, &packet_);
        if (result == 0) break;
        if (result < 0 || vorbis_synthesis_headerin(&info_, &comment_, &packet_) < 0) {
          Fail("OGG: Corrupt secondary header");
          return false;
        }
        ++found;
      }
    }
    int got = ReadIntoSync(window);
    if (got == 0 && found < 2) {
      Fail("OGG: End of file before finding all Vorbis headers");
      return false;
    }
  }
  return true;
}

// Each user comment as an info line, cut to what a line holds and with its
// control characters blanked; a file with a great many comments shows no
// more than the message lines can hold at once.
void OggStream::ShowComments() {
  int count = comment_.comments < MESSAGE_LINE_COUNT ? comment_.comments : MESSAGE_LINE_COUNT;
  for (int i = 0; i < count; ++i) {
    const char* text = comment_.user_comments[i];
    int length = comment_.comment_lengths[i];
    if (!text || length < 0) continue;
    char line[MESSAGE_TEXT_SIZE] = "OGG: ";
    int n = 5;
    for (int k = 0; k < length && text[k] && n < MESSAGE_TEXT_SIZE - 1; ++k) {
      unsigned char c = static_cast<unsigned char>(text[k]);
      line[n++] = c < 32 || c == 127 ? ' ' : static_cast<char>(c);
    }
    line[n] = 0;
    ShowInfoMessage(line);
  }
}

// Two speakers: mono is heard on both; files of more channels (in the
// channel order of Vorbis) are mixed down, centre channels at -3 dB on both
// sides, the low-frequency channel left out, each side scaled so that full
// scale stays full scale.
void OggStream::SetDownmix() {
  constexpr float H = 0.70710678f;
  enum { FL, FR, C, SL, SR, RC, LFE };
  static const int orders[9][8] = {
      {}, {}, {},
      {FL, C, FR},
      {FL, FR, SL, SR},
      {FL, C, FR, SL, SR},
      {FL, C, FR, SL, SR, LFE},
      {FL, C, FR, SL, SR, RC, LFE},
      {FL, C, FR, SL, SR, SL, SR, LFE},
  };
  static const float left[] = {1, 0, H, H, 0, H, 0};
  static const float right[] = {0, 1, H, 0, H, H, 0};
  float sumLeft = 0, sumRight = 0;
  for (int c = 0; c < channels; ++c) {
    if (channels <= 8) {
      int place = orders[channels][c];
      downLeft_[c] = left[place];
      downRight_[c] = right[place];
    } else {
      // Beyond eight channels the order is the file's own: all weigh alike.
      downLeft_[c] = downRight_[c] = 1;
    }
    sumLeft += downLeft_[c];
    sumRight += downRight_[c];
  }
  for (int c = 0; c < channels; ++c) {
    if (sumLeft > 0) downLeft_[c] /= sumLeft;
    if (sumRight > 0) downRight_[c] /= sumRight;
  }
}

bool OggStream::Open(MusicWindow& window) {
  Release();
  ogg_sync_init(&sync_);
  syncReady_ = true;
  ended = 0;
  ok = 1;
  state_ = 0;
  channels = 0;
  framesPerCall = 0;
  int got = ReadIntoSync(window);
  int result;
  do {
    result = ogg_sync_pageout(&sync_, &page_);
  } while (result < 0);
  if (result != 1) {
    Fail(got == MUSIC_READ_SIZE ? "OGG: Input does not appear to be an Ogg bitstream" : "OGG: Run out of data");
    return false;
  }
  ogg_stream_init(&stream_, ogg_page_serialno(&page_));
  streamReady_ = true;
  vorbis_info_init(&info_);
  vorbis_comment_init(&comment_);
  infoReady_ = true;
  if (ogg_stream_pagein(&stream_, &page_) < 0) {
    Fail("OGG: Error reading first page of Ogg bitstream data");
    return false;
  }
  if (ogg_stream_packetout(&stream_, &packet_) != 1) {
    Fail("OGG: Error reading initial header packet");
    return false;
  }
  if (vorbis_synthesis_headerin(&info_, &comment_, &packet_) < 0) {
    Fail("OGG: This Ogg bitstream does not contain Vorbis audio data");
    return false;
  }
  if (!ReadHeaders(window)) return false;
  ShowComments();
  channels = info_.channels;
  if (channels < 1 || channels > 255 || vorbis_synthesis_init(&dsp_, &info_) != 0) {
    ok = 0;
    return false;
  }
  dspReady_ = true;
  vorbis_block_init(&dsp_, &block_);
  blockReady_ = true;
  framesPerCall = MUSIC_READ_SIZE / channels;
  SetDownmix();
  return true;
}

void OggStream::StoreFrames(float** pcm, int n, int16_t* ring, int* writePosition) {
  float scale = volume * 32767.0f;
  int w = *writePosition;
  for (int f = 0; f < n; ++f) {
    float l, r;
    if (channels == 2) {
      l = pcm[0][f];
      r = pcm[1][f];
    } else if (channels == 1) {
      l = r = pcm[0][f];
    } else {
      l = r = 0;
      for (int c = 0; c < channels; ++c) {
        l += downLeft_[c] * pcm[c][f];
        r += downRight_[c] * pcm[c][f];
      }
    }
    ring[w * 2] = RingValue(scale * l);
    ring[w * 2 + 1] = RingValue(scale * r);
    w = w + 1 == OUTPUT_RING_FRAMES ? 0 : w + 1;
  }
  *writePosition = w;
}

int OggStream::Decode(MusicWindow& window, int16_t* ring, int* writePosition, int room) {
  if (!ok) return 0;
  if (state_ == 0) {
    for (;;) {
      int result = ogg_sync_pageout(&sync_, &page_);
      if (result > 0) {
        ogg_stream_pagein(&stream_, &page_);
        state_ = 1;
        return 0;
      }
      if (result < 0 || ReadIntoSync(window) == 0) {
        ended = 1;
        ok = 0;
        return 0;
      }
    }
  }
  if (state_ == 1) {
    for (;;) {
      int result = ogg_stream_packetout(&stream_, &packet_);
      if (result < 0) continue;  // a hole in the data
      if (result == 0) {
        if (ogg_page_eos(&page_)) {
          ended = 1;
          ok = 0;
        } else {
          state_ = 0;
        }
        return 0;
      }
      if (vorbis_synthesis(&block_, &packet_) == 0) vorbis_synthesis_blockin(&dsp_, &block_);
      state_ = 2;
      return 0;
    }
  }
  float** pcm = nullptr;
  int n = vorbis_synthesis_pcmout(&dsp_, &pcm);
  if (n <= 0) {
    state_ = 1;
    return 0;
  }
  if (n > framesPerCall) n = framesPerCall;
  // Never up to the play position: a write position that reached it would
  // read as a whole free ring and the next call would overwrite the music
  // still to be played.
  if (n > room) n = room;
  if (n <= 0) return 0;
  StoreFrames(pcm, n, ring, writePosition);
  vorbis_synthesis_read(&dsp_, n);
  return n * 4;
}

// ---- The music file ---------------------------------------------------------------

void AllocateMusicWindow() { MusicBuffer.data.assign(MUSIC_WINDOW_SIZE, 0); }

void FreeMusicWindow() {
  CloseMusicFile();
  MusicBuffer.data.clear();
  MusicBuffer.data.shrink_to_fit();
}

void SetMusicVolume(float v) { MusicStream.SetVolume(v); }

std::string MusicFilePath(const char* name) {
  std::string clean(name ? name : "");
  CleanOutsideName(clean.data());
  clean.resize(strlen(clean.c_str()));
  char prefix[sizeof MusicPath + 1] = {};
  memcpy(prefix, MusicPath, sizeof MusicPath);
  return std::string(prefix) + "data\\ogg\\" + clean + ".ogg";
}

bool MusicFileOpen() { return musicOpen; }

void CloseMusicFile() {
  if (MusicBuffer.file) fclose(MusicBuffer.file);
  MusicBuffer.file = nullptr;
  MusicBuffer.memory = nullptr;
  MusicBuffer.held = 0;
  MusicBuffer.readPos = 0;
  musicOpen = false;
  MusicFileSelected = 0;
  MusicStream.Release();
}

namespace {

void StartMusic(uint64_t size, const char* path) {
  musicOpen = true;
  MusicBuffer.Start(size);
  if (MusicStream.Open(MusicBuffer)) {
    MusicFileSelected = 1;
  } else {
    ShowMessageCodePage("Error initialising :", path, ErrorColour());
    CloseMusicFile();
  }
}

}  // namespace

void PlayMusicFile(const char* name) {
  if (SoundOutputStopped || MusicBuffer.data.empty()) return;
  std::string path = MusicFilePath(name);
  FILE* f = OpenFile(path.c_str(), "rb");
  if (!f) {
    ShowMessageCodePage("Could not open file :", name, ErrorColour());
    return;
  }
  CloseMusicFile();
  long size = -1;
  if (fseek(f, 0, SEEK_END) == 0) size = ftell(f);
  if (size < 0 || fseek(f, 0, SEEK_SET) != 0) size = 0;
  MusicBuffer.file = f;
  StartMusic(static_cast<uint64_t>(size), path.c_str());
}

void PlayMusicData(const uint8_t* data, size_t size, const char* name) {
  if (SoundOutputStopped || MusicBuffer.data.empty()) return;
  CloseMusicFile();
  MusicBuffer.memory = data ? data : reinterpret_cast<const uint8_t*>("");
  StartMusic(data ? size : 0, name);
}

int FillMusicBuffer() { return MusicBuffer.Fill(); }

void StreamMusic() {
  int play = GetPlayPosition();
  if (play < 0) return;
  if (!musicOpen) {
    // Frames already played are silenced, so that the ring carries no
    // stale music round to the next pass.
    for (int w = MusicWritePosition; w != play; w = w + 1 == OUTPUT_RING_FRAMES ? 0 : w + 1) {
      OutputRing[w * 2] = 0;
      OutputRing[w * 2 + 1] = 0;
    }
    MusicWritePosition = play;
    return;
  }
  int gap = play > MusicWritePosition ? play - MusicWritePosition : play - MusicWritePosition + OUTPUT_RING_FRAMES;
  // The free room counts frames but goes down by bytes, so each call fills
  // about a quarter of it: the music settles about a ring length ahead.
  int room = gap - 1;
  while (gap >= 1024 && room > 0) {
    int bytes = MusicStream.Decode(MusicBuffer, OutputRing, &MusicWritePosition, room);
    gap -= bytes;
    room -= bytes / 4;
    if (!MusicStream.ok) break;
  }
  if (!MusicStream.ok) {
    CloseMusicFile();
    return;
  }
  if (MusicBuffer.bytesDecoded < MusicBuffer.fileSize && MusicBuffer.readPos > MUSIC_REFILL_STREAM) {
    FillMusicBuffer();
  }
}

void SyncMusicPosition() {
  int play = GetPlayPosition();
  MusicWritePosition = play < 0 ? 0 : play;
}

}  // namespace qov
