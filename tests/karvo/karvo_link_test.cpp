// The outside-program link over loopback: what a client's datagrams do, the
// registration and its password, reliable sends, time-outs and the
// requests the link answers itself.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/frame_clock.h"
#include "core/little_endian.h"
#include "karvo/karvo.h"
#include "platform/clock.h"
#include "platform/net_socket.h"
#include "session/chat_commands.h"
#include "tests/support/karvo_client.h"
#include "ui/chat_line.h"
#include "ui/message_lines.h"
#include "ui/screen.h"

namespace qov {
namespace {

// Relies on the fourth byte of a packet being 0: the text ends there, so a packet compares equal
// to a plain three-letter tag such as "VER".
std::string Tag(const KarvoBytes& p) { return std::string(reinterpret_cast<const char*>(p.data())); }

// The newest message line, "" when none.
std::string LastLine() {
  // An empty list is tested first, because index count - 1 would fall before the array.
  return MessageLines.count ? std::string(MessageLines.lines[MessageLines.count - 1].text) : std::string();
}

// A text that does not parse marks the test as failed but still returns 0. ASSERT_TRUE cannot be
// used here, since it returns without a value and so needs a void function.
uint32_t Address(const char* text) {
  uint32_t a = 0;
  EXPECT_TRUE(ParseIPv4(text, a));
  return a;
}

// The link, the message lines, the clock, GameAdmin and Paused are shared by the whole test
// program, so each test begins and ends by putting them in a known state. Time moves only when a
// test advances the fake clock, which lets waits of minutes run at once and come out exact.
class KarvoLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FakeClock::Install(5000);
    ResetMessageLines();
    GameAdmin[0] = 0;
    Paused = 0;
  }
  // Undone here as well as in SetUp, so that tests outside this fixture do not inherit a password,
  // a pause or the fake clock.
  void TearDown() override {
    FakeClock::Uninstall();
    GameAdmin[0] = 0;
    Paused = 0;
    ResetMessageLines();
  }
  // A reliable packet of the size the link queues (the RES layout's).
  static void SendOneReliable() {
    // The bytes after the tag start as zero. The sequence number that SequenceOf reads back is put
    // in by the link.
    uint8_t p[KARVO_RES_SIZE] = {'R', 'E', 'S', 0};
    Karvo::SendReliable(p, sizeof p);
  }
  // Takes the last two bytes, low byte first, whatever the packet's length. The packet must hold
  // at least two bytes.
  static uint16_t SequenceOf(const KarvoBytes& p) { return GetU16(p.data() + p.size() - 2); }
};

