/*
 * Swaps the network's packet paths, replay handlers, guest query and user table for functions of
 * this file. The packet and replay wrappers call the test's observer first and then the network's
 * own function with the same arguments. Observers and test names are kept in file-wide pointers
 * without a lock, and they stay set from one test to the next until a call clears them.
 */
#include "tests/support/net_watch.h"

#include "net/net_services.h"
#include "net/position_packets.h"
#include "session/replay_mpr.h"

namespace qov::testing {

namespace {

GamePacketObserver gameObserver = nullptr;
ControlPacketObserver controlObserver = nullptr;
GuestDisconnectObserver disconnectObserver = nullptr;
ReplayHandlerObserver replayObserver = nullptr;

void WatchedQueue(const uint8_t* data, size_t length) {
  if (gameObserver) gameObserver(false, data, length);
  NetworkPacketPaths.queueGamePacket(data, length);
}
void WatchedToHost(const uint8_t* data, size_t length) {
  if (gameObserver) gameObserver(true, data, length);
  NetworkPacketPaths.sendToHost(data, length);
}
void WatchedControl(int connection, const uint8_t* data, size_t length) {
  if (controlObserver) controlObserver(connection, data, length);
  NetworkPacketPaths.sendControlPacket(connection, data, length);
}
void WatchedDisconnect(int connection, bool ban) {
  if (disconnectObserver) disconnectObserver(connection, ban);
  NetworkPacketPaths.disconnectGuest(connection, ban);
}

// The three packet observers share one table, so the network's own returns only when all three are
// null. Clearing the game observer while a control observer is set keeps the wrappers, and
// WatchedQueue then just passes packets on.
void PutPathsInPlace() {
  if (!gameObserver && !controlObserver && !disconnectObserver) {
    UsePacketPaths(NetworkPacketPaths);
    return;
  }
  // Filled by position, so the order must follow the table's own fields.
  UsePacketPaths({WatchedQueue, WatchedToHost, WatchedControl, WatchedDisconnect});
}

void Replayed(const char* handler, int connection, const uint8_t* data, int length) {
  if (replayObserver) replayObserver(handler, connection, data, length);
}
int ReplayedInitial(const uint8_t* packet, int length) {
  // -1 fills the connection for handlers that are given none.
  Replayed("initial", -1, packet, length);
  return NetworkReplayHandlers.initialState(packet, length);
}
void ReplayedGameState(const uint8_t* packet, int length) {
  Replayed("game state", -1, packet, length);
  NetworkReplayHandlers.gameState(packet, length);
}
void ReplayedGamePackets(int connection, const uint8_t* block, int length) {
  Replayed("game packets", connection, block, length);
  NetworkReplayHandlers.gamePackets(connection, block, length);
}
void ReplayedControl(int connection, const uint8_t* packet, int length) {
  Replayed("control", connection, packet, length);
  NetworkReplayHandlers.control(connection, packet, length);
}
void ReplayedPosition(int connection, const uint8_t* packet) {
  // The handler gets no length, so the fixed size of a position packet is reported.
  Replayed("position", connection, packet, POSITION_BYTES);
  NetworkReplayHandlers.position(connection, packet);
}
void ReplayedResultsCheck() {
  // There is no packet here: an observer must not read through data for this handler.
  Replayed("results resync", -1, nullptr, 0);
  NetworkReplayHandlers.resultsResync();
}

bool Guest() { return true; }

const char* const* testUserNames = nullptr;
const char* const* testDriverNames = nullptr;
int testUserCount = 0;

int TestUserCount() { return testUserCount; }
// An id outside the table answers an empty name instead of reading past the test's array.
const char* TestUserName(int c) { return c >= 0 && c < testUserCount ? testUserNames[c] : ""; }
const char* TestDriverName(int c) { return c >= 0 && c < testUserCount ? testDriverNames[c] : ""; }
// User 0 has no connection to answer. With a count of 3, users 1 and 2 answer 1 and 2, while 0 and
// 3 answer -1.
int TestConnectionOfUser(int user) { return user > 0 && user < testUserCount ? user : -1; }
int TestStatusByte(int) { return 0; }

}  // namespace

void WatchGamePackets(GamePacketObserver observer) {
  gameObserver = observer;
  PutPathsInPlace();
}
void WatchControlPackets(ControlPacketObserver observer) {
  controlObserver = observer;
  PutPathsInPlace();
}
void WatchGuestDisconnects(GuestDisconnectObserver observer) {
  disconnectObserver = observer;
  PutPathsInPlace();
}

void WatchReplayHandlers(ReplayHandlerObserver observer) {
  replayObserver = observer;
  if (!observer) {
    UseReplayHandlers(NetworkReplayHandlers);
    return;
  }
  UseReplayHandlers({ReplayedInitial, ReplayedGameState, ReplayedGamePackets, ReplayedControl, ReplayedPosition,
                     ReplayedResultsCheck});
}

void PlayAsGuest(bool guest) { UseGuestQuery(guest ? Guest : NetworkIsGuest); }

// The arrays are not copied: they and their strings must live, with at least count entries each,
// until another call replaces them.
void UseTestUsers(const char* const* userNames, const char* const* driverNames, int count) {
  if (!userNames || !driverNames) {
    // Both names and count are dropped, so no pointer to a finished test's arrays stays behind.
    testUserNames = testDriverNames = nullptr;
    testUserCount = 0;
    UseUserDirectory(NetworkUserDirectory);
    return;
  }
  testUserNames = userNames;
  testDriverNames = driverNames;
  testUserCount = count;
  UseUserDirectory({TestUserCount, TestUserName, TestDriverName, TestConnectionOfUser, TestStatusByte});
}

}  // namespace qov::testing
