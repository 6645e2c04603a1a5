// Recording multiplayer replays: the packets pass through two stashes and
// are written in frame order.
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/data_file.h"
#include "graphics/colours.h"
#include "net/frame_stream.h"
#include "net/net_services.h"
#include "session/initial_state.h"
#include "session/game_session.h"
#include "session/race.h"
#include "session/replay_blocks.h"
#include "session/replay_files.h"
#include "session/replay_mpr.h"
#include "ui/message_lines.h"
#include "ui/text_table.h"
#include "world/world_links.h"

namespace qov {

namespace {

const char MAGIC[] = "QOVMPR";
const char TEMP_PATH[] = "data\\mpr\\temp_mpr.mpr";

struct GameStashEntry {
  uint32_t frame = 0;  // race step
  uint8_t type = 0;    // MPR_GAME_PACKETS or MPR_CONTROL
  uint8_t connection = 0;
  int32_t length = 0;
  uint8_t bytes[MPR_MAX_PACKET] = {};
};

struct PositionStashEntry {
  uint32_t frame = 0;  // race step with the playback delay
  uint8_t connection = 0;
  uint8_t packet[POSITION_PACKET_SIZE] = {};
};

struct MprRecorder {
  bool on = false;
  DataFile file;
  // Each stashed game or control packet is filed at a later frame than this, which is what lets
  // the writing loops reach it.
  int32_t lastWritten = 0;  // race step of the last frame written
  // Set by the first game packet; until then control and position packets are turned away.
  bool packetsAccepted = false;
  // False from the "Out of stash space" line until the "recovered" line, so each is said once.
  bool spaceAvailable = true;
  // In arrival order; written entries leave from anywhere, the rest keep
  // their order.
  std::vector<GameStashEntry> games;
  std::vector<PositionStashEntry> positions;
};

MprRecorder recorder;

void ShowLine(const char* text) { ShowMessage(text, &NamedColours[COLOUR_PASTEL_RED], -1); }

// The race step of a network frame.
uint32_t FrameOfNetwork(uint32_t networkFrame) { return networkFrame - static_cast<uint32_t>(RaceStartFrame); }

void Stash(uint8_t type, uint32_t networkFrame, int connection, int length, const uint8_t* bytes) {
  if (length < 0 || length > MPR_MAX_PACKET || (length > 0 && !bytes)) return;
  // Each WriteMprStep moves on one frame and the waiting entries all lie ahead, so the loop below
  // comes to one and frees its place. It must run before the frame is worked out, because it moves
  // lastWritten.
  if (recorder.games.size() >= GAME_STASH_ENTRIES) {
    if (NetDebugMessages) ShowLine("Warning : GamePStash is full");
    while (recorder.games.size() >= GAME_STASH_ENTRIES) WriteMprStep();
  }
  GameStashEntry entry;
  // Game packets are never dropped: one for a frame already written goes
  // out with the next.
  const int32_t frame = static_cast<int32_t>(FrameOfNetwork(networkFrame));
  // With lastWritten at 120, a packet for step 118 is filed at 121 and one for 130 stays at 130.
  // The comparison is signed, so a packet stamped before the race start, such as step -10, also
  // goes out with the next frame.
  entry.frame = static_cast<uint32_t>(frame > recorder.lastWritten ? frame : recorder.lastWritten + 1);
  entry.type = type;
  entry.connection = static_cast<uint8_t>(connection);
  entry.length = length;
  if (length > 0) memcpy(entry.bytes, bytes, static_cast<size_t>(length));
  recorder.games.push_back(entry);
}

}  // namespace

bool IsMprRecording() { return recorder.on; }
int32_t LastMprFrameWritten() { return recorder.lastWritten; }
int StashedGamePackets() { return static_cast<int>(recorder.games.size()); }
int StashedPositionPackets() { return static_cast<int>(recorder.positions.size()); }

void StartMpRecording(int inProgress) {
  // Both recordings would use the same file object and the same temporary path, so the open one is
  // finished first.
  if (recorder.on) StopMpReplay();
  const Race* race = CurrentRace;
  DataFile& file = recorder.file;
  if (!race || !file.Create(nullptr, TEMP_PATH, MAGIC, 0, MPR_VERSION)) {
    ShowLine(TX_3a_nocrtmpr);
    return;
  }
  // OpenMpReplay reads these fields back in this order and with these sizes; change both together.
  file.WriteByte(MPR_FORMAT);
  file.WriteByte(inProgress ? 1 : 0);
  file.WriteByte(RacePlayerLimit);
  file.WriteByte(0);
  file.WriteInt(static_cast<int32_t>(AllowedCarsMask));
  file.WriteInt(HostFlags);
  WriteMprHeaderBlock(*race, file);
  // Must come before ProduceInitialState, since WriteMprBlock writes nothing while recording is
  // off.
  recorder.on = true;
  recorder.games.clear();
  recorder.positions.clear();
  recorder.packetsAccepted = false;
  recorder.spaceAvailable = true;
  ProduceInitialState(WriteMprBlock);
  // Playback reads the counter right after the game state packet. A race starting at step 0 sets
  // lastWritten to -1, so the first frame written is 0.
  file.WriteInt(static_cast<int32_t>(race->stepCounter));
  // The frame of the start step is still to be written.
  recorder.lastWritten = static_cast<int32_t>(race->stepCounter) - 1;
}

void WriteMprBlock(const uint8_t* data, int length) {
  // A block's length is one byte: no packet of the initial state is longer.
  if (!recorder.on || length <= 0 || length > 255) return;
  recorder.file.WriteByte(length);
  recorder.file.WriteBytes(data, length);
}

void StashGamePacket(uint32_t networkFrame, int connection, int length, const uint8_t* bytes) {
  if (!recorder.on) return;
  recorder.packetsAccepted = true;
  Stash(MPR_GAME_PACKETS, networkFrame, connection, length, bytes);
}

void StashControlPacket(uint32_t networkFrame, int connection, int length, const uint8_t* bytes) {
  if (!recorder.on || !recorder.packetsAccepted) return;
  Stash(MPR_CONTROL, networkFrame, connection, length, bytes);
}

void StashPosPacket(uint32_t raceStep, int connection, const uint8_t packet[POSITION_PACKET_SIZE]) {
  if (!recorder.on || !recorder.packetsAccepted || !packet) return;
  // The packet's own step is tested, without the delay: with lastWritten at 100, a packet of step
  // 100 is dropped whatever the delay.
  if (static_cast<int32_t>(raceStep) <= recorder.lastWritten) {
    if (NetDebugMessages) ShowLine("Pos packet too late for MPR");
    return;
  }
  if (recorder.positions.size() >= POSITION_STASH_ENTRIES) {
    if (recorder.spaceAvailable) ShowLine("MP Replay : Out of stash space");
    recorder.spaceAvailable = false;
    return;
  }
  // Full is 768 entries but recovery waits for fewer than 63, so a stash hovering near its limit
  // does not make the two lines alternate. Packets are accepted again in between, without a
  // message.
  if (!recorder.spaceAvailable && recorder.positions.size() < POSITION_STASH_RECOVERED) {
    ShowLine("MP Replay : Stash space recovered");
    recorder.spaceAvailable = true;
  }
  PositionStashEntry entry;
  // With a delay of 6 frames, a packet of step 100 is written with frame 106.
  entry.frame = raceStep + static_cast<uint32_t>(PlaybackDelayFrames());
  entry.connection = static_cast<uint8_t>(connection);
  memcpy(entry.packet, packet, POSITION_PACKET_SIZE);
  recorder.positions.push_back(entry);
}

void WriteMprStep() {
  if (!recorder.on) return;
  const uint32_t frame = static_cast<uint32_t>(recorder.lastWritten + 1);
  DataFile& file = recorder.file;
  // Entries for other frames slide down to this index over those already written. It never passes
  // i, so no entry is overwritten before it is looked at, and arrival order is kept.
  size_t kept = 0;
  for (size_t i = 0; i < recorder.games.size(); ++i) {
    const GameStashEntry& e = recorder.games[i];
    if (e.frame != frame) {
      recorder.games[kept++] = e;
      continue;
    }
    // Only the low 16 bits are stored; PlayMprStep compares the same bits.
    file.WriteShort(static_cast<int>(frame & 0xFFFF));
    file.WriteByte(e.type);
    file.WriteByte(e.connection);
    file.WriteShort(e.length);
    file.WriteBytes(e.bytes, e.length);
  }
  // Cuts off the leftovers at the end: of 5 entries with 2 written, the first 3 places remain.
  recorder.games.resize(kept);
  kept = 0;
  for (size_t i = 0; i < recorder.positions.size(); ++i) {
    const PositionStashEntry& e = recorder.positions[i];
    if (e.frame != frame) {
      recorder.positions[kept++] = e;
      continue;
    }
    file.WriteShort(static_cast<int>(frame & 0xFFFF));
    file.WriteByte(MPR_POSITION);
    file.WriteByte(e.connection);
    file.WriteBytes(e.packet, POSITION_PACKET_SIZE);
  }
  recorder.positions.resize(kept);
  // Moves on even when nothing was stashed for the frame; such a frame takes no bytes in the file.
  recorder.lastWritten = static_cast<int32_t>(frame);
}

// Only game and control packets are waited for. Position packets filed beyond the last of them
// stay in their stash, and StopMpReplay then clears them.
void FlushMprQueues() {
  while (recorder.on && !recorder.games.empty()) WriteMprStep();
}

void StopMpReplay() {
  StopMprPlayback();
  if (!recorder.on) return;
  // Has to run while recording is still on, because WriteMprStep returns at once otherwise, and
  // before the end record, where playback stops.
  FlushMprQueues();
  DataFile& file = recorder.file;
  file.WriteShort(0);
  file.WriteByte(MPR_END);
  file.WriteByte(0);
  // Without a current race the block keeps what was written at the start.
  if (const Race* race = CurrentRace) WriteMprResults(*race, file);
  file.Close();
  recorder.on = false;
  recorder.games.clear();
  recorder.positions.clear();
}

void DefaultMprName(char* out, size_t size) {
  char track[16];
  WorldFormatCurrentTrack(track, sizeof track);
  const Race* race = CurrentRace;
  if (!race) {
    snprintf(out, size, "%s", track);
    return;
  }
  const int players = race->playerCount, results = race->resultsCount;
  if (RaceKind == 2) {
    snprintf(out, size, "%s_qual_%dM_%dR_%dQ", track, race->qualifyingMinutes, players, results);
  } else if (race->laps > 190) {
    snprintf(out, size, "%s_race_%dH_%dR_%dF", track, race->laps - 190, players, results);
  } else if (race->laps > 0) {
    snprintf(out, size, "%s_race_%dL_%dR_%dF", track, race->NumLaps(), players, results);
  } else {
    snprintf(out, size, "%s_%dR", track, players);
  }
}

bool SaveMpReplay() {
  char name[128];
  DefaultMprName(name, sizeof name);
  return RenameTempMpr(name);
}

bool RenameTempMpr(const char* name) {
  char chosen[REPLAY_NAME_LIMIT + 16];
  // The folder and the extension are both "mpr". The buffer of 80 holds any name taken, since
  // those stay under 64 characters.
  return KeepTempReplay("mpr", "temp_mpr", "mpr", name, TX_3a_savedmpr, "Could not rename MPR -", chosen,
                        sizeof chosen);
}

}  // namespace qov
