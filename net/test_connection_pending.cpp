// NOT YET: the joiner handshake. See net/test_connection_pending.h.
#include "net/test_connection_pending.h"

#include <cstdio>
#include <cstring>

#include "core/config.h"
#include "core/frame_clock.h"
#include "graphics/colours.h"
#include "net/ban_list.h"
#include "net/connection.h"
#include "net/frame_stream.h"
#include "net/net_pending.h"
#include "net/net_services.h"
#include "net/position_packets.h"
#include "platform/clock.h"
#include "ui/message_lines.h"

namespace qov {

namespace {

// The handshake frames are told apart by length and leading tag together: 34 bytes for a hello, 65
// for a user and 9 for the start.
constexpr char HELLO[8] = {'Q', 'O', 'V', 'T', 'E', 'S', 'T', 0};
constexpr char USER[7] = {'Q', 'O', 'V', 'U', 'S', 'E', 'R'};
constexpr char START[7] = {'Q', 'O', 'V', 'S', 'T', 'R', 'T'};
constexpr int HELLO_BYTES = 8 + 24 + 2;
// The tag is followed by the table index at byte 7, the UCID at 8, the driver name at 9 and the
// user name at 41.
constexpr int USER_BYTES = 7 + 2 + 32 + 24;
constexpr int START_BYTES = 7 + 2;
const uint8_t UDP_TEST[4] = {'Q', 'O', 'V', 0};
// A guest that has not said who it is by then is dropped.
constexpr uint32_t HELLO_TIMEOUT_MS = 6000;

// One object serves either role and is reset by StartTestHost or StartTestGuest. Once failed or
// started is set, PollTestConnection does no further work.
struct TestState {
  bool host = false;
  int guests = 0;     // host: guests awaited
  int arrived = 0;    // host: guests that said hello, in the table
  int slot = -1;      // guest: the connect slot
  char address[16] = {};
  // Address and port are kept as text because GuestPoll starts the connect thread again with them.
  char port[8] = {};
  uint32_t giveUpMs = 0;  // guest: a host not yet listening is tried again until then
  uint32_t retryMs = 0;
  bool connected = false;
  bool started = false;
  bool failed = false;
  char name[24] = {};
  uint16_t udpPort = 0;
};
TestState test;

void Fail(const char* why) {
  ShowMessage(why, &NamedColours[COLOUR_PASTEL_RED], -1);
  fprintf(stderr, "net test: %s\n", why);
  test.failed = true;
}

// Reads a full 24 bytes, so the caller checks the frame's length first. At most 23 characters
// survive.
void Name(char out[24], const uint8_t* in) {
  memcpy(out, in, 24);
  out[23] = 0;
}

// ---- Host ----

// A hello on a connecting guest's record: it becomes the next connection.
void HostHello(int slot, int length, const uint8_t* p) {
  IPClientInfo& r = ConnectingGuests[slot];
  // The length is tested before the tag, so a short frame is not read past its end.
  if (length != HELLO_BYTES || memcmp(p, HELLO, 8) != 0) {
    r.Free(true);
    return;
  }
  char name[24];
  Name(name, p + 8);
  if (IsNameBanned(name) || test.arrived >= test.guests || Connections.count >= MAX_CONNECTIONS) {
    r.Free(true);
    return;
  }
  IPClientInfo& c = Connections.records[Connections.count];
  c = std::move(r);
  // The moved record is reset so that AcceptTestGuests finds the place empty and closes the gap.
  r = IPClientInfo();
  // User 0 is the host, so the guests are numbered from 1 in the order of their hellos.
  c.connIndex = 1 + test.arrived;
  memcpy(c.userName, name, sizeof c.userName);
  // The guest names only its UDP port, low byte first; the address is the one its TCP connection
  // came from. Bytes A0 F7 give port 63392.
  c.udpPeer = {c.tcpPeer.address, static_cast<uint16_t>(p[32] | p[33] << 8)};
  c.handshakeState = 1;
  Connections.count++;
  test.arrived++;
}

// The stream callback is not told which connecting record it serves, so AcceptTestGuests sets this
// before each call.
int helloSlot = 0;
void HostFrame(int, int length, const uint8_t* payload) { HostHello(helloSlot, length, payload); }

// Takes new connections, reads what the waiting ones sent, then closes the gaps. It runs from
// PollTestConnection and is also installed as the network's accept hook.
void AcceptTestGuests() {
  SocketAddress peer;
  SocketError error;
  // Guests beyond the connecting places wait in the listener's queue.
  while (ConnectingGuestCount < MAX_CONNECTING_GUESTS && (EnumSocketEvents(ListenSocket) & NET_ACCEPT)) {
    const int socket = AcceptTcp(ListenSocket, peer, error);
    if (socket == NO_SOCKET) break;
    // Only guests of this machine, and none whose address is banned.
    if (peer.address != LoopbackAddress() || IsAddressBanned(peer.address)) {
      CloseSocket(socket);
      continue;
    }
    IPClientInfo& r = ConnectingGuests[ConnectingGuestCount++];
    r = IPClientInfo();
    r.socket = socket;
    r.tcpPeer = peer;
    r.receive = std::make_unique<ReceiveBuffer>();
    r.timeStamp = GameClockMs;
    FormatIPv4(peer.address, r.addressText);
    SelectSocketEvents(socket, NET_READ | NET_CLOSE);
  }
  for (int i = 0; i < ConnectingGuestCount; ++i) {
    IPClientInfo& r = ConnectingGuests[i];
    uint8_t data[RECEIVE_BUFFER_SIZE];
    SocketError e;
    // A record without a socket counts as closed, like a read of 0 bytes. The hello timeout is
    // tested only when a read brought nothing.
    const long n = r.socket == NO_SOCKET ? 0 : ReceiveSocket(r.socket, data, sizeof data, e);
    if (n > 0) {
      helloSlot = i;
      if (ReassembleStream(*r.receive, -1, data, static_cast<int>(n), HostFrame) == 1) r.Free(true);
    } else if (n == 0 || (n < 0 && e != SOCK_WOULDBLOCK) || GameClockMs - r.timeStamp > HELLO_TIMEOUT_MS) {
      r.Free(true);
    }
  }
  // Records that moved on or were dropped leave no gap.
  int kept = 0;
  for (int i = 0; i < ConnectingGuestCount; ++i) {
    if (ConnectingGuests[i].socket == NO_SOCKET) continue;
    if (kept != i) ConnectingGuests[kept] = std::move(ConnectingGuests[i]);
    ++kept;
  }
  // With the middle one of three guests gone, the third has moved to place 1 and place 2 is
  // cleared here.
  for (int i = kept; i < ConnectingGuestCount; ++i) ConnectingGuests[i] = IPClientInfo();
  ConnectingGuestCount = kept;
}

// UCIDs start at 1 because the searches by UCID take 0 as no user. Names that are too long are
// cut.
void FillUser(int index, const char* driver, const char* user) {
  MultiplayerUser& u = UserTable[index];
  u.ucid = static_cast<uint8_t>(index + 1);
  snprintf(u.driverName, sizeof u.driverName, "%s", driver);
  snprintf(u.userName, sizeof u.userName, "%s", user);
}

// The table must be complete before the first send, as every guest is sent all the users. The
// start frame comes after them because the guest carries over what it has received by then.
void StartHostSession() {
  const int users = test.guests + 1;
  StartMultiplayerSession(users, 0);
  FillUser(0, "Host", "host");
  for (int i = 0; i < Connections.count; ++i) {
    const IPClientInfo& c = Connections.records[i];
    FillUser(c.connIndex, c.userName, c.userName);
  }
  // All guests are already in the connection table, so blocks are relayed to each of them from the
  // first one on.
  for (int i = 0; i < users; ++i) UserTable[i].numToForward = static_cast<uint8_t>(Connections.count);
  for (int i = 0; i < Connections.count; ++i) {
    IPClientInfo& c = Connections.records[i];
    c.open = 1;
    for (int u = 0; u < users; ++u) {
      uint8_t frame[USER_BYTES] = {};
      memcpy(frame, USER, 7);
      frame[7] = static_cast<uint8_t>(u);
      frame[8] = UserTable[u].ucid;
      memcpy(frame + 9, UserTable[u].driverName, 32);
      memcpy(frame + 41, UserTable[u].userName, 24);
      SendToConnection(i, frame, sizeof frame);
    }
    uint8_t start[START_BYTES];
    memcpy(start, START, 7);
    start[7] = static_cast<uint8_t>(users);
    start[8] = static_cast<uint8_t>(c.connIndex);
    SendToConnection(i, start, sizeof start);
    // Everyone's clock starts at frame 0.
    const uint8_t clock[12] = {MPT_CLOCK};
    // Sent after the start frame, since GuestFrame passes packets on only once the session has
    // started. The zeros after the type make both the start frame and the frame base 0.
    SendControlPacketTo(i, clock, sizeof clock);
    SendUDP(c, UDP_TEST, 4);
  }
  SetMultiplayerOn(1);
  ClockStarted = 1;
  test.started = true;
}

// ---- Guest ----

void GuestFrame(int connection, int length, const uint8_t* p) {
  // One read can hold the start frame and packets behind it, such as the clock; those already
  // belong to the running session.
  if (test.started) {
    ForwardGuestPackets(connection, length, p);
    return;
  }
  // The index comes from the network and is checked against the table's size before it is used.
  if (length == USER_BYTES && memcmp(p, USER, 7) == 0 && p[7] < MAX_USERS) {
    MultiplayerUser& u = UserTable[p[7]];
    u = MultiplayerUser();
    u.ucid = p[8];
    memcpy(u.driverName, p + 9, sizeof u.driverName);
    u.driverName[sizeof u.driverName - 1] = 0;
    memcpy(u.userName, p + 41, sizeof u.userName);
    u.userName[sizeof u.userName - 1] = 0;
    return;
  }
  // A session has at least the host and one guest, and a guest cannot be user 0. With three users,
  // the own index must be 1 or 2.
  if (length == START_BYTES && memcmp(p, START, 7) == 0 && p[7] >= 2 && p[7] <= MAX_USERS && p[8] >= 1 &&
      p[8] < p[7]) {
    // The users sent so far are kept across the session's start.
    MultiplayerUser kept[MAX_USERS];
    for (int i = 0; i < p[7]; ++i) {
      kept[i].ucid = UserTable[i].ucid;
      memcpy(kept[i].driverName, UserTable[i].driverName, sizeof kept[i].driverName);
      memcpy(kept[i].userName, UserTable[i].userName, sizeof kept[i].userName);
    }
    StartMultiplayerSession(p[7], p[8]);
    for (int i = 0; i < p[7]; ++i) {
      UserTable[i].ucid = kept[i].ucid;
      memcpy(UserTable[i].driverName, kept[i].driverName, sizeof kept[i].driverName);
      memcpy(UserTable[i].userName, kept[i].userName, sizeof kept[i].userName);
    }
    SetMultiplayerOn(1);
    test.started = true;
  }
}

// Waits for the connect thread, says hello once, and from the next call on reads the host's frames
// until the start frame arrives.
void GuestPoll() {
  if (!test.connected) {
    ConnectSlot& s = ConnectSlots[test.slot];
    if (s.state.load() == SLOT_RUNNING) return;
    // Success needs both the thread's final progress and a connection in the table; anything else
    // counts as a failed attempt.
    if (s.progress.load() != 2 || Connections.count < 1) {
      // The host may not listen yet.
      const uint32_t now = timeGetTime();
      // The unsigned difference stays right when the clock wraps. With a limit of 1000, a time of
      // 1005 gives 5 and has passed, while 990 gives a huge value and has not.
      if (now - test.giveUpMs < 0x80000000u) {
        Fail("could not connect to the host");
      } else if (now - test.retryMs < 0x80000000u) {
        test.retryMs = now + 200;
        StartConnectThread(test.slot, test.address, test.port, 0, 0, 0);
      }
      return;
    }
    test.connected = true;
    uint8_t hello[HELLO_BYTES] = {};
    memcpy(hello, HELLO, 8);
    memcpy(hello + 8, test.name, 24);
    hello[32] = static_cast<uint8_t>(test.udpPort);
    hello[33] = static_cast<uint8_t>(test.udpPort >> 8);
    if (!SendFramed(Connections.records[0], hello, sizeof hello)) Fail("could not greet the host");
    return;
  }
  IPClientInfo& r = Connections.records[0];
  // The socket may already have been closed elsewhere, so it is tested before the read.
  if (r.socket == NO_SOCKET) {
    Fail("the host closed the connection");
    return;
  }
  uint8_t data[RECEIVE_BUFFER_SIZE];
  SocketError e;
  const long n = ReceiveSocket(r.socket, data, sizeof data, e);
  if (n == 0 || (n < 0 && e != SOCK_WOULDBLOCK)) {
    Fail("the host closed the connection");
    return;
  }
  if (n > 0) ReassembleStream(*r.receive, 0, data, static_cast<int>(n), GuestFrame);
}

}  // namespace

bool StartTestHost(int guests) {
  test = TestState();
  test.host = true;
  // The host takes one place in the user table, so at most MAX_USERS - 1 guests are awaited; 0 or
  // less becomes 1.
  test.guests = guests < 1 ? 1 : guests > MAX_USERS - 1 ? MAX_USERS - 1 : guests;
  Init(1, nullptr);
  if (!NetworkRunning) {
    Fail("the host's sockets could not be opened");
    return false;
  }
  AcceptConnectionsHook = AcceptTestGuests;
  return true;
}

bool StartTestGuest(const char* address, const char* port, const char* name) {
  test = TestState();
  snprintf(test.name, sizeof test.name, "%s", name);
  Init(0, nullptr);
  if (!NetworkRunning || !UDPConnect(address, port)) {
    Fail("the guest's sockets could not be opened");
    return false;
  }
  // The port can be read only now that the UDP socket is open; the hello carries it to the host.
  test.udpPort = SocketLocalPort(GameUdpSocket);
  snprintf(test.address, sizeof test.address, "%s", address);
  snprintf(test.port, sizeof test.port, "%s", port);
  // Attempts go on for 20 seconds in all, at least 200 ms apart.
  test.giveUpMs = timeGetTime() + 20000;
  test.retryMs = timeGetTime() + 200;
  test.slot = FindFreeConnectSlot();
  if (test.slot < 0 || !StartConnectThread(test.slot, address, port, 0, 0, 0)) {
    Fail("no connect slot");
    return false;
  }
  return true;
}

int PollTestConnection() {
  if (test.failed) return -1;
  if (test.started) return 1;
  if (test.host) {
    AcceptTestGuests();
    // StartHostSession sets started, so the call that sees the last guest's hello already returns
    // 1.
    if (test.arrived == test.guests) StartHostSession();
  } else {
    GuestPoll();
  }
  if (test.failed) return -1;
  return test.started ? 1 : 0;
}

}  // namespace qov
