// Sorted lists of the files that match a pattern: replays, set-ups,
// languages, layouts.
#pragma once
#include <cstdint>
#include <vector>

namespace qov {

enum FileListSort { FILELIST_BY_NAME = 0, FILELIST_NEWEST_FIRST = 1 };

struct FileListEntry {
  char name[64] = {};         // without the extension unless the pattern ends in "*"
  char displayName[32] = {};
  char timeText[16] = {};     // "%d:%d.%d" hour, minute, second (UTC)
  char dateText[16] = {};     // day/month/two-digit year
  uint64_t lastWrite = 0;     // FILETIME
};

class FileList {
 public:
  // Empties the list and fills it with the files matching `pattern`. Names
  // beginning with `skipPrefix` (any case; null for none) are left out; with
  // `textFilter` also "cestina.txt" and names with a byte of 127 or more.
  // Stored names hold at most maxLength - 1 characters (maxLength <= 64).
  void Build(const char* pattern, int sortMode, int maxLength, const char* skipPrefix, bool textFilter);
  // Removes every entry of that name (any case).
  void Remove(const char* name);
  // Selects the last entry equal (any case) to the file name without its
  // extension; -1 when none.
  void Find(const char* fileName);
  void Clear();

  int Count() const { return static_cast<int>(entries.size()); }

  int sortMode = FILELIST_BY_NAME;
  int selected = -1;
  int maxNameLength = 64;
  std::vector<FileListEntry> entries;
};

// Cuts a name at its last "." (in place).
void CutAtLastDot(char* name);

}  // namespace qov