// Each row runs against a client of its own, so no registration carries over. A bad fourth byte is
// dropped without a line in either state. Before registration even an ISI of the wrong size gets
// the general "before ISI" line, while a registered client is told of the unknown tag or the size.
TEST_F(KarvoLinkTest, WhatEachDatagramDoes) {
  struct Row {
    const char* what;
    bool registerFirst;
    KarvoBytes bytes;
    bool fromOtherPort;
    const char* line;    // the line shown, "" none
    const char* answer;  // the tag answered, "" none
  } rows[] = {
      {"3 bytes", false, {'I', 'S', 'I'}, false, "", ""},
      {"a bad fourth byte", false, [] { auto p = KarvoClient::Isi(0); p[3] = 'X'; return p; }(), false, "", ""},
      {"a bad fourth byte, registered", true, {'V', 'E', 'R', 'X', 0, 0, 0, 0}, false, "", ""},
      {"before registration", false, KarvoClient::Pack("VER", 0), false, "Karvo : packet received before ISI packet", ""},
      {"another port", true, KarvoClient::Pack("VER", 0), true, "", "VER"},
      {"an unknown tag", true, KarvoClient::Pack("XYZ", 0), false, "Unknown KarvoPack", ""},
      {"a wrong size", true, {'V', 'E', 'R', 0, 0, 0, 0, 0, 0, 0}, false, "Unknown packet (10 bytes)", ""},
      {"a known size with a wrong tag", true, [] { KarvoBytes p(20, 0); memcpy(p.data(), "CPP", 3); return p; }(),
       false, "Unknown packet (20 bytes)", ""},
      {"an ISI of the wrong size", false, [] { KarvoBytes p(20, 0); memcpy(p.data(), "ISI", 3); return p; }(), false,
       "Karvo : packet received before ISI packet", ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    KarvoClient client;
    ASSERT_TRUE(client.ok());
    if (r.registerFirst) client.Register(0);
    // Registering shows a line of its own, so the lines are cleared to leave only what this row's
    // datagram causes.
    ResetMessageLines();
    client.Send(r.bytes, r.fromOtherPort);
    EXPECT_EQ(LastLine(), r.line);
    // Answers go to the port that registered, whichever port asked.
    std::vector<KarvoBytes> got = client.Take();
    if (r.answer[0]) {
      ASSERT_EQ(got.size(), 1u);
      EXPECT_EQ(Tag(got[0]), r.answer);
    } else {
      EXPECT_TRUE(got.empty());
    }
    // None of these datagrams may register a client or drop one, so the state is still what the
    // row started with.
    EXPECT_EQ(Karvo::LinkState(), r.registerFirst ? KS_CONNECTED : KS_LISTENING);
  }
}

TEST_F(KarvoLinkTest, OnlyTheRegisteredAddressIsHeard) {
  KarvoClient client;
  ASSERT_TRUE(client.ok());
  client.Register(ISF_EVENTS);
  // A second loopback address on this computer stands for another one.
  SocketAddress elsewhere;
  elsewhere.address = Address("127.0.0.2");
  SocketError error = SOCK_OK;
  int step = 0;
  const int other = OpenUdpSocket(elsewhere, error, step);
  if (other == NO_SOCKET) GTEST_SKIP() << "127.0.0.2 cannot be bound here";
  SocketAddress link{LoopbackAddress(), client.linkPort()};
  const KarvoBytes ver = KarvoClient::Pack("VER", 0);
  SendToSocket(other, ver.data(), ver.size(), link, error);
  // The datagram came from a socket that KarvoClient does not know of, so the test itself has to
  // poll the link to have it read.
  Karvo::Poll();
  EXPECT_EQ(LastLine(), "Karvo : packet from unauthorised IP address");
  EXPECT_TRUE(client.Take().empty());
  CloseSocket(other);
}

TEST_F(KarvoLinkTest, TheLinkListensOnThisComputerUnlessAnAddressIsChosen) {
  // Bound to 127.0.0.1, it does not hear what is sent to another local
  // address (127.0.0.2 stands for the computer's network address).
  SocketAddress second;
  second.address = Address("127.0.0.2");
  SocketError error = SOCK_OK;
  int step = 0;
  const int probe = OpenUdpSocket(second, error, step);
  if (probe == NO_SOCKET) GTEST_SKIP() << "127.0.0.2 cannot be bound here";
  CloseSocket(probe);
  struct Row {
    const char* gameIp;
    const char* sendTo;
    bool heard;
  } rows[] = {{"auto", "127.0.0.1", true}, {"auto", "127.0.0.2", false}, {"127.0.0.2", "127.0.0.2", true},
              {"127.0.0.2", "127.0.0.1", false}};
  // GameIp is a global that the fixture does not reset, so its bytes are kept here and put back
  // after the rows.
  char savedIp[sizeof GameIp];
  memcpy(savedIp, GameIp, sizeof GameIp);
  for (const Row& r : rows) {
    // Set before the client is made, so that the link that comes up with it listens on this row's
    // address.
    snprintf(GameIp, sizeof GameIp, "%s", r.gameIp);
    KarvoClient client;
    ASSERT_TRUE(client.ok());
    SocketAddress from{LoopbackAddress(), 0};
    const int s = OpenUdpSocket(from, error, step);
    ASSERT_NE(s, NO_SOCKET);
    const KarvoBytes isi = KarvoClient::Isi(0);
    SendToSocket(s, isi.data(), isi.size(), SocketAddress{Address(r.sendTo), client.linkPort()}, error);
    Karvo::Poll();
    EXPECT_EQ(Karvo::LinkState() == KS_CONNECTED, r.heard) << r.gameIp << " " << r.sendTo;
    CloseSocket(s);
  }
  memcpy(GameIp, savedIp, sizeof GameIp);
}

TEST_F(KarvoLinkTest, RepliesGoToTheReplyPortWhenOneIsGiven) {
  KarvoClient client;
  ASSERT_TRUE(client.ok());
  // A second client socket names the first as its reply port.
  SocketAddress any{LoopbackAddress(), 0};
  SocketError error = SOCK_OK;
  int step = 0;
  const int replies = OpenUdpSocket(any, error, step);
  ASSERT_NE(replies, NO_SOCKET);
  // The last argument is the reply port. The request still leaves from the client's own socket, so
  // the port it is sent from and the port answered differ.
  client.Send(KarvoClient::Isi(0, "", 0, SocketLocalPort(replies)));
  EXPECT_EQ(LastLine(), "KarvoInit : port " + std::to_string(SocketLocalPort(replies)));
  client.Send(KarvoClient::Pack("VER", 0));
  EXPECT_TRUE(client.Take().empty());
  uint8_t buffer[64];
  SocketAddress from;
  const long n = ReceiveFromSocket(replies, buffer, sizeof buffer, from, error);
  ASSERT_EQ(n, KARVO_VER_SIZE);
  // VER: the version text, the short name, Karvo version 2.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer)), "VER");
  // The version is a 16-bit number at +18, low byte first.
  EXPECT_EQ(buffer[18] | buffer[19] << 8, 2);
  CloseSocket(replies);
}

// With no password set, the rows turn on the sender alone: this computer passes whatever it gives,
// another address does not. With one set, the given text decides: letter case is ignored, so
// "SECRET" matches "Secret", but the whole text must match, so "Secret1" and the empty text fail
// even from this computer.
TEST_F(KarvoLinkTest, AdminPasswordRule) {
  const uint32_t here = Address("127.0.0.1"), elsewhere = Address("192.168.1.20");
  struct Row {
    const char* admin;
    const char* given;
    uint32_t sender;
    bool accepted;
  } rows[] = {
      {"", "", here, true},
      {"", "anything", here, true},
      // Beyond this computer a password must be set and given.
      {"", "", elsewhere, false},
      {"Secret", "secret", elsewhere, true},
      {"Secret", "SECRET", here, true},
      {"Secret", "", here, false},
      {"Secret", "Secret1", here, false},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(KarvoPasswordAccepted(r.admin, r.given, r.sender), r.accepted) << r.admin << "/" << r.given;
  }
}

TEST_F(KarvoLinkTest, AWrongPasswordLeavesTheClientAsItWas) {
  snprintf(GameAdmin, sizeof GameAdmin, "Secret");
  KarvoClient client;
  ASSERT_TRUE(client.ok());
  client.Send(KarvoClient::Isi(ISF_EVENTS | ISF_MSS, "secret"));
  ASSERT_EQ(Karvo::LinkState(), KS_CONNECTED);
  EXPECT_TRUE(Karvo::IsAuthenticated());
  // Empties the client's socket, so that the checks below see only what follows the refused
  // registration.
  client.Take();
  // Sent from the client's other port with different flags. Had the link taken over any part of
  // it, either the flags or the port that gets the answers would have changed.
  client.Send(KarvoClient::Isi(ISF_QUIET, "wrong"), true);
  EXPECT_EQ(LastLine(), "Karvo : Admin password does not match");
  EXPECT_EQ(Karvo::ClientFlags(), ISF_EVENTS | ISF_MSS);
  EXPECT_TRUE(Karvo::IsAuthenticated());
  // Nothing was sent to the refused registration's port.
  EXPECT_TRUE(client.Take(true).empty());
  EXPECT_TRUE(client.Take().empty());
  client.Send(KarvoClient::Pack("VER", 0));
  EXPECT_EQ(client.Take("VER").size(), 1u);
}

TEST_F(KarvoLinkTest, PasswordGuessesAreLimited) {
  snprintf(GameAdmin, sizeof GameAdmin, "Secret");
  KarvoClient client;
  ASSERT_TRUE(client.ok());
  // The clock stands still through these guesses, so they all fall in one window and use up the
  // whole allowance.
  for (int i = 0; i < KARVO_PASSWORD_GUESSES; ++i) client.Send(KarvoClient::Isi(0, "guess"));
  // The right one, within the window, is refused too.
  client.Send(KarvoClient::Isi(0, "Secret"));
  EXPECT_EQ(Karvo::LinkState(), KS_LISTENING);
  // Advancing by exactly the window's length is already enough for the next try to be judged
  // again.
  FakeClock::Advance(KARVO_GUESS_WINDOW_MS);
  client.Send(KarvoClient::Isi(0, "Secret"));
  EXPECT_EQ(Karvo::LinkState(), KS_CONNECTED);
}

TEST_F(KarvoLinkTest, RegistrationsFromElsewhereWithoutAPasswordShutNobodyOut) {
  // No admin password: a sender beyond this computer is refused each time,
  // and however often it tries, the local program still registers.
  KarvoClient client;
  ASSERT_TRUE(client.ok());
  uint8_t isi[KARVO_ISI_SIZE] = {'I', 'S', 'I', 0};
  // Twice the allowance: if these refusals counted as guesses, the local registration below would
  // be turned away as in PasswordGuessesAreLimited.
  for (int i = 0; i < 2 * KARVO_PASSWORD_GUESSES; ++i) {
    // Handed straight to the link, because a test socket cannot send from 192.168.1.20. The zeros
    // after the tag mean no flags and an empty password.
    Karvo::HandleDatagram(isi, sizeof isi, Address("192.168.1.20"), 5000);
  }
  EXPECT_EQ(LastLine(), "Karvo : Admin password does not match");
  EXPECT_EQ(Karvo::LinkState(), KS_LISTENING);
  client.Send(KarvoClient::Isi(0, ""));
  EXPECT_EQ(Karvo::LinkState(), KS_CONNECTED);
}

TEST_F(KarvoLinkTest, NoAdminPasswordMeansNoHostRights) {
  KarvoClient client;
  ASSERT_TRUE(client.ok());
  client.Register(0, "whatever");
  EXPECT_EQ(Karvo::LinkState(), KS_CONNECTED);
  // Being connected and being authenticated are separate. With no admin password to match, the
  // registration is accepted but gives no rights, whatever text came with it.
  EXPECT_FALSE(Karvo::IsAuthenticated());
}

TEST_F(KarvoLinkTest, SequenceWrapsFrom65535To1) {
  KarvoClient client;
  ASSERT_TRUE(client.ok());
  client.Register(0);
  SendOneReliable();
  std::vector<KarvoBytes> got = client.Take();
  ASSERT_EQ(got.size(), 1u);
  const uint16_t first = SequenceOf(got[0]);
  ASSERT_NE(first, 0);
  // Unregistered, the counter runs on without sending.
  client.Send(KarvoClient::Pack("ISC", 0));
  // Brings the counter to 65534 from wherever it stands. If the first packet had 1, the loop sends
  // 65533 more, numbered 2 to 65534. The next two then get 65535 and 1, as 0 is skipped.
  for (int i = first; i < 65534; ++i) SendOneReliable();
  client.Register(0);
  SendOneReliable();
  SendOneReliable();
  got = client.Take();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(SequenceOf(got[0]), 65535);
  EXPECT_EQ(SequenceOf(got[1]), 1);
}

TEST_F(KarvoLinkTest, TheSixtyFifthReliablePacketDropsTheOldest) {
  KarvoClient client;
  ASSERT_TRUE(client.ok());
  client.Register(ISF_ACK);
  std::vector<uint16_t> sequences;
  for (int i = 0; i < KARVO_RELIABLE_QUEUE; ++i) SendOneReliable();
  for (const KarvoBytes& p : client.Take()) sequences.push_back(SequenceOf(p));
  ASSERT_EQ(sequences.size(), 64u);
  // The newest line is still the one from registering, which shows that 64 packets fit without any
  // being discarded.
  EXPECT_EQ(LastLine(), "KarvoInit : port 0");
  SendOneReliable();
  EXPECT_EQ(LastLine(), "Karvo : discarding unacknowledged packet (" + std::to_string(sequences[0]) + ")");
  // Takes the first sending of the 65th packet out of the socket, so that the count below holds
  // repeats only.
  client.Take();
  // The second packet acknowledged; after 4 s the rest (62 of the first
  // 64 and the 65th) are sent again.
  client.Send(KarvoClient::Pack("ACK", sequences[1]));
  FakeClock::Advance(KARVO_RESEND_MS);
  Karvo::Poll();
  std::vector<KarvoBytes> again = client.Take();
  ASSERT_EQ(again.size(), 63u);
  for (const KarvoBytes& p : again) {
    EXPECT_NE(SequenceOf(p), sequences[0]);
    EXPECT_NE(SequenceOf(p), sequences[1]);
  }
  // An acknowledgement of what is not queued says so; 0 is ignored.
  ResetMessageLines();
  // A keep-alive is an ACK with 0, so 0 must not be looked up as a sequence number.
  client.Send(KarvoClient::Pack("ACK", 0));
  EXPECT_EQ(LastLine(), "");
  client.Send(KarvoClient::Pack("ACK", sequences[1]));
  EXPECT_EQ(LastLine(), "Karvo : ACK for unknown packet");
}

TEST_F(KarvoLinkTest, AnUnacknowledgedPacketIsSentSixteenTimes) {
  KarvoClient client;
  ASSERT_TRUE(client.ok());
  client.Register(ISF_ACK);
  SendOneReliable();
  std::vector<uint32_t> sent;
  // 100 ms frames for 70 s: the client stays registered (120 s).
  for (int frame = 0; frame < 700; ++frame) {
    // Taken before the clock moves on, so each packet is noted at the time of the poll that sent
    // it.
    for (size_t n = client.Take().size(); n > 0; --n) sent.push_back(FakeClock::now);
    FakeClock::Advance(100);
    Karvo::Poll();
  }
  ASSERT_EQ(sent.size(), static_cast<size_t>(KARVO_MAX_TRIES));
  for (size_t i = 1; i < sent.size(); ++i) EXPECT_EQ(sent[i] - sent[i - 1], 4000u) << i;
  // Dropped 4 s after its last send.
  EXPECT_NE(LastLine().find("Karvo : discarding unacknowledged packet"), std::string::npos);
}

TEST_F(KarvoLinkTest, ASilentClientIsDroppedAndAKeepAliveGoesOut) {
  KarvoClient client;
  ASSERT_TRUE(client.ok());
  client.Register(ISF_KEEPALIVE);
  FakeClock::Advance(KARVO_KEEPALIVE_MS + 1);
  Karvo::Poll();
  std::vector<KarvoBytes> got = client.Take("ACK");
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], KarvoClient::Pack("ACK", 0));
  // Packets to the client do not keep it: only what it sends does.
  FakeClock::Advance(KARVO_SILENCE_MS - KARVO_KEEPALIVE_MS);
  Karvo::Poll();
  EXPECT_EQ(Karvo::LinkState(), KS_LISTENING);
  EXPECT_EQ(LastLine(), "Karvo timeout : waiting for connection");
}

