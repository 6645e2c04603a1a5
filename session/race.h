// The race record: the one race being prepared, run or replayed, with its
// track and settings, up to 24 players with their cars and AI drivers, the
// running order, the hot-lap (ZNOP) validity state and up to 24 result
// rows. CurrentRace points at it, null while there is none. The race setup,
// lesson and replay code create it, the game session steps it, the network
// code adds, updates and removes its players.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "car/car_records.h"
#include "core/fixed.h"
#include "core/game_mode.h"
#include "session/player_info.h"

namespace qov {

class AiDriver;
class Car;
class DataFile;
struct Screen;

constexpr int RACE_MAX_PLAYERS = 24;
// Players one connection may have in a multiplayer game.
constexpr int PLAYERS_PER_CONNECTION = 3;
// A player record that was made in this program, or that the host sent in
// its initial state: the connection it names is taken as it stands.
constexpr int TRUSTED_SENDER = -1;

// Flags of a result row.
enum ResultFlag : uint8_t {
  RF_ANNOUNCED = 1,   // announced as finished while others still run
  RF_FINAL = 2,       // announced and reported
  RF_PENALTY_DRIVE = 4,  // unserved penalty of kind 1-2
  RF_PENALTY_STOP = 8,   // unserved penalty of kind 3-4
  RF_ADDED_30 = 16,   // 30 s added
  RF_ADDED_45 = 32,   // 45 s added
  RF_NO_PIT_STOP = 64,  // a required pit stop is missing
};
// The rows that take no place among the finishers.
constexpr uint8_t RF_DISQUALIFIED = RF_PENALTY_DRIVE | RF_PENALTY_STOP | RF_NO_PIT_STOP;

// One row of the result table (52 bytes; also the row of results packets
// and multiplayer replays).
struct RaceResult {
  char name[32] = {};       // player name
  char engineName[4] = {};  // the car's 4-character engine name, not terminated
  uint16_t laps = 0;
  uint16_t playerFlags = 0;  // the player's flags word
  uint8_t resultFlags = 0;   // ResultFlag
  uint8_t pitStops = 0;
  uint16_t zero42 = 0;
  int32_t totalTime = 0;     // hundredths; in practice and qualifying the time compared first
  int32_t bestLap = 0;       // hundredths

  static constexpr int SIZE = 52;
  void Pack(uint8_t out[SIZE]) const;
  void Unpack(const uint8_t in[SIZE]);
};

// What the AI driver's owner needs of it; the AI subsystem frees it.
struct AiDriverDeleter {
  void operator()(AiDriver* driver) const;
};

// One player slot. The slot owns its car and AI driver.
struct RacePlayer {
  std::unique_ptr<Car> car;  // null until the session adds it
  std::unique_ptr<AiDriver, AiDriverDeleter> aiDriver;  // null for humans
  int32_t queuedStep = 0;    // race step of the position packet waiting for the remote car
  uint8_t reserved12 = 0;
  uint8_t queuedFlag = 0;    // 1 while a position packet waits
  uint8_t carDataSent = 0;   // set by SendCarData
  uint8_t reserved15 = 0;
  PlayerInfo info;
  CarData carData;
  uint8_t queuedPosition[68] = {};  // the newest position packet for the remote car
  CarControls lastControls;         // as of the last recorded step
  // Records of the initial game state of a race joined in progress.
  uint8_t condition[52] = {};  // the car's condition (packet 2)
  uint8_t damage[68] = {};     // first byte not 0 when it holds damage, 3 bytes, 16 impacts of 4
  uint8_t raceState[16] = {};  // the car's race state

  RacePlayer();
  RacePlayer(RacePlayer&&) noexcept;
  RacePlayer& operator=(RacePlayer&&) noexcept;
  ~RacePlayer();

  // Frees the car and the AI driver.
  void FreeObjects();
  // Last controls idle (steering 0x8000, no gear lever), nothing queued.
  void ResetControls();
  // Deciphers the set-up block of a car data packet under this player's
  // info and takes the 204 bytes as the player's car data.
  void ReceiveCarData(const uint8_t packet[CAR_DATA_PACKET_SIZE]);
  // Feeds the player into the three CRC registers of the game-state check.
  void AddToStateCheck(uint32_t& playerWord, uint32_t& colourWord, uint32_t& setupWord) const;

  // The 260-byte player block of race setup files and replays
  // (session/replay_blocks.cpp): info, car name, set-up (enciphered under
  // `key` when one is given) and colours.
  static constexpr int BLOCK_SIZE = 260;
  void Write(uint8_t out[BLOCK_SIZE], const uint32_t* key) const;
  void Read(const uint8_t in[BLOCK_SIZE], const uint32_t* key);
};


// The start place of a player: X, Y, Z in 16.16.
using StartPlace = FixedVector;

struct Race {
  uint32_t stepCounter = 0;  // race steps of 0.01 s since the start
  char trackName[32] = {};   // short name of the track world
  int32_t configuration = 0;  // 1-based
  int32_t reversed = 0;
  int32_t lighting = 0;       // light scheme index
  int32_t worldSeed = 0;      // WorldRandom at the race start
  uint8_t qualifyingMinutes = 0;
  uint8_t reservedSettings[3] = {};
  uint8_t laps = 0;           // race length code (NumLaps); 0 practice
  uint8_t skillLevel = 0;     // AI skill level 0..4
  uint8_t wind = 0;           // 0 calm, 1 and 2 stronger random wind
  uint8_t hotLapMode = 0;     // a single-player hot lap session
  int32_t playerCount = 0;    // slots 0..count-1 in use, no gaps
  int32_t selectionTimer = 0;  // ms of the race setup screen's row highlight
  int32_t selectedPlayer = -1;  // the row the race setup screen shows, -1 none
  int32_t znopOn = 0;
  int32_t znopLapState = 0;   // 0 not checked, 1 valid so far, 2 invalidated and reported
  int32_t znopNextState = 0;  // the state the next lap starts with
  int32_t bestValidLap = 0;   // lap number + 1 of the best valid lap, 0 none
  int32_t bestValidSplitCount = 0;  // 1..4: the last of the times is the lap time
  int32_t bestValidTimes[4] = {};   // hundredths
  int32_t resultsTimer = 0;   // network step at which the results are next resent
  uint8_t resultsCount = 0;
  uint8_t carsLoaded = 0;     // every player's car could be made
  uint8_t orderCount = 0;
  uint8_t resultsPending = 0;  // a finished row still waits for cars on the same lap
  uint8_t runningOrder[RACE_MAX_PLAYERS] = {};  // player indices by race position
  StartPlace startPlaces[RACE_MAX_PLAYERS];
  RacePlayer players[RACE_MAX_PLAYERS];
  RaceResult results[RACE_MAX_PLAYERS];

