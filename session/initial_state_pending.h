// The initial game state a joining guest receives, and a multiplayer
// replay records first: produced packet by packet, and taken by the
// initial-state handlers.
#pragma once
#include <cstdint>

namespace qov {

using InitialStateSink = void (*)(const uint8_t* packet, int length);
// Every packet of the initial game state, the game state packet (type 19)
// last, from the producer in place (ProduceGameStateOnly unless another is
// put in place, as tests do to record a state of their own).
void ProduceInitialState(InitialStateSink sink);
using InitialStateProducer = void (*)(InitialStateSink sink);
void UseInitialStateProducer(InitialStateProducer producer);
// The game state packet alone.
void ProduceGameStateOnly(InitialStateSink sink);
// An initial-state packet (types 2, 4, 5, 7, 46, 49, 58 and 59), and the
// game state packet that ends the list.
void AddInitialStatePacket(const uint8_t* packet, int length);
void ApplyInitialGameState(const uint8_t* packet, int length);

}  // namespace qov
