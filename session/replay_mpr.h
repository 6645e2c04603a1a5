// Multiplayer replays, data\mpr\<name>.mpr: a networked race as this
// program received it. The file holds the initial game state a newly
// joining guest receives, then frame by frame every block of game packets,
// control packet and car position packet; playback hands them to the same
// network handlers, so the race runs again as it did. Packets arrive ahead
// of or behind the frame they belong to, so the recorder keeps them in two
// stashes and writes them in frame order.
//
// One time base: a frame of the file is a race step. Game and control
// packets come stamped with the network frame and are filed at that frame
// less the race start frame; position packets come stamped with the race
// step. Playback runs with the frame counter at the race step.
//
// File: data file header (magic "QOVMPR", version 5); at offset 8 the
// format byte 8, the in-progress flag, the player limit, 0, the host's
// allowed-cars mask and host flags; at 20 the race block
// (session/replay_blocks.h); at 2960 the initial state as blocks of {byte
// length, one game packet}, the game state packet (type 19) last; the race
// step counter at the start; the records.
#pragma once
#include <cstddef>
#include <cstdint>

#include "car/car_packets.h"
#include "net/game_packets.h"

namespace qov {

struct Screen;

constexpr int MPR_VERSION = 5;
constexpr int MPR_FORMAT = 8;
constexpr long MPR_INITIAL_STATE_OFFSET = 2960;
constexpr int MPR_MAX_PACKET = 256;       // bytes of one stashed game or control packet
constexpr int GAME_STASH_ENTRIES = 64;
constexpr int POSITION_STASH_ENTRIES = 768;
// A store that finds fewer entries than this in use says space is back.
constexpr int POSITION_STASH_RECOVERED = 63;

// Records: u16 frame, byte type, byte connection id, then the body.
enum MprRecordType : uint8_t {
  MPR_GAME_PACKETS = 252,  // u16 length, a block of game packets from that connection
  MPR_CONTROL = 253,       // u16 length, a control packet from that connection
  MPR_POSITION = 254,      // the 68-byte position packet
  MPR_END = 255,           // no body; frame 0, connection 0
};

// ---- Recording ----

bool IsMprRecording();
// At a race start of a multiplayer session (or on joining a race in
// progress): data\mpr\temp_mpr.mpr with its header, race block, initial
// state and step counter. "Could not create MPR file" when it cannot be
// created.
void StartMpRecording(int inProgress);
// One length-prefixed block of the initial state.
void WriteMprBlock(const uint8_t* data, int length);
// A block of game packets or a control packet received from `connection`
// at a network frame. The packet stash never drops one: when it is full,
// frames are written early until an entry is free (with network warnings
// on, "Warning : GamePStash is full" first). Control packets are kept only
// once a game packet was. A packet longer than 256 bytes is not kept.
void StashGamePacket(uint32_t networkFrame, int connection, int length, const uint8_t* bytes);
void StashControlPacket(uint32_t networkFrame, int connection, int length, const uint8_t* bytes);
// A position packet of a race step, kept with the network's playback delay
// added. One for a step already written is dropped ("Pos packet too late
// for MPR" with network warnings on); with the stash full it is dropped,
// and "MP Replay : Out of stash space" is said once until "MP Replay :
// Stash space recovered".
void StashPosPacket(uint32_t raceStep, int connection, const uint8_t packet[POSITION_PACKET_SIZE]);
// Writes the next frame: its stashed packets in the order they came, then
// its position packets.
void WriteMprStep();
// Writes frames until the packet stash is empty.
void FlushMprQueues();
// The frames written so far: the last one, and the entries waiting.
int32_t LastMprFrameWritten();
int StashedGamePackets();
int StashedPositionPackets();

// Ends playback (multiplayer off, file closed) or recording (queues
// flushed, end record, results into the race block, file closed).
void StopMpReplay();
// The kept name: "T_qual_%dM_%dR_%dQ" in qualifying, "T_race_%dH_%dR_%dF"
// for a race of hours, "T_race_%dL_%dR_%dF" for one of laps, "T_%dR" in
// practice (T the track's short name).
void DefaultMprName(char* out, size_t size);
bool SaveMpReplay();
bool RenameTempMpr(const char* name);

// ---- Playback ----

// Opens data\mpr\<name>.mpr (errors are message boxes over `owner`) with a
// new race as the current race, and loads its track.
void OpenMpReplay(Screen* owner, const char* name);
bool IsMprOpenForPlayback();
// Ends playback alone (StopMpReplay ends both).
void StopMprPlayback();
// The initial state through the initial-state handlers; multiplayer on in
// replay mode with this program as connection 0; the race at its step.
void ReadMprInitialState();
// Every record of the frame (the low 16 bits of `frame`) through the
// network's handlers; then the users marked for removal go and, with the
// results timer set, the results are checked. 1 once the end record was
// read.
int PlayMprStep(uint32_t frame);
// The end record was read.
bool MprReplayEnded();

// The handlers playback hands the recorded packets to: the network's own
// (NetworkReplayHandlers: the initial-state handlers, the game packet
// dispatcher, the control packet handler, the position packet handler and
// the results check) unless others are put in place, as tests do to see
// what a replay plays before handing it on.
struct ReplayHandlers {
  int (*initialState)(const uint8_t* packet, int length);
  void (*gameState)(const uint8_t* packet, int length);
  void (*gamePackets)(int connection, const uint8_t* block, int length);
  void (*control)(int connection, const uint8_t* packet, int length);
  void (*position)(int connection, const uint8_t* packet);
  void (*resultsResync)();
};
extern const ReplayHandlers NetworkReplayHandlers;
void UseReplayHandlers(const ReplayHandlers& handlers);

}  // namespace qov
