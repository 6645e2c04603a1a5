// A dedicated host without a display, watched over its outside-program
// link by a client written here, while a guest (another process of the
// program) joins it and goes again: the host tells of each, reliably,
// in the bytes of the packets' layouts.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/net_socket.h"
#include "tests/support/karvo_client.h"
#include "tests/support/program_process.h"
#include "tests/support/temp_dir.h"
#include "tools/content/content.h"

namespace qov::testing {
namespace {

// A UDP socket of the test on loopback, pointed at the host's link.
struct RawClient {
  int socket = NO_SOCKET;
  uint16_t linkPort = 0;
  std::vector<KarvoBytes> kept;

  explicit RawClient(uint16_t link) : linkPort(link) {
    SocketError error = SOCK_OK;
    int step = 0;
    socket = OpenUdpSocket({LoopbackAddress(), 0}, error, step);
  }
  ~RawClient() {
    if (socket != NO_SOCKET) CloseSocket(socket);
  }
  void Send(const KarvoBytes& bytes) const {
    SocketError error = SOCK_OK;
    SendToSocket(socket, bytes.data(), bytes.size(), {LoopbackAddress(), linkPort}, error);
  }
  void Read() {
    for (;;) {
      uint8_t data[512];
      SocketAddress from;
      SocketError error = SOCK_OK;
      const long n = ReceiveFromSocket(socket, data, sizeof data, from, error);
      if (n <= 0) return;
      kept.emplace_back(data, data + n);
    }
  }
  // The first packet with the tag that came, waiting up to `seconds`;
  // empty when none. Reliable packets are acknowledged as they are taken.
  KarvoBytes WaitFor(const char* tag, int seconds, void (*every)(RawClient&) = nullptr) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
      Read();
      for (size_t i = 0; i < kept.size(); ++i) {
        if (memcmp(kept[i].data(), tag, 4) != 0) continue;
        KarvoBytes p = kept[i];
        kept.erase(kept.begin() + static_cast<long>(i));
        return p;
      }
      if (every) every(*this);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return {};
  }
};

uint16_t SequenceOf(const KarvoBytes& p) { return static_cast<uint16_t>(p[p.size() - 2] | p[p.size() - 1] << 8); }

TEST(KarvoHostProcessTest, AGuestJoiningAndLeavingIsToldReliably) {
  TempDir dir;
  std::string error;
  ASSERT_TRUE(content::BuildSampleData(dir.path() + "/base", error)) << error;
  CopyFolder(dir.path() + "/base", dir.path() + "/host");
  CopyFolder(dir.path() + "/base", dir.path() + "/ann");
  const int port = FreeLoopbackPort();
  int link = FreeLoopbackPort();
  for (int i = 0; i < 10 && link == port; ++i) link = FreeLoopbackPort();
  ASSERT_NE(port, 0);
  ASSERT_NE(link, port);
  const std::string portOption = "/port=" + std::to_string(port);
  ProgramProcess host = StartProgram(dir.path() + "/host",
                                     {"/host=Watched", "/dedicated=nogfx", "/ip=127.0.0.1", portOption,
                                      "/usemaster=no", "/karvo=" + std::to_string(link)},
                                     {});
  ASSERT_NE(WaitForProgramOutput(host, "QOV host \"Watched\": on port " + std::to_string(port), 0, 120),
            std::string::npos)
      << ReadFileText(host.folder + "/stderr.txt");

  // Registered for events and acknowledgements once the version comes back.
  RawClient client(static_cast<uint16_t>(link));
  ASSERT_NE(client.socket, NO_SOCKET);
  auto knock = [](RawClient& c) {
    c.Send(KarvoClient::Isi(1 | 2));
    c.Send(KarvoClient::Pack("VER", 0));
  };
  knock(client);
  ASSERT_FALSE(client.WaitFor("VER", 30, +knock).empty()) << ReadFileText(host.folder + "/stdout.txt");
  // Asked: hosting, and the game's name.
  client.Send(KarvoClient::Pack("ISM", 0));
  KarvoBytes ism = client.WaitFor("ISM", 30);
  KarvoBytes hosting = KarvoLayout("ISM", 40, {{8, "Watched"}}, {{4, 1}});
  EXPECT_EQ(ism, hosting);

  ProgramProcess ann = StartProgram(dir.path() + "/ann", {"/join=127.0.0.1", portOption, "/dedicated=invisible"},
                                    {{"QOV_NET_TEST", "frames=1000000,guests=1,name=Ann"}});
  KarvoBytes joined = client.WaitFor("NCN", 120);
  ASSERT_EQ(joined.size(), 60u) << ReadFileText(host.folder + "/stdout.txt") << ReadFileText(ann.folder + "/stdout.txt");
  // User name and driver name, admin byte 0, connection 1 of 2.
  KarvoBytes ncn = KarvoLayout("NCN", 60, {{4, "Ann"}, {28, "Ann"}}, {{56, 1}, {57, 2}});
  const uint16_t first = SequenceOf(joined);
  EXPECT_NE(first, 0);
  ncn[58] = joined[58];
  ncn[59] = joined[59];
  EXPECT_EQ(joined, ncn);
  // Not acknowledged, it comes again 4 s later with the same sequence.
  KarvoBytes again = client.WaitFor("NCN", 15);
  EXPECT_EQ(again, joined);
  client.Send(KarvoClient::Pack("ACK", first));

  kill(ann.pid, SIGTERM);
  EXPECT_TRUE(WaitForPrograms({&ann}, 60)) << ReadFileText(ann.folder + "/stderr.txt");
  KarvoBytes left = client.WaitFor("CNL", 120);
  ASSERT_EQ(left.size(), 56u) << ReadFileText(host.folder + "/stdout.txt");
  // Her names, her connection 1, and one user (the host) left.
  KarvoBytes cnl = KarvoLayout("CNL", 56, {{4, "Ann"}, {28, "Ann"}}, {{52, 1}, {53, 1}});
  EXPECT_NE(SequenceOf(left), 0);
  EXPECT_NE(SequenceOf(left), first);
  cnl[54] = left[54];
  cnl[55] = left[55];
  EXPECT_EQ(left, cnl);
  client.Send(KarvoClient::Pack("ACK", SequenceOf(left)));

  kill(host.pid, SIGTERM);
  EXPECT_TRUE(WaitForPrograms({&host}, 60)) << ReadFileText(host.folder + "/stderr.txt");
}

}  // namespace
}  // namespace qov::testing
