// The seven tracks: each track's two-letter code (the first two letters of
// its world names, in capitals) and its name. Worlds, replays, the master
// server and the hosts number a track by its row.
#pragma once

namespace qov {

struct TrackTableRow {
  const char* code;
  const char* name;
};
constexpr int TRACK_TABLE_SIZE = 7;
extern const TrackTableRow TRACK_TABLE[TRACK_TABLE_SIZE];

// The row 0..6 of the track of `code` (its first two letters, without
// regard to case), or -1; `name`, when given, gets the track's name (null
// for -1).
int FindTrackCode(const char* code, const char** name = nullptr);

}  // namespace qov
