/*
 * Turns the world files on disk into the lists that track choices are checked against and shown
 * from. The track name table scans the folder and keeps the worlds whose names match a known
 * track; the configuration code table builds its own copy of that list and reads each world's
 * configuration names. Both are snapshots: Build must run before Find, and again to notice changed
 * files.
 */
#include "screens/track_names.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "net/track_table.h"
#include "platform/files.h"
#include "world/track_world.h"
#include "world/world_links.h"

namespace qov {

const char* TrackTableName(const char* worldName) {
  const char* name = nullptr;
  FindTrackCode(worldName, &name);
  return name;
}

void TrackNameTable::Build() {
  count = 0;
  struct Found {
    int track;
    char name[TRACK_WORLD_NAME_SIZE];
  };
  Found found[TRACK_NAME_ROWS];
  int n = 0;
  for (const FoundFile& file : FindFiles("data\\wld\\*.wld")) {
    // The limit applies before the sort, so with more than 16 matching worlds the last ones in
    // file name order are left out.
    if (file.directory || n == TRACK_NAME_ROWS) continue;
    // The name without ".wld" must fit what a world is opened by.
    const size_t length = file.name.size() - 4;
    if (length == 0 || length >= TRACK_WORLD_NAME_SIZE) continue;
    // Zeroed because the copy below brings no terminator; at most 15 characters leave the last
    // byte 0.
    Found row{};
    memcpy(row.name, file.name.data(), length);
    row.track = FindTrackCode(row.name);
    if (row.track < 0) continue;
    found[n++] = row;
  }
  // FindFiles gives the names in order already: only the tracks are sorted.
  std::stable_sort(found, found + n, [](const Found& a, const Found& b) { return a.track < b.track; });
  for (int i = 0; i < n; ++i) memcpy(names[count++], found[i].name, TRACK_WORLD_NAME_SIZE);
}

int TrackNameTable::Find(const char* name) const {
  for (int i = 0; i < count; ++i) {
    if (strcasecmp(names[i], name) == 0) return i;
  }
  return -1;
}

void ConfigurationCodeTable::Build() {
  count = 0;
  TrackNameTable worlds;
  worlds.Build();
  for (int w = 0; w < worlds.count; ++w) {
    const int track = FindTrackCode(worlds.names[w]);
    if (track < 0 || track >= TRACK_TABLE_SIZE) continue;
    char names[MAX_CONFIGURATIONS][17];
    const int n = ReadWorldConfigurationNames(worlds.names[w], names);
    // The code carries one digit.
    for (int c = 0; c < n && c < 9; ++c) {
      char code[4];
      snprintf(code, sizeof code, "%s%d", TRACK_TABLE[track].code, c + 1);
      // If a track's first world has 3 configurations and its second has 5, the second adds only
      // codes 4 and 5.
      if (Find(code) || count >= static_cast<int>(sizeof rows / sizeof rows[0])) continue;
      Row& row = rows[count++];
      memcpy(row.code, code, sizeof row.code);
      // The world's name cut to what the row holds beside a whole
      // configuration name (16 characters).
      snprintf(row.name, sizeof row.name, "%.22s %.16s", TRACK_TABLE[track].name, names[c]);
    }
  }
}

const char* ConfigurationCodeTable::Find(const char* code) const {
  for (int i = 0; i < count; ++i) {
    if (strncasecmp(rows[i].code, code, 3) == 0) return rows[i].name;
  }
  return nullptr;
}

const char* FirstTrackName(char out[TRACK_WORLD_NAME_SIZE]) {
  TrackNameTable table;
  table.Build();
  // The result always lies in the caller's buffer, so it outlives the local table.
  snprintf(out, TRACK_WORLD_NAME_SIZE, "%s", table.count ? table.names[0] : "");
  return out;
}

}  // namespace qov
