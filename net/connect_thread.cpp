// Outgoing TCP connections are made on worker threads, so that an address
// that never answers holds up no frame; the main thread polls the slot.
// A connect waits at most ConnectTimeoutMs, and a slot abandoned in the
// meantime never adds its connection to the table.
#include <cstdio>
#include <cstring>
#include <thread>

#include "core/frame_clock.h"
#include "graphics/colours.h"
#include "net/connection.h"
#include "net/net_services.h"
#include "ui/message_lines.h"
#include "ui/popups.h"

namespace qov {

ConnectSlot ConnectSlots[CONNECT_SLOTS];
int ConnectTimeoutMs = 10000;
FirstRequestSender SendFirstRequest = nullptr;

namespace {

struct ConnectRequest {
  SocketAddress peer;
  char addressText[ADDRESS_TEXT_SIZE] = {};
  int user = 0;
  int sendFirst = 0;
  int requestType = 0;
};

// joinAtExit below is destroyed before this array, as it is defined after it in the same file. Its
// join matters because destroying a std::thread that is still joinable ends the program.
std::thread threads[CONNECT_SLOTS];
// A thread still connecting at the program's end is waited for, at most
// its connect time.
struct JoinAtExit {
  ~JoinAtExit() { JoinConnectThreads(); }
} joinAtExit;

// The error is stored before the state turns free, so a reader that finds the slot free also finds
// its final error. An abandoned slot keeps the error it had.
void Finish(ConnectSlot& slot, int error) {
  if (slot.state.load() != SLOT_ABANDONED) slot.error = error;
  slot.state = SLOT_FREE;
}

void ConnectThreadProc(int index, ConnectRequest request) {
  ConnectSlot& slot = ConnectSlots[index];
  SocketError error;
  int step = 0;
  const int socket = ConnectTcp(request.peer, ConnectTimeoutMs, &slot.abandoned, error, step);
  std::lock_guard<std::mutex> lock(NetworkLock);
  if (socket == NO_SOCKET) {
    Finish(slot, step == 0 ? CONNECT_NO_SOCKET : CONNECT_FAILED);
    return;
  }
  // CancelConnectSlot takes the same lock, so a cancel lands either before this test or after the
  // connection is handed over, not between. With 24 records in use, index 24 would lie past the
  // table's end.
  if (slot.abandoned.load() || slot.state.load() == SLOT_ABANDONED || Connections.count >= MAX_CONNECTIONS) {
    CloseSocket(socket);
    Finish(slot, CONNECT_FAILED);
    return;
  }
  slot.progress = 1;
  IPClientInfo& r = Connections.records[Connections.count];
  r = IPClientInfo();
  r.socket = socket;
  r.open = 1;
  r.tcpPeer = request.peer;
  r.receive = std::make_unique<ReceiveBuffer>();
  snprintf(r.addressText, sizeof r.addressText, "%s", request.addressText);
  r.connIndex = request.user;
  if (!SelectSocketEvents(socket, NET_READ | NET_CLOSE)) {
    r.Free(true);
    r = IPClientInfo();
    Finish(slot, CONNECT_EVENTS_FAILED);
    return;
  }
  // The record was filled in just past the counted ones; counting it now lets the index checks of
  // the send functions accept it. The sender runs with NetworkLock held, so it must not call
  // RemoveConnection or anything else that takes this non-recursive mutex.
  Connections.count++;
  if (request.sendFirst && (!SendFirstRequest || !SendFirstRequest(request.requestType, 0))) {
    Connections.count--;
    r.Free(true);
    r = IPClientInfo();
    Finish(slot, CONNECT_HANDSHAKE_FAILED);
    return;
  }
  slot.progress = 2;
  Finish(slot, CONNECT_OK);
}

}  // namespace

int FindFreeConnectSlot() {
  for (int i = 0; i < CONNECT_SLOTS; ++i) {
    if (ConnectSlots[i].state.load() == SLOT_FREE) return i;
  }
  return -1;
}

int StartConnectThread(int slot, const char* address, const char* port, int user, int sendFirstRequest,
                       int requestType) {
  if (slot < 0 || slot >= CONNECT_SLOTS || ConnectSlots[slot].state.load() != SLOT_FREE) return 0;
  ConnectRequest request;
  if (!ParseIPv4(address, request.peer.address)) {
    ConnectSlots[slot].error = CONNECT_CANNOT_RESOLVE;
    return 0;
  }
  request.peer.port = static_cast<uint16_t>(ParseNumber(port));
  FormatIPv4(request.peer.address, request.addressText);
  request.user = user;
  request.sendFirst = sendFirstRequest;
  request.requestType = requestType;
  ConnectSlot& s = ConnectSlots[slot];
  // A finished thread marks its slot free just before it returns, and stays joinable until joined.
  // Assigning a new thread over a joinable one would end the program.
  if (threads[slot].joinable()) threads[slot].join();
  s.progress = 0;
  s.error = CONNECT_OK;
  s.abandoned = 0;
  // Set before the thread starts, or a quick failure's SLOT_FREE could be overwritten and the slot
  // stay taken.
  s.state = SLOT_RUNNING;
  if (NetworkDebug) ShowMessageF("Thread slot %d", slot);
  // The request travels by value, so no shared record needs waiting on.
  try {
    threads[slot] = std::thread(ConnectThreadProc, slot, request);
  } catch (...) {
    s.state = SLOT_FREE;
    return 0;
  }
  return 1;
}

void CancelConnectSlot(int slot) {
  if (slot < 0 || slot >= CONNECT_SLOTS) return;
  std::lock_guard<std::mutex> lock(NetworkLock);
  ConnectSlot& s = ConnectSlots[slot];
  if (s.state.load() == SLOT_RUNNING) {
    s.abandoned = 1;
    s.state = SLOT_ABANDONED;
  }
}

// Must not be called with NetworkLock held: a thread takes that lock after its connect, so both
// would wait for ever.
void JoinConnectThreads() {
  for (std::thread& t : threads) {
    if (t.joinable()) t.join();
  }
}

void ClientConnect(Screen* screen, int slot) {
  if (slot < 0 || slot >= CONNECT_SLOTS) return;
  static const char* const texts[6] = {nullptr,
                                       "ClientConnect : connect failed",
                                       "ClientConnect : WSAEventSelect failed",
                                       "ClientConnect : failed to send handshake",
                                       "ClientConnect : Cannot resolve address",
                                       "ClientConnect : Error opening socket"};
  // The texts follow the values of ConnectError, so a new error needs both a text and a wider
  // range here.
  const int e = ConnectSlots[slot].error.load();
  if (e < 1 || e > 5) return;
  if (screen) {
    ShowMessageBox(screen, texts[e]);
  } else {
    ShowMessage(texts[e], &NamedColours[COLOUR_PASTEL_RED], -1);
  }
}

}  // namespace qov
