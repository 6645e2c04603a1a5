// qov-karvo's client against the program's own link on loopback: it
// registers, asks, tells what it receives, acknowledges what is sent
// reliably, and reads the motion stream it asked for.
#include "tools/karvo_watch/karvo_watch.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/start_options.h"
#include "karvo/drumel.h"
#include "karvo/karvo.h"
#include "platform/clock.h"
#include "platform/net_socket.h"
#include "tests/support/karvo_client.h"

namespace qov {
namespace {

// The link opened on a port that was free a moment ago.
int OpenLink() {
  for (int attempt = 0; attempt < 20; ++attempt) {
    SocketAddress here{LoopbackAddress(), 0};
    SocketError error = SOCK_OK;
    int step = 0;
    const int probe = OpenUdpSocket(here, error, step);
    const int port = SocketLocalPort(probe);
    CloseSocket(probe);
    snprintf(KarvoPort, sizeof KarvoPort, "%d", port);
    if (Karvo::Initialise()) return port;
  }
  return 0;
}

std::vector<std::string> Lines(watch::KarvoWatch& w) {
  Karvo::Poll();
  return w.Poll();
}

bool Has(const std::vector<std::string>& lines, const std::string& start) {
  for (const std::string& l : lines) {
    if (l.compare(0, start.size(), start) == 0) return true;
  }
  return false;
}

class KarvoWatchTest : public ::testing::Test {
 protected:
  void SetUp() override { FakeClock::Install(1000); }
  void TearDown() override {
    Drumel::Close();
    Karvo::Close();
    KarvoPort[0] = 0;
    FakeClock::Uninstall();
    RunMode = 0;
  }
  // The link opened and the watcher registered with it.
  void Start(watch::KarvoWatch& w, int drumelDelay = 0) {
    const int port = OpenLink();
    ASSERT_NE(port, 0);
    watch::WatchOptions o;
    o.port = port;
    o.drumelDelay = drumelDelay;
    std::string error;
    ASSERT_TRUE(w.Start(o, error)) << error;
  }
};

TEST_F(KarvoWatchTest, RegistersAndTellsWhatComes) {
  watch::KarvoWatch w;
  Start(w);
  std::vector<std::string> lines = Lines(w);
  EXPECT_TRUE(Karvo::IsConnected());
  EXPECT_TRUE(Has(lines, "VER 0.1 QOV version 2"));
  EXPECT_TRUE(Has(lines, "STA speed=1.00"));
}

// The watcher started before the program: it registers again every second
// until the link is there to answer.
TEST_F(KarvoWatchTest, RegistersOnceTheProgramIsThere) {
  const int port = OpenLink();
  ASSERT_NE(port, 0);
  Karvo::Close();
  watch::KarvoWatch w;
  watch::WatchOptions o;
  o.port = port;
  std::string error;
  ASSERT_TRUE(w.Start(o, error)) << error;
  EXPECT_TRUE(w.Poll().empty());
  EXPECT_FALSE(w.answered());
  ASSERT_TRUE(Karvo::Initialise());  // the program starts, on the port it was given
  FakeClock::Advance(500);
  Lines(w);
  EXPECT_FALSE(Karvo::IsConnected()) << "the first registration went before the link was open";
  FakeClock::Advance(600);
  Lines(w);  // a second passed: registered again
  const std::vector<std::string> lines = Lines(w);
  EXPECT_TRUE(Karvo::IsConnected());
  EXPECT_TRUE(Has(lines, "VER 0.1 QOV version 2"));
  EXPECT_TRUE(w.answered());
}

TEST_F(KarvoWatchTest, AcknowledgesReliablePackets) {
  watch::KarvoWatch w;
  Start(w);
  Lines(w);
  uint8_t split[12] = {'S', 'P', '1', 0, 0, 42, 16, 0, 3, 4};
  Karvo::SendReliable(split, sizeof split);
  std::vector<std::string> lines = Lines(w);
  ASSERT_TRUE(Has(lines, "SP1 0:42.16 index=3 id=4"));
  // The acknowledgement reached the link: nothing is sent again.
  Karvo::Poll();
  FakeClock::Advance(KARVO_RESEND_MS + 200);
  Karvo::Poll();
  EXPECT_FALSE(Has(w.Poll(), "SP1"));
}

// Nothing happens for minutes: the link's keep-alives are answered, so the
// watcher is still registered long after the two minutes of silence that
// drop a client.
TEST_F(KarvoWatchTest, AnswersKeepAlivesThroughAQuietRace) {
  watch::KarvoWatch w;
  Start(w);
  Lines(w);
  for (int second = 0; second < 300; ++second) {
    FakeClock::Advance(1000);
    Lines(w);
  }
  EXPECT_TRUE(Karvo::IsConnected());
}

TEST_F(KarvoWatchTest, AsksForTheMotionStreamToItsOwnPort) {
  RunMode = 0;
  watch::KarvoWatch w;
  Start(w, 5);
  Lines(w);
  EXPECT_EQ(DrumelMode, 3);
  EXPECT_EQ(DrumelDelay, 5);
  EXPECT_EQ(std::string(DrumelPort), std::to_string(w.localPort()));
  // The stream opens with a race; here it is opened as a session would.
  ASSERT_EQ(Drumel::UDPConnect(), 1);
  DrumelMotion m;
  m.step = 10;
  m.forward[1] = 1;
  m.up[2] = 1;
  Drumel::SendMotion(m, DrumelGate{10, true, 0, false, false, 2});
  EXPECT_TRUE(Has(w.Poll(), "DRUMEL t=100 ms heading=0.000"));
  DrumelMode = 0;
  DrumelDelay = 1;
}

TEST(KarvoWatchDescribeTest, PacketsAsLines) {
  struct Row {
    std::vector<uint8_t> bytes;
    const char* line;
    bool reliable;
  } rows[] = {
      {{'R', 'T', 'P', 0, 0x10, 0x27, 0, 0}, "RTP 10000", false},
      {{'R', 'E', 'N', 0, 0, 0, 9, 0}, "REN 589824", true},
      {{'A', 'B'}, "(2 bytes)", false},
      {KarvoLayout("NCN", 60, {{4, "ann"}, {28, "Ann"}}, {{52, 1}, {56, 1}, {57, 2}, {58, 7}}),
       "NCN ann (Ann) connection=1 of 2 admin=1", true},
      {KarvoLayout("CNL", 56, {{4, "ann"}, {28, "Ann"}}, {{52, 1}, {53, 1}, {54, 8}}), "CNL ann (Ann) connection=1, 1 left",
       true},
      {KarvoLayout("REO", 64, {}, {{4, 3}, {5, 14}, {6, 0}, {7, 11}, {61, 2}, {62, 9}}),
       "REO 2 players, ids by grid place: 14 11", true},
      {KarvoLayout("ISM", 40, {{8, "Race night"}}, {{4, 1}}), "ISM hosting Race night", false},
      {KarvoLayout("ISM", 40, {{8, "Race night"}}, {}), "ISM joined Race night", false},
      {KarvoLayout("ISM", 40, {}, {}), "ISM no multiplayer game", false},
      // One line for each packet, whatever its texts hold.
      {KarvoLayout("MSO", 132, {{4, "two\nlines\r"}}, {}), "MSO two?lines?", false},
  };
  for (const Row& r : rows) {
    bool reliable = false;
    uint16_t sequence = 0;
    EXPECT_EQ(watch::DescribePacket(r.bytes.data(), static_cast<int>(r.bytes.size()), reliable, sequence), r.line);
    EXPECT_EQ(reliable, r.reliable);
  }
}

}  // namespace
}  // namespace qov
