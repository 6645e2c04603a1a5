// Single-player replays, data\spr\<name>.spr. A race is a deterministic
// sequence of 0.01 s steps, so a replay holds only the starting state (the
// race settings, the players with their cars, set-ups and colours, their
// start positions, the layout objects) and, per step, the control values
// that changed, the chat lines and every 256 steps a check value that
// proves the replay is still in step. Recording goes to
// data\spr\temp_spr.spr, which is finished at the end of the race and kept
// under a free name when the user or the automatic save asks.
//
// File: data file header (magic "QOVSPR", version 250), then at offset 8
// the format byte 6, two zeros, qualifying minutes (qualifying only), laps,
// skill level, wind, hot lap mode; at 16 the version text; at 32 the track
// name; at 64 the summary (written at the end); at 192 the replay player
// section (session/replay_blocks.h); the layout body; the stream records.
#pragma once
#include <cstddef>
#include <cstdint>

namespace qov {

struct Race;
struct Screen;

constexpr int SPR_VERSION = 250;
constexpr int SPR_FORMAT = 6;
constexpr long SPR_SUMMARY_OFFSET = 64;
constexpr int SPR_SUMMARY_SIZE = 128;
constexpr int SPR_CHAT_SIZE = 64;
// A check record follows the controls of every step whose counter is a
// multiple of this, so no record of a file lies further ahead of the one
// before it.
constexpr uint32_t SPR_CHECK_STEPS = 256;

// Stream records: u16 step (the low 16 bits of the race step counter),
// byte type, byte player index, then the body of the type.
enum SprRecordType : uint8_t {
  SPR_CHECK = 252,     // u32 Race::ConsistencyValue, after the controls of steps whose low 8 bits are 0
  SPR_CHAT = 253,      // 64 bytes: a chat line typed during the race
  SPR_CONTROLS = 254,  // n x {count (first entry) or 0, control index, u16 value}
  SPR_END = 255,       // no body; step 0, player 0
};

// ---- Recording ----

// Off; recording into temp_spr.spr; finished (closed, waiting to be kept
// or overwritten by the next start).
enum SprRecorderState { SPR_RECORDER_OFF = 0, SPR_RECORDER_ON = 1, SPR_RECORDER_FINISHED = 2 };
int SprRecorderState();
bool IsSprRecording();

// At each race start outside multiplayer games and replays (with "SPR Auto
// Save " not 0): data\spr\temp_spr.spr with the header, the player section
// as the race starts (check words 0, set-ups plain) and the layout body.
// A recording still open is finished first. "Could not create SPR file"
// when it cannot be created; nothing is recorded then.
void StartSpRecording();

struct SprControlChange {
  uint8_t index;   // CarControlIndex
  uint16_t value;
};
// One record of the player's changed controls, in control order.
void WriteSprControls(const SprControlChange* changes, int count, int player);
// A chat line typed during the race (its 63 characters at most).
void WriteSprMessage(const char* text);
void WriteSprCheck(uint32_t value);

// The race step's share while recording, before the physics step: for
// every player with a car the controls that differ from the player's last
// recorded ones (one record per player, none when nothing changed), then
// the check value when the step counter's low 8 bits are 0.
void RecordSprStep(const Race& race);
// After the physics step: each player's recorded copy takes its car's
// controls.
void KeepSprControls(Race& race);

// Ends playback (closes the file) or recording: the end record, then the
// summary and the player section (check words, enciphered set-ups)
// written over their places, and the file closed.
void CloseSpReplay();

// The default name of a finished recording: the last local player's name
// without colour codes, the track's short name, the car's short code, and
// the best valid hot lap's time or else the car's result text.
void DefaultSprName(char* out, size_t size);
// Keeps the finished temp_spr.spr under its default name.
bool SaveSpReplay();
// Keeps it under the first free name of `name`, `name`_2, `name`_3 ...:
// "Saved SP replay -" and the name, or "Could not rename SPR -" and the
// reason ("Name is too long", "Not found", "Access denied", "Invalid
// characters", "Unknown error").
bool RenameTempSpr(const char* name);
// The name the last kept recording went under ("" before any).
const char* LastSprName();

// ---- Playback ----

// For the replay list: 1 for a replay of version 250 and format 6, with
// its track name (32 bytes, ended), lighting, configuration and direction.
int PeekSpReplay(const char* name, char trackName[32], int* lighting, int* configuration, int* reversed);
// Opens data\spr\<name>.spr for playback (its errors are message boxes
// over `owner`), with a new race as the current race when `createRace`,
// and loads its track unless a session runs. 1 when the file is open for
// playback.
int OpenSpReplay(Screen* owner, const char* name, int createRace);
// Once the track is ready: the players, their start positions (which must
// be the track's), set-ups and the layout; then the first record. Errors
// close the file.
void ReadSprRaceSetup(Screen* owner);
bool IsSprOpenForPlayback();
// What playback has met so far: the end record, and check values that
// differed from the race's.
struct SprPlaybackState {
  bool ended = false;
  int mismatches = 0;
};
const SprPlaybackState& GetSprPlaybackState();
// Ends playback alone (CloseSpReplay ends both).
void CloseSprPlayback();
// Called with the race step counter before it advances: every record of
// this step. A check value that differs marks the replay out of sync; the
// end record tells the session the replay has ended. A record whose step
// lies behind this one, or further ahead than a check record can be, is
// corrupt: it is passed over with "Corrupted file", so that a replay plays
// to its end within SPR_CHECK_STEPS steps of each record.
void PlaySprStep(uint32_t step);

}  // namespace qov
