// A scripted fake master server on loopback for the tests: it listens on a
// free port, takes one connection and its frames, and sends what the test
// tells it, as the master's packet layouts say.
#pragma once
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "core/config.h"
#include "net/connection.h"
#include "net/master_link.h"
#include "net/net_services.h"
#include "platform/net_socket.h"

namespace qov::testing {

// Listens on a free loopback port; Accept waits for the host's
// connection, reads its 76-byte request and answers as told.
using Bytes = std::vector<uint8_t>;

class FakeMaster {
 public:
  bool Listen(uint16_t port = 0) {
    SocketAddress at;
    at.address = LoopbackAddress();
    at.port = port;
    SocketError error;
    int step = 0;
    for (int i = 0; i < 200 && listener_ == NO_SOCKET; ++i) {
      listener_ = OpenTcpListener(at, 4, error, step);
      if (listener_ == NO_SOCKET) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (listener_ == NO_SOCKET) return false;
    port_ = SocketLocalPort(listener_);
    return port_ != 0;
  }
  uint16_t port() const { return port_; }
  // The address the last connection came from (network order).
  uint32_t peer() const { return peer_; }
  // Waits (real time) for a connection and its request.
  bool AcceptRequest(Bytes& request, int waitMs = 5000) {
    SocketAddress peer;
    SocketError error;
    for (int t = 0; t < waitMs && client_ == NO_SOCKET; t += 2) {
      client_ = AcceptTcp(listener_, peer, error);
      if (client_ == NO_SOCKET) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (client_ == NO_SOCKET) return false;
    peer_ = peer.address;
    Bytes frame;
    if (!ReadFrame(frame, waitMs)) return false;
    request = frame;
    return true;
  }
  bool ReadFrame(Bytes& out, int waitMs = 5000) {
    for (int t = 0; t < waitMs; t += 2) {
      uint8_t data[512];
      SocketError error;
      const long n = ReceiveSocket(client_, data, sizeof data, error);
      if (n > 0) stream_.insert(stream_.end(), data, data + n);
      if (n == 0) return false;
      if (!stream_.empty() && stream_.size() >= size_t(stream_[0]) + 1) {
        out.assign(stream_.begin() + 1, stream_.begin() + 1 + stream_[0]);
        stream_.erase(stream_.begin(), stream_.begin() + 1 + out.size());
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }
  void Send(const Bytes& payload) {
    Bytes frame = {static_cast<uint8_t>(payload.size())};
    frame.insert(frame.end(), payload.begin(), payload.end());
    SocketError error;
    SendSocket(client_, frame.data(), frame.size(), error);
  }
  // The next frame whose payload begins with the tag, skipping others
  // (keep-alives, statistics); empty when none came in time.
  Bytes ReadTagged(const char* tag, int waitMs = 5000) {
    Bytes frame;
    while (ReadFrame(frame, waitMs)) {
      if (frame.size() >= 4 && memcmp(frame.data(), tag, 3) == 0 && frame[3] == 0) return frame;
    }
    return {};
  }
  // Closes the connection taken, so that the next AcceptRequest waits for
  // a new one (the master ending a link, or taking the client's next).
  void DropClient() {
    CloseSocket(client_);
    client_ = NO_SOCKET;
    stream_.clear();
  }
  void Stop() {
    CloseSocket(client_);
    CloseSocket(listener_);
    client_ = listener_ = NO_SOCKET;
    stream_.clear();
  }
  ~FakeMaster() { Stop(); }

 private:
  int listener_ = NO_SOCKET;
  int client_ = NO_SOCKET;
  uint16_t port_ = 0;
  uint32_t peer_ = 0;
  Bytes stream_;
};

// This program, hosting with the network running, registers with the
// fake master (listening already, named by the master account's address
// and port); true once the master has the host's "HVP".
inline bool RegisterHost(FakeMaster& master) {
  ServiceMasterLink();
  Bytes request;
  if (!master.AcceptRequest(request)) return false;
  master.Send({0, 0, 0, 0});
  for (int i = 0; i < 2000 && HostMasterRunning.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  ServiceMasterLink();
  return !master.ReadTagged("HVP").empty() && CanReportToMaster();
}

// A host of a running network, with the master account naming a fake
// master that listens already: registers it (as above).
inline bool HostAndRegister(FakeMaster& master) {
  snprintf(MasterAccount.serverAddress, sizeof MasterAccount.serverAddress, "127.0.0.1");
  MasterAccount.serverPort = master.port();
  NetworkRunning = 1;
  MultiplayerHost = 1;
  ConnToMaster = 1;
  MasterLinkOff = 0;
  MasterNextTry = 0;
  return RegisterHost(master);
}

// Back to no master and no network.
inline void ForgetMaster() {
  JoinMasterThreads();
  CloseMasterLink();
  MasterAccount = MasterAccountSettings();
  HostMasterAccepted = 0;
  NetworkRunning = MultiplayerHost = ConnToMaster = 0;
}

}  // namespace qov::testing
