// The initial game state a joining guest receives, and a multiplayer
// replay records first: the host produces it packet by packet from the
// world and the race, and the joiner (or the replay reader) takes each
// packet into its own race record through the handlers below.
//
// In order: the world's layout objects in blocks of 16 (46), oldest first;
// for every player in slot order his info (4), his car data when he has
// some (5), his car's condition (2) and its damage impacts (58) when he has
// a car; every result row (49, the last with byte 1 set); every player's
// race state (59, eight players a packet); the game state (19) last.
#pragma once
#include <cstdint>

namespace qov {

using InitialStateSink = void (*)(const uint8_t* packet, int length);
// Every packet of the initial game state, the game state packet last, from
// the producer in place (ProduceRaceInitialState unless another is put in
// place, as tests do to record a state of their own; null puts the race's
// back).
void ProduceInitialState(InitialStateSink sink);
using InitialStateProducer = void (*)(InitialStateSink sink);
void UseInitialStateProducer(InitialStateProducer producer);
// The world's and the race's state as listed above.
void ProduceRaceInitialState(InitialStateSink sink);

// The 16-byte game state packet: [19][joiner's id, 0 here][0][qualifying
// minutes][race-length byte][wind][race kind][position packets per second]
// [playback delay u32][the race's results timer u32].
constexpr int GAME_STATE_BYTES = 16;
void MakeGameStatePacket(uint8_t out[GAME_STATE_BYTES]);

// An initial-state packet (types 2, 4, 5, 46, 49, 58 and 59; a connection
// record, 7, is the join's own business). Each changes only what it
// names: the player of its id, the layout, the result rows, the race
// states. Answers the count the join's progress line shows: the race's
// players (4), the world's layout objects (46), the result rows (49); -1
// for a packet not taken.
int AddInitialStatePacket(const uint8_t* packet, int length);
// The game state packet that ends the list: the race's settings, the
// position packet rate, the playback delay and the results timer.
void ApplyInitialGameState(const uint8_t* packet, int length);

// The race states of packet 59 from player `first`: 8 rows of 16 bytes
// (a car's own, or what the player slot holds without one); answers the
// number of players. Taking a packet 59 puts the rows back.
int WriteRaceStateRows(int first, uint8_t rows[128]);
void TakeRaceStateRows(const uint8_t* packet, int length);

}  // namespace qov
