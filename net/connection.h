// The transport under the multiplayer game: network start-up and shut-down,
// the table of connections, the TCP framing of every game message
// ([length 1..255][payload]), the receive reassembly, the send paths with
// their backlog, the host's listening and UDP sockets, the guest's UDP
// socket and the background connect threads. Everything here runs on the
// main thread and never waits on a socket, but for the connect threads,
// which hand their connection over under the network lock.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/net_socket.h"

namespace qov {

struct Screen;

constexpr int MAX_CONNECTIONS = 24;
constexpr int MAX_CONNECTING_GUESTS = 6;
constexpr int CONNECT_SLOTS = 8;
constexpr int RECEIVE_BUFFER_SIZE = 4096;
// Frames a connection may hold back before it is given up.
constexpr int BACKLOG_LIMIT = 64;
constexpr int MAX_FRAME_PAYLOAD = 255;

// Payload kinds of a game connection's frames (bit 7 is masked off).
enum PayloadKind : uint8_t {
  PAYLOAD_FRAME_BLOCK = 0,
  PAYLOAD_CONTROL = 1,
  PAYLOAD_RELAY = 2,
  PAYLOAD_POSITIONS = 3,
};

// Winsock users: the game network, Drumel, Karvo and the skin downloader.
enum WinsockSlot { WINSOCK_GAME = 0, WINSOCK_DRUMEL = 1, WINSOCK_KARVO = 2, WINSOCK_SKINS = 3 };
int AcquireWinsock(int slot);
void ReleaseWinsock(int slot);
bool IsWinsockInUse();

// Buffered stream of one connection and the length of the frame being
// delivered.
struct ReceiveBuffer {
  uint8_t data[RECEIVE_BUFFER_SIZE] = {};
  int fill = 0;
  int delivering = 0;
};

struct IPClientInfo {
  int open = 0;        // 1 while sends may go out
  int connIndex = -1;  // the user this connection carries; -1 while in the handshake
  int socket = NO_SOCKET;
  SocketAddress tcpPeer;
  SocketAddress udpPeer;  // the guest's UDP address, once its test datagram came
  uint32_t events = 0;    // scratch of the last EnumSocketEvents
  char addressText[ADDRESS_TEXT_SIZE] = {};
  std::deque<std::vector<uint8_t>> backlog;  // frames [length][payload], oldest first
  int lastError = 0;   // SocketError last reported (repeats are not)
  uint32_t challenge = 0;  // the word of the host's settings message, echoed by the joiner
  uint8_t challengeBytes[16] = {};  // the password challenge made for this connection
  uint8_t challengeOutstanding = 0;
  uint32_t acceptedMs = 0;  // GameClockMs when the host accepted it
  uint16_t version = 0;
  uint8_t fatal = 0;   // nothing more is sent
  uint8_t masterJoinerId = 0;
  uint8_t handshakeState = 0;
  uint8_t requestState = 0;
  uint8_t udpTestState = 0;  // 0 none, 1 waiting, 2 confirmed; not 0: the joiner's record
  uint8_t tcpPositions = 0;  // this guest wants position packets by TCP
  uint8_t admin = 0;
  uint32_t masterId = 0;
  char userName[24] = {};
  uint32_t timeStamp = 0;  // GameClockMs: start of the handshake step
  uint64_t bytesSent = 0;  // TCP and UDP, for the load figures
  std::unique_ptr<ReceiveBuffer> receive;

