/*
 * Draws a weighted random track whenever the radio may play and no file is open. RadioNextTrack
 * drives it: it first carries out a close left pending in RadioTrackChange, lets ChooseStation
 * settle the station from the settings and the session state, then checks the open track's weight
 * or has PickTrack start another. Requests to stop a track only set that flag, so they take effect
 * at a later update. Tracks are known by their index in Radio, which is why loading a new list
 * also prunes the recent and current tracks.
 */
#include "sound/radio.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/config.h"
#include "core/data_file.h"
#include "core/frame_clock.h"
#include "core/game_mode.h"
#include "graphics/colours.h"
#include "sound/music.h"
#include "sound/output.h"
#include "ui/message_lines.h"

namespace qov {

RadioList Radio;
int RecentTracks[RADIO_MAX_TRACKS];
int RecentTrackCount = 0;
int CurrentRadioTrack = -1;
int RadioTrackChange = 0;
int RadioEnabled = 0;

namespace {

constexpr int PICK_LIST_SIZE = RADIO_MAX_TRACKS * RADIO_MAX_WEIGHT;

// A track's weight on a station; no station (-1) and stations the table
// cannot hold weigh nothing. Weights above the editor's range count as its
// top, so that the pick list always has room.
int Weight(int track, int station) {
  if (track < 0 || track >= Radio.trackCount) return 0;
  if (station < 0 || station >= RADIO_MAX_STATIONS) return 0;
  int w = Radio.tracks[track].weights[station];
  return w > RADIO_MAX_WEIGHT ? RADIO_MAX_WEIGHT : w;
}

bool RecentlyPlayed(int track) {
  for (int i = 0; i < RecentTrackCount; ++i) {
    if (RecentTracks[i] == track) return true;
  }
  return false;
}

void DropOldestRecent() {
  if (RecentTrackCount == 0) return;
  memmove(RecentTracks, RecentTracks + 1, sizeof(int) * static_cast<size_t>(RecentTrackCount - 1));
  --RecentTrackCount;
}

void AddRecent(int track) {
  if (RecentTrackCount == RADIO_MAX_TRACKS) DropOldestRecent();
  RecentTracks[RecentTrackCount++] = track;
}

void ReadText(DataFile& file, char* text, int size) {
  for (int i = 0; i < size; ++i) text[i] = static_cast<char>(file.ReadByte());
}

// Every playable track not played lately, as often as its weight.
int BuildPickList(int station, int* list) {
  int n = 0;
  for (int t = 0; t < Radio.trackCount; ++t) {
    int w = Weight(t, station);
    if (w <= 0 || RecentlyPlayed(t)) continue;
    if (!FileExists(MusicFilePath(Radio.tracks[t].name).c_str())) continue;
    // Weights 3 and 1 give the list 0 0 0 1, so an even draw picks the first track three times in
    // four.
    for (int k = 0; k < w && n < PICK_LIST_SIZE; ++k) list[n++] = t;
  }
  return n;
}

// Which station the radio plays now, -1 for none; false when the update
// ends here (music not wanted, or the current file may go on).
bool ChooseStation(int* station) {
  if (RadioEnabled) {
    bool allowed = (MusicGame && SessionState == 2) || (MusicReplay && SessionState == 3);
    if (!allowed) {
      if (MusicFileOpen()) RadioTrackChange = 1;
      return false;
    }
    // With no stations loaded this gives -1, for which Weight returns 0 whatever the track, so
    // nothing is picked.
    if (MusicChannel > Radio.stationCount - 1) MusicChannel = Radio.stationCount - 1;
    *station = MusicChannel;
    return true;
  }
  if (!MusicSetup) {
    // A file open while CurrentRadioTrack is -1, such as one played by name, goes on.
    if (MusicFileOpen() && CurrentRadioTrack >= 0) RadioTrackChange = 1;
    return false;
  }
  *station = 0;
  return true;
}

void PickTrack(int station) {
  int list[PICK_LIST_SIZE];
  int n = BuildPickList(station, list);
  // When the station's playable tracks were all heard lately, the history is given up oldest first
  // until one qualifies: if only tracks 4 and 9 can play and both are recent in that order,
  // dropping 4 makes it the sole candidate.
  while (n == 0) {
    if (RecentTrackCount == 0) {
      MusicChannel = -1;
      return;
    }
    DropOldestRecent();
    n = BuildPickList(station, list);
  }
  int left = n;
  for (;;) {
    // The generator runs through all 65536 values, so every entry left is
    // reached.
    int index;
    do {
      index = static_cast<int>(NextSharedRandom() % static_cast<uint32_t>(n));
    } while (list[index] < 0);
    int track = list[index];
    PlayMusicFile(Radio.tracks[track].name);
    // Left set, this flag would make RadioNextTrack return before it looks at stations or weights.
    MusicFileSelected = 0;
    if (MusicFileOpen()) {
      if (RadioEnabled) ShowMessage2("Play :", Radio.tracks[track].name, &NamedColours[COLOUR_GREEN]);
      CurrentRadioTrack = track;
      AddRecent(track);
      return;
    }
    ShowMessage2("Failed :", Radio.tracks[track].name, &NamedColours[COLOUR_PASTEL_RED]);
    // A failed track of weight 3 has three entries, and all must go. Positions stay put so that
    // the draw keeps its range n; left counts the usable entries, and with none the drawing loop
    // above would never end.
    for (int i = 0; i < n; ++i) {
      if (list[i] == track) {
        list[i] = -1;
        --left;
      }
    }
    if (left == 0) {
      MusicChannel = -1;
      return;
    }
  }
}

}  // namespace

bool ReadRadioList(DataFile& file, int version, RadioList& out) {
  RadioList list;
  int32_t stations = file.ReadInt();
  // The count is checked against the bytes left before looping, so a damaged one cannot cause
  // billions of reads. The product is taken in 64 bits because a large count times 32 does not fit
  // in 32.
  if (stations < 0 || static_cast<uint64_t>(stations) * RADIO_NAME_SIZE > file.Remaining()) file.SetOverrun();
  if (file.Overrun()) return false;
  list.stationCount = stations > RADIO_MAX_STATIONS ? RADIO_MAX_STATIONS : stations;
  for (int i = 0; i < stations; ++i) {
    char ignored[RADIO_NAME_SIZE];
    ReadText(file, i < RADIO_MAX_STATIONS ? list.stations[i] : ignored, RADIO_NAME_SIZE);
  }
  int nameSize = version < 232 ? RADIO_OLD_TRACK_NAME_SIZE : RADIO_TRACK_NAME_SIZE;
  int32_t tracks = file.ReadInt();
  uint64_t entrySize = static_cast<uint64_t>(nameSize) + RADIO_MAX_STATIONS;
  if (tracks < 0 || static_cast<uint64_t>(tracks) * entrySize > file.Remaining()) file.SetOverrun();
  if (file.Overrun()) return false;
  list.trackCount = tracks > RADIO_MAX_TRACKS ? RADIO_MAX_TRACKS : tracks;
  for (int i = 0; i < tracks; ++i) {
    RadioTrack ignored;
    RadioTrack& track = i < RADIO_MAX_TRACKS ? list.tracks[i] : ignored;
    // A 24-byte or 40-byte name leaves at least the last of the 41 characters at zero, because the
    // list starts zeroed.
    ReadText(file, track.name, nameSize);
    for (uint8_t& w : track.weights) w = static_cast<uint8_t>(file.ReadByte());
  }
  if (file.Overrun()) return false;
  out = list;
  return true;
}

void WriteRadioList(DataFile& file, const RadioList& list) {
  file.WriteInt(list.stationCount);
  for (int i = 0; i < list.stationCount; ++i) file.WriteBytes(list.stations[i], RADIO_NAME_SIZE);
  file.WriteInt(list.trackCount);
  for (int i = 0; i < list.trackCount; ++i) {
    file.WriteString(list.tracks[i].name, RADIO_TRACK_NAME_SIZE);
    file.WriteBytes(list.tracks[i].weights, RADIO_MAX_STATIONS);
  }
}

namespace {

std::string RadioListPath(const char* name) {
  char prefix[sizeof MusicPath + 1] = {};
  memcpy(prefix, MusicPath, sizeof MusicPath);
  return std::string(prefix) + name;
}

}  // namespace

int LoadRadioList(const char* name) {
  DataFile file;
  int version = 0;
  if (!file.Open(nullptr, RadioListPath(name).c_str(), "KWRDIO", nullptr, &version, RADIO_LIST_VERSION)) return 0;
  if (!ReadRadioList(file, version, Radio)) return 0;
  // Track numbers beyond the new list would index past it.
  int kept = 0;
  for (int i = 0; i < RecentTrackCount; ++i) {
    // Packs in place with the order kept: with 10 tracks in the new list, 3 12 7 becomes 3 7. The
    // index kept is never ahead of i, so no unread entry is overwritten.
    if (RecentTracks[i] < Radio.trackCount) RecentTracks[kept++] = RecentTracks[i];
  }
  RecentTrackCount = kept;
  // The file itself plays on, and RadioNextTrack then treats it like one played by name.
  if (CurrentRadioTrack >= Radio.trackCount) CurrentRadioTrack = -1;
  return 1;
}

int SaveRadioList(const char* name, Screen* parent) {
  DataFile file;
  if (!file.Create(parent, RadioListPath(name).c_str(), "KWRDIO", 0, RADIO_LIST_VERSION)) return 0;
  WriteRadioList(file, Radio);
  return file.Close() ? 1 : 0;
}

void SetRadioStation(int station) { MusicChannel = station; }

void RadioOff() {
  MusicChannel = -1;
  RadioTrackChange = 1;
}

void SetRadioEnabled(int on) { RadioEnabled = on; }

void RadioNextTrack() {
  if (SoundOutputStopped) return;
  if (MusicFileSelected) {
    // A pending close is dropped, not postponed, so that request cannot end the chosen file later.
    RadioTrackChange = 0;
    return;
  }
  if (RadioTrackChange) {
    CloseMusicFile();
    RadioTrackChange = 0;
    CurrentRadioTrack = -1;
  }
  int station = -1;
  if (!ChooseStation(&station)) return;
  if (MusicFileOpen()) {
    if (CurrentRadioTrack < 0) {
      // A file played by name that has given way: the radio takes over
      // only in a session.
      if (RadioEnabled) RadioTrackChange = 1;
    } else if (Weight(CurrentRadioTrack, station) <= 0) {
      RadioTrackChange = 1;
    }
    return;
  }
  PickTrack(station);
}

}  // namespace qov
