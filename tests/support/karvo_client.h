// A Karvo client on loopback for the tests: the link is opened on a port
// that was free a moment ago (tried again when another test took it), the
// client has a socket of its own, and everything the link sends the client
// is read back as the bytes that went over the wire.
#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "platform/net_socket.h"

namespace qov {

using KarvoBytes = std::vector<uint8_t>;

// A packet as its layout gives it, for the expected side of a test: the
// three-letter tag, zeros to `size`, the texts and bytes at their offsets.
KarvoBytes KarvoLayout(const char* tag, size_t size, std::initializer_list<std::pair<int, const char*>> texts,
                       std::initializer_list<std::pair<int, int>> bytes = {});

class KarvoClient {
 public:
  KarvoClient();
  ~KarvoClient();
  KarvoClient(const KarvoClient&) = delete;
  KarvoClient& operator=(const KarvoClient&) = delete;

  // The link opened and the client's socket ready.
  bool ok() const { return ok_; }
  uint16_t linkPort() const { return linkPort_; }
  uint16_t port() const { return port_; }

  // A datagram from this client (or from a second socket of its own with
  // `other`), then one poll of the link (unless the program's own frame is
  // to poll it: `poll` false).
  void Send(const KarvoBytes& bytes, bool other = false, bool poll = true);
  // The 24-byte registration.
  static KarvoBytes Isi(int flags, const char* password = "", int interval = 0, int replyPort = 0);
  // The 8-byte request.
  static KarvoBytes Pack(const char* tag, int32_t value);
  // Registers and forgets what the registration sent.
  void Register(int flags, const char* password = "");
  // Every datagram that reached the client's socket (or its second
  // socket), in order, but for the message lines (MSO and MSS), which
  // every line shown while a client is registered sends.
  std::vector<KarvoBytes> Take(bool other = false);
  // The message lines among them.
  std::vector<KarvoBytes> TakeLines();
  // The packets with the tag among Take().
  std::vector<KarvoBytes> Take(const char* tag);

 private:
  void Receive(int socket);

  bool ok_ = false;
  std::vector<KarvoBytes> main_, second_, lines_;
  int socket_ = NO_SOCKET;
  int other_ = NO_SOCKET;
  uint16_t linkPort_ = 0, port_ = 0;
};

// A UDP socket on loopback that something is pointed at (the motion
// stream): its port, and every datagram that reached it.
class LoopbackReceiver {
 public:
  LoopbackReceiver();
  ~LoopbackReceiver();
  LoopbackReceiver(const LoopbackReceiver&) = delete;
  LoopbackReceiver& operator=(const LoopbackReceiver&) = delete;
  bool ok() const { return socket_ != NO_SOCKET; }
  uint16_t port() const { return port_; }
  std::vector<KarvoBytes> Take();

 private:
  int socket_ = NO_SOCKET;
  uint16_t port_ = 0;
};

}  // namespace qov
