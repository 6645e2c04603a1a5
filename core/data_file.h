// Binary data files with a six-letter magic: the magic, a header byte (0 in
// every file the program writes), a version byte, then little-endian data.
// Nearly every binary file of the program is read and written through here.
//
// Reading is guarded: a read past the end of the data returns zeros (in
// memory mode) or the end-of-file values (in stream mode: -1 from ReadByte,
// 255 for each missing byte of a wider read) and sets a sticky overrun flag.
// Readers bound every count by Remaining() and check Overrun() once at the
// end, refusing the whole record when it is set.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace qov {

struct Screen;

enum DataFileMode { DATAFILE_STREAM = 0, DATAFILE_MEMORY = 3 };

class DataFile {
 public:
  DataFile() = default;
  DataFile(const DataFile&) = delete;
  DataFile& operator=(const DataFile&) = delete;
  ~DataFile() { Close(); }

  // Opens `path` and checks its header. With `keepOpen` the file stays open
  // and reads go to it one byte at a time; otherwise its data (from offset 8
  // to the end) is read into memory and the file is closed. On failure the
  // file is closed and, when `screen` is given, a message box names the path:
  // "Could not open file :", "File failed header check :" or "File was
  // created by a later version :". A file shorter than its 8-byte header
  // fails the header check.
  bool Open(Screen* screen, const char* path, const char* magic, int* headerByte, int* version, int maxVersion,
            bool keepOpen = false);

  // Reads from a copy of a whole file image held in memory (fuzzing, packets
  // of file data). Same header rules as Open; no messages.
  bool OpenImage(const void* data, size_t size, const char* magic, int* headerByte, int* version, int maxVersion);

  // Creates (replaces) `path` and writes the header. A magic that is not six
  // characters long fails with "Id length not 6"; a file that cannot be
  // created with "Could not create file :" (messages only with a screen).
  bool Create(Screen* screen, const char* path, const char* magic, int headerByte, int version);
  // The same through "<path>.new": Close puts it in the place of `path`
  // only when every write succeeded, so a failed save keeps the old file.
  bool CreateReplacing(Screen* screen, const char* path, const char* magic, int headerByte, int version);

  // Closes the file or frees the image. Safe on a file that never opened.
  // Returns false when a write since Create failed.
  bool Close();

  bool IsOpen() const { return open_; }
  // Why the last Open or OpenImage failed, with or without a screen for
  // the message box: its text ("Could not open file :", "File failed header
  // check :", "File was created by a later version :"); null after one that
  // succeeded.
  const char* FailureText() const { return failure_; }
  int Mode() const { return mode_; }
  bool Overrun() const { return overrun_; }
  // Bytes left to read (both modes).
  size_t Remaining();
  // Bytes of a file being written so far, its header included; -1 when no
  // file is being written.
  long WrittenLength();
  // Marks the data as bad (a reader's own check failed): further reads give
  // zeros, as after an overrun.
  void SetOverrun() { overrun_ = true; }
  // For formats whose floats are all measures: from now on until Close a
  // float that is not finite marks the data bad as an overrun does, so the
  // reader refuses the record as it refuses a short one, and no NaN or
  // infinity reaches the arithmetic (where converting one to an integer is
  // undefined).
  void RefuseNonFiniteFloats() { refuseNonFinite_ = true; }

  int ReadByte();      // 0..255
  int ReadShort();     // signed 16-bit
  int32_t ReadInt();   // 32-bit
  float ReadFloat();   // 32-bit IEEE (0 for a refused one)
  int ReadBytes(void* buffer, int n);  // n bytes one at a time; returns bytes read
  int ReadBlock(void* buffer, int n);  // n bytes in one piece; returns bytes read

  void WriteByte(int value);
  void WriteShort(int value);
  void WriteInt(int32_t value);
  void WriteFloat(float value);
  void WriteBytes(const void* buffer, int n);
  // Exactly n bytes: the text, then zeros (a text of n or more characters is
  // cut to n bytes with no terminator).
  void WriteString(const char* text, int n);
  // n / 4 zero int32 values (nothing when n < 4).
  void WriteZeros(int n);
  // Overwrites n bytes at `offset` from the start of the file (its header
  // included) of a file being written, and goes on writing at its end:
  // counts that are known only once the data is written. False when the
  // file is not being written or the bytes do not reach it.
  bool WriteAt(long offset, const void* buffer, int n);

 private:
  bool CheckHeader(Screen* screen, const char* path, const char* magic, int* headerByte, int* version, int maxVersion);
  int NextByte();  // -1 past the end
  bool HasInMemory(size_t n) const;

  int mode_ = DATAFILE_STREAM;
  FILE* file_ = nullptr;
  bool open_ = false;
  bool writing_ = false;
  std::string replaces_;  // CreateReplacing: the file the temporary one replaces at Close
  bool overrun_ = false;
  bool refuseNonFinite_ = false;
  const char* failure_ = nullptr;
  std::vector<uint8_t> image_;
  size_t cursor_ = 0;
  // Header bytes of an image being checked (OpenImage).
  const uint8_t* headerSource_ = nullptr;
  size_t headerSize_ = 0;
  size_t headerPos_ = 0;
};

// The refusals of DataFile::Open and DataFile::Create ("%s %s" of the text
// and the path, or the text alone when `path` is null) go to the screen that
// asked for messages through this hook: the interface installs its message
// boxes at start-up, tests put a recorder here. Without a hook nothing is
// shown. Returns the hook it replaces.
using DataFileMessageHook = void (*)(Screen* screen, const char* text, const char* path);
DataFileMessageHook SetDataFileMessageHook(DataFileMessageHook hook);

// 1 when the file can be opened for binary reading.
int FileExists(const char* path);
// Size in bytes (low 32 bits), 0 when the file cannot be opened.
uint32_t FileSize(const char* path);
// Last-write time in minutes since 1 January 1601, 0 when no file matches.
uint32_t FileTimeMinutes(const char* path);
// Moves `name` from the current folder into data\<folder>, replacing the
// file there in one atomic step.
void MoveIntoDataFolder(const char* name, const char* folder);

}  // namespace qov
