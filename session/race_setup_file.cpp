#include "session/race_setup_file.h"

#include <strings.h>

#include <cstring>

#include "core/config.h"
#include "core/data_file.h"
#include "session/race.h"
#include "session/replay_blocks.h"
#include "ui/popups.h"
#include "ui/text_table.h"
#include "world/track_world.h"
#include "world/world.h"

namespace qov {

namespace {

const char MAGIC[] = "QOVGSC";

// "Race load : <reason>" over the owner.
int Refuse(Screen* owner, const char* reason) {
  ShowMessageBox2(owner, "Race load :", reason);
  return 0;
}

int Corrupted(Screen* owner) {
  ShowMessageBox(owner, TX_3a_corruptf);
  return 0;
}

}  // namespace

void Race::WriteSetup(DataFile& file) const {
  file.WriteByte(qualifyingMinutes);
  file.WriteBytes(reservedSettings, 3);
  file.WriteByte(laps);
  file.WriteByte(skillLevel);
  file.WriteByte(wind);
  file.WriteByte(hotLapMode);
  file.WriteString(trackName, 32);
  file.WriteByte(configuration);
  file.WriteByte(reversed);
  file.WriteByte(lighting);
  const int n = playerCount < 0 ? 0 : playerCount > RACE_MAX_PLAYERS ? RACE_MAX_PLAYERS : playerCount;
  file.WriteByte(n);
  file.WriteByte(selectedPlayer);
  file.WriteShort(0);
  file.WriteByte(PLAYER_BLOCK_FORMAT);
  for (int i = 0; i < n; ++i) {
    uint8_t block[RacePlayer::BLOCK_SIZE];
    players[i].Write(block, nullptr);
    file.WriteBytes(block, RacePlayer::BLOCK_SIZE);
  }
}

int Race::ReadSetup(DataFile& file, int version, Screen* owner) {
  if (version < RACE_SETUP_VERSION) return Refuse(owner, "wrong version");
  const TrackWorld* world = CurrentWorld;
  if (!world || world->IsLoading()) return Refuse(owner, TX_3a_no_track);

  // The settings and the track. A file of another track changes
  // nothing: its settings belong to that track.
  uint8_t settings[8];
  file.ReadBlock(settings, 8);
  char track[32];
  file.ReadBlock(track, 32);
  track[31] = 0;
  if (file.Overrun()) return Corrupted(owner);
  if (strcasecmp(track, MapName) != 0) return Refuse(owner, "wrong track");
  qualifyingMinutes = settings[0];
  memcpy(reservedSettings, settings + 1, 3);
  laps = settings[4];
  skillLevel = settings[5];
  wind = settings[6];
  hotLapMode = settings[7];
  memcpy(trackName, track, sizeof trackName);

  // Where on the track: each value checked against the world.
  int config = file.ReadByte();
  if (config == 0 || config > world->configCount) return Refuse(owner, "config oob");
  configuration = config;
  int reverse = file.ReadByte();
  if (reverse > 1) return Corrupted(owner);
  reversed = reverse;
  int scheme = file.ReadByte();
  if (scheme >= world->lightSchemeCount) return Refuse(owner, "lighting oob");
  lighting = scheme;

  // The grid: the race has 24 slots, and the selected row must be one
  // of the players read, else none is selected.
  int count = file.ReadByte();
  int selected = file.ReadByte();
  file.ReadShort();
  int format = file.ReadByte();
  if (file.Overrun()) return Corrupted(owner);
  if (format != PLAYER_BLOCK_FORMAT) return Refuse(owner, "wrong version");
  if (count > RACE_MAX_PLAYERS) count = RACE_MAX_PLAYERS;
  CurrentWorld->SelectConfiguration(configuration, reversed);

  // The player blocks, each whole or not at all; local drivers take the
  // current profile's name and options but keep their place in the race.
  int read = 0;
  for (; read < count; ++read) {
    uint8_t block[RacePlayer::BLOCK_SIZE];
    file.ReadBlock(block, RacePlayer::BLOCK_SIZE);
    if (file.Overrun()) break;
    RacePlayer& player = players[read];
    player.Read(block, nullptr);
    if (player.info.kind == PLAYER_LOCAL) {
      PlayerInfo saved = player.info;
      PlayerInfo::SetLocal(player.info);
      player.info.playerId = saved.playerId;
      player.info.gridPlace = saved.gridPlace;
    }
  }
  playerCount = read;
  selectedPlayer = selected < read ? selected : -1;
  if (read < count) return Corrupted(owner);
  carsLoaded = 1;
  return 1;
}

bool SaveRaceSetup(const Race& race, const char* path, Screen* owner) {
  DataFile file;
  if (!file.Create(owner, path, MAGIC, 0, RACE_SETUP_VERSION)) return false;
  race.WriteSetup(file);
  return file.Close();
}

int LoadRaceSetup(Race& race, const char* path, Screen* owner) {
  if (!FileExists(path)) return 0;
  DataFile file;
  int version = 0;
  if (!file.Open(owner, path, MAGIC, nullptr, &version, RACE_SETUP_VERSION)) return 0;
  return race.ReadSetup(file, version, owner);
}

}  // namespace qov
