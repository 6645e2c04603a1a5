/*
 * Turns the files matching a pattern into a sorted list of names with ready-made time and date
 * texts. Build filters each found file, stores its shortened name and inserts it at its sorted
 * place, so the list is in order after every step. Remove and Find then compare against those
 * stored names, not the full file names.
 */
#include "core/file_list.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/clock.h"
#include "platform/files.h"

namespace qov {

void CutAtLastDot(char* name) {
  char* dot = strrchr(name, '.');
  if (dot) *dot = 0;
}

namespace {

bool Accepted(const FoundFile& f, int maxLength, const char* skipPrefix, bool textFilter) {
  if (f.directory) return false;
  if (skipPrefix && *skipPrefix && strncasecmp(f.name.c_str(), skipPrefix, strlen(skipPrefix)) == 0) return false;
  if (textFilter) {
    if (strcasecmp(f.name.c_str(), "cestina.txt") == 0) return false;
    // Looks only at the characters Build will store; a high byte beyond the cut does not reject
    // the file.
    for (int i = 0; i < maxLength - 1 && i < static_cast<int>(f.name.size()); ++i) {
      if (static_cast<unsigned char>(f.name[i]) >= 127) return false;
    }
  }
  return true;
}

}  // namespace

void FileList::Clear() {
  entries.clear();
  entries.shrink_to_fit();
  selected = -1;
}

void FileList::Build(const char* pattern, int mode, int maxLength, const char* skipPrefix, bool textFilter) {
  Clear();
  sortMode = mode;
  // 64 is the size of the entry's name array. At 1 there is room for the terminator alone, so
  // every stored name is empty.
  if (maxLength > 64) maxLength = 64;
  if (maxLength < 1) maxLength = 1;
  maxNameLength = maxLength;
  size_t patternLength = strlen(pattern);
  bool keepExtension = patternLength > 0 && pattern[patternLength - 1] == '*';

  for (const FoundFile& f : FindFiles(pattern)) {
    if (!Accepted(f, maxLength, skipPrefix, textFilter)) continue;
    FileListEntry e;
    // Shortened first, then cut at the last dot left. A name whose extension lay beyond the limit
    // can therefore lose text after an earlier dot.
    snprintf(e.name, static_cast<size_t>(maxLength), "%s", f.name.c_str());
    if (!keepExtension) CutAtLastDot(e.name);
    snprintf(e.displayName, sizeof e.displayName, "%s", e.name);
    e.lastWrite = f.lastWrite;
    SystemTime t = FileTimeToSystemTime(f.lastWrite);
    snprintf(e.timeText, sizeof e.timeText, "%d:%d.%d", t.hour, t.minute, t.second);
    // 2005 gives 5, printed as "05" through the extra "0"; 2015 gives 15 and needs none.
    int year = t.year % 100;
    snprintf(e.dateText, sizeof e.dateText, "%d/%d/%s%d", t.day, t.month, year < 10 ? "0" : "", year);

    // Stops at the first entry that is not strictly ahead, so of two equal keys the one found
    // later stands first. With a mode other than these two, each file goes to the front.
    size_t at = 0;
    if (mode == FILELIST_BY_NAME) {
      while (at < entries.size() && strcasecmp(entries[at].name, e.name) < 0) ++at;
    } else if (mode == FILELIST_NEWEST_FIRST) {
      while (at < entries.size() && entries[at].lastWrite > e.lastWrite) ++at;
    }
    entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(at), e);
  }
}

void FileList::Remove(const char* name) {
  for (size_t i = 0; i < entries.size();) {
    if (strcasecmp(entries[i].name, name) == 0) {
      entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
  // Clear also resets the selection, which would otherwise point into an empty list.
  if (entries.empty()) Clear();
}

void FileList::Find(const char* fileName) {
  // Cut where Build cuts, at the last ".", so "my.race.spr" finds "my.race".
  std::string wanted(fileName ? fileName : "");
  size_t dot = wanted.rfind('.');
  if (dot != std::string::npos) wanted.resize(dot);
  selected = -1;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (strcasecmp(entries[i].name, wanted.c_str()) == 0) selected = static_cast<int>(i);
  }
}

}  // namespace qov
