/*
 * Plays the client's side of the link over real loopback sockets. The constructor opens two
 * sockets and then the link, Send passes a datagram and normally polls the link once, and the Take
 * methods drain what came back. Arrivals are sorted into three queues, which hold them until a
 * test asks for that kind.
 */
#include "tests/support/karvo_client.h"

#include <cstdio>
#include <cstring>

#include "core/little_endian.h"
#include "core/start_options.h"
#include "karvo/karvo.h"

namespace qov {

namespace {

int OpenLoopbackSocket(uint16_t& port) {
  SocketError error = SOCK_OK;
  int step = 0;
  SocketAddress any;
  any.address = LoopbackAddress();
  const int s = OpenUdpSocket(any, error, step);
  port = s == NO_SOCKET ? 0 : SocketLocalPort(s);
  return s;
}

}  // namespace

// Only three tag bytes are copied, so the fourth stays zero, and texts go in without their
// terminator. Bytes are written after texts and win where they overlap. Offsets aren't checked
// against the size.
KarvoBytes KarvoLayout(const char* tag, size_t size, std::initializer_list<std::pair<int, const char*>> texts,
                       std::initializer_list<std::pair<int, int>> bytes) {
  KarvoBytes p(size, 0);
  memcpy(p.data(), tag, 3);
  for (const auto& [at, text] : texts) memcpy(p.data() + at, text, strlen(text));
  for (const auto& [at, value] : bytes) p[static_cast<size_t>(at)] = static_cast<uint8_t>(value);
  return p;
}

KarvoClient::KarvoClient() {
  socket_ = OpenLoopbackSocket(port_);
  uint16_t otherPort = 0;
  other_ = OpenLoopbackSocket(otherPort);
  // A port the system just handed out and took back is almost always
  // still free; another test may take it first, so a few are tried.
  for (int attempt = 0; attempt < 20 && !ok_; ++attempt) {
    uint16_t free = 0;
    const int probe = OpenLoopbackSocket(free);
    // The probe has to let go of the port before the link can bind it.
    CloseSocket(probe);
    snprintf(KarvoPort, sizeof KarvoPort, "%d", free);
    ok_ = Karvo::Initialise() == 1 && socket_ != NO_SOCKET && other_ != NO_SOCKET;
    linkPort_ = free;
  }
  if (socket_ != NO_SOCKET) SelectSocketEvents(socket_, NET_READ);
  if (other_ != NO_SOCKET) SelectSocketEvents(other_, NET_READ);
}

KarvoClient::~KarvoClient() {
  Karvo::Close();
  KarvoPort[0] = 0;
  if (socket_ != NO_SOCKET) CloseSocket(socket_);
  if (other_ != NO_SOCKET) CloseSocket(other_);
}

void KarvoClient::Send(const KarvoBytes& bytes, bool other, bool poll) {
  SocketAddress to;
  to.address = LoopbackAddress();
  to.port = linkPort_;
  SocketError error = SOCK_OK;
  SendToSocket(other ? other_ : socket_, bytes.data(), bytes.size(), to, error);
  if (poll) Karvo::Poll();
}

KarvoBytes KarvoClient::Isi(int flags, const char* password, int interval, int replyPort) {
  KarvoBytes p(24, 0);
  memcpy(p.data(), "ISI", 3);
  PutU16(p.data() + 4, static_cast<uint32_t>(replyPort));
  p[6] = static_cast<uint8_t>(flags);
  p[7] = static_cast<uint8_t>(interval);
  // At most 15 characters are copied into bytes 8 to 22, so byte 23 stays zero and ends the
  // password.
  strncpy(reinterpret_cast<char*>(p.data() + 8), password, 15);
  return p;
}

KarvoBytes KarvoClient::Pack(const char* tag, int32_t value) {
  KarvoBytes p(8, 0);
  memcpy(p.data(), tag, 3);
  PutU32(p.data() + 4, static_cast<uint32_t>(value));
  return p;
}

// Both sockets and the line queue are drained, so a later Take holds only what came after
// registration.
void KarvoClient::Register(int flags, const char* password) {
  Send(Isi(flags, password));
  Take();
  Take(true);
  TakeLines();
}

namespace {

bool IsLine(const KarvoBytes& p) {
  // Comparing four bytes includes the zero after the tag.
  return p.size() >= 4 && (!memcmp(p.data(), "MSO", 4) || !memcmp(p.data(), "MSS", 4));
}

}  // namespace

namespace {

std::vector<KarvoBytes> ReceiveAll(int s) {
  std::vector<KarvoBytes> got;
  for (;;) {
    uint8_t buffer[512];
    SocketAddress from;
    SocketError error = SOCK_OK;
    const long n = ReceiveFromSocket(s, buffer, sizeof buffer, from, error);
    // A negative count ends the loop, so the socket must not block when it has nothing left. A
    // datagram of zero bytes is kept as an empty entry.
    if (n < 0) return got;
    got.emplace_back(buffer, buffer + n);
  }
}

}  // namespace

void KarvoClient::Receive(int s) {
  for (KarvoBytes& p : ReceiveAll(s)) {
    // Message lines are split off on the first socket only; on the second they stay among its
    // other packets.
    if (s == socket_ && IsLine(p)) {
      lines_.push_back(std::move(p));
    } else {
      (s == socket_ ? main_ : second_).push_back(std::move(p));
    }
  }
}

std::vector<KarvoBytes> KarvoClient::Take(bool other) {
  Receive(socket_);
  Receive(other_);
  std::vector<KarvoBytes> got;
  got.swap(other ? second_ : main_);
  return got;
}

std::vector<KarvoBytes> KarvoClient::TakeLines() {
  Receive(socket_);
  std::vector<KarvoBytes> got;
  got.swap(lines_);
  return got;
}

// This empties the main queue and drops packets with other tags. To look at two tags from one
// exchange, call Take() once and sort the result.
std::vector<KarvoBytes> KarvoClient::Take(const char* tag) {
  std::vector<KarvoBytes> got;
  for (KarvoBytes& p : Take()) {
    if (p.size() >= 4 && !memcmp(p.data(), tag, 4)) got.push_back(std::move(p));
  }
  return got;
}

LoopbackReceiver::LoopbackReceiver() { socket_ = OpenLoopbackSocket(port_); }

LoopbackReceiver::~LoopbackReceiver() {
  if (socket_ != NO_SOCKET) CloseSocket(socket_);
}

std::vector<KarvoBytes> LoopbackReceiver::Take() { return ReceiveAll(socket_); }

}  // namespace qov
