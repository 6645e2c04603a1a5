// Until the outside-program link has its socket, no client can register: the
// link stays closed and nothing is sent.
#include "karvo/karvo.h"

namespace qov {

namespace {
int linkState = KS_CLOSED;
int clientFlags = 0;
Karvo::PacketSink testSink = nullptr;
int sequence = 0;
}  // namespace

int Karvo::LinkState() { return linkState; }
int Karvo::ClientFlags() { return clientFlags; }
bool Karvo::IsConnected() { return linkState == KS_CONNECTED && (clientFlags & ISF_EVENTS) != 0; }

void Karvo::Send(const void* packet, int size) {
  if (linkState != KS_CONNECTED || size <= 0) return;
  if (testSink) testSink(static_cast<const uint8_t*>(packet), size);
}

void Karvo::SendReliable(uint8_t* packet, int size) {
  if (size < 2) return;
  // 0 is never a sequence number.
  sequence = sequence == 65535 ? 1 : sequence + 1;
  packet[size - 2] = static_cast<uint8_t>(sequence);
  packet[size - 1] = static_cast<uint8_t>(sequence >> 8);
  Send(packet, size);
}

// The result packet's layout is the link's own; nothing is built until the
// link exists.
void Karvo::SendResult(const RaceResult&, const RacePlayer*) {}

void Karvo::SetLinkForTesting(int state, int flags, PacketSink sink) {
  linkState = state;
  clientFlags = flags;
  testSink = sink;
}

}  // namespace qov