  // Closes the socket; a joiner's record sends the joiner state back to
  // none.
  void Close();
  // Close, free the receive buffer (a buffer being delivered stops its
  // delivery) and, when asked, the backlog; not open afterwards.
  void Free(bool dropBacklog);
};

// Records 0..count-1 are in use, without gaps. On a guest record 0 is the
// host; on the host record k carries one guest, and a joiner's record, once
// the guests know of it, is the last.
struct ConnectionTable {
  IPClientInfo records[MAX_CONNECTIONS];
  int count = 0;
};
extern ConnectionTable Connections;
extern IPClientInfo ConnectingGuests[MAX_CONNECTING_GUESTS];
extern int ConnectingGuestCount;
// The record being delivered by ReassembleStream, cleared when it is freed.
// Per thread: the master link's workers reassemble their own stream.
extern thread_local ReceiveBuffer* DeliveringBuffer;

// Network state: running; the host's sockets; a guest's UDP link. The
// game port and local address are the settings GamePort and GameIp.
extern int NetworkRunning;
extern int ListenSocket;
extern int GameUdpSocket;
extern int UdpConfirmed;
extern uint32_t LastUdpSendMs;

// The host's joiner states: no guest joining; OK sent, waiting for the
// UDP test; the guests informed (the joiner's record is the table's last
// and carries the user number equal to the user count); the guest list
// sent; its new-user packet queued; its connection failed while protected.
enum JoinerStateValue { JS_NONE = 0, JS_OK_SENT = 1, JS_GUESTS_INFORMED = 2, JS_LIST_SENT = 3, JS_PROTECTED = 4, JS_ERROR = 5 };
extern int JoinerState;
// The network lock: connect threads touch the table only under it.
extern std::mutex NetworkLock;

// Network start-up (hosting: the listening and UDP sockets) and shut-down.
void Init(int hosting, Screen* screen);
void CloseNetwork();
int SetupServerSocket(Screen* screen);
int SetupUDPSocket(Screen* screen);
int UDPConnect(const char* hostAddress, const char* port);

// Receive: appends one recv's bytes and delivers each whole frame's payload
// to the callback. 1 for a zero length byte (a protocol error: the caller
// closes the connection), else 0; delivery stops when the callback frees
// the connection.
using FrameCallback = void (*)(int connection, int length, const uint8_t* payload);
int ReassembleStream(ReceiveBuffer& buffer, int connection, const uint8_t* data, int length, FrameCallback callback);

// Sends. A frame is [length][payload]; payloads are 1..255 bytes.
int SendFramed(IPClientInfo& record, const uint8_t* payload, int length);
int SendToConnection(int index, const uint8_t* payload, int length);
int SendWithBacklog(int index, const uint8_t* frame, int length, int noQueue);
// [length+1][1][packet] and [length+1][3][packets].
int SendControlPacketTo(int index, const uint8_t* packet, int length);
int SendPositionPacketTCP(int index, const uint8_t* packets, int length);
int SendUDP(IPClientInfo& record, const uint8_t* data, int length);
int SendUDPToHost(const uint8_t* data, int length);
// Names a failed send's error; 1 when it is fatal. `result` 0: no bytes went.
int ReportSocketError(long result, SocketError error, int& lastError, int quiet);
const char* SocketErrorText(SocketError error);
bool IsFatalSocketError(SocketError error);

void RemoveConnection(int index);
// The host's accept loop (the joiner handshake's), run first in each
// frame's connection service; then every connection's frames are read into
// the frame stream.
extern void (*AcceptConnectionsHook)();
void ReceiveGameConnections();

// The connections to send to: less the joiner's record while it is not
// yet a game connection.
int CountConnections();
// The connection whose record carries a user, -1 when none: the network's
// own answer of FindConnectionOfUser (net/net_services.h).
int FindConnectionRecordOfUser(int user);

// The host's allowed cars (bit n: car model n) and its option flags
// (1 vote kick and ban, 2 guests select tracks, 0x20 join during a race,
// 0x40 pit stop required).
void SetAllowedCarsAndFlags(uint32_t mask, uint32_t flags);
int ParseNumber(const char* text);

// Background connects.
enum ConnectSlotState : uint8_t { SLOT_FREE = 0, SLOT_RUNNING = 1, SLOT_ABANDONED = 2 };
enum ConnectError : uint8_t {
  CONNECT_OK = 0,
  CONNECT_FAILED = 1,
  CONNECT_EVENTS_FAILED = 2,
  CONNECT_HANDSHAKE_FAILED = 3,
  CONNECT_CANNOT_RESOLVE = 4,
  CONNECT_NO_SOCKET = 5,
};
struct ConnectSlot {
  std::atomic<int> state{SLOT_FREE};
  std::atomic<int> progress{0};  // 1 connected, 2 handed over
  std::atomic<int> error{CONNECT_OK};
  std::atomic<int> abandoned{0};
};
extern ConnectSlot ConnectSlots[CONNECT_SLOTS];
// How long a background connect may wait for an answer.
extern int ConnectTimeoutMs;
int FindFreeConnectSlot();
int StartConnectThread(int slot, const char* address, const char* port, int user, int sendFirstRequest,
                       int requestType);
void CancelConnectSlot(int slot);
// Waits until every connect thread has ended (shut-down, tests).
void JoinConnectThreads();
void ClientConnect(Screen* screen, int slot);
// The first message of a guest to its host; the joiner handshake sets the
// sender (null: the connection layer's own sends nothing and fails).
using FirstRequestSender = int (*)(int requestType, int argument);
extern FirstRequestSender SendFirstRequest;

}  // namespace qov
