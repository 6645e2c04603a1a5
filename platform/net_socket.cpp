/*
 * Wraps non-blocking IPv4 sockets and turns their readiness into accept, read, write and close
 * events that the caller polls for. Opening or accepting a socket registers a SocketState under
 * its descriptor; SelectSocketEvents sets the wanted events, and EnumSocketEvents polls the
 * descriptor and returns those that happened. A send that would block arms the write event. The
 * table of states is shared between threads under stateLock, which is held for table access only
 * and not during network calls. Failures come back as SocketError values, and the opening
 * functions also give the number of the step that failed.
 */
#include "platform/net_socket.h"

#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace qov {

namespace {

enum SocketKind { KIND_TCP, KIND_UDP, KIND_LISTENER };

struct SocketState {
  SocketKind kind = KIND_TCP;
  // Mask of NET_ events the caller selected; 0, the start value, reports nothing.
  uint32_t wanted = 0;
  bool writeArmed = false;    // a send would have blocked: report write once it can go on
  bool closeReported = false;  // a close is reported once
};

// Connect threads open sockets while the main thread polls others.
std::mutex stateLock;
std::unordered_map<int, SocketState> states;
std::atomic<DatagramDropHook> dropHook{nullptr};

// A connect that waits checks its abandoned flag this often.
constexpr int CONNECT_SLICE_MS = 10;

SocketError FromErrno(int e) {
  switch (e) {
    case 0: return SOCK_OK;
    case EINTR: return SOCK_INTR;
    case EACCES: case EPERM: return SOCK_ACCES;
    case EFAULT: return SOCK_FAULT;
    case EINVAL: return SOCK_INVAL;
    case EAGAIN: return SOCK_WOULDBLOCK;
    case EINPROGRESS: case EALREADY: return SOCK_INPROGRESS;
    case ENOTSOCK: case EBADF: return SOCK_NOTSOCK;
    case EMSGSIZE: return SOCK_MSGSIZE;
    case EOPNOTSUPP: return SOCK_OPNOTSUPP;
    case ENETDOWN: return SOCK_NETDOWN;
    case ENETRESET: return SOCK_NETRESET;
    case ECONNABORTED: return SOCK_CONNABORTED;
    // Sends pass MSG_NOSIGNAL, so writing to a broken connection gives EPIPE here instead of a
    // SIGPIPE that would end the process.
    case ECONNRESET: case EPIPE: return SOCK_CONNRESET;
    case ENOBUFS: case ENOMEM: return SOCK_NOBUFS;
    case ENOTCONN: return SOCK_NOTCONN;
    case ESHUTDOWN: return SOCK_SHUTDOWN;
    case ETIMEDOUT: return SOCK_TIMEDOUT;
    case EHOSTUNREACH: case ENETUNREACH: return SOCK_HOSTUNREACH;
    default: return SOCK_OTHER;
  }
}

sockaddr_in ToSockaddr(const SocketAddress& a) {
  sockaddr_in s;
  memset(&s, 0, sizeof s);
  s.sin_family = AF_INET;
  // The address is kept in network byte order throughout and is copied as it is; only the port is
  // converted.
  s.sin_addr.s_addr = a.address;
  s.sin_port = htons(a.port);
  return s;
}

SocketAddress FromSockaddr(const sockaddr_in& s) { return {s.sin_addr.s_addr, ntohs(s.sin_port)}; }

void SetNoDelay(int fd) {
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

void Register(int fd, SocketKind kind, uint32_t wanted) {
  std::lock_guard<std::mutex> lock(stateLock);
  SocketState s;
  s.kind = kind;
  s.wanted = wanted;
  // Overwrites whatever is stored under this number, since the system hands out descriptor numbers
  // again after a close.
  states[fd] = s;
}

int Fail(int fd, SocketError& error, int& step, int failedStep) {
  // errno is read before close, which may change it. Callers that find an error by other means set
  // errno first.
  error = FromErrno(errno);
  step = failedStep;
  if (fd >= 0) close(fd);
  return NO_SOCKET;
}

void ArmWrite(int fd) {
  std::lock_guard<std::mutex> lock(stateLock);
  auto it = states.find(fd);
  if (it != states.end()) it->second.writeArmed = true;
}

}  // namespace

bool ParseIPv4(const char* text, uint32_t& address) {
  in_addr a;
  if (!text || inet_pton(AF_INET, text, &a) != 1) return false;
  address = a.s_addr;
  return true;
}

void FormatIPv4(uint32_t address, char out[ADDRESS_TEXT_SIZE]) {
  in_addr a;
  a.s_addr = address;
  if (!inet_ntop(AF_INET, &a, out, ADDRESS_TEXT_SIZE)) out[0] = 0;
}

// In network order like the other addresses: the bytes in memory are 127, 0, 0, 1.
uint32_t LoopbackAddress() { return htonl(INADDR_LOOPBACK); }

int OpenTcpListener(const SocketAddress& bindTo, int backlog, SocketError& error, int& step) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return Fail(fd, error, step, 0);
  // A host restarted at once finds its port still held by the connections
  // of the last run in their closing wait.
  int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in s = ToSockaddr(bindTo);
  if (bind(fd, reinterpret_cast<sockaddr*>(&s), sizeof s) != 0) return Fail(fd, error, step, 1);
  // Steps for the listener: 0 creating the socket, 1 binding, 2 listening.
  if (listen(fd, backlog) != 0) return Fail(fd, error, step, 2);
  Register(fd, KIND_LISTENER, 0);
  error = SOCK_OK;
  return fd;
}

