/*
 * Reads and writes binary files that begin with an eight-byte header: six bytes of magic, a header
 * byte and a version. Open checks the header, then either keeps the stream or loads the rest into
 * memory; OpenImage does the same for bytes the caller holds. Values are stored lowest byte first,
 * and the wider reads and writes are built on the byte ones. Reads past the end set an overrun
 * mark that stays until Close, so a reader can fetch many values and test once. Write errors
 * likewise come out in the result of Close, which also completes a replacement begun by
 * CreateReplacing.
 */
#include "core/data_file.h"

#include <cmath>
#include <cstring>
#include <string>

#include "core/debug_log.h"
#include "platform/files.h"

namespace qov {

namespace {

DataFileMessageHook messageHook = nullptr;

void Report(Screen* screen, const char* text, const char* path) {
  // A null screen silences the message; OpenImage and CreateReplacing rely on this.
  if (screen && messageHook) messageHook(screen, text, path);
}

}  // namespace

DataFileMessageHook SetDataFileMessageHook(DataFileMessageHook hook) {
  DataFileMessageHook previous = messageHook;
  messageHook = hook;
  return previous;
}

int DataFile::NextByte() {
  // The header source is set only while OpenImage checks its header, and then goes before the
  // stream and the image.
  if (headerSource_) return headerPos_ < headerSize_ ? headerSource_[headerPos_++] : -1;
  if (mode_ == DATAFILE_MEMORY) {
    if (overrun_ || cursor_ >= image_.size()) return -1;
    return image_[cursor_++];
  }
  if (!file_) return -1;
  return fgetc(file_);
}

bool DataFile::CheckHeader(Screen* screen, const char* path, const char* magic, int* headerByte, int* version,
                           int maxVersion) {
  int header[8];
  // A missing byte arrives as -1 and does not set the overrun mark.
  for (int& b : header) b = NextByte();
  bool same = true;
  for (int i = 0; i < 6; ++i) {
    // All six are compared even after a difference.
    if (header[i] != static_cast<unsigned char>(magic[i])) same = false;
  }
  // A file that ends inside its header cannot be trusted: without this its
  // version reads as -1 and passes every version limit.
  if (!same || header[6] < 0 || header[7] < 0) {
    Close();
    failure_ = "File failed header check :";
    Report(screen, failure_, path);
    return false;
  }
  // Both values are handed out before the version limit is tested, so a caller refused for a later
  // version can still see which one it was. After a wrong magic they are left untouched.
  if (headerByte) *headerByte = header[6];
  if (version) *version = header[7];
  if (header[7] > maxVersion) {
    Close();
    failure_ = "File was created by a later version :";
    Report(screen, failure_, path);
    return false;
  }
  return true;
}

bool DataFile::Open(Screen* screen, const char* path, const char* magic, int* headerByte, int* version,
                    int maxVersion, bool keepOpen) {
  // Ends whatever this object had open, including a pending replacement, whose result is lost
  // here.
  Close();
  failure_ = nullptr;
  mode_ = DATAFILE_STREAM;
  file_ = OpenFile(path, "rb");
  if (!file_) {
    failure_ = "Could not open file :";
    Report(screen, failure_, path);
    return false;
  }
  open_ = true;
  if (!CheckHeader(screen, path, magic, headerByte, version, maxVersion)) return false;
  if (keepOpen) return true;

  // Memory mode: the data after the header, read in one piece.
  long length = -1;
  if (fseek(file_, 0, SEEK_END) == 0) length = ftell(file_);
  if (length < 8 || fseek(file_, 8, SEEK_SET) != 0) {
    Close();
    failure_ = "Could not open file :";
    Report(screen, failure_, path);
    return false;
  }
  image_.resize(static_cast<size_t>(length - 8));
  size_t got = image_.empty() ? 0 : fread(image_.data(), 1, image_.size(), file_);
  // If fewer bytes came than the length promised, the image shrinks to those read, and reads
  // beyond them overrun.
  image_.resize(got);
  fclose(file_);
  file_ = nullptr;
  mode_ = DATAFILE_MEMORY;
  cursor_ = 0;
  return true;
}

bool DataFile::OpenImage(const void* data, size_t size, const char* magic, int* headerByte, int* version,
                         int maxVersion) {
  Close();
  failure_ = nullptr;
  open_ = true;
  headerSource_ = static_cast<const uint8_t*>(data);
  // Null data counts as size 0, so the header check fails before the pointer is used.
  headerSize_ = data ? size : 0;
  headerPos_ = 0;
  bool ok = CheckHeader(nullptr, nullptr, magic, headerByte, version, maxVersion);
  headerSource_ = nullptr;
  if (!ok) return false;
  mode_ = DATAFILE_MEMORY;
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  // The header check has consumed eight bytes, so size is at least 8 and the range cannot run
  // backwards.
  image_.assign(bytes + 8, bytes + size);
  cursor_ = 0;
  return true;
}

bool DataFile::Create(Screen* screen, const char* path, const char* magic, int headerByte, int version) {
  Close();
  if (!magic || strlen(magic) != 6) {
    Report(screen, "Id length not 6", nullptr);
    return false;
  }
  file_ = OpenFile(path, "wb");
  if (!file_) {
    Report(screen, "Could not create file :", path);
    return false;
  }
  mode_ = DATAFILE_STREAM;
  open_ = true;
  writing_ = true;
  WriteBytes(magic, 6);
  WriteByte(headerByte);
  WriteByte(version);
  return true;
}

bool DataFile::CreateReplacing(Screen* screen, const char* path, const char* magic, int headerByte, int version) {
  const std::string temp = std::string(path) + ".new";
  // Create gets no screen, so that the message below names the path the caller knows and not the
  // temporary one.
  if (!Create(nullptr, temp.c_str(), magic, headerByte, version)) {
    Report(screen, "Could not create file :", path);
    return false;
  }
  // Set only after Create, because Create begins with Close, which would take the name for a
  // replacement ready to be finished.
  replaces_ = path;
  return true;
}

bool DataFile::Close() {
  bool ok = true;
  if (file_) {
    // The stream's error flag is sticky, so one test here covers every earlier write. For a file
    // being read, errors do not affect the result.
    if (writing_ && ferror(file_)) ok = false;
    if (fclose(file_) != 0 && writing_) ok = false;
  }
  if (!replaces_.empty()) {
    const std::string temp = replaces_ + ".new";
    // The rename waits until the file is closed and all its bytes are known to be written. On any
    // failure the temporary file goes and the old file stays as it was.
    if (!ok || !ReplaceFile(temp.c_str(), replaces_.c_str())) {
      RemoveFile(temp.c_str());
      ok = false;
    }
    replaces_.clear();
  }
  file_ = nullptr;
  open_ = false;
  writing_ = false;
  overrun_ = false;
  // Open, OpenImage and Create all pass through here, so the refusal of non-finite floats has to
  // be switched on after opening.
  refuseNonFinite_ = false;
  image_.clear();
  image_.shrink_to_fit();
  cursor_ = 0;
  mode_ = DATAFILE_STREAM;
  return ok;
}

size_t DataFile::Remaining() {
  // After an overrun nothing counts as left, so a size check against this value fails too.
  if (mode_ == DATAFILE_MEMORY) return overrun_ ? 0 : image_.size() - cursor_;
  if (!file_) return 0;
  long here = ftell(file_);
  if (here < 0 || fseek(file_, 0, SEEK_END) != 0) return 0;
  long end = ftell(file_);
  // Measuring moves the stream to its end; going back lets the next read continue where it was.
  fseek(file_, here, SEEK_SET);
  return end > here ? static_cast<size_t>(end - here) : 0;
}

// Gives the full length of the file being written, header included, or -1 when none is being
// written. The write position is put back afterwards.
long DataFile::WrittenLength() {
  if (!file_ || !writing_) return -1;
  long here = ftell(file_);
  if (here < 0 || fseek(file_, 0, SEEK_END) != 0) return -1;
  long end = ftell(file_);
  fseek(file_, here, SEEK_SET);
  return end;
}

int DataFile::ReadByte() {
  if (mode_ == DATAFILE_MEMORY) {
    // In memory the first overrun makes all later byte reads return 0. A stream returns -1 for a
    // missing byte instead.
    if (overrun_ || cursor_ >= image_.size()) {
      overrun_ = true;
      return 0;
    }
    return image_[cursor_++];
  }
  int c = file_ ? fgetc(file_) : -1;
  if (c < 0) overrun_ = true;
  return c;
}

namespace {
// A missing byte of a wider stream read counts as 255, as fgetc's -1 would
// when or-ed in; in memory mode it counts as 0.
uint32_t ByteForWide(int c) { return static_cast<uint32_t>(c < 0 ? 255 : c); }
}  // namespace

// Whether the next n bytes of an image are all there: then a wide read
// takes them in one piece, as its byte reads would (the readers spend most
// of their time in these reads).
bool DataFile::HasInMemory(size_t n) const {
  // The cursor is compared first because the unsigned subtraction would wrap if it lay past the
  // end.
  return mode_ == DATAFILE_MEMORY && !overrun_ && cursor_ <= image_.size() && image_.size() - cursor_ >= n;
}

int DataFile::ReadShort() {
  if (HasInMemory(2)) {
    const uint8_t* b = image_.data() + cursor_;
    cursor_ += 2;
    // The 16-bit step restores the sign: bytes FE FF give -2.
    return static_cast<int16_t>(static_cast<uint16_t>(b[0] | b[1] << 8));
  }
  // Two statements fix the order of the reads; inside one expression the compiler could fetch the
  // high byte first.
  uint32_t lo = ByteForWide(ReadByte());
  uint32_t hi = ByteForWide(ReadByte());
  return static_cast<int16_t>(static_cast<uint16_t>(lo | hi << 8));
}

int32_t DataFile::ReadInt() {
  if (HasInMemory(4)) {
    const uint8_t* b = image_.data() + cursor_;
    cursor_ += 4;
    return static_cast<int32_t>(uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24);
  }
  uint32_t v = 0;
  // The first byte is the lowest: 01 02 00 00 gives 513.
  for (int i = 0; i < 4; ++i) v |= ByteForWide(ReadByte()) << (8 * i);
  return static_cast<int32_t>(v);
}

float DataFile::ReadFloat() {
  uint32_t bits = static_cast<uint32_t>(ReadInt());
  float f;
  memcpy(&f, &bits, sizeof f);
  // A NaN or infinity is reported as an overrun, so the caller's one test at the end catches it as
  // well.
  if (refuseNonFinite_ && !std::isfinite(f)) {
    overrun_ = true;
    return 0.0f;
  }
  return f;
}

int DataFile::ReadBytes(void* buffer, int n) {
  uint8_t* out = static_cast<uint8_t*>(buffer);
  if (n > 0 && HasInMemory(static_cast<size_t>(n))) {
    memcpy(out, image_.data() + cursor_, static_cast<size_t>(n));
    cursor_ += static_cast<size_t>(n);
    return n;
  }
  int got = 0;
  for (int i = 0; i < n; ++i) {
    int c = ReadByte();
    out[i] = static_cast<uint8_t>(c < 0 ? 0 : c);
    // An overrun from before this call keeps the count at 0, even if a stream still delivers
    // bytes.
    if (!overrun_) ++got;
  }
  return got;
}

// Reads up to n bytes in one piece and returns how many were there. The rest of the buffer is
// zeroed and the overrun mark set, so the caller never sees old buffer content: with 3 bytes left
// and n of 8, it gets 3 bytes and 5 zeros.
int DataFile::ReadBlock(void* buffer, int n) {
  if (n <= 0) return 0;
  uint8_t* out = static_cast<uint8_t*>(buffer);
  if (mode_ == DATAFILE_MEMORY) {
    size_t left = overrun_ ? 0 : image_.size() - cursor_;
    size_t take = static_cast<size_t>(n) <= left ? static_cast<size_t>(n) : left;
    if (take) memcpy(out, image_.data() + cursor_, take);
    cursor_ += take;
    if (take < static_cast<size_t>(n)) {
      memset(out + take, 0, static_cast<size_t>(n) - take);
      overrun_ = true;
    }
    return static_cast<int>(take);
  }
  size_t got = file_ ? fread(out, 1, static_cast<size_t>(n), file_) : 0;
  if (got < static_cast<size_t>(n)) {
    memset(out + got, 0, static_cast<size_t>(n) - got);
    overrun_ = true;
  }
  return static_cast<int>(got);
}

void DataFile::WriteByte(int value) {
  // Without an open file the write is dropped silently.
  if (file_) fputc(value & 0xFF, file_);
}

void DataFile::WriteShort(int value) {
  WriteByte(value);
  // Only the low 16 bits are stored, so -2 is written as FE FF and ReadShort returns it unchanged.
  WriteByte(value >> 8);
}

void DataFile::WriteInt(int32_t value) {
  uint32_t v = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) WriteByte(static_cast<int>(v >> (8 * i)));
}

