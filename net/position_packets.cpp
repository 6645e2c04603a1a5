/*
 * Receives, checks and passes on the cars' position packets during a race. PollGuestSockets drives
 * the receiving: it empties the stash, reads the waiting datagrams, and on the host relays what
 * was stashed to the other connections. Each packet's age is worked out from its 16-bit frame
 * stamp, and one of usable age is offered to the race through NetLinks. A guest only uses packets,
 * whether they came by UDP or TCP, while the host also stashes those the race took. PositionStats
 * counts what happens along the way.
 */
#include "net/position_packets.h"

#include <cstring>

#include "core/little_endian.h"
#include "core/frame_clock.h"
#include "net/connection.h"
#include "net/control_packets.h"
#include "net/frame_stream.h"
#include "net/net_links.h"
#include "net/net_services.h"

namespace qov {

UdpTestFunction UdpTestHandler = nullptr;
PositionCounters PositionStats;

namespace {

constexpr int DATAGRAM_LIMIT = 256;
// Datagrams one poll reads at most: a flood waits for the next frame.
constexpr int READS_PER_POLL = 256;
const uint8_t UDP_TEST[4] = {'Q', 'O', 'V', 0};

struct StashEntry {
  int32_t frame = 0;
  int source = 0;  // the connection it came from
  uint8_t packet[POSITION_BYTES] = {};
};
// Holds one entry for each value of packet byte 2, with room for three per connection.
StashEntry stash[MAX_CONNECTIONS * 3];
int stashCount = 0;

bool RaceRunning() { return CurrentSessionValues().sessionState == 2; }

// Gives the race step at which the packet was made: at local frame 1000, with an age of 5 and a
// race begun at frame 400, that is step 595.
int32_t PacketRaceStep(int32_t localFrame, int16_t age) { return localFrame - age - RaceStartFrame; }

bool Take(const uint8_t* packet, int32_t raceStep, int userFilter, const char* source) {
  // Only an answer of exactly 1 counts as taken; without a link nothing is taken.
  const bool taken =
      NetLinks.takePositionPacket && NetLinks.takePositionPacket(packet, raceStep, userFilter, source) == 1;
  if (taken) ++PositionStats.taken;
  return taken;
}

// The age of a packet for its use: -1 when it is stamped in the future
// (it would wait for a step no sender has reached, and hold back every
// packet after it) or `limit` frames old or more, else its age. Clocks
// kept on the host's still differ by a frame or two: a packet that little
// ahead counts as made now.
int UsableAge(int32_t local, const uint8_t* p, int limit) {
  // Counted before the checks, so received includes the packets refused as future or too old.
  ++PositionStats.received;
  const int16_t age = PositionAge(local, GetU16(p));
  if (age < -POSITION_CLOCK_TOLERANCE) {
    ++PositionStats.future;
    return -1;
  }
  if (age < 0) return 0;
  if (age >= limit) {
    ++PositionStats.tooOld;
    return -1;
  }
  return age;
}

// A guest uses packets from 0 to 99 frames old.
void UseOnGuest(const uint8_t* packets, int count) {
  const int32_t local = LocalFrameNumber();
  for (int i = 0; i < count; ++i) {
    const uint8_t* p = packets + i * POSITION_BYTES;
    const int age = UsableAge(local, p, GUEST_POSITION_AGE_LIMIT);
    if (age >= 0) Take(p, PacketRaceStep(local, static_cast<int16_t>(age)), -1, "host");
  }
}

void StashPacket(const uint8_t* p, int32_t frame, int source) {
  int slot = 0;
  while (slot < stashCount && stash[slot].packet[2] != p[2]) ++slot;
  // No entry matched, so a new one is opened, or the packet is dropped when the stash is full. A
  // match is overwritten, so the packet read last in this poll is the one relayed.
  if (slot == stashCount) {
    if (stashCount == static_cast<int>(sizeof stash / sizeof stash[0])) return;
    ++stashCount;
  }
  stash[slot].frame = frame;
  stash[slot].source = source;
  memcpy(stash[slot].packet, p, POSITION_BYTES);
}

void UseOnHost(const SocketAddress& from, const uint8_t* packets, int count) {
  int connection = -1;
  for (int i = 0; i < Connections.count; ++i) {
    const IPClientInfo& r = Connections.records[i];
    // The sender is known only by its UDP address. Port 0 means that no address is set for the
    // connection, and packets from an unmatched sender are dropped.
    if (r.udpPeer.port != 0 && r.udpPeer == from) {
      connection = i;
      break;
    }
  }
  if (connection < 0) return;
  const int user = Connections.records[connection].connIndex;
  const int32_t local = LocalFrameNumber();
  for (int i = 0; i < count; ++i) {
    const uint8_t* p = packets + i * POSITION_BYTES;
    const int age = UsableAge(local, p, HOST_POSITION_AGE_LIMIT);
    if (age < 0) continue;
    // The sender's user index goes along as the filter, where a guest passes -1. Only packets the
    // race took are stashed, so refused ones are not relayed.
    if (Take(p, PacketRaceStep(local, static_cast<int16_t>(age)), user, Connections.records[connection].userName)) {
      StashPacket(p, local - age, connection);
    }
  }
}

void SendTo(int connection, const uint8_t* data, int length) {
  IPClientInfo& r = Connections.records[connection];
  // TCP wins when both ways are open; with neither, nothing is sent.
  if (r.tcpPositions) {
    SendPositionPacketTCP(connection, data, length);
  } else if (r.udpPeer.port != 0) {
    SendUDP(r, data, length);
  }
}

// Every stashed packet from another connection goes on to this one, three
// to a datagram.
void RelayStashTo(int connection) {
  uint8_t datagram[POSITION_BYTES * MAX_POSITIONS_PER_DATAGRAM];
  int n = 0;
  for (int i = 0; i < stashCount; ++i) {
    // A connection does not get its own packets back. With seven others in the stash it receives
    // datagrams of three, three and one.
    if (stash[i].source == connection) continue;
    memcpy(datagram + n * POSITION_BYTES, stash[i].packet, POSITION_BYTES);
    if (++n == MAX_POSITIONS_PER_DATAGRAM) {
      SendTo(connection, datagram, n * POSITION_BYTES);
      PositionStats.relayed += n;
      n = 0;
    }
  }
  if (n > 0) {
    SendTo(connection, datagram, n * POSITION_BYTES);
    PositionStats.relayed += n;
  }
}

}  // namespace

// Only exact lengths count: two packets and one stray byte give 0, so the whole datagram is
// ignored.
int PositionPacketCount(int bytes) {
  switch (bytes) {
    case POSITION_BYTES: return 1;
    case 2 * POSITION_BYTES: return 2;
    case 3 * POSITION_BYTES: return 3;
    default: return 0;
  }
}

int16_t PositionAge(int32_t localFrame, uint16_t packetFrame) {
  // The subtraction is done in 16 bits so that it survives the stamp's wrap: local frame 65538 has
  // the low bits 2, and against a stamp of 65533 the age is 5. A stamp of 12 at frame 10 gives -2.
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint16_t>(localFrame) - packetFrame));
}