TEST_F(KarvoLinkTest, StateGoesOutOnChangeOrRequestOnly) {
  KarvoClient client;
  ASSERT_TRUE(client.ok());
  client.Send(KarvoClient::Isi(0));
  Karvo::Poll();
  EXPECT_TRUE(client.Take("STA").empty());
  client.Send(KarvoClient::Pack("SST", 0));
  std::vector<KarvoBytes> sta = client.Take("STA");
  ASSERT_EQ(sta.size(), 1u);
  EXPECT_EQ(sta[0].size(), 28u);
  // The time speed is the float at +4.
  const float speed = TimeSpeed;
  TimeSpeed = 2.0f;
  Karvo::Poll();
  sta = client.Take("STA");
  // Put back before the assertion, which would leave the test early and let the changed speed
  // reach later tests.
  TimeSpeed = speed;
  ASSERT_EQ(sta.size(), 1u);
  // 0x40000000 is the bit pattern of 2.0 as a 32-bit float, so the comparison is exact.
  EXPECT_EQ(GetU32(sta[0].data() + 4), 0x40000000u);
  Karvo::Poll();
}

TEST_F(KarvoLinkTest, PauseAndStepRequests) {
  KarvoClient client;
  ASSERT_TRUE(client.ok());
  client.Register(0);
  client.Send(KarvoClient::Pack("STP", 5));
  EXPECT_NE(FrameGameMs, 50);  // not paused: no step
  client.Send(KarvoClient::Pack("TMS", 1));
  EXPECT_EQ(Paused, 1);
  const uint32_t clock = GameClockMs;
  client.Send(KarvoClient::Pack("STP", 5));
  // The argument is in hundredths of a second: 5 gives a step of 50 ms, and the game clock moves
  // on by the same amount.
  EXPECT_EQ(FrameGameMs, 50);
  EXPECT_EQ(GameClockMs, clock + 50);
  // A step beyond 10 s of race time is held to it.
  client.Send(KarvoClient::Pack("STP", 2000000000));
  EXPECT_EQ(FrameGameMs, 10000);
  client.Send(KarvoClient::Pack("TMS", 0));
  EXPECT_EQ(Paused, 0);
  // The fixture does not reset this global, so the 10 s step is cleared here.
  FrameGameMs = 0;
}

