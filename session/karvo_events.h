// What the race tells the outside program: the packets built from the race
// record (players, results, connections, positions) and the race events
// that the race's packet handlers and votes send.
#pragma once
#include <cstdint>

#include "karvo/karvo.h"

namespace qov {

struct RacePlayer;
struct RaceResult;

constexpr int KARVO_NPL_SIZE = 100;
constexpr int KARVO_NCN_SIZE = 60;
constexpr int KARVO_NLP_SIZE = 124;
constexpr int KARVO_MCI_SIZE = 204;
constexpr int KARVO_ISM_SIZE = 40;
constexpr int KARVO_PLP_SIZE = 60;
constexpr int KARVO_CPR_SIZE = 88;
constexpr int KARVO_CNL_SIZE = 56;
constexpr int KARVO_REO_SIZE = 64;

// The race's step counter, 0 without a race.
int32_t KarvoRaceTime();
void DescribeKarvoPlayer(const RacePlayer& player, KarvoPlayerFacts& facts);
// RES of a result row; `player` null: the race player of the row's name.
void BuildKarvoResult(const RaceResult& row, const RacePlayer* player, uint8_t packet[KARVO_RES_SIZE]);
void BuildKarvoNewPlayer(int index, uint8_t packet[KARVO_NPL_SIZE]);
void BuildKarvoNewConnection(int connection, uint8_t packet[KARVO_NCN_SIZE]);
// The position packets: NLP, or MCI in packets of eight cars; nothing
// unless a race or qualifying runs on a world with an AI route.
void SendKarvoNodeLap();
void SendKarvoCarInfo();
void SendKarvoPositions(int carInfo);
void SendKarvoMultiplayerInfo();

// Race events, sent reliably while a client asked for them: a player
// joined the race, a user's players pitted, the player table was cleared
// for a track change, a user's player was renamed.
void KarvoPlayerJoined(int index);
void KarvoUserPitted(int connection);
void KarvoPlayersCleared();
void KarvoPlayerRenamed(int connection, const char* oldName, const char* newName, int playerId);
// The network's events: a user connected (NCN), a user left (CNL, with his
// names as they were and the user count after his removal), the start
// order was set (REO, from the 28-byte grid order packet), and
// multiplayer was switched on (ISM) or off (MPE).
void KarvoUserConnected(int connection);
void KarvoUserLeft(int connection, const char* userName, const char* driverName);
void KarvoGridOrder(const uint8_t grid[28]);
void KarvoMultiplayerSwitched(int on);

}  // namespace qov
