// Test implementations of the network's services (net/net_services.h,
// session/replay_mpr.h): each records what passes through it and hands it
// on to the network's own, so a test sees what the program sends or plays
// while the program runs as it does. A null observer puts the network's own
// back.
#pragma once
#include <cstddef>
#include <cstdint>

namespace qov::testing {

// Game packets: `toHost` false for a queued packet, true for one to the host.
using GamePacketObserver = void (*)(bool toHost, const uint8_t* data, size_t length);
void WatchGamePackets(GamePacketObserver observer);
using ControlPacketObserver = void (*)(int connection, const uint8_t* data, size_t length);
void WatchControlPackets(ControlPacketObserver observer);
using GuestDisconnectObserver = void (*)(int connection, bool ban);
void WatchGuestDisconnects(GuestDisconnectObserver observer);
// The replay's handlers: `handler` names the one called ("initial", "game
// state", "game packets", "control", "position", "results resync").
using ReplayHandlerObserver = void (*)(const char* handler, int connection, const uint8_t* data, int length);
void WatchReplayHandlers(ReplayHandlerObserver observer);

// This computer answers as a guest of a network game (or by the network's
// state again).
void PlayAsGuest(bool guest);

// A user table of the test's own: the user and driver names by connection
// id, each guest carried by the connection of his own number, every user in
// the game normally. Null names: the network's own table again.
void UseTestUsers(const char* const* userNames, const char* const* driverNames, int count);

}  // namespace qov::testing
