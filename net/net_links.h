// What the network asks of the game above it. The network code sits below
// the race, the cars and the world, so it never calls them: the session
// fills these in when it starts (with its packet handlers,
// RegisterGamePacketHandler and RegisterControlPacketHandler), and each
// one left empty answers as a computer without a race would.
#pragma once
#include <cstddef>
#include <cstdint>

namespace qov {

// The values of the game state check that live above the network, each a
// CRC-32 register as the check's categories want them.
struct GameStateSums {
  uint32_t race = 0;     // player count, gravity, time speed, wind
  uint32_t players = 0;  // every player's info
  uint32_t colours = 0;
  uint32_t setups = 0;
  uint32_t wind = 0;
  uint32_t objects = 0;  // the world's object count itself
  uint32_t cars = 0, wheels = 0, engines = 0, results = 0;
  uint32_t r[4] = {};    // best laps, total times, lap counts, penalty and pit bytes
};

// The session's settings that the check and the control packets read.
struct SessionValues {
  int sessionState = 1;  // 1 front end, 2 race, 3 replay
  int raceKind = 0;
  int configuration = 0, reversed = 0, weather = 0;
  int qualifyingMinutes = 0, raceLength = 0, wind = 0;
  int playerCount = 0;
  int worldExists = 0;
  int raceStep = 0;      // the race's step counter
  char track[8] = {};    // the host's selected track: two letters, configuration, "R"
};

struct NetGameLinks {
  void (*sessionValues)(SessionValues& out) = nullptr;
  void (*gameStateSums)(GameStateSums& out) = nullptr;
  // A user goes: his players and their cars are removed.
  void (*removeUserPlayers)(int user) = nullptr;
  // The last user's record moved to index `to`: his players follow.
  void (*moveUserPlayers)(int from, int to) = nullptr;
  // Players whose connection is not below the user count ("bad
  // connection").
  void (*removeStrayPlayers)(int userCount) = nullptr;
  // After every played frame: the results timer and the fastest-lap
  // announcement; the results check alone (replays).
  void (*afterFrame)() = nullptr;
  void (*checkResults)() = nullptr;
  // The result rows of MPT_RESULTS from player `first`: 8 rows of 16
  // bytes; the number of players.
  int (*resultRows)(int first, uint8_t rows[128]) = nullptr;
  void (*setResultRows)(const uint8_t* packet, int length) = nullptr;
  // A position packet for its player: 1 when the player took it.
  int (*takePositionPacket)(const uint8_t packet[68], int32_t frameIndex, int userFilter,
                            const char* source) = nullptr;
  // The multiplayer replay recorder, while it records.
  bool (*recording)() = nullptr;
  void (*recordGameBlock)(uint32_t frame, int user, int length, const uint8_t* block) = nullptr;
  void (*recordControlPacket)(uint32_t frame, int user, int length, const uint8_t* packet) = nullptr;
  void (*recordReplaySteps)(int32_t upToFrame) = nullptr;
  // A user's ready byte changed: the race setup checks whether the race
  // can start.
  void (*readyChanged)() = nullptr;
  // A user's voted kick or ban has won (the host's services carry it out).
  void (*applyVoteResult)(int kind, int target) = nullptr;
  // A user came, or went from index `user` (his names as they were; the
  // user count is already the one after him); a guest lost its host (the
  // session ends); multiplayer was switched on or off.
  void (*userJoined)(int user) = nullptr;
  void (*userRemoved)(int user, const char* userName, const char* driverName) = nullptr;
  void (*networkLost)() = nullptr;
  void (*multiplayerSwitched)(int on) = nullptr;
  // The track finished loading everywhere: the changing-track flags clear.
  void (*trackLoaded)() = nullptr;
  // The race's answers to the cars' questions below it (IsVoteSettled,
  // IsRaceRunning, HasRaceFinished of net/net_services.h).
  bool (*voteSettled)() = nullptr;
  bool (*raceRunning)() = nullptr;
  bool (*raceFinished)(int laps, int32_t totalTime) = nullptr;
  // A host command line that the master sent (the chat line's command
  // processor).
  void (*hostCommand)(const char* line) = nullptr;
  bool (*qualifyingRunning)() = nullptr;
  // A skin was downloaded: the cars that wear it take it.
  void (*skinArrived)(const char* carCode, const char* skinName) = nullptr;
  // The users whose race players wear that car skin (or, for the code
  // "HEL", that helmet skin) get their byte set.
  void (*skinWearers)(const char* code, const char* skin, uint8_t users[24]) = nullptr;
  // The initial state a joining guest receives, packet by packet, the
  // game state packet last; a fresh player or user id (0 when none).
  void (*produceInitialState)(void (*sink)(const uint8_t* packet, int length)) = nullptr;
  int (*newPlayerId)() = nullptr;
};
extern NetGameLinks NetLinks;

// The session's values, or those of a computer without a race.
SessionValues CurrentSessionValues();

}  // namespace qov
