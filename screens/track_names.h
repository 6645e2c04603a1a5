// The tracks a user can choose: the seven tracks of the track table
// (two-letter code and name), and the track name table of the track
// selection screen, the track worlds of data\wld that belong to them.
#pragma once
#include "net/track_table.h"

namespace qov {

// The track's name by the first two letters of a world name, or null.
const char* TrackTableName(const char* worldName);

// A world's name is its file name in data\wld without ".wld", as the
// track selection and the Map Name setting hold it; TrackWorld::Open
// takes at most 15 characters of it.
constexpr int TRACK_WORLD_NAME_SIZE = 16;
constexpr int TRACK_NAME_ROWS = 16;
struct TrackNameTable {
  int count = 0;
  char names[TRACK_NAME_ROWS][TRACK_WORLD_NAME_SIZE] = {};
  // The rows of every world of data\wld whose name begins with a code of
  // the track table, in the table's order and by name within a track.
  void Build();
  // The row of a world name (without regard to case), -1 when absent.
  int Find(const char* name) const;
};

// The configuration code table: the three-character codes of the tracks
// and their configurations (the two-letter track code and the configuration digit,
// as hosts name their track) with their display names, "Dqarrin Grand
// Prix" for DQ1: the configurations of the worlds of the track name table,
// a code taken by the first world that has a configuration of its number.
struct ConfigurationCodeTable {
  static constexpr int NAME_SIZE = 40;
  struct Row {
    char code[4];
    char name[NAME_SIZE];
  };
  int count = 0;
  Row rows[TRACK_TABLE_SIZE * 9] = {};
  void Build();
  // The display name of a code (its first three characters, without
  // regard to case), or null.
  const char* Find(const char* code) const;
};

// The first row of the track name table, "" when no world is there: the
// track of the built-in intro replay.
const char* FirstTrackName(char out[TRACK_WORLD_NAME_SIZE]);

}  // namespace qov
