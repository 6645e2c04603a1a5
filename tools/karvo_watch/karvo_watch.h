// qov-karvo's client: an outside program written from the link's packet
// layouts alone. It registers with the program's link, acknowledges every
// reliable packet, can ask for the motion stream to come to its own port,
// and tells each packet it receives as one line of text.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace qov::watch {

struct WatchOptions {
  std::string address = "127.0.0.1";  // of the program's link
  int port = 0;                        // the link's port (the karvo start option)
  std::string password;                // the host's admin password, when it has one
  int intervalSeconds = 1;             // periodic position packets, 0 none
  bool carInfo = false;                // MCI instead of NLP
  int drumelDelay = 0;                 // > 0: ask for the motion stream every that many race steps
};

class KarvoWatch {
 public:
  KarvoWatch() = default;
  ~KarvoWatch();
  KarvoWatch(const KarvoWatch&) = delete;
  KarvoWatch& operator=(const KarvoWatch&) = delete;

  // Opens a socket of its own and registers; false with a reason.
  bool Start(const WatchOptions& options, std::string& error);
  // Whether the link has answered. Until it does, Poll registers again
  // after 1, 2, 4 and then every 8 seconds (the program may start after the
  // watcher).
  bool answered() const { return answered_; }
  // An 8-byte request to the link.
  void Request(const char* tag, int32_t value);
  // Every datagram waiting, each told as a line; reliable packets are
  // acknowledged as they come.
  std::vector<std::string> Poll();
  uint16_t localPort() const { return localPort_; }

 private:
  void SendBytes(const uint8_t* data, int size);
  void Register();
  WatchOptions options_;
  bool answered_ = false;
  uint32_t registeredMs_ = 0;
  uint32_t registerWaitMs_ = 1000;  // until the next registration while unanswered
  int socket_ = -1;
  uint32_t address_ = 0;
  uint16_t port_ = 0, localPort_ = 0;
};

// One packet from the link (or the motion stream) as a line of text.
// `reliable` is set for the packets that carry a sequence to acknowledge.
std::string DescribePacket(const uint8_t* data, int size, bool& reliable, uint16_t& sequence);

}  // namespace qov::watch
