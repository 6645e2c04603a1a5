// Position packets: the datagram sizes, their age round the 16-bit circle,
// what a guest and the host take, and the host's relay of what one guest
// sent to the others over loopback.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "core/frame_clock.h"
#include "net/connection.h"
#include "net/frame_stream.h"
#include "net/net_links.h"
#include "net/net_services.h"
#include "net/position_packets.h"
#include "platform/net_socket.h"
#include "tests/net/net_session_fixture.h"

namespace qov::testing {
namespace {

std::vector<int32_t> takenSteps;
int TakeAll(const uint8_t*, int32_t step, int, const char*) {
  takenSteps.push_back(step);
  return 1;
}
void RaceRuns(SessionValues& v) { v.sessionState = 2; }

std::vector<uint8_t> Packets(std::initializer_list<std::pair<uint16_t, uint8_t>> frameAndPlayer, uint8_t mark = 0) {
  std::vector<uint8_t> d;
  for (const auto& [frame, player] : frameAndPlayer) {
    std::vector<uint8_t> p(POSITION_BYTES, mark);
    p[0] = static_cast<uint8_t>(frame);
    p[1] = static_cast<uint8_t>(frame >> 8);
    p[2] = player;
    d.insert(d.end(), p.begin(), p.end());
  }
  return d;
}

class PositionTest : public NetSessionTest {
 protected:
  void SetUp() override {
    NetSessionTest::SetUp();
    NetLinks.takePositionPacket = TakeAll;
    NetLinks.sessionValues = RaceRuns;
    takenSteps.clear();
    StartSession(4, 0, false);
    NetworkRunning = 1;
    RaceStartFrame = 0;
    GameClockMs = 100000;
    InitTime = GameClockMs - 10 * 1000;  // local frame 1000
  }
  void TearDown() override {
    for (int s : sockets) CloseSocket(s);
    if (GameUdpSocket != NO_SOCKET) CloseSocket(GameUdpSocket);
    GameUdpSocket = NO_SOCKET;
    for (IPClientInfo& r : Connections.records) r = IPClientInfo();
    Connections.count = 0;
    NetSessionTest::TearDown();
  }
  int Udp() {
    SocketError e;
    int step = 0;
    const int s = OpenUdpSocket({LoopbackAddress(), 0}, e, step);
    sockets.push_back(s);
    return s;
  }
  std::vector<int> sockets;
};

TEST(PositionCountTest, OneTwoOrThreePacketsADatagram) {
  const int rows[][2] = {{68, 1}, {136, 2}, {204, 3}, {0, 0}, {4, 0}, {100, 0}, {140, 0}, {272, 0}};
  for (const auto& r : rows) EXPECT_EQ(PositionPacketCount(r[0]), r[1]) << r[0] << " bytes";
}

TEST(PositionAgeTest, AgesAreCountedRoundTheCircle) {
  struct Row {
    int32_t local;
    uint16_t packet;
    int16_t age;
  };
  const Row rows[] = {
      {1000, 990, 10},  {1000, 1000, 0}, {1000, 1005, -5},
      // After 655 s the frame number has wrapped: still 10 frames.
      {65536 + 4, 65530, 10}, {70000, static_cast<uint16_t>(70000 - 99), 99},
  };
  for (const Row& r : rows) EXPECT_EQ(PositionAge(r.local, r.packet), r.age) << r.local << " " << r.packet;
}

TEST_F(PositionTest, AGuestTakesPacketsUpTo99FramesOldAndNoneFromTheFuture) {
  MultiplayerHost = 0;
  const std::vector<uint8_t> a = Packets({{1000, 1}, {901, 2}, {900, 3}});
  ReceiveTCPPositions(a.data(), static_cast<int>(a.size()));
  // A sender's clock a few frames ahead: made now. Further ahead: refused.
  const std::vector<uint8_t> b = Packets({{1005, 4}, {1006, 5}, {static_cast<uint16_t>(1000 + 30000), 6}});
  const uint32_t future = PositionStats.future;
  ReceiveTCPPositions(b.data(), static_cast<int>(b.size()));
  // Packets of 0 and 99 frames; each for the race step it was made at.
  EXPECT_EQ(takenSteps, (std::vector<int32_t>{1000, 901, 1000}));
  EXPECT_EQ(PositionStats.future, future + 2);
  // A datagram of another size carries nothing.
  std::vector<uint8_t> odd = Packets({{1000, 5}});
  odd.push_back(0);
  ReceiveTCPPositions(odd.data(), static_cast<int>(odd.size()));
  EXPECT_EQ(takenSteps.size(), 3u);
}

TEST_F(PositionTest, TheHostRelaysAGuestsFreshPacketsToTheOthersThreeADatagram) {
  MultiplayerHost = 1;
  SocketError e;
  int step = 0;
  GameUdpSocket = OpenUdpSocket({LoopbackAddress(), 0}, e, step);
  ASSERT_TRUE(SelectSocketEvents(GameUdpSocket, NET_READ | NET_CLOSE));
  const SocketAddress host{LoopbackAddress(), SocketLocalPort(GameUdpSocket)};
  const int guests[3] = {Udp(), Udp(), Udp()};
  for (int i = 0; i < 3; ++i) {
    IPClientInfo& r = Connections.records[i];
    r.open = 1;
    r.connIndex = i + 1;
    r.udpPeer = {LoopbackAddress(), SocketLocalPort(guests[i])};
    SelectSocketEvents(guests[i], NET_READ);
  }
  Connections.count = 3;
  // Guest 0 sends five players' packets, one of them twice, one too old and
  // one from the future.
  const std::vector<uint8_t> first = Packets({{1000, 1}, {1000, 2}, {999, 3}}, 0xA0);
  const std::vector<uint8_t> second = Packets({{1000, 4}, {1000, 1}}, 0xB0);
  const std::vector<uint8_t> stale = Packets({{950, 6}, {1010, 7}}, 0xC0);
  for (const auto* d : {&first, &second, &stale}) ASSERT_EQ(SendToSocket(guests[0], d->data(), d->size(), host, e),
                                                            static_cast<long>(d->size()));
  for (int k = 0; k < 100 && !(EnumSocketEvents(GameUdpSocket) & NET_READ); ++k) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  PollGuestSockets();
  EXPECT_EQ(takenSteps.size(), 5u);
  for (int g = 1; g < 3; ++g) {
    SCOPED_TRACE(g);
    std::vector<size_t> sizes;
    std::vector<uint8_t> all;
    uint8_t buffer[512];
    SocketAddress from;
    for (int k = 0; k < 100 && sizes.size() < 2; ++k) {
      const long n = ReceiveFromSocket(guests[g], buffer, sizeof buffer, from, e);
      if (n > 0) {
        sizes.push_back(static_cast<size_t>(n));
        all.insert(all.end(), buffer, buffer + n);
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    }
    // Four players: a datagram of three and one of one.
    EXPECT_EQ(sizes, (std::vector<size_t>{204, 68}));
    // Player 1's later packet stands in the place of its first.
    ASSERT_EQ(all.size(), 272u);
    EXPECT_EQ(all[2], 1);
    EXPECT_EQ(all[3], 0xB0);
  }
  // Nothing goes back to the guest that sent it.
  uint8_t buffer[512];
  SocketAddress from;
  EXPECT_LT(ReceiveFromSocket(guests[0], buffer, sizeof buffer, from, e), 0);
}

}  // namespace
}  // namespace qov::testing
