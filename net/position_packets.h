// Position packets: between the frame-locked game packets, each computer
// sends the positions of its own cars a few times a second, so that remote
// cars are drawn where their drivers are. They travel outside the frame
// stream, by UDP to and from the host, or by TCP (payload kind 3) to the
// guests that asked for it; the host relays every guest's packets to the
// other guests. A packet is [frame u16][player id][65 bytes of car state].
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/net_socket.h"

namespace qov {

constexpr int POSITION_BYTES = 68;
constexpr int MAX_POSITIONS_PER_DATAGRAM = 3;
// Ages beyond which a packet is too old to use: the host relays only fresh
// ones, a guest uses them a little longer.
constexpr int HOST_POSITION_AGE_LIMIT = 50;
constexpr int GUEST_POSITION_AGE_LIMIT = 100;
constexpr uint32_t KEEP_ALIVE_MS = 2000;
// Frames by which a sender's clock may run ahead of this one's.
constexpr int POSITION_CLOCK_TOLERANCE = 5;

// 1, 2 or 3 for a datagram of 68, 136 or 204 bytes; 0 for any other size.
int PositionPacketCount(int bytes);
// How many frames ago a packet was made, round the 16-bit circle of frame
// numbers; negative for a packet stamped in the future.
int16_t PositionAge(int32_t localFrame, uint16_t packetFrame);

// Once per frame, both sides: the UDP socket drained, the stash relayed
// (host), the guest's keep-alive.
void PollGuestSockets();
void ReceiveUDPPacket();
// Position packets that came in a TCP frame of kind 3 (guests only).
void ReceiveTCPPositions(const uint8_t* packets, int length);
// This computer's own packets of the frame (1 to 3): a guest sends them to
// the host, the host to every connection.
void SendPositionPackets(const uint8_t* packets, int count);
// Ctrl+T: this guest asks the host for position packets by TCP.
void RequestTcpPositions();

// The host's UDP test of a joiner (the handshake sets it): a 4-byte
// datagram from `from`.
using UdpTestFunction = void (*)(const SocketAddress& from, const uint8_t* data, int length);
extern UdpTestFunction UdpTestHandler;

// What reached the relay and was refused, for tests and the soak report.
struct PositionCounters {
  uint32_t received = 0, taken = 0, tooOld = 0, future = 0, relayed = 0;
};
extern PositionCounters PositionStats;

}  // namespace qov
