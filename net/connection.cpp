/*
 * Opens and closes the sockets of a multiplayer session, keeps the table of its connections and
 * carries their frames. Init resets the shared state and opens a host's two sockets; CloseNetwork
 * ends the connect threads first, then closes the sockets and empties the table. SendToConnection
 * and the two packet senders build a frame and pass it to SendWithBacklog, which sends older
 * waiting frames before the new one, while ReassembleStream cuts received bytes into frames for a
 * callback. When a TCP send fails for good, the record is given up but keeps its place in the
 * table until RemoveConnection closes the gap.
 */
#include "net/connection.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "core/config.h"
#include "core/frame_clock.h"
#include "core/start_options.h"
#include "graphics/colours.h"
#include "net/master_link.h"
#include "net/net_services.h"
#include "ui/message_lines.h"
#include "ui/popups.h"

namespace qov {

ConnectionTable Connections;
IPClientInfo ConnectingGuests[MAX_CONNECTING_GUESTS];
int ConnectingGuestCount = 0;
thread_local ReceiveBuffer* DeliveringBuffer = nullptr;
int NetworkRunning = 0;
int ListenSocket = NO_SOCKET;
int GameUdpSocket = NO_SOCKET;
int UdpConfirmed = 0;
uint32_t LastUdpSendMs = 0;
int JoinerState = JS_NONE;
std::mutex NetworkLock;

// The master server's tokens of local network joiners count from here.
int masterJoinerCounter = 0;

namespace {

uint8_t winsockSlots[4] = {};

// Message boxes go over a screen in the windowed run modes; otherwise the
// failure is a message line.
void Report(Screen* screen, const char* text) {
  if (screen && RunMode < RUN_NOGFX) {
    ShowMessageBox(screen, text);
  } else {
    ShowMessage(text, &NamedColours[COLOUR_PASTEL_RED], -1);
  }
}

void Debug(const char* text) {
  if (NetworkDebug) ShowMessage(text, &NamedColours[COLOUR_LIGHT_GREY], -1);
}

// The local game address binds explicitly when it is an address.
SocketAddress LocalBindAddress() {
  SocketAddress a;
  a.port = static_cast<uint16_t>(ParseNumber(GamePort));
  if (isdigit(static_cast<unsigned char>(GameIp[0]))) ParseIPv4(GameIp, a.address);
  return a;
}

void PutFrame(std::vector<uint8_t>& out, const uint8_t* payload, int length) {
  out.resize(static_cast<size_t>(length) + 1);
  out[0] = static_cast<uint8_t>(length);
  memcpy(out.data() + 1, payload, static_cast<size_t>(length));
}

// A fatal send: the record goes (its backlog kept for the reason text) and
// nothing more is sent to it.
void GiveUp(IPClientInfo& r) {
  r.Free(false);
  r.fatal = 1;
}

}  // namespace

int AcquireWinsock(int slot) {
  if (slot < 0 || slot > 3) return 0;
  winsockSlots[slot] = 1;
  return 1;
}

void ReleaseWinsock(int slot) {
  if (slot < 0 || slot > 3 || !IsWinsockInUse()) return;
  winsockSlots[slot] = 0;
}

bool IsWinsockInUse() { return winsockSlots[0] || winsockSlots[1] || winsockSlots[2] || winsockSlots[3]; }

void IPClientInfo::Close() {
  if (socket != NO_SOCKET) CloseSocket(socket);
  socket = NO_SOCKET;
  if (JoinerState != JS_NONE && udpTestState != 0) JoinerState = JS_NONE;
}

void IPClientInfo::Free(bool dropBacklog) {
  Close();
  // Freeing may happen inside the callback of ReassembleStream. Clearing DeliveringBuffer tells
  // that loop, on return, that its buffer is gone; the variable is per thread, so this works only
  // when the freeing thread is the delivering one.
  if (receive && receive.get() == DeliveringBuffer) {
    Debug("OK : Avoiding buffer crash");
    DeliveringBuffer = nullptr;
  }
  receive.reset();
  if (dropBacklog) backlog.clear();
  open = 0;
  lastError = 0;
}

int ParseNumber(const char* text) {
  int n = 0;
  if (!text || sscanf(text, "%d", &n) != 1) return 0;
  return n;
}

void Init(int hosting, Screen* screen) {
  if (NetworkRunning) return;
  if (!AcquireWinsock(WINSOCK_GAME)) {
    Report(screen, "Init : WSAStartup failed");
    return;
  }
  // Threads of an earlier session must have ended before the slots are reset, or one could still
  // write its result into a fresh slot. The join comes before the lock below because those threads
  // need it to finish.
  JoinConnectThreads();
  for (ConnectSlot& s : ConnectSlots) {
    s.state = SLOT_FREE;
    s.progress = 0;
    s.error = CONNECT_OK;
    s.abandoned = 0;
  }
  {
    std::lock_guard<std::mutex> lock(NetworkLock);
    for (IPClientInfo& r : Connections.records) r = IPClientInfo();
    Connections.count = 0;
  }
  for (IPClientInfo& r : ConnectingGuests) r = IPClientInfo();
  ConnectingGuestCount = 0;
  masterJoinerCounter = static_cast<int>(NextSharedRandom());
  MultiplayerHost = hosting ? 1 : 0;
  JoinerState = JS_NONE;
  if (hosting && !SetupServerSocket(screen)) return;
  UdpConfirmed = 0;
  LastUdpSendMs = 0;
  NetworkRunning = 1;
}

void CloseNetwork() {
  if (!NetworkRunning) return;
  // Cancelling first raises the abandoned flag that ConnectTcp is given, and keeps a connect that
  // still succeeds out of the table; the join then leaves no thread that could add a record after
  // the table is emptied.
  for (int i = 0; i < CONNECT_SLOTS; ++i) CancelConnectSlot(i);
  JoinConnectThreads();
  CloseSocket(ListenSocket);
  ListenSocket = NO_SOCKET;
  CloseSocket(GameUdpSocket);
  GameUdpSocket = NO_SOCKET;
  {
    std::lock_guard<std::mutex> lock(NetworkLock);
    for (int i = 0; i < Connections.count; ++i) Connections.records[i].Free(true);
    Connections.count = 0;
  }
  for (int i = 0; i < ConnectingGuestCount; ++i) ConnectingGuests[i].Free(true);
  ConnectingGuestCount = 0;
  MultiplayerHost = 0;
  JoinerState = JS_NONE;
  FreePendingLists();
  MasterAdmittedVersionCount = 0;
  for (uint16_t& v : MasterAdmittedVersions) v = 0;
  NetworkRunning = 0;
}

int SetupServerSocket(Screen* screen) {
  SocketError error;
  int step = 0;
  ListenSocket = OpenTcpListener(LocalBindAddress(), 5, error, step);
  if (ListenSocket == NO_SOCKET) {
    const char* texts[3] = {"SetupServerSocket : Error opening socket", "SetupServerSocket : bind failed",
                            "SetupServerSocket : listen failed"};
    Report(screen, texts[step]);
    return 0;
  }
  if (!SelectSocketEvents(ListenSocket, NET_ACCEPT | NET_READ | NET_CLOSE)) {
    Report(screen, "SetupServerSocket : WSAEventSelect failed");
    CloseSocket(ListenSocket);
    ListenSocket = NO_SOCKET;
    return 0;
  }
  // A host has both sockets or neither, so a UDP failure closes the listener too.
  if (!SetupUDPSocket(screen)) {
    CloseSocket(ListenSocket);
    ListenSocket = NO_SOCKET;
    return 0;
  }
  return 1;
}

int SetupUDPSocket(Screen* screen) {
  SocketError error;
  int step = 0;
  GameUdpSocket = OpenUdpSocket(LocalBindAddress(), error, step);
  if (GameUdpSocket == NO_SOCKET) {
    Report(screen, step == 0 ? "SetupUDPSocket : Error opening socket" : "SetupUDPSocket : bind failed");
    return 0;
  }
  if (!SelectSocketEvents(GameUdpSocket, NET_READ | NET_CLOSE)) {
    Report(screen, "SetupUDPSocket : WSAEventSelect failed");
    CloseSocket(GameUdpSocket);
    GameUdpSocket = NO_SOCKET;
    return 0;
  }
  return 1;
}

int UDPConnect(const char* hostAddress, const char* port) {
  SocketAddress peer;
  peer.port = static_cast<uint16_t>(ParseNumber(port));
  SocketError error;
  int step = 1;
  if (!ParseIPv4(hostAddress, peer.address)) {
    Report(nullptr, "UDPConnect : connect failed");
    return 0;
  }
  CloseSocket(GameUdpSocket);
  GameUdpSocket = OpenConnectedUdpSocket(peer, error, step);
  if (GameUdpSocket == NO_SOCKET) {
    Report(nullptr, step == 0 ? "UDPConnect : could not create socket" : "UDPConnect : connect failed");
    return 0;
  }
  if (!SelectSocketEvents(GameUdpSocket, NET_READ | NET_CLOSE)) {
    Report(nullptr, "UDPConnect : WSAEventSelect failed");
    CloseSocket(GameUdpSocket);
    GameUdpSocket = NO_SOCKET;
    return 0;
  }
  return 1;
}

// With an empty buffer, the bytes 3 65 66 67 2 68 give one callback of length 3; the remaining 2
// 68 moves to the front and waits, since that frame needs 3 bytes. The callback must not run
// ReassembleStream on the same thread: the inner call would leave DeliveringBuffer null and the
// outer one would stop as if its buffer were freed.
int ReassembleStream(ReceiveBuffer& buffer, int connection, const uint8_t* data, int length, FrameCallback callback) {
  ReceiveBuffer* const self = &buffer;
  DeliveringBuffer = self;
  int at = 0;
  while (at < length) {
    // What is left between rounds is less than one whole frame, at most 255 bytes, so at least
    // 3841 of the 4096 are free and the loop always advances.
    const int room = RECEIVE_BUFFER_SIZE - buffer.fill;
    const int take = length - at < room ? length - at : room;
    memcpy(buffer.data + buffer.fill, data + at, static_cast<size_t>(take));
    buffer.fill += take;
    at += take;
    while (buffer.fill > 0) {
      const int n = buffer.data[0];
      if (n == 0) {
        DeliveringBuffer = nullptr;
        return 1;
      }
      if (n + 1 > buffer.fill) break;
      buffer.delivering = n;
      // The payload points into the buffer and may be overwritten by the memmove below, so the
      // callback must copy what it wants to keep.
      callback(connection, n, buffer.data + 1);
      // The callback may have freed this connection and its buffer.
      if (DeliveringBuffer != self) return 0;
      buffer.fill -= n + 1;
      memmove(buffer.data, buffer.data + n + 1, static_cast<size_t>(buffer.fill));
    }
  }
  DeliveringBuffer = nullptr;
  return 0;
}

const char* SocketErrorText(SocketError error) {
  switch (error) {
    case SOCK_INTR: return "INTR";
    case SOCK_ACCES: return "ACCES";
    case SOCK_FAULT: return "FAULT";
    case SOCK_INVAL: return "INVAL";
    case SOCK_WOULDBLOCK: return "WOULDBLOCK";
    case SOCK_INPROGRESS: return "INPROGRESS";
    case SOCK_NOTSOCK: return "NOTSOCK";
    case SOCK_MSGSIZE: return "MSGSIZE";
    case SOCK_OPNOTSUPP: return "OPNOTSUPP";
    case SOCK_NETDOWN: return "NETDOWN";
    case SOCK_NETRESET: return "NETRESET";
    case SOCK_CONNABORTED: return "CONNABORTED";
    case SOCK_CONNRESET: return "CONNRESET";
    case SOCK_NOBUFS: return "NOBUFS";
    case SOCK_NOTCONN: return "NOTCONN";
    case SOCK_SHUTDOWN: return "SHUTDOWN";
    case SOCK_TIMEDOUT: return "TIMEDOUT";
    case SOCK_HOSTUNREACH: return "HOSTUNREACH";
    case SOCK_NOTINITIALISED: return "NOTINITIALISED";
    default: return "UNKNOWN";
  }
}

bool IsFatalSocketError(SocketError error) {
  switch (error) {
    case SOCK_ACCES: case SOCK_FAULT: case SOCK_INVAL: case SOCK_NOTSOCK: case SOCK_MSGSIZE: case SOCK_OPNOTSUPP:
    case SOCK_NETDOWN: case SOCK_NETRESET: case SOCK_CONNABORTED: case SOCK_CONNRESET: case SOCK_NOTCONN:
    case SOCK_SHUTDOWN: case SOCK_TIMEDOUT: case SOCK_NOTINITIALISED:
      return true;
    default:
      return false;
  }
}

// A 1 tells the sender to give the record up. Zero bytes sent counts as fatal even when quiet, but
// a quiet call returns 0 for every other error, fatal ones included.
int ReportSocketError(long result, SocketError error, int& lastError, int quiet) {
  if (result == 0) {
    if (quiet) {
      Debug("NO BYTES SENT");
    } else {
      ShowFlashingMessage("FATAL ERROR : NO BYTES SENT");
    }
    return 1;
  }
  char line[64];
  snprintf(line, sizeof line, "NETWORK ERROR : %s", SocketErrorText(error));
  if (quiet) {
    Debug(line);
    return 0;
  }
  if (IsFatalSocketError(error)) {
    snprintf(line, sizeof line, "NETWORK FATAL : %s", SocketErrorText(error));
    ShowFlashingMessage(line);
    return 1;
  }
  // Two WOULDBLOCK results in a row show one line. A successful send does not clear lastError;
  // Free does, and a different non-fatal error replaces it.
  if (lastError == static_cast<int>(error)) return 0;
  lastError = static_cast<int>(error);
  ShowMessage(line, &NamedColours[COLOUR_PASTEL_RED], -1);
  return 0;
}

int SendFramed(IPClientInfo& record, const uint8_t* payload, int length) {
  if (!record.open || length < 1 || length > MAX_FRAME_PAYLOAD) return 0;
  uint8_t frame[MAX_FRAME_PAYLOAD + 1];
  frame[0] = static_cast<uint8_t>(length);
  memcpy(frame + 1, payload, static_cast<size_t>(length));
  SocketError error;
  const long n = SendSocket(record.socket, frame, static_cast<size_t>(length) + 1, error);
  if (n > 0) record.bytesSent += static_cast<uint64_t>(n);
  if (n == length + 1) return 1;
  if (ReportSocketError(n, error, record.lastError, 0)) GiveUp(record);
  return 0;
}

int SendToConnection(int index, const uint8_t* payload, int length) {
  if (length < 1 || length > MAX_FRAME_PAYLOAD) return 0;
  uint8_t frame[MAX_FRAME_PAYLOAD + 1];
  frame[0] = static_cast<uint8_t>(length);
  memcpy(frame + 1, payload, static_cast<size_t>(length));
  return SendWithBacklog(index, frame, length + 1, 0);
}

// Returns 1 when the frame went out, or when its start did and the tail waits. A 0 need not mean
// it is lost: unless noQueue is set, a frame held back is in the backlog, and sending it again
// would deliver it twice.
int SendWithBacklog(int index, const uint8_t* frame, int length, int noQueue) {
  if (index < 0 || index >= Connections.count) return 0;
  IPClientInfo& r = Connections.records[index];
  if (!r.open || r.fatal) return 0;
  SocketError error = SOCK_OK;
  auto queue = [&] {
    if (noQueue) return;
    r.backlog.emplace_back();
    PutFrame(r.backlog.back(), frame + 1, length - 1);
  };
  if (!r.backlog.empty()) {
    while (!r.backlog.empty()) {
      std::vector<uint8_t>& oldest = r.backlog.front();
      const long n = SendSocket(r.socket, oldest.data(), oldest.size(), error);
      if (n > 0) r.bytesSent += static_cast<uint64_t>(n);
      if (n == static_cast<long>(oldest.size())) {
        r.backlog.pop_front();
        continue;
      }
      // A short write keeps its tail, which goes first next time.
      if (n > 0) oldest.erase(oldest.begin(), oldest.begin() + n);
      // Counted before the new frame joins: with 63 waiting it becomes the 64th and the connection
      // lives, with 64 waiting the connection is given up even if the error would pass.
      const bool full = static_cast<int>(r.backlog.size()) >= BACKLOG_LIMIT;
      queue();
      // A short write has no error of its own, so it is passed as -1 with WOULDBLOCK, which is not
      // fatal.
      if (ReportSocketError(n > 0 ? -1 : n, n > 0 ? SOCK_WOULDBLOCK : error, r.lastError, 0) || full) {
        GiveUp(r);
      }
      return 0;
    }
    Debug("Cleared emergency packets");
  }
  const long n = SendSocket(r.socket, frame, static_cast<size_t>(length), error);
  if (n > 0) r.bytesSent += static_cast<uint64_t>(n);
  if (n == length) return 1;
  // This holds with noQueue too: the peer already has the length byte, so without the tail it
  // would take the next frame's bytes for the rest of this one. Of a 12 byte frame with 5 sent, 7
  // wait.
  if (n > 0) {
    // The tail of a short write waits in the backlog.
    r.backlog.emplace_back(frame + n, frame + length);
    return 1;
  }
  queue();
  if (ReportSocketError(n, error, r.lastError, 0)) GiveUp(r);
  return 0;
}

// The kind byte uses one of the 255 payload bytes, so a packet may have 254. A 10 byte packet
// gives frame[0] 11, frame[1] 1 and 12 bytes to send.
int SendControlPacketTo(int index, const uint8_t* packet, int length) {
  if (length < 1 || length > MAX_FRAME_PAYLOAD - 1) return 0;
  uint8_t frame[MAX_FRAME_PAYLOAD + 1];
  frame[0] = static_cast<uint8_t>(length + 1);
  frame[1] = PAYLOAD_CONTROL;
  memcpy(frame + 2, packet, static_cast<size_t>(length));
  return SendWithBacklog(index, frame, length + 2, 0);
}

int SendPositionPacketTCP(int index, const uint8_t* packets, int length) {
  if (length < 1 || length > MAX_FRAME_PAYLOAD - 1) return 0;
  uint8_t frame[MAX_FRAME_PAYLOAD + 1];
  frame[0] = static_cast<uint8_t>(length + 1);
  frame[1] = PAYLOAD_POSITIONS;
  memcpy(frame + 2, packets, static_cast<size_t>(length));
  // Positions are worth nothing late: they never wait in a backlog.
  return SendWithBacklog(index, frame, length + 2, 1);
}

// Datagrams go out without a length byte. A failure does not give the record up, since
// ReportSocketError's answer is ignored here.
int SendUDP(IPClientInfo& record, const uint8_t* data, int length) {
  SocketError error;
  const long n = SendToSocket(GameUdpSocket, data, static_cast<size_t>(length), record.udpPeer, error);
  if (n > 0) record.bytesSent += static_cast<uint64_t>(n);
  if (n == length && length > 0) return 1;
  if (NetworkDebug) ReportSocketError(n, error, record.lastError, 1);
  return n == length ? 1 : 0;
}

int SendUDPToHost(const uint8_t* data, int length) {
  SocketError error;
  // No peer is named, as UDPConnect has already connected the guest's socket to the host.
  const long n = SendToSocket(GameUdpSocket, data, static_cast<size_t>(length), SocketAddress(), error);
  LastUdpSendMs = GameClockMs;
  return n == length ? 1 : 0;
}

// Every later record moves down one, so indices above the removed one become stale: of 4 records,
// removing 1 turns 2 and 3 into 1 and 2. The receive buffers keep their addresses, as only their
// owning pointers move. Takes NetworkLock, so the caller must not hold it.
void RemoveConnection(int index) {
  std::lock_guard<std::mutex> lock(NetworkLock);
  if (index < 0 || index >= Connections.count) return;
  Connections.records[index].Free(true);
  for (int i = index; i + 1 < Connections.count; ++i) {
    Connections.records[i] = std::move(Connections.records[i + 1]);
  }
  Connections.count--;
  // The moved-from last record still holds a copy of the socket number, which must not be closed
  // twice.
  Connections.records[Connections.count] = IPClientInfo();
}

// The joiner's record is the table's last, so a loop up to this count leaves it out: with 5
// records and JS_LIST_SENT it gives 4.
int CountConnections() {
  int n = Connections.count;
  if (JoinerState > JS_OK_SENT && n > 0) n--;
  return n;
}

int FindConnectionRecordOfUser(int user) {
  for (int i = 0; i < Connections.count; ++i) {
    if (Connections.records[i].connIndex == user) return i;
  }
  char line[64];
  snprintf(line, sizeof line, "Could not find connection %d's client info", user);
  Debug(line);
  return -1;
}

void SetAllowedCarsAndFlags(uint32_t mask, uint32_t flags) {
  AllowedCarsMask = mask;
  HostFlags = static_cast<int>(flags);
}

}  // namespace qov