namespace {

// A UDP socket bound to an address, or connected to a peer.
int OpenUdp(const SocketAddress& address, bool connectTo, SocketError& error, int& step) {
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return Fail(fd, error, step, 0);
  sockaddr_in s = ToSockaddr(address);
  // Connecting a UDP socket sends nothing; it fixes the peer, so that plain send works and
  // datagrams from other addresses are not delivered.
  const int r = connectTo ? connect(fd, reinterpret_cast<sockaddr*>(&s), sizeof s)
                          : bind(fd, reinterpret_cast<sockaddr*>(&s), sizeof s);
  if (r != 0) return Fail(fd, error, step, 1);
  Register(fd, KIND_UDP, 0);
  error = SOCK_OK;
  return fd;
}

}  // namespace

int OpenUdpSocket(const SocketAddress& bindTo, SocketError& error, int& step) {
  return OpenUdp(bindTo, false, error, step);
}

int OpenConnectedUdpSocket(const SocketAddress& peer, SocketError& error, int& step) {
  return OpenUdp(peer, true, error, step);
}

int AcceptTcp(int listener, SocketAddress& peer, SocketError& error) {
  sockaddr_in s;
  socklen_t size = sizeof s;
  // On Linux an accepted socket does not take over the listener's non-blocking flag, so both flags
  // are asked for again.
  int fd = accept4(listener, reinterpret_cast<sockaddr*>(&s), &size, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (fd < 0) {
    error = FromErrno(errno);
    return NO_SOCKET;
  }
  SetNoDelay(fd);
  peer = FromSockaddr(s);
  // The new connection starts with the events selected on its listener, so it can report them
  // before the caller selects its own.
  uint32_t inherited = 0;
  {
    std::lock_guard<std::mutex> lock(stateLock);
    auto it = states.find(listener);
    if (it != states.end()) inherited = it->second.wanted;
  }
  Register(fd, KIND_TCP, inherited);
  error = SOCK_OK;
  return fd;
}

int ConnectTcp(const SocketAddress& peer, int timeoutMs, const std::atomic<int>* abandoned, SocketError& error,
               int& step, const SocketAddress* local) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return Fail(fd, error, step, 0);
  if (local) {
    sockaddr_in l = ToSockaddr(*local);
    // Step 2 is the local bind, although it comes before the connect, which is step 1.
    if (bind(fd, reinterpret_cast<sockaddr*>(&l), sizeof l) != 0) return Fail(fd, error, step, 2);
  }
  SetNoDelay(fd);
  sockaddr_in s = ToSockaddr(peer);
  if (connect(fd, reinterpret_cast<sockaddr*>(&s), sizeof s) != 0) {
    // A non-blocking connect normally returns EINPROGRESS and goes on in the background; other
    // errors are final.
    if (errno != EINPROGRESS) return Fail(fd, error, step, 1);
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
      if (abandoned && abandoned->load()) {
        errno = ECONNABORTED;
        return Fail(fd, error, step, 1);
      }
      const auto waited =
          std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
      if (waited >= timeoutMs) {
        errno = ETIMEDOUT;
        return Fail(fd, error, step, 1);
      }
      pollfd p{fd, POLLOUT, 0};
      // The last slice is cut to the time left: a timeout of 25 ms waits at most about 10, 10 and
      // 5. With a timeout of 0 a pending connect fails before any poll.
      int slice = static_cast<int>(std::min<long long>(CONNECT_SLICE_MS, timeoutMs - waited));
      int r = poll(&p, 1, slice);
      // An interrupted poll is no failure; the loop checks the flag and the time again.
      if (r < 0 && errno != EINTR) return Fail(fd, error, step, 1);
      if (r > 0) break;
    }
    int e = 0;
    socklen_t size = sizeof e;
    // poll also wakes when the connect failed, so SO_ERROR tells which it was: 0 means connected.
    getsockopt(fd, SOL_SOCKET, SO_ERROR, &e, &size);
    if (e != 0) {
      errno = e;
      return Fail(fd, error, step, 1);
    }
  }
  Register(fd, KIND_TCP, 0);
  error = SOCK_OK;
  return fd;
}

void CloseSocket(int socket) {
  if (socket < 0) return;
  {
    std::lock_guard<std::mutex> lock(stateLock);
    // The entry goes before the descriptor is closed. In the other order another thread could be
    // given the same number in between, and its fresh entry would be erased.
    states.erase(socket);
  }
  close(socket);
}

