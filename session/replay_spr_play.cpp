// Playing single-player replays back: the header and the track when the
// file is opened, the players and the layout once the track is ready, then
// the records of each race step.
#include <strings.h>

#include <cstdio>
#include <cstring>

#include "car/car.h"
#include "core/config.h"
#include "core/data_file.h"
#include "graphics/colours.h"
#include "net/net_services.h"
#include "platform/files.h"
#include "screens/screen_services.h"
#include "session/game_session.h"
#include "session/race.h"
#include "session/replay_blocks.h"
#include "session/replay_files.h"
#include "session/replay_spr.h"
#include "sound/sound_services.h"
#include "ui/message_lines.h"
#include "ui/popups.h"
#include "ui/text_table.h"
#include "world/layout.h"
#include "world/track_world.h"
#include "world/world.h"

namespace qov {

namespace {

const char MAGIC[] = "QOVSPR";

struct SprPlayer : ReplayReader {
  uint32_t fileLength = 0;
  char summaryName[32] = {};  // kept for the set-up key
  char summaryCar[32] = {};
  uint16_t flags = 0;
  int32_t lastSplit = 0;
  // The waiting record's header.
  int step = 0, type = SPR_END, player = 0;
  SprPlaybackState state;
  bool reportedCorrupt = false;
};

SprPlayer playback;

// A replay refused while it opens: nothing of it stays.
int Refuse(Screen* owner, const char* text) {
  ShowMessageBox(owner, text);
  playback.Abandon();
  return 0;
}

// A replay refused while its race is set up: the race it made goes too,
// unless a session already plays it.
void Box(Screen* owner, const char* text) {
  ShowMessageBox(owner, text);
  if (CurrentSession) {
    playback.Close();
  } else {
    playback.Abandon();
  }
}

void BuildPath(char* out, size_t size, const char* name) { ReplayPath(out, size, "spr", name, "spr"); }

void ReadRecordHeader() {
  DataFile& file = playback.file;
  playback.step = file.ReadShort() & 0xFFFF;
  playback.type = file.ReadByte();
  playback.player = file.ReadByte();
  // A file that ends without its end record ends where it ends.
  if (file.Overrun()) playback.type = SPR_END;
}

// The replay's start positions must be the track's own, or its cars would
// start elsewhere than they were recorded; false when they are not.
bool CheckStartPlaces(Screen* owner, Race& race, const int32_t (*places)[3]) {
  const TrackWorld* world = CurrentWorld;
  if (!world || world->GetStartPlaceCount() < race.playerCount) {
    Box(owner, "Not enough start positions");
    return false;
  }
  for (int i = 0; i < race.playerCount; ++i) {
    FixedVector position;
    float heading = 0;
    world->GetStartPosition(position, heading, i, false, nullptr);
    if (position.x != places[i][0] || position.y != places[i][1] || position.z != places[i][2]) {
      Box(owner, "Track start positions do not match");
      return false;
    }
    race.startPlaces[i] = position;
  }
  return true;
}

// A record no program writes: said once, and passed over.
void Corrupt() {
  if (!playback.reportedCorrupt) ShowMessage(TX_3a_corruptf, &NamedColours[COLOUR_PASTEL_RED], -1);
  playback.reportedCorrupt = true;
}

void ApplyControls(Race* race) {
  DataFile& file = playback.file;
  int first[4];
  for (int& b : first) b = file.ReadByte();
  int count = first[0] < 1 ? 1 : first[0];
  // Bounded by the player table and the car's 17 controls: a value for a
  // player or control that does not exist is passed over.
  // Without a race the record is read and passed over.
  const bool player = race && playback.player < race->playerCount;
  if (race && !player) Corrupt();
  Car* car = player ? race->players[playback.player].car.get() : nullptr;
  for (int i = 0; i < count && !file.Overrun(); ++i) {
    int index, value;
    if (i == 0) {
      index = first[1];
      value = first[2] | first[3] << 8;
    } else {
      file.ReadByte();
      index = file.ReadByte();
      value = file.ReadShort() & 0xFFFF;
    }
    if (file.Overrun()) break;
    if (index >= CAR_CONTROL_COUNT) {
      Corrupt();
    } else if (car) {
      car->controls[index] = static_cast<uint16_t>(value);
    }
  }
}

}  // namespace

const SprPlaybackState& GetSprPlaybackState() { return playback.state; }

bool IsSprOpenForPlayback() { return playback.open; }

void CloseSprPlayback() { playback.Release(); }

int PeekSpReplay(const char* name, char trackName[32], int* lighting, int* configuration, int* reversed) {
  char path[REPLAY_NAME_LIMIT + 32];
  BuildPath(path, sizeof path, name);
  DataFile file;
  int version = 0;
  if (!file.Open(nullptr, path, MAGIC, nullptr, &version, SPR_VERSION)) return 0;
  uint8_t head[SPR_SUMMARY_OFFSET + SPR_SUMMARY_SIZE - 8];
  file.ReadBlock(head, sizeof head);
  if (file.Overrun() || version != SPR_VERSION || head[0] != SPR_FORMAT) return 0;
  memcpy(trackName, head + 24, 32);
  trackName[31] = 0;
  if (configuration) *configuration = head[120];
  if (reversed) *reversed = head[121];
  if (lighting) *lighting = head[122];
  return 1;
}

int OpenSpReplay(Screen* owner, const char* name, int createRace) {
  if (CurrentWorld && CurrentWorld->IsLoading()) {
    ShowMessageBox(owner, TX_3a_stilload);
    return 0;
  }
  CloseSprPlayback();
  playback.state = SprPlaybackState();
  playback.reportedCorrupt = false;
  char path[REPLAY_NAME_LIMIT + 32];
  BuildPath(path, sizeof path, name);
  DataFile& file = playback.file;
  int version = 0;
  if (!file.Open(owner, path, MAGIC, nullptr, &version, SPR_VERSION)) return 0;
  playback.open = true;
  playback.fileLength = static_cast<uint32_t>(file.Remaining() + 8);
  const int format = file.ReadByte();
  if (format > SPR_FORMAT) return Refuse(owner, TX_3a_vidlater);
  if (format < SPR_FORMAT || version < SPR_VERSION) return Refuse(owner, TX_3a_obsolvid);

  // The settings, the track and the summary.
  uint8_t settings[7];
  file.ReadBlock(settings, 7);
  char version16[REPLAY_VERSION_TEXT_SIZE], track[32];
  file.ReadBlock(version16, REPLAY_VERSION_TEXT_SIZE);
  file.ReadBlock(track, 32);
  track[31] = 0;
  file.ReadBlock(playback.summaryName, 32);
  file.ReadBlock(playback.summaryCar, 32);
  const int config = file.ReadByte(), reverse = file.ReadByte(), scheme = file.ReadByte();
  const int players = file.ReadByte();
  if (file.Overrun() || players > RACE_MAX_PLAYERS) return Refuse(owner, TX_3a_corruptf);
  if (createRace) playback.MakeRace();
  Race* race = CurrentRace;
  if (!race) return Refuse(owner, TX_3a_corruptf);
  race->qualifyingMinutes = settings[2];
  race->laps = settings[3];
  race->skillLevel = settings[4];
  race->wind = settings[5];
  race->hotLapMode = settings[6];

  // The track: loaded when it is another, else set to the replay's
  // configuration and light.
  if (!CurrentSession) {
    if (!CurrentWorld || strcasecmp(track, MapName) != 0) {
      snprintf(TrackSelection.trackName, sizeof TrackSelection.trackName, "%s", track);
      TrackSelection.configuration = config;
      TrackSelection.reversed = reverse;
      TrackSelection.weather = scheme;
      LoadSelectedTrack();
    } else {
      CurrentWorld->SelectConfiguration(config, reverse);
      const int last = CurrentWorld->lightSchemeCount - 1;
      CurrentWorld->lightSchemeIndex = scheme > last ? (last < 0 ? 0 : last) : scheme;
    }
    if (!CurrentWorld) {
      ShowMessageBox2(owner, TX_3a_cnocolon, track);
      playback.Abandon();
      return 0;
    }
  }

  // The race takes the replay's track and players; the race setup its
  // settings.
  race->playerCount = players;
  memcpy(race->trackName, track, sizeof race->trackName);
  race->configuration = config;
  race->reversed = reverse;
  race->lighting = scheme;
  SetupQualifyingMinutes = race->qualifyingMinutes;
  SetupRaceLength = race->laps;
  SetupWind = race->wind;
  return 1;
}

void ReadSprRaceSetup(Screen* owner) {
  Race* race = CurrentRace;
  if (!playback.open || playback.ready || !race) return;
  DataFile& file = playback.file;

  // The summary's flags and, in hot lap mode, the best valid lap.
  ResetMultiplayerState(1, 0);
  playback.flags = static_cast<uint16_t>(file.ReadShort());
  playback.lastSplit = 0;
  if (race->hotLapMode) {
    race->bestValidLap = file.ReadByte();
    const int count = file.ReadByte();
    race->bestValidSplitCount = count > 4 ? 4 : count;
    for (int k = 0; k < 4; ++k) {
      uint8_t packed[PACKED_TIME_SIZE];
      file.ReadBlock(packed, PACKED_TIME_SIZE);
      race->bestValidTimes[k] = UnpackRaceTime(packed);
      if (race->bestValidTimes[k]) playback.lastSplit = race->bestValidTimes[k];
    }
  } else {
    uint8_t skip[18];
    file.ReadBlock(skip, sizeof skip);
  }

  // The configuration; the recording program's user name is passed over.
  if (CurrentWorld) CurrentWorld->SelectConfiguration(race->configuration, race->reversed);
  uint8_t skip[8 + 32];
  file.ReadBlock(skip, sizeof skip);

  // The player section's head.
  const uint32_t check1 = static_cast<uint32_t>(file.ReadInt());
  const uint32_t check2 = static_cast<uint32_t>(file.ReadInt());
  uint8_t skins[SKIN_LIST_SIZE];
  file.ReadBlock(skins, SKIN_LIST_SIZE);
  file.ReadInt();
  race->worldSeed = file.ReadInt();
  if (file.Overrun()) return Box(owner, TX_3a_corruptf);
  TakeSkinList(skins);

  // The start positions must be the track's.
  int32_t places[RACE_MAX_PLAYERS][3];
  for (int i = 0; i < race->playerCount; ++i) {
    for (int32_t& c : places[i]) c = file.ReadInt();
  }
  if (file.Overrun()) return Box(owner, TX_3a_corruptf);
  if (!CheckStartPlaces(owner, *race, places)) return;

  // The players; a finished replay's set-ups are enciphered (an unfinished
  // one has both check words 0 and plain set-ups).
  uint32_t key[4];
  MakeReplayKey(playback.summaryName, check1 & 0xFFFF, playback.flags, playback.lastSplit, playback.fileLength, key);
  const bool enciphered = check1 != 0 || check2 != 0;
  for (int i = 0; i < race->playerCount; ++i) {
    uint8_t block[RacePlayer::BLOCK_SIZE];
    file.ReadBlock(block, RacePlayer::BLOCK_SIZE);
    if (file.Overrun()) return Box(owner, TX_3a_corruptf);
    race->players[i].Read(block, enciphered ? key : nullptr);
  }

  // The layout: the replay's own objects replace the world's when the race
  // is the replay's.
  const bool ownRace = playback.madeRace && race == playback.madeRace;
  if (ownRace && CurrentWorld) CurrentWorld->ClearLayout();
  if (!ReadLayoutObjects(file, LAYOUT_FILE_VERSION, false, ownRace && CurrentWorld, nullptr)) {
    return Box(owner, TX_3a_corruptf);
  }

  // The first record.
  ReadRecordHeader();
  playback.ready = true;
}

namespace {

// The waiting record's step is this step or within a check's reach ahead
// of it (16-bit steps, counted on from this one).
bool RecordInReach(uint32_t step) {
  const uint32_t ahead = (static_cast<uint32_t>(playback.step) - step) & 0xFFFF;
  return ahead <= SPR_CHECK_STEPS;
}

}  // namespace

void PlaySprStep(uint32_t step) {
  Race* race = CurrentRace;
  if (!playback.open || !playback.ready || !race) return;
  DataFile& file = playback.file;
  while (playback.type != SPR_END &&
         (playback.step == static_cast<int>(step & 0xFFFF) || !RecordInReach(step))) {
    // A record out of reach is read like any other and dropped.
    const bool play = playback.step == static_cast<int>(step & 0xFFFF);
    if (!play) Corrupt();
    switch (playback.type) {
      case SPR_CHECK: {
        const uint32_t value = static_cast<uint32_t>(file.ReadInt());
        if (play && !file.Overrun() && value != race->ConsistencyValue()) {
          ++playback.state.mismatches;
          MarkReplayOutOfSync();
        }
        break;
      }
      case SPR_CHAT: {
        char text[SPR_CHAT_SIZE];
        file.ReadBlock(text, SPR_CHAT_SIZE);
        text[SPR_CHAT_SIZE - 1] = 0;
        if (play && !file.Overrun()) {
          ShowMessage(text, &NamedColours[COLOUR_LIGHT_GREY], 0);
          PlaySound(SAMPLE_MESSAGE, 0.5f, 0.5f);
        }
        break;
      }
      case SPR_CONTROLS:
        ApplyControls(play ? race : nullptr);
        break;
      default:
        // The length of a record of another type is not known: what
        // follows cannot be read, so the replay ends here.
        ShowMessage("Unknown SPR packet type", &NamedColours[COLOUR_PASTEL_RED], -1);
        playback.type = SPR_END;
        continue;
    }
    ReadRecordHeader();
  }
  if (playback.type == SPR_END && !playback.state.ended) {
    playback.state.ended = true;
    OnReplayEnd();
  }
}

}  // namespace qov