TEST_F(KarvoLinkTest, RaceTimeAndDisconnect) {
  KarvoClient client;
  ASSERT_TRUE(client.ok());
  client.Register(ISF_EVENTS);
  client.Send(KarvoClient::Pack("GTH", 0));
  std::vector<KarvoBytes> got = client.Take("RTP");
  ASSERT_EQ(got.size(), 1u);
  // Without a race the request is still answered, with a time of 0.
  EXPECT_EQ(got[0], KarvoClient::Pack("RTP", 0));  // no race
  client.Send(KarvoClient::Pack("ISC", 0));
  EXPECT_EQ(Karvo::LinkState(), KS_LISTENING);
  EXPECT_FALSE(Karvo::IsConnected());
  EXPECT_EQ(LastLine(), "KarvoClose : waiting for connection");
}

// ---- Text and keys reach the chat line with the link's rights ----

struct SeenLine {
  std::string line;
  int source;
  int authenticated;
};
// A global, because the chat line handler is a plain function and has nowhere to carry a test's
// own data. KeepLine copies the text, so the entries outlast the call.
std::vector<SeenLine> seenLines;
void KeepLine(const char* line, int source, int authenticated) { seenLines.push_back({line, source, authenticated}); }

KarvoBytes Mst(const char* text) {
  KarvoBytes p(KARVO_MST_SIZE, 0);
  memcpy(p.data(), "MST", 3);
  // At most 63 characters are copied to +4, so byte 67 stays 0 and ends the text. The link refuses
  // the packet otherwise.
  strncpy(reinterpret_cast<char*>(p.data() + 4), text, 63);
  return p;
}

