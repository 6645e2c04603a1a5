// Until the outside-program link has its socket, no client can register: the
// link stays closed and nothing is sent.
#include "karvo/karvo.h"

namespace qov {

namespace {
int linkState = KS_CLOSED;
int clientFlags = 0;
Karvo::PacketSink testSink = nullptr;
}  // namespace

int Karvo::LinkState() { return linkState; }
int Karvo::ClientFlags() { return clientFlags; }
bool Karvo::IsConnected() { return linkState == KS_CONNECTED && (clientFlags & ISF_EVENTS) != 0; }

void Karvo::Send(const void* packet, int size) {
  if (linkState != KS_CONNECTED || size <= 0) return;
  if (testSink) testSink(static_cast<const uint8_t*>(packet), size);
}

void Karvo::SetLinkForTesting(int state, int flags, PacketSink sink) {
  linkState = state;
  clientFlags = flags;
  testSink = sink;
}

}  // namespace qov