void DataFile::WriteFloat(float value) {
  uint32_t bits;
  memcpy(&bits, &value, sizeof bits);
  WriteInt(static_cast<int32_t>(bits));
}

void DataFile::WriteBytes(const void* buffer, int n) {
  if (file_ && n > 0) fwrite(buffer, 1, static_cast<size_t>(n), file_);
}

// Fills a field of exactly n bytes: "abc" with n of 5 writes the three letters and two zeros. A
// text of n or more characters is cut and gets no terminating zero; a null text gives only zeros.
void DataFile::WriteString(const char* text, int n) {
  int i = 0;
  for (; i < n && text && text[i]; ++i) WriteByte(static_cast<unsigned char>(text[i]));
  for (; i < n; ++i) WriteByte(0);
}

bool DataFile::WriteAt(long offset, const void* buffer, int n) {
  if (!file_ || !writing_ || offset < 0 || n < 0) return false;
  bool ok = fseek(file_, offset, SEEK_SET) == 0 && fwrite(buffer, 1, static_cast<size_t>(n), file_) == static_cast<size_t>(n);
  // The position returns to the end even when the patch failed, so that later writes append and do
  // not overwrite the middle.
  return fseek(file_, 0, SEEK_END) == 0 && ok;
}

void DataFile::WriteZeros(int n) {
  // n counts bytes, written as four-byte zeros: 12 gives three of them.
  for (int i = 0; i < n / 4; ++i) WriteInt(0);
}

