// The building blocks that race setup files and both kinds of replay share:
// the 260-byte player block (RacePlayer::Write and RacePlayer::Read, in
// session/race.h), the packed race time, the skin list, the replay player
// section of single-player replays with its check words and enciphered
// set-ups, and the race block of multiplayer replays with its result rows.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qov {

class DataFile;
struct Race;

// Packed race time: minutes, seconds, hundredths, 0. A time of 256 minutes
// or more does not fit its byte of minutes: it is written as the largest
// time the four bytes hold, 255:59.99, rather than wrapping round to a
// short one. A negative time is written as 0.
constexpr int PACKED_TIME_SIZE = 4;
constexpr int32_t LARGEST_PACKED_TIME = 255 * 6000 + 59 * 100 + 99;
void PackRaceTime(int32_t hundredths, uint8_t out[PACKED_TIME_SIZE]);
int32_t UnpackRaceTime(const uint8_t in[PACKED_TIME_SIZE]);
// A time as minutes, two-digit seconds and two-digit hundredths with no
// separators ("10543" for 65.43 s), for replay names.
void FormatReplayTime(char* out, size_t size, int32_t hundredths);

// The program's version text of replay headers (16 bytes; readers skip it).
constexpr int REPLAY_VERSION_TEXT_SIZE = 16;
void ReplayVersionText(char out[REPLAY_VERSION_TEXT_SIZE]);

// The format byte of player blocks in race setup files and replays.
constexpr int PLAYER_BLOCK_FORMAT = 6;

// The skin list: up to 48 skin names of 20 bytes that the race needs.
constexpr int SKIN_LIST_ENTRIES = 48;
constexpr int SKIN_NAME_SIZE = 20;
constexpr int SKIN_LIST_SIZE = SKIN_LIST_ENTRIES * SKIN_NAME_SIZE;  // 960
// The network's list of skins to fetch, zero-filled to 960 bytes.
void PackSkinList(uint8_t out[SKIN_LIST_SIZE]);
// The network's list of skins to fetch becomes the names of a skin list
// read from a file that this computer lacks.
void TakeSkinList(const uint8_t in[SKIN_LIST_SIZE]);

// ---- Set-up cipher of replay player blocks ----
// The 120 bytes as 15 blocks of two little-endian words, each enciphered
// or deciphered with TEA under `key`.
void EncipherSetupBytes(uint8_t* setup, const uint32_t key[4]);
void DecipherSetupBytes(uint8_t* setup, const uint32_t key[4]);
// The key of a finished single-player replay: from the summary's player
// name (32 bytes, colour codes removed), check word 1, the summary's
// flags word, the last stored split time (the best valid lap's last time in
// hot lap mode, else 0) and the file's length once the end record is
// written.
void MakeReplayKey(const char name[32], uint32_t checkWord1, uint16_t flags, int32_t lastSplit, uint32_t fileLength,
                   uint32_t key[4]);

// ---- Replay player section (single-player replays, file offset 192) ----
constexpr long SPR_PLAYER_SECTION_OFFSET = 192;
constexpr int START_PLACE_SIZE = 12;
// Bytes of the section for n players: 8 + 960 + 8 + n x 12 + n x 260.
constexpr size_t ReplayPlayerSectionSize(int players) {
  return 8 + SKIN_LIST_SIZE + 8 + static_cast<size_t>(players) * (START_PLACE_SIZE + 260);
}
// The section as written at the start of a recording: check words 0, the
// skin list, 0, the world seed, each player's start position and player
// block with its set-up plain.
std::vector<uint8_t> BuildReplayPlayers(const Race& race);
// Turns such a section into the finished one in place: check word 1, check
// word 2 (a check over the plain set-ups, not read back), every block's
// set-up enciphered under `key`.
void FinishReplayPlayers(std::vector<uint8_t>& section, uint32_t checkWord1, const uint32_t key[4]);

// ---- Race block of a multiplayer replay (file offsets 20 to 2959) ----
constexpr long MPR_RACE_BLOCK_OFFSET = 20;
constexpr int MPR_RACE_BLOCK_SIZE = 2940;
constexpr long MPR_RESULTS_OFFSET = 72;
constexpr long MPR_SKIN_LIST_OFFSET = 2000;
constexpr int MPR_RESULT_ROW_SIZE = 76;
constexpr int MPR_RESULT_AREA_SIZE = 80;
// The block at the start of a recording: the race bytes, the version text
// and the track name; zeros where the end of the recording writes.
void WriteMprHeaderBlock(const Race& race, DataFile& file);
// At the end: configuration, reversed, lighting and result count at
// offset 72, then an int 0 and each result row followed by an int 0; the
// skin list at offset 2000. False when the bytes could not be written.
bool WriteMprResults(const Race& race, DataFile& file);
// One result row of the race block.
void PackMprResult(const Race& race, int row, uint8_t out[MPR_RESULT_ROW_SIZE]);

// What the race block of a multiplayer replay gives its reader: the track
// to load.
struct MprTrack {
  char trackName[32] = {};  // ended within its field
  int configuration = 0;
  int reversed = 0;
  int lighting = 0;
};
// Reads the block from offset 20 (the race bytes and version text skipped,
// the result rows passed over); the skins of its list that this computer
// lacks go to the network's list of skins to fetch. False for a short file.
bool ReadMprHeaderBlock(DataFile& file, MprTrack& track);

}  // namespace qov
