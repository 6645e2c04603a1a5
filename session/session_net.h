// The session's pieces of the network game: its packet handlers and the
// position packets of the local cars.
#pragma once
#include <cstdint>

namespace qov {

struct Race;

// The race's game packet handlers (session/game_packet_handlers.cpp).
void RegisterRacePacketHandlers();

// Frames before a car sends its next position packet: the car's interval
// value (1/256 steps) or the game's packets per second, whichever waits
// longer.
int32_t PositionPacketWait(int32_t intervalValue, int packetsPerSecond);
// The position packets of this computer's cars after the frame's race
// steps: at most three, each when its wait is over or at once when its
// gear, indicators, look or switches changed; sent to the host (a guest)
// or to every guest (the host).
void SendLocalPositionPackets(Race& race);

}  // namespace qov
