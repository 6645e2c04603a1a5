// The Drumel motion stream: the packet's bytes, the angles of a car's
// axes, when a frame sends, and where the stream refuses to go.
#include "karvo/drumel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/config.h"
#include "tests/support/karvo_client.h"
#include "ui/message_lines.h"

namespace qov {
namespace {

float FloatAt(const uint8_t* p) {
  const uint32_t bits = p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
  float f;
  memcpy(&f, &bits, 4);
  return f;
}

TEST(DrumelPacketTest, BytesOfTheLayoutWithAndWithoutTheId) {
  DrumelMotion m;
  m.step = 250;
  m.angularVelocity[2] = 1.0f;
  m.forward[1] = 1.0f;  // pointing along +y: heading 0
  m.up[2] = 1.0f;
  m.acceleration[0] = -2.0f;
  m.velocity[1] = 0.5f;
  m.position[0] = 65536;     // 1 m
  m.position[1] = -131072;   // -2 m
  m.position[2] = 0x01020304;
  // Written out from the layout: time 2500 ms; angular velocity 0, 0, 1.0;
  // heading, pitch, roll 0; acceleration -2.0, 0, 0; velocity 0, 0.5, 0;
  // position 1 m, -2 m, 0x01020304.
  const uint8_t expected[68] = {
      0xC4, 0x09, 0x00, 0x00,                          // 2500
      0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0x80, 0x3F,  // 0, 0, 1.0f
      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,              // heading, pitch, roll
      0x00, 0x00, 0x00, 0xC0, 0, 0, 0, 0, 0, 0, 0, 0,  // -2.0f, 0, 0
      0, 0, 0, 0, 0x00, 0x00, 0x00, 0x3F, 0, 0, 0, 0,  // 0, 0.5f, 0
      0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0xFE, 0xFF, 0x04, 0x03, 0x02, 0x01,
      0x39, 0x30, 0x00, 0x00,  // the ID 12345
  };
  uint8_t out[DRUMEL_PACKET_WITH_ID];
  EXPECT_EQ(BuildDrumelPacket(m, 0, out), 64);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 64), std::vector<uint8_t>(expected, expected + 64));
  EXPECT_EQ(BuildDrumelPacket(m, 12345, out), 68);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 68), std::vector<uint8_t>(expected, expected + 68));
}

TEST(DrumelPacketTest, AnglesOfTheCarsAxes) {
  const float pi = 3.14159265f;
  const float c30 = 0.8660254f, s30 = 0.5f, c20 = 0.9396926f, s20 = 0.3420201f;
  struct Row {
    const char* what;
    float forward[3], up[3];
    float heading, pitch, roll;
  } rows[] = {
      {"level along +y", {0, 1, 0}, {0, 0, 1}, 0, 0, 0},
      {"turned to -x", {-1, 0, 0}, {0, 0, 1}, pi / 2, 0, 0},
      {"turned to +x", {1, 0, 0}, {0, 0, 1}, -pi / 2, 0, 0},
      {"nose 30 degrees up", {0, c30, s30}, {0, -s30, c30}, 0, pi / 6, 0},
      {"rolled 20 degrees", {0, 1, 0}, {s20, 0, c20}, 0, 0, pi / 9},
      {"upside down", {0, 1, 0}, {0, 0, -1}, 0, 0, pi},
      // Straight up: no heading, so no pitch or roll either.
      {"straight up", {0.0005f, -0.0005f, 1}, {0, -1, 0}, 0, 0, 0},
  };
  for (const Row& r : rows) {
    DrumelMotion m;
    memcpy(m.forward, r.forward, sizeof m.forward);
    memcpy(m.up, r.up, sizeof m.up);
    uint8_t out[DRUMEL_PACKET_WITH_ID];
    BuildDrumelPacket(m, 0, out);
    EXPECT_NEAR(FloatAt(out + 16), r.heading, 1e-5f) << r.what;
    EXPECT_NEAR(FloatAt(out + 20), r.pitch, 1e-5f) << r.what;
    EXPECT_NEAR(std::fabs(FloatAt(out + 24)), r.roll, 1e-5f) << r.what;
  }
}