int FileExists(const char* path) {
  FILE* f = OpenFile(path, "rb");
  // A file that is there but cannot be opened for reading also counts as absent.
  if (!f) return 0;
  fclose(f);
  return 1;
}

uint32_t FileSize(const char* path) {
  FILE* f = OpenFile(path, "rb");
  // 0 stands for a file that cannot be opened as well as for an empty one.
  if (!f) return 0;
  uint32_t size = 0;
  if (fseek(f, 0, SEEK_END) == 0) {
    long end = ftell(f);
    if (end > 0) size = static_cast<uint32_t>(static_cast<uint64_t>(end));
  }
  fclose(f);
  return size;
}

uint32_t FileTimeMinutes(const char* path) {
  std::vector<FoundFile> found = FindFiles(path);
  // 0 means that nothing matched; otherwise the first match counts.
  if (found.empty()) return 0;
  return static_cast<uint32_t>(found.front().lastWrite / 600000000ull);
}

void MoveIntoDataFolder(const char* name, const char* folder) {
  // A missing source returns without a log line; only a failed move is logged.
  if (!FileExists(name)) return;
  std::string target = std::string("data\\") + folder + "\\" + name;
  // One rename replaces the old file; a failed rename keeps both.
  if (!ReplaceFile(name, target.c_str())) WriteDebugLogf("Could not move %s into data\\%s", name, folder);
}

}  // namespace qov
