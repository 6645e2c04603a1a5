#include "session/replay_blocks.h"

#include <cstdio>
#include <cstring>

#include "core/crc_tea.h"
#include "core/data_file.h"
#include "core/little_endian.h"
#include "core/text_codes.h"
#include "core/version.h"
#include "net/net_services.h"
#include "session/race.h"

namespace qov {

// ---- Packed race time ----

void PackRaceTime(int32_t hundredths, uint8_t out[PACKED_TIME_SIZE]) {
  int32_t t = hundredths < 0 ? 0 : hundredths > LARGEST_PACKED_TIME ? LARGEST_PACKED_TIME : hundredths;
  out[0] = static_cast<uint8_t>(t / 6000);
  out[1] = static_cast<uint8_t>(t / 100 % 60);
  out[2] = static_cast<uint8_t>(t % 100);
  out[3] = 0;
}

int32_t UnpackRaceTime(const uint8_t in[PACKED_TIME_SIZE]) { return in[0] * 6000 + in[1] * 100 + in[2]; }

void FormatReplayTime(char* out, size_t size, int32_t hundredths) {
  int32_t t = hundredths < 0 ? 0 : hundredths;
  int seconds = t / 100 % 60, rest = t % 100;
  snprintf(out, size, "%s%d%s%d%s%d", "", t / 6000, seconds < 10 ? "0" : "", seconds, rest < 10 ? "0" : "", rest);
}

void ReplayVersionText(char out[REPLAY_VERSION_TEXT_SIZE]) {
  memset(out, 0, REPLAY_VERSION_TEXT_SIZE);
  snprintf(out, REPLAY_VERSION_TEXT_SIZE, "%s %s", PRODUCT_ABBREVIATION, VERSION_TEXT);
}

// ---- Skin list ----

void PackSkinList(uint8_t out[SKIN_LIST_SIZE]) {
  memset(out, 0, SKIN_LIST_SIZE);
  int count = MissingSkinCount();
  for (int i = 0; i < count && i < SKIN_LIST_ENTRIES; ++i) {
    const char* name = MissingSkinName(i);
    memcpy(out + i * SKIN_NAME_SIZE, name, strnlen(name, SKIN_NAME_SIZE - 1));
  }
}

void TakeSkinList(const uint8_t in[SKIN_LIST_SIZE]) {
  // The list becomes the replay's: what an earlier race queued is not
  // this replay's to fetch.
  ClearMissingSkins();
  for (int i = 0; i < SKIN_LIST_ENTRIES; ++i) {
    char name[SKIN_NAME_SIZE];
    memcpy(name, in + i * SKIN_NAME_SIZE, SKIN_NAME_SIZE);
    name[SKIN_NAME_SIZE - 1] = 0;
    QueueMissingSkin(name);
  }
  CheckSkinFiles();
}

// ---- Set-up cipher ----

namespace {

enum class Cipher { Encipher, Decipher };

void RunCipher(uint8_t* setup, const uint32_t key[4], Cipher way) {
  for (int b = 0; b < CAR_SETUP_SIZE / 8; ++b, setup += 8) {
    uint32_t in[2] = {GetU32(setup), GetU32(setup + 4)}, out[2];
    if (way == Cipher::Encipher) {
      TeaEncipher(in, out, key);
    } else {
      TeaDecipher(in, out, key);
    }
    PutU32(setup, out[0]);
    PutU32(setup + 4, out[1]);
  }
}

}  // namespace

void EncipherSetupBytes(uint8_t* setup, const uint32_t key[4]) { RunCipher(setup, key, Cipher::Encipher); }
void DecipherSetupBytes(uint8_t* setup, const uint32_t key[4]) { RunCipher(setup, key, Cipher::Decipher); }

void MakeReplayKey(const char name[32], uint32_t checkWord1, uint16_t flags, int32_t lastSplit, uint32_t fileLength,
                   uint32_t key[4]) {
  // Not a secret: the inputs stand in the file itself. It keeps the
  // set-ups from being read off a replay at a glance, and ties them to the
  // replay they came in (another file's length or summary gives nonsense).
  uint32_t nameWord = 0;
  for (int i = 0; i < 32 && name[i]; ++i) nameWord = Crc32AddByte(nameWord, static_cast<uint8_t>(name[i]));
  key[0] = nameWord ^ fileLength;
  key[1] = checkWord1 << 16 | flags;
  key[2] = static_cast<uint32_t>(lastSplit) ^ 0x9E3779B9u;
  key[3] = fileLength * 2654435761u + nameWord;
}

// ---- Player block ----
//
// The block holds the player info without its helmet skin time, the pit
// strategy after the helmet skin name, and the car data without its skin
// picture time, the set-up before the colours. It is packed and unpacked
// through the 64-byte info and the 204-byte car data so that the fields and
// the checks of received records are those of the packets.

namespace {

// Pieces of the block: {block offset, record offset, bytes}.
struct Piece {
  int block, record, size;
};
const Piece INFO_PIECES[] = {{0, 0, 40}, {40, 48, 16}, {56, 40, 4}};
const Piece CAR_PIECES[] = {{60, 4, 32}, {92, CarData::SETUP_OFFSET, CAR_SETUP_SIZE}, {212, 36, 48}};
constexpr int BLOCK_SETUP_OFFSET = 92;

}  // namespace

void RacePlayer::Write(uint8_t out[BLOCK_SIZE], const uint32_t* key) const {
  uint8_t infoBytes[PlayerInfo::SIZE], carBytes[CarData::SIZE];
  info.Pack(infoBytes);
  carData.Pack(carBytes);
  for (const Piece& p : INFO_PIECES) memcpy(out + p.block, infoBytes + p.record, static_cast<size_t>(p.size));
  for (const Piece& p : CAR_PIECES) memcpy(out + p.block, carBytes + p.record, static_cast<size_t>(p.size));
  if (key) EncipherSetupBytes(out + BLOCK_SETUP_OFFSET, key);
}

void RacePlayer::Read(const uint8_t in[BLOCK_SIZE], const uint32_t* key) {
  uint8_t block[BLOCK_SIZE];
  memcpy(block, in, BLOCK_SIZE);
  if (key) DecipherSetupBytes(block + BLOCK_SETUP_OFFSET, key);
  // The times are worked out again from this computer's files when the car
  // is made.
  uint8_t infoBytes[PlayerInfo::SIZE] = {}, carBytes[CarData::SIZE] = {};
  for (const Piece& p : INFO_PIECES) memcpy(infoBytes + p.record, block + p.block, static_cast<size_t>(p.size));
  for (const Piece& p : CAR_PIECES) memcpy(carBytes + p.record, block + p.block, static_cast<size_t>(p.size));
  info.Unpack(infoBytes);
  carData.Unpack(carBytes);
}

// ---- Replay player section ----

std::vector<uint8_t> BuildReplayPlayers(const Race& race) {
  const int n = race.playerCount < 0 ? 0 : race.playerCount > RACE_MAX_PLAYERS ? RACE_MAX_PLAYERS : race.playerCount;
  std::vector<uint8_t> section(ReplayPlayerSectionSize(n), 0);
  uint8_t* p = section.data() + 8;
  PackSkinList(p);
  p += SKIN_LIST_SIZE + 4;
  PutU32(p, static_cast<uint32_t>(race.worldSeed));
  p += 4;
  for (int i = 0; i < n; ++i, p += START_PLACE_SIZE) {
    PutU32(p, static_cast<uint32_t>(race.startPlaces[i].x));
    PutU32(p + 4, static_cast<uint32_t>(race.startPlaces[i].y));
    PutU32(p + 8, static_cast<uint32_t>(race.startPlaces[i].z));
  }
  for (int i = 0; i < n; ++i, p += RacePlayer::BLOCK_SIZE) race.players[i].Write(p, nullptr);
  return section;
}

void FinishReplayPlayers(std::vector<uint8_t>& section, uint32_t checkWord1, const uint32_t key[4]) {
  const size_t fixed = ReplayPlayerSectionSize(0);
  if (section.size() < fixed) return;
  const size_t n = (section.size() - fixed) / (START_PLACE_SIZE + RacePlayer::BLOCK_SIZE);
  uint8_t* blocks = section.data() + fixed + n * START_PLACE_SIZE;
  // Check word 2: a check over the plain set-ups that a tool knowing the key
  // can test its deciphering against.
  uint32_t check = checkWord1;
  for (size_t i = 0; i < n; ++i) {
    uint8_t* setup = blocks + i * RacePlayer::BLOCK_SIZE + BLOCK_SETUP_OFFSET;
    check = Crc32AddBytes(check, setup, CAR_SETUP_SIZE);
    EncipherSetupBytes(setup, key);
  }
  PutU32(section.data(), checkWord1);
  PutU32(section.data() + 4, check);
}

// ---- Race block of a multiplayer replay ----

void WriteMprHeaderBlock(const Race& race, DataFile& file) {
  char version[REPLAY_VERSION_TEXT_SIZE];
  ReplayVersionText(version);
  file.WriteByte(race.laps);
  file.WriteByte(race.skillLevel);
  file.WriteByte(race.wind);
  file.WriteByte(race.playerCount);
  file.WriteBytes(version, REPLAY_VERSION_TEXT_SIZE);
  file.WriteString(race.trackName, 32);
  // Configuration, reversed, lighting, the result count, the int 0, the 24
  // result areas and the skin list: written at the end.
  file.WriteZeros(MPR_RACE_BLOCK_SIZE - 52);
}

void PackMprResult(const Race& race, int row, uint8_t out[MPR_RESULT_ROW_SIZE]) {
  const RaceResult& r = race.results[row];
  memset(out, 0, MPR_RESULT_ROW_SIZE);
  // The name and the plate each ended before their colour codes go.
  char name[PLAYER_NAME_SIZE + 1] = {}, plate[PLAYER_PLATE_SIZE + 1] = {};
  memcpy(name, r.name, PLAYER_NAME_SIZE);
  memcpy(plate, r.name + PLAYER_NAME_SIZE, PLAYER_PLATE_SIZE);
  StripColourCodes(reinterpret_cast<char*>(out), name, PLAYER_NAME_SIZE);
  StripColourCodes(reinterpret_cast<char*>(out + 24), plate, PLAYER_PLATE_SIZE);
  memcpy(out + 32, r.engineName, sizeof r.engineName);
  PutU16(out + 60, r.laps);
  PutU16(out + 62, r.playerFlags);
  out[64] = r.resultFlags;
  out[65] = r.pitStops;
  PackRaceTime(r.totalTime, out + 68);
  PackRaceTime(r.bestLap, out + 72);
}

bool WriteMprResults(const Race& race, DataFile& file) {
  const int count = race.resultsCount > RACE_MAX_PLAYERS ? RACE_MAX_PLAYERS : race.resultsCount;
  std::vector<uint8_t> bytes(8 + static_cast<size_t>(count) * MPR_RESULT_AREA_SIZE, 0);
  bytes[0] = static_cast<uint8_t>(race.configuration);
  bytes[1] = static_cast<uint8_t>(race.reversed);
  bytes[2] = static_cast<uint8_t>(race.lighting);
  bytes[3] = static_cast<uint8_t>(count);
  for (int k = 0; k < count; ++k) PackMprResult(race, k, bytes.data() + 8 + k * MPR_RESULT_AREA_SIZE);
  uint8_t skins[SKIN_LIST_SIZE];
  PackSkinList(skins);
  // The records of the list only: the rest keeps the zeros of the start.
  int skinBytes = (MissingSkinCount() < SKIN_LIST_ENTRIES ? MissingSkinCount() : SKIN_LIST_ENTRIES) * SKIN_NAME_SIZE;
  bool ok = file.WriteAt(MPR_RESULTS_OFFSET, bytes.data(), static_cast<int>(bytes.size()));
  return file.WriteAt(MPR_SKIN_LIST_OFFSET, skins, skinBytes) && ok;
}

bool ReadMprHeaderBlock(DataFile& file, MprTrack& track) {
  uint8_t skip[4 + REPLAY_VERSION_TEXT_SIZE];
  file.ReadBlock(skip, sizeof skip);
  file.ReadBlock(track.trackName, 32);
  track.trackName[31] = 0;
  track.configuration = file.ReadByte();
  track.reversed = file.ReadByte();
  track.lighting = file.ReadByte();
  std::vector<uint8_t> rows(1 + 4 + RACE_MAX_PLAYERS * MPR_RESULT_AREA_SIZE);
  file.ReadBlock(rows.data(), static_cast<int>(rows.size()));
  uint8_t skins[SKIN_LIST_SIZE];
  file.ReadBlock(skins, SKIN_LIST_SIZE);
  if (file.Overrun()) return false;
  TakeSkinList(skins);
  return true;
}

}  // namespace qov