void ReceiveUDPPacket() {
  uint8_t data[DATAGRAM_LIMIT];
  SocketError error;
  if (!IsMultiplayerHost()) {
    const long n = ReceiveSocket(GameUdpSocket, data, sizeof data, error);
    if (n < 0) return;
    // Four bytes are treated as a UDP test and never as positions. A guest takes the matching
    // bytes as proof that UDP from the host arrives.
    if (n == 4) {
      if (memcmp(data, UDP_TEST, 4) == 0) UdpConfirmed = 1;
      return;
    }
    // Outside a race the datagram has still been taken off the socket, so old positions do not
    // pile up for the next one.
    if (RaceRunning()) UseOnGuest(data, PositionPacketCount(static_cast<int>(n)));
    return;
  }
  SocketAddress from;
  const long n = ReceiveFromSocket(GameUdpSocket, data, sizeof data, from, error);
  if (n < 0) return;
  if (n == 4) {
    if (UdpTestHandler) UdpTestHandler(from, data, 4);
    return;
  }
  if (RaceRunning()) UseOnHost(from, data, PositionPacketCount(static_cast<int>(n)));
}

void ReceiveTCPPositions(const uint8_t* packets, int length) {
  if (IsMultiplayerHost() || !RaceRunning()) return;
  UseOnGuest(packets, PositionPacketCount(length));
}

void PollGuestSockets() {
  if (!NetworkRunning || GameUdpSocket == NO_SOCKET) return;
  // Emptied at every poll, so that nothing from an earlier one is relayed again.
  stashCount = 0;
  for (int reads = 0; reads < READS_PER_POLL && (EnumSocketEvents(GameUdpSocket) & NET_READ); ++reads) {
    ReceiveUDPPacket();
  }
  // Relaying waits until the reading is done, so each connection gets the last stashed packet and
  // not every earlier one.
  if (IsMultiplayerHost() && stashCount > 0) {
    for (int c = 0; c < CountConnections(); ++c) RelayStashTo(c);
  }
  // Once UDP is confirmed, a guest that has sent nothing for longer than KEEP_ALIVE_MS sends an
  // empty datagram.
  if (!IsMultiplayerHost() && UdpConfirmed && GameClockMs - LastUdpSendMs > KEEP_ALIVE_MS) {
    SendUDPToHost(nullptr, 0);
  }
}

void SendPositionPackets(const uint8_t* packets, int count) {
  // A count outside the datagram's limits sends nothing at all; it is not cut down or split.
  if (count < 1 || count > MAX_POSITIONS_PER_DATAGRAM || !NetworkRunning) return;
  const int length = count * POSITION_BYTES;
  if (!IsMultiplayerHost()) {
    SendUDPToHost(packets, length);
    return;
  }
  for (int c = 0; c < CountConnections(); ++c) SendTo(c, packets, length);
}

void RequestTcpPositions() {
  if (IsMultiplayerHost() || !NetworkRunning) return;
  const uint8_t request[4] = {MPT_USE_TCP, 0, 0, 0};
  SendToHost(request, sizeof request);
}

}  // namespace qov
