// A small fake HTTP skin service on loopback for the tests, answering as
// the skin service's responses are laid out.
#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "platform/net_socket.h"

namespace qov::testing {

// Serves one connection at a time: reads the request (up to its empty
// line), sends the scripted answer (or the answer made for that request),
// then closes or stays silent until stopped.
class FakeSkinService {
 public:
  using Answer = std::function<std::string(const std::string& request)>;
  bool Start(std::string answer, bool closeAfter) {
    return Start([answer](const std::string&) { return answer; }, closeAfter);
  }
  bool Start(Answer answer, bool closeAfter) {
    SocketAddress at;
    at.address = LoopbackAddress();
    SocketError error;
    int step = 0;
    listener_ = OpenTcpListener(at, 2, error, step);
    if (listener_ == NO_SOCKET) return false;
    port_ = SocketLocalPort(listener_);
    thread_ = std::thread([this, answer, closeAfter] { Serve(answer, closeAfter); });
    return port_ != 0;
  }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    CloseSocket(listener_);
    listener_ = NO_SOCKET;
  }
  ~FakeSkinService() { Stop(); }
  uint16_t port() const { return port_; }
  std::string request() {
    std::lock_guard<std::mutex> lock(mutex_);
    return request_;
  }

 private:
  void Serve(const Answer& answerFor, bool closeAfter) {
    while (!stop_) ServeOne(answerFor, closeAfter);
  }
  void ServeOne(const Answer& answerFor, bool closeAfter) {
    int client = NO_SOCKET;
    SocketAddress peer;
    SocketError error;
    while (!stop_ && client == NO_SOCKET) {
      client = AcceptTcp(listener_, peer, error);
      if (client == NO_SOCKET) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (client == NO_SOCKET) return;
    std::string got;
    while (!stop_ && got.find("\r\n\r\n") == std::string::npos) {
      char data[512];
      const long n = ReceiveSocket(client, data, sizeof data, error);
      if (n > 0) got.append(data, static_cast<size_t>(n));
      if (n == 0) break;
      if (n < 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      request_ += got;
    }
    const std::string answer = answerFor(got);
    size_t sent = 0;
    while (!stop_ && sent < answer.size()) {
      const long n = SendSocket(client, answer.data() + sent, answer.size() - sent, error);
      if (n > 0) sent += static_cast<size_t>(n);
      if (n <= 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    while (!stop_ && !closeAfter) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    CloseSocket(client);
  }
  int listener_ = NO_SOCKET;
  uint16_t port_ = 0;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::string request_;
};

}  // namespace qov::testing