  // Laps 5, wind 1, the "Skill Level " option, every player's controls
  // idle, the selection timer 4000.
  Race();
  Race(const Race&) = delete;
  Race& operator=(const Race&) = delete;
  ~Race();

  // ---- Life and reset ----
  // Frees every player's car and AI driver.
  void FreePlayerObjects();
  // At every race start: controls reset, ZNOP armed for a lone local hot
  // lapper, the results cleared unless kept or the layout has its own start.
  void Restart(bool keepResults);
  void ClearResults();

  // ---- Player table (searches run in slot order; the first match wins) ----
  RacePlayer* FindLocalPlayer();
  int LocalPlayerIndex() const;
  bool HasLocalPlayer() const { return LocalPlayerIndex() >= 0; }
  bool HasOwnConnectionPlayer() const;
  RacePlayer* FindPlayerById(int id);
  int PlayerIndexById(int id) const;
  RacePlayer* FindPlayerByName(const char* name);
  // The player of a connection who bears the name of its user.
  RacePlayer* FindConnectionPlayer(int connection);
  // The slot of a player record of this race, -1 for any other.
  int IndexOf(const RacePlayer* player) const;
  // Players of a connection.
  int CountConnectionPlayers(int connection) const;
  // Adds a player; null when refused (full table, or a connection with 3
  // players in a multiplayer game). `sender` is the connection the info
  // came from, or TRUSTED_SENDER.
  RacePlayer* AddPlayer(const PlayerInfo& info, int sender);
  // Adds an AI driver of this program named "Driver <number>" with the
  // plate text, the id `number`, 50 litres at the start and at a stop and a
  // tyre limit of 30 (a race set up without the race setup screen, as the
  // benchmarks and tests set theirs up); null when refused.
  RacePlayer* AddNumberedAiPlayer(int number, const char* plate);
  // Replaces the info of the player with its id, or adds it when the
  // connection has no such player yet; null when refused.
  RacePlayer* UpdatePlayerInfo(const PlayerInfo& info, int sender);
  void RemovePlayer(int index);
  // Points every car at the set-up in its player's car data again.
  void LinkCarControls();
  void SendLocalPlayerInfo();
  // When the driving aids of the settings differ from the local player's
  // (changed in the options during a race), sends the new ones
  // (`MPT_PLAYER_FLAGS`), which reach the car at once; a single-player
  // recording stops, as its replay could not follow the change.
  void SendPlayerControlFlags();
  bool NameTakenByOther(const char* name, int connection) const;
  bool IsNameInUse(const char* name, int connection) const;
  // The race setup screen's own row: the last local human.
  void SelectOwnRow();
  // A received car data packet: taken by the player of its id when it
  // came from that player's connection or the host; null otherwise.
  RacePlayer* ReceiveCarDataPacket(const uint8_t* data, size_t size, int sender);

  // ---- Stepping ----
  void UpdateAiDrivers();
  void SendDistanceReports();
  void ClearBestLap();
  // CRC-32 seeded with the step counter over every car's position.
  uint32_t ConsistencyValue() const;
  int NumLaps() const { return LapsOfLapsByte(laps); }
  void SortPositions();

  // ---- The race setup file's body (session/race_setup_file.cpp) ----
  void WriteSetup(DataFile& file) const;
  // 1 when read; otherwise the reason was shown over `owner`.
  int ReadSetup(DataFile& file, int version, Screen* owner);

  // ---- ZNOP ----
  void StartZnopLap();
  void SetZnopPending(bool valid);
  // Item 0 ground, 1 wall, 2 object.
  void ReportZnopFailure(int item);

  // ---- Results (race_results.cpp) ----
  void FinishPlayer(int index, int32_t time, int laps);
  void UpdateResult(RacePlayer& player, int32_t bestLap, int32_t total);
  void InsertResult(RacePlayer& player, int32_t bestLap, int32_t total);
  void AnnounceResults();
  void SetResultTimer();
  void CheckStalledCars();
};

// Player kind names by kind 0..3 (translated): "local", "remote",
// "ai (L)", "ai (R)". The driver skill labels are the AI's (AiSkillLabel).
const char* PlayerKindName(int kind);
// ZNOP item names (translated): 0 "ground", 1 "wall", 2 "object".
const char* ZnopItemName(int item);
// "unclassified", "1st" .. "24th" (translated); a position below 1 or
// above the race's player limit is unclassified.
const char* FinishPositionName(int position);

// The race player whose car this is, or null (also without a race).
RacePlayer* FindPlayerOfCar(const Car& car);

// Copies a text into the session's status text, cut to its field; nothing
// without a session.
void SetSessionText(const char* text);

}  // namespace qov
