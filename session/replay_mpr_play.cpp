// Playing multiplayer replays back through the network's handlers.
#include <strings.h>

#include <cstdio>
#include <cstring>

#include "core/config.h"
#include "core/data_file.h"
#include "core/frame_clock.h"
#include "graphics/colours.h"
#include "net/frame_stream.h"
#include "net/net_services.h"
#include "screens/screen_services.h"
#include "session/game_session.h"
#include "session/initial_state.h"
#include "session/race.h"
#include "session/replay_blocks.h"
#include "session/replay_files.h"
#include "session/replay_mpr.h"
#include "ui/message_lines.h"
#include "ui/popups.h"
#include "ui/text_table.h"
#include "world/track_world.h"
#include "world/world.h"

namespace qov {

namespace {
constexpr ReplayHandlers NETWORK_HANDLERS = {AddInitialStatePacket, ApplyInitialGameState, HandleReplayGamePackets,
                                             RXPacket, PosPacket, CheckResultsResync};
// Constant initialisation from the table above, not from NetworkReplayHandlers, means the table is
// in place before any start-up code runs. A replacement put in by UseReplayHandlers therefore
// cannot be overwritten by a later initialiser.
constinit ReplayHandlers handlers = NETWORK_HANDLERS;
}  // namespace

const ReplayHandlers NetworkReplayHandlers = NETWORK_HANDLERS;
void UseReplayHandlers(const ReplayHandlers& h) { handlers = h; }

namespace {

const char MAGIC[] = "QOVMPR";

// Frame, type and connection hold the header of the next record, read ahead, while the file stands
// at that record's body. PlayRecord uses up the body, then ReadRecordHeader fetches the next
// header.
struct MprPlayer : ReplayReader {
  bool ended = false;
  bool reportedCorrupt = false;
  int frame = 0, type = MPR_END, connection = 0;
};

MprPlayer playback;

// A replay refused while it opens: nothing of it stays.
void Box(Screen* owner, const char* text) {
  ShowMessageBox(owner, text);
  playback.Abandon();
}

void ReadRecordHeader() {
  DataFile& file = playback.file;
  // The mask gives 0 to 65535, the range PlayMprStep compares with: step 65537 is stored as 1.
  playback.frame = file.ReadShort() & 0xFFFF;
  playback.type = file.ReadByte();
  playback.connection = file.ReadByte();
  // A file that stops without an end record is treated as if it had one, so playback ends instead
  // of acting on bytes that were not there.
  if (file.Overrun()) playback.type = MPR_END;
}

// A record that cannot have been written by a program: said once, and the
// replay ends when what follows can no longer be found.
void Corrupt() {
  // This only tells the user. Whether playback goes on is decided by what PlayRecord returns.
  if (!playback.reportedCorrupt) ShowMessage(TX_3a_corruptf, &NamedColours[COLOUR_PASTEL_RED], -1);
  playback.reportedCorrupt = true;
}

// One record's body, handed to its handler. False when the replay cannot
// go on.
bool PlayRecord() {
  DataFile& file = playback.file;
  // Connection ids index the user table.
  const bool knownConnection = playback.connection < MAX_USERS;
  if (playback.type == MPR_POSITION) {
    uint8_t packet[POSITION_PACKET_SIZE];
    file.ReadBlock(packet, POSITION_PACKET_SIZE);
    if (file.Overrun()) return false;
    // The body has been read by now, so a bad connection id costs this one record and the next
    // header is still found.
    if (knownConnection) {
      handlers.position(playback.connection, packet);
    } else {
      Corrupt();
    }
    return true;
  }
  // The length of an unknown type's body is not known, so the next header cannot be located and
  // playback has to stop.
  if (playback.type != MPR_GAME_PACKETS && playback.type != MPR_CONTROL) {
    ShowMessage("Unknown MPR packet type", &NamedColours[COLOUR_PASTEL_RED], -1);
    return false;
  }
  const int length = file.ReadShort() & 0xFFFF;
  // Tested before the read because the buffer below holds 256 bytes. The recorder keeps no longer
  // packet, so such a length means the position in the file is lost.
  if (length > MPR_MAX_PACKET) {
    Corrupt();
    return false;
  }
  uint8_t bytes[MPR_MAX_PACKET];
  file.ReadBlock(bytes, length);
  if (file.Overrun()) return false;
  if (!knownConnection) {
    Corrupt();
  } else if (playback.type == MPR_GAME_PACKETS) {
    handlers.gamePackets(playback.connection, bytes, length);
  } else {
    handlers.control(playback.connection, bytes, length);
  }
  return true;
}

}  // namespace

bool IsMprOpenForPlayback() { return playback.open; }
bool MprReplayEnded() { return playback.ended; }

void StopMprPlayback() {
  // Taken before Release closes the file. StopMpReplay comes through here even when it only has a
  // recording to end, and multiplayer must then stay on for the running game.
  const bool wasOpen = playback.open;
  playback.Release();
  if (!wasOpen) return;
  SetMultiplayerOn(0);
  MultiplayerReplayPlaying = 0;
}

void OpenMpReplay(Screen* owner, const char* name) {
  if (CurrentWorld && CurrentWorld->IsLoading()) {
    ShowMessageBox(owner, TX_3a_stilload);
    return;
  }
  StopMprPlayback();
  playback.ended = false;
  playback.reportedCorrupt = false;
  char path[REPLAY_NAME_LIMIT + 32];
  ReplayPath(path, sizeof path, "mpr", name, "mpr");
  DataFile& file = playback.file;
  int version = 0;
  if (!file.Open(owner, path, MAGIC, nullptr, &version, MPR_VERSION)) return;
  playback.open = true;
  const int format = file.ReadByte();
  // Format 9 gets the first message; format 7, or format 8 with version 4, gets the second.
  if (format > MPR_FORMAT) return Box(owner, TX_3a_vidlater);
  if (format < MPR_FORMAT || version < MPR_VERSION) return Box(owner, TX_3a_obsolvid);

  // The host's settings and the race block.
  file.ReadByte();  // recorded while joining a race in progress
  const int limit = file.ReadByte();
  file.ReadByte();
  const uint32_t allowed = static_cast<uint32_t>(file.ReadInt());
  const int hostFlags = file.ReadInt();
  MprTrack track;
  // The host's values wait in locals until this block has been read, so a file refused up to here
  // leaves the current limit, mask and flags alone.
  if (!ReadMprHeaderBlock(file, track)) return Box(owner, TX_3a_corruptf);
  // A stored limit of 0 becomes 1, and one above RACE_MAX_PLAYERS becomes RACE_MAX_PLAYERS.
  RacePlayerLimit = limit < 1 ? 1 : limit > RACE_MAX_PLAYERS ? RACE_MAX_PLAYERS : limit;
  AllowedCarsMask = allowed;
  HostFlags = hostFlags;
  playback.MakeRace();

  // The track.
  if (!CurrentWorld || strcasecmp(track.trackName, MapName) != 0) {
    snprintf(TrackSelection.trackName, sizeof TrackSelection.trackName, "%s", track.trackName);
    TrackSelection.configuration = track.configuration;
    TrackSelection.reversed = track.reversed;
    TrackSelection.weather = track.lighting;
    LoadSelectedTrack();
  } else {
    // The right track is already loaded, so only its configuration and lighting change.
    CurrentWorld->SelectConfiguration(track.configuration, track.reversed);
    const int last = CurrentWorld->lightSchemeCount - 1;
    // With 3 schemes a stored 5 becomes 2; with none, a stored 0 stays 0 instead of becoming -1.
    CurrentWorld->lightSchemeIndex = track.lighting > last ? (last < 0 ? 0 : last) : track.lighting;
  }
  if (!CurrentWorld) {
    ShowMessageBox2(owner, TX_3a_cnocolon, track.trackName);
    playback.Abandon();
    return;
  }

  // The initial state brings the real settings.
  Race& race = *playback.madeRace;
  race.skillLevel = 0;
  race.qualifyingMinutes = 0;
  race.laps = 0;
  race.wind = 0;
  memcpy(race.trackName, track.trackName, sizeof race.trackName);
  // Read back from the world, not from the file, so the race names what was really selected, such
  // as a lighting index that was limited above.
  race.configuration = CurrentWorld->configIndex;
  race.reversed = CurrentWorld->reversed;
  race.lighting = CurrentWorld->lightSchemeIndex;
}

void ReadMprInitialState() {
  Race* race = CurrentRace;
  // Runs once for each opened replay: ready is set at the end, and a second call returns here.
  if (!playback.open || playback.ready || !race) return;
  DataFile& file = playback.file;
  ResetMultiplayerState(0, 0);
  // The replay's frames count from its own first step: the frame count a
  // game or replay before left behind would become its race's start frame,
  // and hold the race still (under the start cover) as long again.
  ResetFrameStream();
  MultiplayerReplayPlaying = 1;
  for (;;) {
    const int length = file.ReadByte();
    uint8_t packet[255];
    if (length > 0) file.ReadBlock(packet, length);
    // Tested before the empty block is skipped, so a file that runs out before its game state
    // packet cannot keep the loop turning.
    if (file.Overrun()) {
      Corrupt();
      playback.Close();
      MultiplayerReplayPlaying = 0;
      return;
    }
    if (length == 0) continue;
    // The game state packet is the last block. The step counter follows it directly, so reading
    // one more block would swallow that.
    if (packet[0] == MPT_GAME_STATE) {
      handlers.gameState(packet, length);
      break;
    }
    switch (packet[0]) {
      // Other types are passed over; their bytes are already read, so the next block is still
      // found.
      case 2: case 4: case 5: case 7: case 46: case 49: case 58: case 59:
        handlers.initialState(packet, length);
        break;
      default:
        break;
    }
  }
  OwnConnectionId = 0;
  SetMultiplayerOn(1);
  ClearUserStatusBytes();
  race->stepCounter = static_cast<uint32_t>(file.ReadInt());
  // The clock is only moved forward, at 10 ms a step: with the counter at 500 it must stand at
  // 5000 or later.
  if (GameClockMs < race->stepCounter * 10u) GameClockMs = race->stepCounter * 10u;
  // PlayMprStep expects a header to be waiting, so the first one is read here.
  ReadRecordHeader();
  race->qualifyingMinutes = static_cast<uint8_t>(SetupQualifyingMinutes);
  race->laps = static_cast<uint8_t>(SetupRaceLength);
  race->wind = static_cast<uint8_t>(SetupWind);
  playback.ready = true;
}

int PlayMprStep(uint32_t frame) {
  if (!playback.open || !playback.ready) return playback.ended ? 1 : 0;
  // Only an exact match plays, so this must be called for each step in turn: a record whose step
  // was skipped holds back those behind it. Frame 65540 matches a stored 4.
  while (!playback.ended && playback.type != MPR_END && playback.frame == static_cast<int>(frame & 0xFFFF)) {
    if (!PlayRecord()) {
      playback.type = MPR_END;
      break;
    }
    ReadRecordHeader();
  }
  // The end record's frame 0 is not compared. The replay ends in the step that played the last
  // record, once the header after it proves to be the end.
  if (playback.type == MPR_END) playback.ended = true;
  RemoveMarkedUsers();
  if (CurrentRace && CurrentRace->resultsTimer) handlers.resultsResync();
  return playback.ended ? 1 : 0;
}

}  // namespace qov