bool SelectSocketEvents(int socket, uint32_t events) {
  std::lock_guard<std::mutex> lock(stateLock);
  auto it = states.find(socket);
  if (it == states.end()) return false;
  // Replaces the earlier selection rather than adding to it.
  it->second.wanted = events;
  return true;
}

uint32_t EnumSocketEvents(int socket) {
  SocketState state;
  {
    std::lock_guard<std::mutex> lock(stateLock);
    auto it = states.find(socket);
    if (it == states.end()) return 0;
    state = it->second;
  }
  // POLLOUT is asked for only after a blocked send, because an idle socket is almost always
  // writable and would report write on each call.
  pollfd p{socket, static_cast<short>(POLLIN | POLLRDHUP | (state.writeArmed ? POLLOUT : 0)), 0};
  if (poll(&p, 1, 0) <= 0) return 0;
  uint32_t happened = 0;
  if (state.kind == KIND_LISTENER) {
    if (p.revents & POLLIN) happened |= NET_ACCEPT;
  } else if (state.kind == KIND_UDP) {
    // A pending error counts as readable, so that the caller's next receive picks it up.
    if (p.revents & (POLLIN | POLLERR)) happened |= NET_READ;
  } else {
    int waiting = 0;
    ioctl(socket, FIONREAD, &waiting);
    if (waiting > 0) happened |= NET_READ;
    // The peer's close counts only once everything it sent has been read.
    const bool ended = (p.revents & (POLLHUP | POLLRDHUP | POLLERR)) != 0;
    // If the peer sends 100 bytes and closes, the calls report read while any of them wait, and
    // close once after the last is received.
    if (ended && waiting == 0 && !state.closeReported) happened |= NET_CLOSE;
  }
  if (state.writeArmed && (p.revents & POLLOUT)) happened |= NET_WRITE;
  // Masked before the flags below change, so a close or write that is not selected now stays
  // pending and is reported once it is selected.
  happened &= state.wanted;
  if (happened & (NET_CLOSE | NET_WRITE)) {
    std::lock_guard<std::mutex> lock(stateLock);
    // Looked up again because the lock was released during the poll and the socket may have been
    // closed meanwhile.
    auto it = states.find(socket);
    if (it != states.end()) {
      if (happened & NET_CLOSE) it->second.closeReported = true;
      if (happened & NET_WRITE) it->second.writeArmed = false;
    }
  }
  return happened;
}

long SendSocket(int socket, const void* data, size_t length, SocketError& error) {
  long n = send(socket, data, length, MSG_NOSIGNAL);
  if (n < 0) {
    error = FromErrno(errno);
    if (error == SOCK_WOULDBLOCK) ArmWrite(socket);
    return -1;
  }
  error = SOCK_OK;
  return n;
}

long ReceiveSocket(int socket, void* data, size_t length, SocketError& error) {
  // On a TCP socket a result of 0 for a non-zero length means the peer ended its sending side; it
  // comes with SOCK_OK.
  long n = recv(socket, data, length, 0);
  if (n < 0) {
    error = FromErrno(errno);
    return -1;
  }
  error = SOCK_OK;
  return n;
}

long SendToSocket(int socket, const void* data, size_t length, const SocketAddress& to, SocketError& error) {
  DatagramDropHook hook = dropHook.load();
  // A datagram the hook drops is reported as sent in full, just as the sender would see a loss on
  // the network.
  if (hook && hook(data, length)) {
    error = SOCK_OK;
    return static_cast<long>(length);
  }
  long n;
  // Address 0 with port 0 stands for the peer of a connected socket.
  if (to.address == 0 && to.port == 0) {
    n = send(socket, data, length, MSG_NOSIGNAL);
  } else {
    sockaddr_in s = ToSockaddr(to);
    n = sendto(socket, data, length, MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&s), sizeof s);
  }
  if (n < 0) {
    error = FromErrno(errno);
    if (error == SOCK_WOULDBLOCK) ArmWrite(socket);
    return -1;
  }
  error = SOCK_OK;
  return n;
}

long ReceiveFromSocket(int socket, void* data, size_t length, SocketAddress& from, SocketError& error) {
  sockaddr_in s;
  socklen_t size = sizeof s;
  memset(&s, 0, sizeof s);
  long n = recvfrom(socket, data, length, 0, reinterpret_cast<sockaddr*>(&s), &size);
  if (n < 0) {
    error = FromErrno(errno);
    return -1;
  }
  from = FromSockaddr(s);
  error = SOCK_OK;
  return n;
}

// Gives the real port when the socket was bound to port 0 and the system chose one; 0 means
// failure.
uint16_t SocketLocalPort(int socket) {
  sockaddr_in s;
  socklen_t size = sizeof s;
  if (getsockname(socket, reinterpret_cast<sockaddr*>(&s), &size) != 0) return 0;
  return ntohs(s.sin_port);
}

void SetDatagramDropHook(DatagramDropHook hook) { dropHook.store(hook); }

}  // namespace qov
