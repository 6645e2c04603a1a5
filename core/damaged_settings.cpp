/*
 * Judges whether a text settings file was read whole, and saves a copy of one that was not. Both
 * forms of TextSettingsFault scan the bytes, stop at the first that is not text, and leave the
 * wording to Verdict. That wording is the fault text KeepDamagedSettingsFile puts into its message
 * to the user. The copy goes through a temporary file, and the message says whether it succeeded.
 */
#include "core/damaged_settings.h"

#include <string>

#include "core/debug_log.h"
#include "platform/files.h"

namespace qov {

namespace {

// Codes of 128 and more pass, so accented letters in any encoding count as text.
bool IsTextByte(int c) { return c >= 32 || c == '\t' || c == '\r' || c == '\n'; }

// The verdict once the bytes were seen: whether all were text, and the
// last of them (EOF for an empty file).
const char* Verdict(bool text, int last, bool writtenWhole, int keysFound, int keyCount) {
  if (!text) return "holds bytes that are not text";
  // An empty file has EOF as its last byte and so fails the line-end test too.
  if (writtenWhole && (keysFound < keyCount || last != '\n')) return "is cut short";
  return nullptr;
}

// Copies `from` to `to` through a temporary file, so that an older copy
// stays whole until the new one is.
bool CopyFile(const char* from, const char* to) {
  FILE* in = OpenFile(from, "rb");
  if (!in) return false;
  std::string temp = std::string(to) + ".new";
  FILE* out = OpenFile(temp.c_str(), "wb");
  if (!out) {
    fclose(in);
    return false;
  }
  char buffer[4096];
  bool ok = true;
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, in)) > 0;) {
    if (fwrite(buffer, 1, n, out) != n) ok = false;
  }
  // fread returns 0 both at the end and on an error; only ferror tells them apart.
  if (ferror(in)) ok = false;
  fclose(in);
  // Buffered bytes may reach the disk only here, so a full disk can show up as a failed close.
  if (fclose(out) != 0) ok = false;
  if (ok && ReplaceFile(temp.c_str(), to)) return true;
  RemoveFile(temp.c_str());
  return false;
}

}  // namespace

const char* TextSettingsFault(FILE* file, bool writtenWhole, int keysFound, int keyCount) {
  rewind(file);
  int last = EOF;
  // The step runs after the body, so last still holds the final byte when getc returns EOF.
  for (int c; (c = getc(file)) != EOF; last = c) {
    if (!IsTextByte(c)) return Verdict(false, c, writtenWhole, keysFound, keyCount);
  }
  return Verdict(true, last, writtenWhole, keysFound, keyCount);
}

const char* TextSettingsFault(const char* text, size_t length, bool writtenWhole, int keysFound, int keyCount) {
  for (size_t i = 0; i < length; ++i) {
    // Without the cast, codes from 128 up would be negative where char is signed, and would be
    // taken for control characters.
    const int c = static_cast<unsigned char>(text[i]);
    if (!IsTextByte(c)) return Verdict(false, c, writtenWhole, keysFound, keyCount);
  }
  const int last = length ? static_cast<unsigned char>(text[length - 1]) : EOF;
  return Verdict(true, last, writtenWhole, keysFound, keyCount);
}

bool FileBeginsWith(FILE* file, const char* text) {
  rewind(file);
  for (const char* p = text; *p; ++p) {
    // At the end of the file getc gives EOF, which equals no byte, so a file shorter than the text
    // does not match.
    if (getc(file) != static_cast<unsigned char>(*p)) return false;
  }
  return true;
}

void KeepDamagedSettingsFile(const char* path, const char* fault) {
  std::string kept = std::string(path) + ".bad";
  bool copied = CopyFile(path, kept.c_str());
  std::string text = NativePath(path) + " " + fault + ": what could not be read has its default";
  text += copied ? ", and the file as it was is kept as " + NativePath(kept.c_str())
                 : ", and the file as it was could not be kept";
  TellUser(text.c_str());
}

}  // namespace qov