KarvoBytes Sch(char c, int modifiers) {
  KarvoBytes p = KarvoClient::Pack("SCH", 0);
  // The key goes in byte 4 and its modifiers in byte 5, over the zero value that Pack wrote there.
  p[4] = static_cast<uint8_t>(c);
  p[5] = static_cast<uint8_t>(modifiers);
  return p;
}

// A focus screen whose Enter ends a line typed into it, as the chat box
// does.
int TypingEvent(Screen*, int type, void* data) {
  // The event's data points to an int holding the key, and 13 is Enter. The line goes through
  // ProcessChatLine, the same way in as for typed text, so its source depends on who caused the
  // key.
  if (type == SCREEN_EVENT_KEY && *static_cast<int*>(data) == 13) ProcessChatLine("/kick Bob");
  return type;
}
Screen* KeepScreen(Screen* s) { return s; }

class KarvoRightsTest : public KarvoLinkTest {
 protected:
  void SetUp() override {
    // The base fixture comes first here and last in TearDown. The real handler has to be put back,
    // or lines in later tests would end in seenLines instead of being carried out.
    KarvoLinkTest::SetUp();
    seenLines.clear();
    SetChatLineHandler(KeepLine);
  }
  void TearDown() override {
    SetChatLineHandler(HandleChatLine);
    KarvoLinkTest::TearDown();
  }
};

