// The per-frame reading of every game connection: whatever arrived is
// reassembled into frames for the frame stream; a closed connection, a
// failed read or a zero length byte leaves the record fatal, and the frame
// update drops its user.
#include "core/frame_clock.h"
#include "net/connection.h"
#include "net/control_packets.h"
#include "net/frame_stream.h"
#include "net/net_services.h"
#include "net/skin_download.h"

namespace qov {

namespace {

// A connection that floods gets this many reads a frame; the rest waits.
constexpr int READS_PER_FRAME = 16;

void Fail(IPClientInfo& r) {
  r.Free(false);
  r.fatal = 1;
}

void ReadConnection(int index) {
  uint8_t data[RECEIVE_BUFFER_SIZE];
  for (int reads = 0; reads < READS_PER_FRAME; ++reads) {
    if (index >= Connections.count) return;
    IPClientInfo& r = Connections.records[index];
    if (r.socket == NO_SOCKET || !r.receive) return;
    SocketError error;
    const long n = ReceiveSocket(r.socket, data, sizeof data, error);
    if (n == 0) {
      Fail(r);
      return;
    }
    if (n < 0) {
      if (error != SOCK_WOULDBLOCK && error != SOCK_INTR) Fail(r);
      return;
    }
    if (ReassembleStream(*r.receive, r.connIndex, data, static_cast<int>(n), ForwardGuestPackets) == 1) {
      // A zero length byte: the stream cannot be followed any more.
      if (index < Connections.count && Connections.records[index].socket != NO_SOCKET) {
        Fail(Connections.records[index]);
      }
      return;
    }
  }
}

}  // namespace

void ReceiveGameConnections() {
  for (int i = 0; i < Connections.count; ++i) {
    IPClientInfo& r = Connections.records[i];
    if (r.socket == NO_SOCKET) continue;
    r.events = EnumSocketEvents(r.socket);
    if (r.events & NET_READ) ReadConnection(i);
    if (i < Connections.count && (Connections.records[i].events & NET_CLOSE) &&
        Connections.records[i].socket != NO_SOCKET) {
      Fail(Connections.records[i]);
    }
  }
}

void ServiceHostConnections() {
  if (!NetworkRunning) return;
  if (IsMultiplayerHost() && AcceptConnectionsHook) AcceptConnectionsHook();
  ReceiveGameConnections();
  CountDownKickVote(FrameGameMs);
  ServiceMasterLink();
  ServiceSkinDownloads();
  ReportSkinsNotFound();
}

}  // namespace qov
