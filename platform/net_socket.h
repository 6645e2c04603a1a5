// Sockets for the multiplayer code: IPv4 TCP and UDP, non-blocking, behind
// the event-select style the network code is written for. Each socket is
// told which events it wants (SelectSocketEvents) and the network code asks
// once per frame what happened (EnumSocketEvents), never waiting:
// - read: data waits (a UDP datagram of any size, 0 bytes too);
// - accept: a listener has a connection waiting; an accepted socket starts
//   with its listener's events;
// - close: TCP only, once the peer has closed and every byte it sent has
//   been read;
// - write: reported once after a send could not go out at once (the send
//   that would block arms it again).
// Sends never raise SIGPIPE; a send or receive that cannot go on at once
// reports SOCK_WOULDBLOCK. No code outside platform/ includes a socket
// header.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace qov {

enum SocketEventBits : uint32_t {
  NET_READ = 1,
  NET_WRITE = 2,
  NET_ACCEPT = 8,
  NET_CONNECT = 16,
  NET_CLOSE = 32,
};

// What a failed call reports, named as the network code names them.
enum SocketError {
  SOCK_OK = 0,
  SOCK_INTR,
  SOCK_ACCES,
  SOCK_FAULT,
  SOCK_INVAL,
  SOCK_WOULDBLOCK,
  SOCK_INPROGRESS,
  SOCK_NOTSOCK,
  SOCK_MSGSIZE,
  SOCK_OPNOTSUPP,
  SOCK_NETDOWN,
  SOCK_NETRESET,
  SOCK_CONNABORTED,
  SOCK_CONNRESET,
  SOCK_NOBUFS,
  SOCK_NOTCONN,
  SOCK_SHUTDOWN,
  SOCK_TIMEDOUT,
  SOCK_HOSTUNREACH,
  SOCK_NOTINITIALISED,
  SOCK_OTHER,
};

// An IPv4 address and port; the address in network byte order as a socket
// address holds it, the port in host order.
struct SocketAddress {
  uint32_t address = 0;
  uint16_t port = 0;
  bool operator==(const SocketAddress& o) const { return address == o.address && port == o.port; }
};

constexpr int NO_SOCKET = -1;
// Text of a dotted IPv4 address: at most 15 characters and the end.
constexpr int ADDRESS_TEXT_SIZE = 16;

// "1.2.3.4" into an address (network order); false for anything else.
bool ParseIPv4(const char* text, uint32_t& address);
// The dotted text of an address.
void FormatIPv4(uint32_t address, char out[ADDRESS_TEXT_SIZE]);
// 127.0.0.1 in network order.
uint32_t LoopbackAddress();

// A TCP listener bound to the address (0: any) and port, reusing the port
// of a listener that ended lately, with the given backlog. NO_SOCKET and
// the error on failure; `step` names the call that failed (0 socket, 1 bind,
// 2 listen).
int OpenTcpListener(const SocketAddress& bindTo, int backlog, SocketError& error, int& step);
// A UDP socket bound to the address and port (port 0: any free one).
int OpenUdpSocket(const SocketAddress& bindTo, SocketError& error, int& step);
// A UDP socket connected to a peer; on failure `step` says where: 0 while
// making the socket, 1 while connecting.
int OpenConnectedUdpSocket(const SocketAddress& peer, SocketError& error, int& step);
// The next waiting connection of a listener, non-blocking, with TCP_NODELAY
// and its listener's events; NO_SOCKET when none waits.
int AcceptTcp(int listener, SocketAddress& peer, SocketError& error);
// Connects a new TCP socket to a peer, waiting at most `timeoutMs` and
// giving up as soon as `*abandoned` is set (checked every few
// milliseconds). For worker threads: it blocks its caller. The socket it
// returns is non-blocking, with TCP_NODELAY. `step` 0: the socket could not
// be made; 1: the connection failed or timed out; 2: it could not be bound
// to `local` (an address and port 0 leaves the port to the system).
int ConnectTcp(const SocketAddress& peer, int timeoutMs, const std::atomic<int>* abandoned, SocketError& error,
               int& step, const SocketAddress* local = nullptr);
void CloseSocket(int socket);

// The events a socket is to report (SocketEventBits); false for a socket
// that is not open.
bool SelectSocketEvents(int socket, uint32_t events);
// What happened since the last call, within the selected events; polls
// with no wait.
uint32_t EnumSocketEvents(int socket);

// Bytes sent or received, or -1 with the error. A TCP receive of 0 bytes
// means the peer closed.
long SendSocket(int socket, const void* data, size_t length, SocketError& error);
long ReceiveSocket(int socket, void* data, size_t length, SocketError& error);
long SendToSocket(int socket, const void* data, size_t length, const SocketAddress& to, SocketError& error);
long ReceiveFromSocket(int socket, void* data, size_t length, SocketAddress& from, SocketError& error);
// The local port a socket is bound to, 0 when unknown.
uint16_t SocketLocalPort(int socket);

// Test builds: a hook that may drop outgoing UDP datagrams (true: dropped,
// the send reports success as a lost datagram would). Null: none dropped.
using DatagramDropHook = bool (*)(const void* data, size_t length);
void SetDatagramDropHook(DatagramDropHook hook);

}  // namespace qov