TEST_F(KarvoRightsTest, LinesRunWithTheLinksRights) {
  struct Row {
    const char* admin;
    const char* given;
    int authenticated;
  } rows[] = {{"", "", 0}, {"Secret", "secret", 1}};
  Screen typing;
  Screen::Init(&typing, nullptr, KeepScreen, TypingEvent, nullptr, 0);
  Screen* savedFocus = FocusScreen;
  for (const Row& r : rows) {
    snprintf(GameAdmin, sizeof GameAdmin, "%s", r.admin);
    KarvoClient client;
    ASSERT_TRUE(client.ok());
    client.Register(0, r.given);
    seenLines.clear();
    client.Send(Mst("/kick Bob"));
    // The test screen has the focus only while the key is sent, since the link passes a key on to
    // the focus screen.
    FocusScreen = &typing;
    client.Send(Sch(13, 0));
    FocusScreen = savedFocus;
    // One line comes straight from the MST text, the other from the Enter key by way of the
    // screen. Both must carry the same source and rights.
    ASSERT_EQ(seenLines.size(), 2u) << r.admin;
    for (const SeenLine& l : seenLines) {
      EXPECT_EQ(l.line, "/kick Bob");
      EXPECT_EQ(l.source, CHAT_FROM_OUTSIDE);
      EXPECT_EQ(l.authenticated, r.authenticated) << r.admin;
    }
    FakeClock::Advance(1000);
  }
  // Typed by the user, the same line keeps the user's own source.
  seenLines.clear();
  int enter = 13;
  // This event does not pass through the link. It shows that the outside source set for the
  // earlier packets lasted only while each was handled.
  Screen::Event(&typing, SCREEN_EVENT_KEY, &enter);
  ASSERT_EQ(seenLines.size(), 1u);
  EXPECT_EQ(seenLines[0].source, CHAT_FROM_USER);
}

TEST_F(KarvoRightsTest, TextPacketsAreCheckedAndRepeatsHeldBack) {
  KarvoClient client;
  ASSERT_TRUE(client.ok());
  client.Register(0);
  KarvoBytes bad = Mst("hello");
  bad[67] = 'x';
  client.Send(bad);
  EXPECT_EQ(LastLine(), "Invalid MST packet");
  EXPECT_TRUE(seenLines.empty());
  // Two "me" commands within 500 ms: the second is refused.
  client.Send(Mst("/me waves"));
  // At 100 ms the second command is refused, and its capitals do not get it past the check. The
  // third comes at 700 ms, which is 600 ms after the refused one, so it is clear of the 500 ms
  // counted from either.
  FakeClock::Advance(100);
  client.Send(Mst("/ME waves again"));
  ASSERT_EQ(seenLines.size(), 1u);
  EXPECT_EQ(seenLines[0].line, "/me waves");
  FakeClock::Advance(600);
  client.Send(Mst("/me waves again"));
  EXPECT_EQ(seenLines.size(), 2u);
}

}  // namespace
}  // namespace qov