// A receiver on loopback that the stream is pointed at.
class DrumelStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(receiver.ok());
    snprintf(DrumelIp, sizeof DrumelIp, "127.0.0.1");
    snprintf(DrumelPort, sizeof DrumelPort, "%d", receiver.port());
    DrumelMode = 1;
    DrumelDelay = 1;
    DrumelId = 0;
    ResetMessageLines();
  }
  void TearDown() override {
    Drumel::Close();
    snprintf(DrumelIp, sizeof DrumelIp, "0.0.0.0");
    snprintf(DrumelPort, sizeof DrumelPort, "0");
    DrumelMode = 0;
    DrumelDelay = 1;
    DrumelId = 0;
  }
  std::vector<KarvoBytes> Received() { return receiver.Take(); }
  LoopbackReceiver receiver;
};

TEST_F(DrumelStreamTest, WhenAFrameSends) {
  struct Row {
    const char* what;
    int mode;
    DrumelGate gate;
    bool sent;
  } rows[] = {
      {"racing in the car", 1, {1, true, 3, false, false, 2}, true},
      {"racing in the custom view", 1, {1, true, 4, false, false, 2}, true},
      {"step 0 has not passed the delay", 1, {0, true, 3, false, false, 2}, false},
      {"no viewed car", 1, {1, false, 3, false, false, 2}, false},
      {"chase view", 1, {1, true, 0, false, false, 2}, false},
      {"chase view, started by Karvo", 3, {1, true, 0, false, false, 2}, true},
      {"replay in mode 1", 1, {1, true, 3, false, false, 3}, false},
      {"replay in mode 2", 2, {1, true, 3, false, false, 3}, true},
      {"replay in mode 3", 3, {1, true, 3, false, false, 3}, true},
      {"front end", 2, {1, true, 3, false, false, 1}, false},
      {"multiplayer, own car", 1, {1, true, 3, true, true, 2}, true},
      {"multiplayer, another car", 1, {1, true, 3, true, false, 2}, false},
  };
  for (const Row& r : rows) {
    DrumelMode = r.mode;
    ASSERT_EQ(Drumel::UDPConnect(), 1);
    Drumel::SendMotion(DrumelMotion(), r.gate);
    EXPECT_EQ(Received().size(), r.sent ? 1u : 0u) << r.what;
  }
}

TEST_F(DrumelStreamTest, TheDelayCountsRaceSteps) {
  DrumelDelay = 100;
  DrumelId = 7;
  ASSERT_EQ(Drumel::UDPConnect(), 1);
  DrumelGate g{0, true, 3, false, false, 2};
  // Several steps in one frame give one packet with the last step.
  int sent = 0;
  for (uint32_t step = 1; step <= 1000; ++step) {
    g.step = step;
    DrumelMotion m;
    m.step = step;
    Drumel::SendMotion(m, g);
    for (const auto& p : Received()) {
      ++sent;
      ASSERT_EQ(p.size(), 68u);
      EXPECT_EQ(p[0] | p[1] << 8, static_cast<int>(step * 10));
      EXPECT_EQ(p[64], 7);
    }
  }
  // Once a second of race time.
  EXPECT_EQ(sent, 10);
  // The race restarts: its steps count from 0 again, and the stream goes
  // on at once, a second apart.
  sent = 0;
  for (uint32_t step = 1; step <= 250; ++step) {
    g.step = step;
    DrumelMotion m;
    m.step = step;
    Drumel::SendMotion(m, g);
    sent += static_cast<int>(Received().size());
  }
  EXPECT_EQ(sent, 3);  // at once, then a second and two seconds on
}

TEST_F(DrumelStreamTest, NoDestinationIsRefused) {
  struct Row {
    const char* ip;
    const char* port;
  } rows[] = {{"0.0.0.0", "4000"}, {"127.0.0.1", "0"}, {"not an address", "4000"}, {"127.0.0.1", "70000"}};
  for (const Row& r : rows) {
    snprintf(DrumelIp, sizeof DrumelIp, "%s", r.ip);
    snprintf(DrumelPort, sizeof DrumelPort, "%s", r.port);
    ResetMessageLines();
    EXPECT_EQ(Drumel::UDPConnect(), 0) << r.ip << ":" << r.port;
    EXPECT_FALSE(Drumel::IsOpen());
    ASSERT_GT(MessageLines.count, 0);
    EXPECT_EQ(std::string(MessageLines.lines[MessageLines.count - 1].text), "Drumel::UDPConnect : connect failed");
  }
}

}  // namespace
}  // namespace qov
