// The radio: stations, and tracks with a weight per station, kept in
// data\ogg\radio.rad. Station 0 is heard in the front-end screens, the
// others while racing and in replays. A track is drawn at random by weight
// from those not played lately.
#pragma once
#include <cstdint>

namespace qov {

class DataFile;
struct Screen;

constexpr int RADIO_MAX_STATIONS = 8;
constexpr int RADIO_MAX_TRACKS = 64;
constexpr int RADIO_MAX_WEIGHT = 3;     // the station editor's range
constexpr int RADIO_LIST_VERSION = 246;
constexpr int RADIO_NAME_SIZE = 32;     // station names in the file
constexpr int RADIO_TRACK_NAME_SIZE = 40;
constexpr int RADIO_OLD_TRACK_NAME_SIZE = 24;  // files of format 231 and older

struct RadioTrack {
  char name[RADIO_TRACK_NAME_SIZE + 1];  // file name without ".ogg", zero-terminated
  uint8_t weights[RADIO_MAX_STATIONS];   // 0 never, 1..3 more and more often
};

struct RadioList {
  int stationCount = 0;
  char stations[RADIO_MAX_STATIONS][RADIO_NAME_SIZE + 1] = {};
  int trackCount = 0;
  RadioTrack tracks[RADIO_MAX_TRACKS] = {};
};

extern RadioList Radio;
extern int RecentTracks[RADIO_MAX_TRACKS];  // oldest first
extern int RecentTrackCount;
extern int CurrentRadioTrack;  // -1 none
extern int RadioTrackChange;   // close the current file at the next update
extern int RadioEnabled;       // on while a race session exists

// The list after an opened file's header. Stations beyond 8 and tracks
// beyond 64 are read past; false, with `list` untouched, when the file is
// shorter than its counts say.
bool ReadRadioList(DataFile& file, int version, RadioList& list);
void WriteRadioList(DataFile& file, const RadioList& list);
// The "Music Path " setting followed by the name; a file that does not open
// leaves the lists as they are.
int LoadRadioList(const char* name);
// Writes format 246; nothing is written when the file cannot be created
// (the error box opens over `parent`).
int SaveRadioList(const char* name, Screen* parent);

void SetRadioStation(int station);
void RadioOff();
void SetRadioEnabled(int on);
// The radio's update of each frame in the front end.
void RadioNextTrack();

}  // namespace qov
