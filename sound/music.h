// The music player: one Ogg Vorbis file at a time, decoded straight into the
// output ring about a ring length (2 s) ahead of the play position. The
// compressed file is never held whole: a 131072-byte window slides along it.
#pragma once
#include <ogg/ogg.h>
#include <vorbis/codec.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace qov {

constexpr int MUSIC_WINDOW_SIZE = 131072;
constexpr int MUSIC_READ_SIZE = 4096;  // bytes handed to the Ogg sync state per read
// The window slides forward once this much of it is used, by the streamer
// and by the frame mixer.
constexpr int MUSIC_REFILL_STREAM = 130048;
constexpr int MUSIC_REFILL_FRAME = 122880;

// The open file's compressed bytes: the window and where it stands in the
// file.
struct MusicWindow {
  std::vector<uint8_t> data;    // MUSIC_WINDOW_SIZE bytes once allocated
  int held = 0;                 // bytes of the file now in the window
  int readPos = 0;              // the decoder's next byte in the window
  uint64_t fileSize = 0;
  uint64_t bytesRead = 0;       // of the file, into the window so far
  uint64_t bytesDecoded = 0;    // handed to the decoder so far
  FILE* file = nullptr;
  const uint8_t* memory = nullptr;  // an in-memory file instead of `file`

  // Up to n bytes for the decoder. Reads stay inside the data the window
  // holds: when they would pass its end the window slides first, so a read
  // is short only at the end of the file.
  int Read(uint8_t* destination, int n);
  // Moves the unread part to the front and tops the window up from the
  // file; returns the bytes added.
  int Fill();
  // Loads the first bytes of a file of `size` bytes.
  void Start(uint64_t size);
};

// The Vorbis decoder over the window.
class OggStream {
 public:
  OggStream() = default;
  ~OggStream() { Release(); }
  OggStream(const OggStream&) = delete;
  OggStream& operator=(const OggStream&) = delete;

  // Reads the headers; false with an "OGG: ..." message when the data is not
  // Ogg Vorbis or its headers are damaged. The user comments are shown.
  bool Open(MusicWindow& window);
  // One step of decoding: a page, a packet, or up to `room` frames of PCM
  // (at most 4096 / channels) stored into the ring from *writePosition on,
  // which moves past them. Returns the bytes stored (4 per frame), 0 for a
  // step that stored none.
  int Decode(MusicWindow& window, int16_t* ring, int* writePosition, int room);
  // Frees every libogg and libvorbis state, so the next file starts clean.
  void Release();
  // pow(1.15, v) x 0.06109855, close to 1.15^(v - 20): 20 is full scale.
  void SetVolume(float v);

  int ok = 0;     // cleared on any error and at the end
  int ended = 0;  // the stream reached its end or damaged data
  int channels = 0;
  int framesPerCall = 0;
  float volume = 1.0f;

 private:
  int ReadIntoSync(MusicWindow& window);
  bool ReadHeaders(MusicWindow& window);
  void ShowComments();
  void SetDownmix();
  void StoreFrames(float** pcm, int n, int16_t* ring, int* writePosition);
  void Fail(const char* message);

  ogg_sync_state sync_{};
  ogg_stream_state stream_{};
  ogg_page page_{};
  ogg_packet packet_{};
  vorbis_info info_{};
  vorbis_comment comment_{};
  vorbis_dsp_state dsp_{};
  vorbis_block block_{};
  bool syncReady_ = false, streamReady_ = false, infoReady_ = false, dspReady_ = false, blockReady_ = false;
  int state_ = 0;  // 0 needs a page, 1 needs a packet, 2 has PCM
  // Weights of each channel on the left and right of the ring: files of
  // one or more than two channels are mixed to stereo.
  float downLeft_[256] = {}, downRight_[256] = {};
};

extern OggStream MusicStream;
extern MusicWindow MusicBuffer;
extern int MusicWritePosition;  // ring frame of the next decoded frame
// Set while a file played by name holds the radio back.
extern int MusicFileSelected;

// "%sdata\ogg\%s.ogg" with the "Music Path " setting; the name is cleaned
// first, so that it cannot reach outside the music folder.
std::string MusicFilePath(const char* name);
// Plays a file by name; the music so far goes on when it does not open.
void PlayMusicFile(const char* name);
// Plays a file held in memory as PlayMusicFile plays one from disk (tests
// and fuzzing); `name` is shown in the messages.
void PlayMusicData(const uint8_t* data, size_t size, const char* name);
void CloseMusicFile();
bool MusicFileOpen();
// Decodes into the free part of the ring behind the play position; with no
// file open, silences the frames already played.
void StreamMusic();
int FillMusicBuffer();
// The music write position goes to the play position (0 when stopped).
void SyncMusicPosition();
void SetMusicVolume(float v);
// The window is allocated once by InitSound and freed at shutdown.
void AllocateMusicWindow();
void FreeMusicWindow();

}  // namespace qov
