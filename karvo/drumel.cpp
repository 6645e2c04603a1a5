/*
 * Streams the viewed car's motion over a connected UDP socket. UDPConnect checks the configured
 * destination and opens the socket; after that SendMotion asks the gate, builds the packet and
 * sends it, noting the step to space out the next one. Socket, connected mark, last step and ID
 * are shared by the whole file, so there is one stream at a time. Messages and Winsock use go
 * through the KarvoAbove callbacks, each tested for null before its call.
 */
#include "karvo/drumel.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/config.h"
#include "core/little_endian.h"
#include "core/maths.h"
#include "karvo/karvo_links.h"
#include "platform/net_socket.h"

namespace qov {

namespace {

constexpr int DRUMEL_WINSOCK_SLOT = 1;
// Below this an axis component counts as zero: the angle it would fix is
// left at 0 rather than taken from rounding noise.
constexpr float AXIS_EPSILON = 0.001f;

int StreamSocket = NO_SOCKET;
bool Connected = false;
uint32_t LastSentStep = 0;
int StreamId = 0;

void Fail(const char* what, int colour) {
  char text[80];
  snprintf(text, sizeof text, "Drumel::UDPConnect : %s", what);
  if (KarvoAbove.showLine) KarvoAbove.showLine(text, colour);
  Drumel::Close();
}

void PutFloat(uint8_t* out, float v) {
  // Copies the float's bit pattern so that it can be written as an integer, without converting the
  // value.
  uint32_t bits;
  memcpy(&bits, &v, 4);
  PutU32(out, bits);
}

bool Above(float v) { return v > AXIS_EPSILON || v < -AXIS_EPSILON; }

}  // namespace

// The turns are undone in order: heading from the horizontal forward axis, pitch with the heading
// taken out, roll with both out. An early return leaves the later angles at 0. Forward (0, 1, 0)
// gives heading and pitch 0, and an up axis of (0.5, 0, 0.866) then gives a roll of about 0.52.
void DrumelAngles(const float f[3], const float u[3], float& heading, float& pitch, float& roll) {
  heading = pitch = roll = 0;
  if (!Above(f[0]) && !Above(f[1])) return;
  // + 0 turns a negative zero into the zero a receiver expects.
  const float h = Atan2(-f[0], f[1]) + 0.0f;
  heading = h;
  const float sh = Sin(h), ch = Cos(h);
  // The forward axis's horizontal length along the heading.
  const float b = -sh * f[0] + ch * f[1];
  if (!Above(f[2]) && !Above(b)) return;
  const float p = Atan2(f[2], b) + 0.0f;
  pitch = p;
  // The up axis's part to the car's right; d below is its part along the pitched car's upright.
  const float a = ch * u[0] + sh * u[1];
  const float c = -sh * u[0] + ch * u[1];
  const float d = Cos(p) * u[2] - Sin(p) * c;
  if (!Above(a) && !Above(d)) return;
  roll = Atan2(a, d) + 0.0f;
}

int BuildDrumelPacket(const DrumelMotion& m, int id, uint8_t out[DRUMEL_PACKET_WITH_ID]) {
  // All 68 bytes are cleared even when 64 are reported, so the caller's buffer must have the full
  // size.
  memset(out, 0, DRUMEL_PACKET_WITH_ID);
  PutU32(out, m.step * 10);
  for (int i = 0; i < 3; ++i) PutFloat(out + 4 + 4 * i, m.angularVelocity[i]);
  float heading, pitch, roll;
  DrumelAngles(m.forward, m.up, heading, pitch, roll);
  PutFloat(out + 16, heading);
  PutFloat(out + 20, pitch);
  PutFloat(out + 24, roll);
  // Acceleration and velocity go out as floats, position as raw 16.16 integers; the last
  // coordinate ends at byte 63, just before the ID.
  for (int i = 0; i < 3; ++i) {
    PutFloat(out + 28 + 4 * i, m.acceleration[i]);
    PutFloat(out + 40 + 4 * i, m.velocity[i]);
    PutU32(out + 52 + 4 * i, static_cast<uint32_t>(m.position[i]));
  }
  if (id == 0) return DRUMEL_PACKET_SIZE;
  PutU32(out + 64, static_cast<uint32_t>(id));
  return DRUMEL_PACKET_WITH_ID;
}

// With the last step sent 100 and DrumelDelay 10, steps 100 to 109 are refused and 110 passes.
bool DrumelShouldSend(const DrumelGate& g) {
  if (!Connected) return false;
  // A restarted race counts its steps from 0 again: a step before the last
  // one sent starts the count afresh.
  if (g.step >= LastSentStep && g.step < LastSentStep + static_cast<uint32_t>(DrumelDelay)) return false;
  if (!g.viewedCar) return false;
  // Mode 3 streams from any view, the other modes only from the in-car ones.
  if (DrumelMode != 3 && g.viewMode != 3 && g.viewMode != 4) return false;
  // In multiplayer only ownership counts; the session state is not looked at.
  if (g.multiplayer) return g.viewedIsOwn;
  return g.sessionState == 2 || (g.sessionState == 3 && DrumelMode >= 2);
}

int Drumel::UDPConnect() {
  Close();
  if (KarvoAbove.acquireWinsock && !KarvoAbove.acquireWinsock(DRUMEL_WINSOCK_SLOT)) {
    if (KarvoAbove.showLine) KarvoAbove.showLine("Drumel::UDPConnect : WSAStartup failed", KARVO_LINE_ERROR);
    return 0;
  }
  SocketAddress peer;
  const bool dotted = ParseIPv4(DrumelIp, peer.address);
  const long port = strtol(DrumelPort, nullptr, 10);
  // Text without a number gives 0 from strtol, and 70000 is out of range, so both end as port 0
  // and are refused below.
  peer.port = port > 0 && port <= 65535 ? static_cast<uint16_t>(port) : 0;
  // No address, any address or no port is no destination: a connected UDP
  // socket to it would send nowhere, or to this computer by accident.
  if (!dotted || peer.address == 0 || peer.port == 0) {
    Fail("connect failed", KARVO_LINE_ERROR);
    return 0;
  }
  SocketError error = SOCK_OK;
  int step = 0;
  StreamSocket = OpenConnectedUdpSocket(peer, error, step);
  if (StreamSocket == NO_SOCKET) {
    Fail(step == 0 ? "could not create socket" : "connect failed", KARVO_LINE_ERROR);
    return 0;
  }
  if (!SelectSocketEvents(StreamSocket, NET_READ | NET_CLOSE)) {
    Fail("WSAEventSelect failed", KARVO_LINE_GREY);
    return 0;
  }
  // The ID is taken once here, so a changed DrumelId shows in packets only after the next connect.
  StreamId = DrumelId;
  Connected = true;
  LastSentStep = 0;
  return 1;
}

void Drumel::Close() {
  // Read before the fields are cleared, since the release below depends on it.
  const bool open = StreamSocket != NO_SOCKET || Connected;
  if (StreamSocket != NO_SOCKET) CloseSocket(StreamSocket);
  StreamSocket = NO_SOCKET;
  Connected = false;
  if (open && KarvoAbove.releaseWinsock) KarvoAbove.releaseWinsock(DRUMEL_WINSOCK_SLOT);
}

bool Drumel::IsOpen() { return Connected; }

void Drumel::Send(const uint8_t* packet, int size) {
  if (!Connected) return;
  SocketError error = SOCK_OK;
  // The error is not acted on: a lost datagram is not sent again, and SendMotion notes its step
  // all the same.
  SendSocket(StreamSocket, packet, static_cast<size_t>(size), error);
}

void Drumel::SendMotion(const DrumelMotion& m, const DrumelGate& g) {
  if (!DrumelShouldSend(g)) return;
  uint8_t packet[DRUMEL_PACKET_WITH_ID];
  const int size = BuildDrumelPacket(m, StreamId, packet);
  Send(packet, size);
  LastSentStep = g.step;
}

}  // namespace qov
