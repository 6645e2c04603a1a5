// The host's side of the joiner handshake, spoken to over loopback TCP and
// UDP by a guest written here byte by byte, on a game clock the test moves
// by hand.
#include "net/joiner_handshake.h"
#include "net/join_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/config.h"
#include "core/frame_clock.h"
#include "core/little_endian.h"
#include "core/start_options.h"
#include "net/ban_list.h"
#include "net/connection.h"
#include "net/frame_stream.h"
#include "net/master_link.h"
#include "net/net_links.h"
#include "net/net_services.h"
#include "net/position_packets.h"
#include "platform/clock.h"
#include "tests/net/fake_master.h"
#include "tests/support/host_values.h"
#include "tests/support/program_process.h"
#include "ui/message_lines.h"

namespace qov {
namespace {

// A guest's end of a connection: framed sends, frames received.
struct RawGuest {
  int socket = NO_SOCKET;
  // Bytes received but not yet taken. It may end in part of a frame or hold several, since TCP
  // keeps no frame borders.
  std::vector<uint8_t> pending;
  // Set by Read once the host has closed or the socket has failed. Frames that came before the
  // close can still wait in pending.
  bool closed = false;

  // Whoever closes the socket by hand must set it to NO_SOCKET, or it is closed here a second
  // time.
  ~RawGuest() {
    if (socket != NO_SOCKET) CloseSocket(socket);
  }
  // A frame is one length byte, which does not count itself, and then the payload: a 52-byte join
  // goes out as 53 bytes, the first of them 52. The payload can therefore be at most 255 bytes. A
  // failed ASSERT returns from this helper, not from the test that called it.
  void Send(const uint8_t* payload, int length) {
    std::vector<uint8_t> frame(1 + length);
    frame[0] = static_cast<uint8_t>(length);
    memcpy(frame.data() + 1, payload, static_cast<size_t>(length));
    SocketError e;
    ASSERT_EQ(SendSocket(socket, frame.data(), frame.size(), e), static_cast<long>(frame.size()));
  }
  // Drains the socket until a receive gives nothing, so it relies on a non-blocking socket: a
  // blocking one would hold the loop here and stop the host's frames, which run on the same
  // thread.
  void Read() {
    uint8_t data[512];
    SocketError e;
    for (;;) {
      const long n = ReceiveSocket(socket, data, sizeof data, e);
      // A receive of 0 bytes is the peer's orderly close. SOCK_WOULDBLOCK only means that nothing
      // is waiting now and leaves the guest open.
      if (n == 0 || (n < 0 && e != SOCK_WOULDBLOCK)) closed = true;
      if (n <= 0) return;
      pending.insert(pending.end(), data, data + n);
    }
  }
  // The next whole frame's payload, or empty.
  std::vector<uint8_t> Take() {
    // With a first byte of 44 the frame is whole at 45 bytes; until then the bytes stay where they
    // are. A frame of length 0 would be removed but look to the caller like no frame.
    if (pending.empty() || pending.size() < 1u + pending[0]) return {};
    std::vector<uint8_t> payload(pending.begin() + 1, pending.begin() + 1 + pending[0]);
    pending.erase(pending.begin(), pending.begin() + 1 + pending[0]);
    return payload;
  }
};

// Runs the real host inside the test, on the test's own thread: the host moves only when Exchange
// or Pump gives it a frame. Two clocks are at work. The short sleeps are real time, for loopback
// traffic to arrive; the host's time-outs follow GameClockMs, which a test moves itself.
class JoinerHandshakeTest : public ::testing::Test {
 protected:
  // Sets the globals that make up the host's state before Init starts the network. Some tests call
  // this again for each case, so whatever a case changes must be set here or put back by the case.
  void SetUp() override {
    port = testing::FreeLoopbackPort();
    ASSERT_NE(port, 0);
    snprintf(GameIp, sizeof GameIp, "127.0.0.1");
    snprintf(GamePort, sizeof GamePort, "%d", port);
    snprintf(GameName, sizeof GameName, "Loop host");
    snprintf(MapName, sizeof MapName, "DQ1");
    GamePass[0] = GameAdmin[0] = 0;
    MaxGuests = 4;
    ConnToMaster = 0;
    RunMode = RUN_INVISIBLE;
    // The walk through the whole handshake looks for this value in the first four bytes of the
    // settings packet.
    MpRules = 0x3FFFF;
    MpFlags = 0;
    TrackLoading = ChangingTrack = GuestJoining = 0;
    UserTableCount = 1;
    // A fresh record clears the leaving and remove marks and the user name that an earlier test
    // may have set.
    UserTable[0] = MultiplayerUser();
    UserTable[0].ucid = 1;
    Bans.Clear();
    NetLinks.sessionValues = testing::SampleTrackHostValues;
    // Stands still until a test adds to it, so a slow machine cannot run a guest into a time-out.
    GameClockMs = 100000;
    Init(1, nullptr);
    ASSERT_TRUE(NetworkRunning);
    MultiplayerGameOn = 1;
  }
  // Also called in the middle of tests that restart the host for each case, and then once more by
  // the framework at the end.
  void TearDown() override {
    CloseNetwork();
    MultiplayerGameOn = 0;
    NetLinks.sessionValues = nullptr;
    Bans.Clear();
  }
  // Leaves the guest accepted, or already closed, since the 20 pumped frames give the host time to
  // take the connection. Nothing is sent here; the request is the test's own step.
  void Connect(RawGuest& g) {
    SocketError e;
    int step = 0;
    g.socket = ConnectTcp({LoopbackAddress(), static_cast<uint16_t>(port)}, 2000, nullptr, e, step);
    ASSERT_NE(g.socket, NO_SOCKET);
    Pump(g, 20);
  }
  // Runs the host's frames until the guest has a frame, or is closed.
  std::vector<uint8_t> Exchange(RawGuest& g, int frames = 200) {
    // Gives up after 200 frames, at least 400 ms of real time. An empty result means either a
    // close or silence, so a test that expects a close must look at g.closed as well.
    for (int i = 0; i < frames; ++i) {
      AcceptConnections();
      PollGuestSockets();
      g.Read();
      // Taken before closed is looked at, so that a frame sent just before the close is still
      // handed over.
      std::vector<uint8_t> p = g.Take();
      if (!p.empty() || g.closed) return p;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return {};
  }
  // Unlike Exchange this leaves out PollGuestSockets and takes no frame: what arrives stays in
  // pending for a later Take. Tests that pump after a send or a clock step rely on
  // AcceptConnections to read the connecting guests' requests and to run their time-outs.
  void Pump(RawGuest& g, int frames) {
    for (int i = 0; i < frames; ++i) {
      AcceptConnections();
      g.Read();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  // The vector starts as zeros, so every field that neither the header nor the caller fills goes
  // out as 0.
  static std::vector<uint8_t> Request(int type, int length = REQUEST_BYTES) {
    std::vector<uint8_t> p(static_cast<size_t>(length));
    PutRequestHeader(p.data(), type);
    return p;
  }
  static std::vector<uint8_t> LanJoin(const char* name) {
    std::vector<uint8_t> p = Request(REQUEST_LAN_JOIN, LAN_JOIN_BYTES);
    // The name field is 24 bytes with its ending zero, so at most 23 characters are kept. The
    // random word and the hash behind it stay 0 unless a test sets them.
    snprintf(reinterpret_cast<char*>(p.data() + LAN_JOIN_NAME), 24, "%s", name);
    return p;
  }
  // A challenge is four bytes of flags followed by the random bytes, hence the + 4. The proof goes
  // directly behind an ordinary track request. The challenge must be whole, so callers check its
  // size first.
  static std::vector<uint8_t> Proof(const char* password, const std::vector<uint8_t>& challenge) {
    std::vector<uint8_t> p = Request(REQUEST_TRACK, REQUEST_PROOF_BYTES);
    PasswordProof(password, challenge.data() + 4, p.data() + REQUEST_BYTES);
    return p;
  }
  // Stops at the first zero or at the end of the payload, so a text that fills its field without
  // an ending zero is not read past.
  static std::string Text(const std::vector<uint8_t>& p) {
    return std::string(reinterpret_cast<const char*>(p.data()), strnlen(reinterpret_cast<const char*>(p.data()), p.size()));
  }
  void Send(RawGuest& g, const std::vector<uint8_t>& p) { g.Send(p.data(), static_cast<int>(p.size())); }
  int port = 0;
};

// The refusals a guest hears, each from the state that causes it.
TEST_F(JoinerHandshakeTest, EachRefusalArrivesAsItsThirtyTwoByteText) {
  // The members are plain function pointers, so the lambdas in the table can capture nothing and
  // reach only globals and the fixture's static helpers.
  struct Case {
    const char* what;
    void (*arrange)();
    std::vector<uint8_t> (*request)();
    const char* refusal;  // null: closed without a word
  };
  // The ban is on "Ann" and the guest comes as "ann", which shows that case is ignored. The host
  // is full at 3 connections because MaxGuests is 4 and the host counts as one.
  const Case cases[] = {
      {"wrong stamp", [] {}, [] {
         std::vector<uint8_t> p = LanJoin("Ann");
         // Byte 1 of the stamp is normally 5; the rest of the join stays valid, so the stamp alone
         // causes the refusal.
         p[1] = 4;
         return p;
       }, "Host is a different version"},
      {"wrong game code", [] {}, [] {
         std::vector<uint8_t> p = LanJoin("Ann");
         // One more than the 20014 the host expects. A guest of another game gets no text, just
         // the close.
         PutU16(p.data() + 6, 20015);
         return p;
       }, nullptr},
      {"banned name", [] { BanName("Ann", 1); }, [] { return LanJoin("ann"); }, "Host refused connection"},
      {"full host", [] { Connections.count = 3; }, [] { return LanJoin("Ann"); }, "Host is full"},
      {"track loading", [] { TrackLoading = 1; }, [] { return LanJoin("Ann"); }, "Host is loading track"},
      {"a player leaving", [] { UserTable[0].leaving = 1; }, [] { return LanJoin("Ann"); }, "A player is disconnecting"},
      {"a player joining", [] { GuestJoining = 1; }, [] { return LanJoin("Ann"); }, "A player is already connecting"},
      {"a name with no end", [] {}, [] {
         std::vector<uint8_t> p = LanJoin("");
         // Fills all 24 bytes, leaving no room for the ending zero. The host must drop such a join
         // rather than read on into the random word and the hash.
         memset(p.data() + LAN_JOIN_NAME, 'a', 24);
         return p;
       }, nullptr},
      {"a join that says nothing of the game", [] {}, [] { return Request(REQUEST_JOIN, REQUEST_SHORT_BYTES); },
       "Host is QOV"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The framework has already run SetUp once, so the running host is taken down before each case
    // starts its own.
    TearDown();
    SetUp();
    // After SetUp, which would wipe the arranged state, and before the guest connects.
    c.arrange();
    RawGuest g;
    Connect(g);
    // The host is a dedicated one: its console says why the guest stays out.
    static std::vector<std::string> lines;
    // The list is static because the sink is a lambda without captures; it therefore keeps the
    // last case's lines until cleared.
    lines.clear();
    MessageLineSink = [](const char* text) { lines.push_back(text); };
    Send(g, c.request());
    const std::vector<uint8_t> reply = Exchange(g);
    // Unhooked as soon as the reply is in, so later frames add no lines to the count checked
    // below.
    MessageLineSink = nullptr;
    // The count was raised without records behind it, so it goes back to 0 before the host runs
    // more frames or is closed.
    Connections.count = 0;
    UserTable[0].leaving = 0;
    GuestJoining = 0;
    if (!c.refusal) {
      // Empty alone could also be a host that had not answered yet; together with closed it means
      // the guest was dropped without a word.
      EXPECT_TRUE(reply.empty());
      EXPECT_TRUE(g.closed);
      EXPECT_TRUE(lines.empty()) << lines[0];
      continue;
    }
    ASSERT_EQ(reply.size(), static_cast<size_t>(REFUSAL_BYTES));
    // rfind with position 0 can match only at the start, so this is a prefix test: the refusal may
    // say more after the words in the table.
    EXPECT_EQ(Text(reply).rfind(c.refusal, 0), 0u) << Text(reply);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind(std::string("Can't add guest - ") + c.refusal, 0), 0u) << lines[0];
    // The refused guest is closed 2000 ms after the refusal, not before.
    GameClockMs += 1990;
    Pump(g, 5);
    EXPECT_FALSE(g.closed);
    // 1990 + 20 = 2010 ms since the refusal, just past the 2000.
    GameClockMs += 20;
    Pump(g, 20);
    EXPECT_TRUE(g.closed);
  }
}

// A LAN join written out byte by byte: the version stamp [reserved][5][81 as
// a 16-bit word], byte 4 29, type 5, game code 20014 (0x4E2E), four zero
// bytes, the user name at 12, zeros to 46, the random word at 46 and the
// master's password hash at 48.
TEST_F(JoinerHandshakeTest, AHandWrittenLanJoinIsAnsweredWithTheTrack) {
  // The bytes not listed are zero, so "Carla" is ended and padded by the initialiser. This test
  // uses no packet helper, and so catches a layout change that helpers shared with the host would
  // hide.
  uint8_t join[52] = {0x00, 0x05, 0x51, 0x00, 0x1D, 0x05, 0x2E, 0x4E, 0, 0, 0, 0, 'C', 'a', 'r', 'l', 'a'};
  // Low byte first: 0x34 0x12 is the word 0x1234, and the four bytes after it are 0xDEADBEEF. The
  // master test sends the same values and looks for them in the host's question.
  join[46] = 0x34;
  join[47] = 0x12;
  join[48] = 0xEF;
  join[49] = 0xBE;
  join[50] = 0xAD;
  join[51] = 0xDE;
  RawGuest g;
  Connect(g);
  g.Send(join, sizeof join);
  const std::vector<uint8_t> track = Exchange(g);
  // 12 bytes of fields and 32 of track text. The host is not on a master here, so the track is the
  // first answer.
  ASSERT_EQ(track.size(), 44u);
  // [0][configuration 1][not reversed][weather 0][options u32][0 u32][track text 32].
  EXPECT_EQ(track[0], 0);
  EXPECT_EQ(track[1], 1);
  EXPECT_STREQ(reinterpret_cast<const char*>(track.data() + 12), "DQ1");
  ASSERT_EQ(ConnectingGuestCount, 1);
  EXPECT_STREQ(ConnectingGuests[0].userName, "Carla");
  EXPECT_EQ(ConnectingGuests[0].version, 81);
}

TEST_F(JoinerHandshakeTest, ABannedAddressIsClosedAtOnce) {
  // The guest sends nothing in this test: his address alone decides, and he takes no place among
  // the connecting guests.
  BanAddress(LoopbackAddress(), 1);
  RawGuest g;
  Connect(g);
  Pump(g, 20);
  EXPECT_TRUE(g.closed);
  EXPECT_EQ(ConnectingGuestCount, 0);
}

// Four guests in all with the host: accepted while two are connected.
TEST_F(JoinerHandshakeTest, MaxGuestsCountsTheHostAndTheTableKeepsRoomForTheHostAndTwentyTwo) {
  struct Case {
    int maxGuests, connected;
    bool accepted;
  };
  // With MaxGuests 4, two guests, the host and the newcomer make 4; with three there is no room.
  // With 24, the settings alone would allow 23 guests beside the host, yet the 23rd is refused:
  // the table's own limit of the host and 22 others applies first.
  for (const Case c : {Case{4, 2, true}, Case{4, 3, false}, Case{24, 21, true}, Case{24, 22, false}}) {
    SCOPED_TRACE(::testing::Message() << c.maxGuests << " " << c.connected);
    TearDown();
    SetUp();
    MaxGuests = c.maxGuests;
    RawGuest g;
    Connect(g);
    // Raised by hand after connecting and put back once the reply is in; there are no records
    // behind the number.
    Connections.count = c.connected;
    Send(g, LanJoin("Ann"));
    const std::vector<uint8_t> reply = Exchange(g);
    Connections.count = 0;
    // The two replies differ in length, and the length is how they are told apart here.
    EXPECT_EQ(reply.size(), static_cast<size_t>(c.accepted ? TRACK_BYTES : REFUSAL_BYTES));
  }
}

TEST_F(JoinerHandshakeTest, ThePasswordIsProvedForTheChallengeThisConnectionWasGivenOnce) {
  // Two different passwords, so the test can tell an admitted guest from an admitted admin.
  snprintf(GamePass, sizeof GamePass, "secret");
  snprintf(GameAdmin, sizeof GameAdmin, "boss");
  RawGuest ann;
  Connect(ann);
  Send(ann, LanJoin("Ann"));
  const std::vector<uint8_t> challenge = Exchange(ann);
  ASSERT_EQ(challenge.size(), static_cast<size_t>(CHALLENGE_BYTES));
  // Bit 0 of the flags word, the first four bytes of the challenge, says that the game has a
  // password.
  EXPECT_EQ(GetU32(challenge.data()) & 1, 1u) << "a game password is needed";
  const std::vector<uint8_t> good = Proof("secret", challenge);
  Send(ann, good);
  std::vector<uint8_t> track = Exchange(ann);
  ASSERT_EQ(track.size(), static_cast<size_t>(TRACK_BYTES));
  EXPECT_STREQ(reinterpret_cast<const char*>(track.data() + 12), "DQ1");
  EXPECT_EQ(ConnectingGuests[0].admin, 0);

  // The same proof on another connection answers a challenge it was not
  // given: a replay is a wrong password.
  RawGuest eve;
  // Ann has the track but has not yet asked to join, so she does not block others: Eve gets a
  // challenge, not "A player is already connecting".
  Connect(eve);
  Send(eve, LanJoin("Eve"));
  const std::vector<uint8_t> other = Exchange(eve);
  ASSERT_EQ(other.size(), static_cast<size_t>(CHALLENGE_BYTES));
  // If two connections could get the same random bytes, Ann's proof would be good for Eve too.
  EXPECT_NE(memcmp(other.data() + 4, challenge.data() + 4, CHALLENGE_RANDOM_BYTES), 0);
  Send(eve, good);
  EXPECT_EQ(Text(Exchange(eve)), "Wrong password");

  // The admin password makes him admin though it is not the game's.
  RawGuest boss;
  Connect(boss);
  Send(boss, LanJoin("Boss"));
  const std::vector<uint8_t> third = Exchange(boss);
  ASSERT_EQ(third.size(), static_cast<size_t>(CHALLENGE_BYTES));
  Send(boss, Proof("boss", third));
  EXPECT_EQ(Exchange(boss).size(), static_cast<size_t>(TRACK_BYTES));
  bool admin = false;
  // Looks for Boss by name, since the refused Eve may still hold a place before him. The second
  // bound keeps the index inside the table.
  for (int i = 0; i < ConnectingGuestCount && i < MAX_CONNECTING_GUESTS; ++i) admin |= strcmp(ConnectingGuests[i].userName, "Boss") == 0 && ConnectingGuests[i].admin;
  EXPECT_TRUE(admin);
}

TEST_F(JoinerHandshakeTest, AProofWithoutAChallengeAndASecondRequestWithoutAnAnswerAreClosed) {
  snprintf(GamePass, sizeof GamePass, "secret");
  RawGuest early;
  Connect(early);
  std::vector<uint8_t> challenge(CHALLENGE_BYTES);
  // A well-formed proof, but this connection never sent a join and so was given no challenge to
  // answer.
  Send(early, Proof("secret", challenge));
  EXPECT_TRUE(Exchange(early).empty());
  EXPECT_TRUE(early.closed);

  RawGuest silent;
  Connect(silent);
  Send(silent, LanJoin("Ann"));
  ASSERT_EQ(Exchange(silent).size(), static_cast<size_t>(CHALLENGE_BYTES));
  // A plain track request carries no proof. After a challenge the proof is the one way on, so
  // asking again ends the connection without a refusal text.
  Send(silent, Request(REQUEST_TRACK));
  EXPECT_TRUE(Exchange(silent).empty());
  EXPECT_TRUE(silent.closed);
}

TEST_F(JoinerHandshakeTest, KeepAlivesDoNotHoldAConnectingSlotForever) {
  RawGuest quiet;
  Connect(quiet);
  // One millisecond past the limit, with nothing sent since the connection was made.
  GameClockMs += CONNECTING_TIMEOUT_MS + 1;
  Pump(quiet, 20);
  EXPECT_TRUE(quiet.closed) << "silent past its time-out";

  RawGuest loader;
  Connect(loader);
  // Walks the clock in 5000 ms steps to an age between CONNECTING_LIFETIME_MS - 5000 and just
  // under CONNECTING_LIFETIME_MS. A keep-alive in each step stops the silence time-out, so the
  // guest must still be there every time.
  for (uint32_t waited = 0; waited < CONNECTING_LIFETIME_MS - 5000; waited += 5000) {
    Send(loader, Request(REQUEST_ALIVE));
    // The host reads the keep-alive before the clock moves, so the silence it measures is one step
    // of 5000 ms and no more.
    Pump(loader, 5);
    GameClockMs += 5000;
    Pump(loader, 2);
    ASSERT_FALSE(loader.closed) << "after " << waited << " ms";
  }
  Send(loader, Request(REQUEST_ALIVE));
  Pump(loader, 5);
  // The age was at least the lifetime less 5000 ms, so it is now at least 5000 ms beyond it,
  // keep-alive or not.
  GameClockMs += 10000;
  Pump(loader, 20);
  EXPECT_TRUE(loader.closed);
}

TEST_F(JoinerHandshakeTest, ASeventhConnectingGuestIsClosedAtOnce) {
  // One more than the table of connecting guests holds; the newcomer is dropped and nobody is
  // pushed out for him.
  RawGuest guests[7];
  for (RawGuest& g : guests) Connect(g);
  Pump(guests[6], 20);
  EXPECT_EQ(ConnectingGuestCount, MAX_CONNECTING_GUESTS);
  EXPECT_TRUE(guests[6].closed);
  for (int i = 0; i < 6; ++i) EXPECT_FALSE(guests[i].closed);
}

// The whole way from the LAN join to the guests being told of him.
TEST_F(JoinerHandshakeTest, AJoinerWalksFromTrackToOkToUdpTestToTheGuestsBeingTold) {
  RawGuest g;
  Connect(g);
  Send(g, LanJoin("Ann"));
  ASSERT_EQ(Exchange(g).size(), static_cast<size_t>(TRACK_BYTES));
  // This join has the full request length. The short form, as the refusal test shows, is turned
  // away with "Host is QOV".
  Send(g, Request(REQUEST_JOIN));
  const std::vector<uint8_t> ok = Exchange(g);
  ASSERT_EQ(ok.size(), static_cast<size_t>(OK_BYTES));
  EXPECT_EQ(JoinerState, JS_OK_SENT);
  // A second guest is refused while this one joins.
  RawGuest second;
  // Having asked to join, Ann now holds the single joining place until she is through or timed
  // out.
  Connect(second);
  Send(second, LanJoin("Bob"));
  EXPECT_EQ(Text(Exchange(second)), "A player is already connecting");

  SocketError e;
  int step = 0;
  // A second socket to the same port number, this time over UDP. His datagram proves that UDP gets
  // through, and the host goes on to the settings only after it.
  const int udp = OpenConnectedUdpSocket({LoopbackAddress(), static_cast<uint16_t>(port)}, e, step);
  ASSERT_NE(udp, NO_SOCKET);
  ASSERT_EQ(SendSocket(udp, UDP_TEST_DATAGRAM, 4, e), 4);
  // Two answers follow the datagram: the settings on the TCP connection, and the same four bytes
  // sent back over UDP.
  const std::vector<uint8_t> settings = Exchange(g);
  ASSERT_EQ(settings.size(), static_cast<size_t>(HOST_SETTINGS_BYTES));
  EXPECT_EQ(GetU32(settings.data()), 0x3FFFFu);
  uint8_t back[8] = {};
  // The echo may arrive a little later than the settings, so it is polled for, up to about 400 ms.
  for (int i = 0; i < 200 && ReceiveSocket(udp, back, sizeof back, e) != 4; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(memcmp(back, UDP_TEST_DATAGRAM, 4), 0);

  // An answer that does not echo the host's word is not his.
  std::vector<uint8_t> answer = Request(REQUEST_SETTINGS_ANSWER, SETTINGS_ANSWER_BYTES);
  // The word at 12 in the settings comes back at 8 in the answer, which ties the answer to these
  // settings.
  PutU32(answer.data() + 8, GetU32(settings.data() + 12));
  Send(g, answer);
  Pump(g, 20);
  EXPECT_EQ(JoinerState, JS_GUESTS_INFORMED);
  // He now has a record in the table of connections, the first one, with index 1.
  ASSERT_EQ(Connections.count, 1);
  EXPECT_EQ(Connections.records[0].connIndex, 1);
  EXPECT_STREQ(Connections.records[0].userName, "Ann");
  CloseSocket(udp);

  // Told of but never asking on: he is given up after 12000 ms.
  GameClockMs += JOINER_TIMEOUT_MS + 1;
  Pump(g, 5);
  EXPECT_EQ(JoinerState, JS_NONE);
  // Giving him up also removes his record, so the place is free for the next joiner.
  EXPECT_EQ(Connections.count, 0);
}

// A host on the master: it registered with a scripted fake master, which
// checks its local network joiners and announces the others.
class MasterJoinerTest : public JoinerHandshakeTest {
 protected:
  // The base runs first because it sets ConnToMaster to 0. The fake master must be listening
  // before its port is known, and the port must be in the account before the host registers.
  void SetUp() override {
    JoinerHandshakeTest::SetUp();
    ConnToMaster = 1;
    MasterLinkOff = 0;
    MasterTries = 0;
    MasterNextTry = 0;
    FreePendingLists();
    snprintf(MasterAccount.serverAddress, sizeof MasterAccount.serverAddress, "127.0.0.1");
    ASSERT_TRUE(master.Listen());
    MasterAccount.serverPort = master.port();
    ASSERT_TRUE(testing::RegisterHost(master));
  }
  // Ends the master side first and the host itself last, the reverse of SetUp.
  void TearDown() override {
    JoinMasterThreads();
    CloseMasterLink();
    master.Stop();
    MasterAccount = MasterAccountSettings();
    HostMasterAccepted = 0;
    FreePendingLists();
    ConnToMaster = 0;
    // One test raises this to 2 for a second user.
    UserTableCount = 1;
    JoinerHandshakeTest::TearDown();
  }
  // The host's frames while the master's answer travels.
  void MasterSays(const testing::Bytes& payload, RawGuest& g) {
    master.Send(payload);
    // ServiceMasterLink takes in the master's message and the pumped frame lets the host act on
    // it. Replies to the guest are read but not taken, so the test can still look at them.
    for (int i = 0; i < 20; ++i) {
      ServiceMasterLink();
      Pump(g, 1);
    }
  }
  testing::FakeMaster master;
};

// The LAN join of the handshake's hand-written test, at a host on the
// master: the host asks the master with "JRA" (the user name, a token, the
// joiner's random word and hash as they came) and the master's answer
// decides.
TEST_F(MasterJoinerTest, ALanJoinerIsCheckedByTheMasterFirst) {
  struct Case {
    uint8_t result;
    const char* refusal;  // null: the track comes
  };
  // The second byte of the master's answer picks the outcome: 0 admits, 1 to 3 have texts of their
  // own, and 9 stands for a code without one.
  const Case cases[] = {{0, nullptr},
                        {1, "User name is already online"},
                        {2, "GAME password does not match"},
                        {3, "Your user name was not found"},
                        {9, "Unknown error"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result);
    RawGuest g;
    Connect(g);
    std::vector<uint8_t> join = LanJoin("Carla");
    PutU16(join.data() + LAN_JOIN_RANDOM, 0x1234);
    PutU32(join.data() + LAN_JOIN_HASH, 0xDEADBEEF);
    Send(g, join);
    Pump(g, 20);
    // 36 bytes: the tag with its zero (4), the name (24), the token byte and a zero (2), the
    // random word (2) and the hash (4).
    const testing::Bytes jra = master.ReadTagged("JRA");
    ASSERT_EQ(jra.size(), 36u);
    testing::Bytes expected = {'J', 'R', 'A', 0, 'C', 'a', 'r', 'l', 'a'};
    expected.resize(28, 0);
    // The host picks the token, so the test reads it from the question. The master's answer brings
    // it back, which is how the host finds the joiner it is about.
    const uint8_t token = jra[28];
    EXPECT_NE(token, 0);
    expected.insert(expected.end(), {token, 0, 0x34, 0x12, 0xEF, 0xBE, 0xAD, 0xDE});
    EXPECT_EQ(jra, expected);
    g.Read();
    EXPECT_TRUE(g.Take().empty()) << "nothing for the joiner before the master answers";

    // An answer for another token finds nobody.
    MasterSays({static_cast<uint8_t>(token + 1), 0, 0, 0, 0x77, 0, 0, 0}, g);
    g.Read();
    EXPECT_TRUE(g.Take().empty());
    // The same answer with the right token. The four bytes from 4 on are the user's id at the
    // master, 0x77, which the host keeps in the guest's record.
    MasterSays({token, c.result, 0, 0, 0x77, 0, 0, 0}, g);
    const std::vector<uint8_t> reply = Exchange(g);
    if (!c.refusal) {
      ASSERT_EQ(reply.size(), static_cast<size_t>(TRACK_BYTES));
      ASSERT_EQ(ConnectingGuestCount, 1);
      EXPECT_EQ(ConnectingGuests[0].masterId, 0x77u);
    } else {
      EXPECT_EQ(Text(reply), c.refusal);
    }
    CloseSocket(g.socket);
    // Already closed above; without this the destructor would close the same number again.
    g.socket = NO_SOCKET;
    // The cases share one host, so the clock passes both limits to clear the connecting table. The
    // next case counts on being alone in it.
    GameClockMs += REFUSED_CLOSE_MS + CONNECTING_TIMEOUT_MS;
    Pump(g, 10);
  }
}

TEST_F(MasterJoinerTest, ALanJoinerWhoIsThereAlreadyOrAHostWithoutItsMasterIsRefused) {
  // A dedicated host's own record is not a user who could be on twice.
  UserTableCount = 2;
  // Both names differ from the joiner's "Carla" in case alone. Record 0 is the dedicated host's
  // own and is passed over; record 1 is a user, and causes the refusal.
  snprintf(UserTable[0].userName, sizeof UserTable[0].userName, "carla");
  snprintf(UserTable[1].userName, sizeof UserTable[1].userName, "CARLA");
  RawGuest twice;
  Connect(twice);
  Send(twice, LanJoin("Carla"));
  EXPECT_EQ(Text(Exchange(twice)), "No double join to internet host");
  // With the second user gone only the host's own record still matches, and now the question does
  // go out to the master.
  UserTable[1] = MultiplayerUser();
  UserTableCount = 1;
  RawGuest own;
  Connect(own);
  Send(own, LanJoin("Carla"));
  Pump(own, 20);
  EXPECT_EQ(master.ReadTagged("JRA").size(), 36u) << "the host's own record does not count";

  // ConnToMaster is still 1, so the host means to be on the master but has no link to ask through.
  // It refuses the guest instead of letting him in unchecked.
  CloseMasterLink();
  RawGuest late;
  Connect(late);
  Send(late, LanJoin("Eve"));
  EXPECT_EQ(Text(Exchange(late)), "Host has lost master connection");
}

// A joiner the master announced ("guest wants to join") brings the ticket
// in his 20-byte request; it admits one connection.
TEST_F(MasterJoinerTest, AnAnnouncedTicketAdmitsOneConnection) {
  testing::Bytes wants = {'D', 'a', 'n', 'a'};
  wants.resize(24, 0);
  // Little-endian after the 24-byte name: id 0x01020304, then the words 0x0506 and 0x0708.
  // Together they are the ticket.
  wants.insert(wants.end(), {0x04, 0x03, 0x02, 0x01, 0x06, 0x05, 0x08, 0x07});
  // Has no socket; it only fills the parameter, since the announcement comes before the joiner
  // does.
  RawGuest none;
  MasterSays(wants, none);
  // The host answers with the id as it came, followed by the result, 0 for a joiner it will take.
  EXPECT_EQ(master.ReadTagged("JOK"), (testing::Bytes{'J', 'O', 'K', 0, 4, 3, 2, 1, 0, 0, 0, 0}));
  // The ticket takes bytes 12 to 19, the last eight of the request.
  auto ticketRequest = [](uint32_t id, uint16_t w1, uint16_t w2) {
    std::vector<uint8_t> p = Request(REQUEST_TRACK);
    PutU32(p.data() + 12, id);
    PutU16(p.data() + 16, w1);
    PutU16(p.data() + 18, w2);
    return p;
  };
  RawGuest wrong;
  Connect(wrong);
  // Just the last word is off by one. The refusal must not use up the ticket, for Dana brings the
  // right one next.
  Send(wrong, ticketRequest(0x01020304, 0x0506, 0x0709));
  EXPECT_EQ(Text(Exchange(wrong)), "Unauthorised connection");
  RawGuest dana;
  Connect(dana);
  Send(dana, ticketRequest(0x01020304, 0x0506, 0x0708));
  EXPECT_EQ(Exchange(dana).size(), static_cast<size_t>(TRACK_BYTES));
  bool found = false;
  // Dana may stand behind the refused guest in the table, so the record is searched for, not
  // assumed to be the first.
  for (int i = 0; i < ConnectingGuestCount; ++i) {
    found |= ConnectingGuests[i].masterId == 0x01020304u && strcmp(ConnectingGuests[i].userName, "Dana") == 0;
  }
  EXPECT_TRUE(found) << "the record takes the master id and the announced name";
  RawGuest again;
  Connect(again);
  Send(again, ticketRequest(0x01020304, 0x0506, 0x0708));
  EXPECT_EQ(Text(Exchange(again)), "Unauthorised connection") << "a ticket is used once";
}

// The host's answer to an announcement, by what it is doing; the seventh
// announcement drops the oldest.
TEST_F(JoinerHandshakeTest, AnAnnouncedJoinerIsKeptOnlyWhenTheHostCanTakeHim) {
  struct Case {
    const char* what;
    void (*arrange)();
    int result;
  };
  // Each state is arranged alone, so the results do not show which one wins when two hold at once.
  const Case cases[] = {
      {"banned", [] { BanName("Dana", 1); }, 1},
      {"full", [] { Connections.count = 3; }, 2},
      {"loading a track", [] { TrackLoading = 1; }, 3},
      {"a guest joining", [] { GuestJoining = 1; }, 4},
      {"a user leaving", [] { UserTable[0].remove = 1; }, 5},
      {"free", [] {}, 0},
  };
  testing::Bytes record = {'D', 'a', 'n', 'a'};
  // The same 32 bytes as an announcement: 24 of name and 8 of ticket, here all zero.
  record.resize(32, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FreePendingLists();
    c.arrange();
    EXPECT_EQ(AddPendingJoiner(record.data()), c.result);
    // Only a result of 0 leaves a joiner waiting; the refused ones are not stored.
    EXPECT_EQ(PendingJoinerCount, c.result == 0 ? 1 : 0);
    // There is no SetUp between these cases, so each state is undone here before the next is
    // arranged.
    Bans.Clear();
    Connections.count = 0;
    TrackLoading = GuestJoining = 0;
    UserTable[0].remove = 0;
  }
  FreePendingLists();
  for (uint8_t i = 1; i <= 7; ++i) {
    // Byte 24 is the low byte of the id, so the seven announcements have the ids 1 to 7 and differ
    // in nothing else.
    record[24] = i;
    ASSERT_EQ(AddPendingJoiner(record.data()), 0);
  }
  EXPECT_EQ(PendingJoinerCount, PENDING_JOINERS);
  EXPECT_EQ(TakePendingJoiner(1, 0, 0), -1) << "the oldest went";
  // A result of 0 or more means the ticket was found. Id 2 is now the oldest left, so exactly one
  // was dropped.
  EXPECT_GE(TakePendingJoiner(2, 0, 0), 0);
  FreePendingLists();
}

TEST(LanAddressTest, OnlyThePrivateRangesAndLoopbackAreLocal) {
  struct Case {
    const char* text;
    bool lan;
  };
  for (const Case c : {Case{"127.0.0.1", true}, Case{"127.0.0.2", false}, Case{"10.1.2.3", true},
                       Case{"172.16.0.1", true}, Case{"172.20.1.1", true}, Case{"172.31.255.255", true},
                       Case{"172.32.0.1", false}, Case{"192.168.1.5", true}, Case{"192.169.0.1", false},
                       Case{"82.1.2.3", false}, Case{"8.8.8.8", false}, Case{"not an address", false}}) {
    EXPECT_EQ(IsLanAddress(c.text), c.lan) << c.text;
  }
}

TEST(PasswordProofTest, TheProofDependsOnPasswordAndChallengeAndIsNotThePassword) {
  // The challenges differ in one byte, and the passwords below in the case of one letter. Either
  // must be enough to change the proof.
  uint8_t c1[CHALLENGE_RANDOM_BYTES] = {1}, c2[CHALLENGE_RANDOM_BYTES] = {2};
  uint8_t a[PROOF_BYTES], b[PROOF_BYTES], d[PROOF_BYTES];
  PasswordProof("secret", c1, a);
  PasswordProof("secret", c2, b);
  PasswordProof("secreT", c1, d);
  EXPECT_NE(memcmp(a, b, PROOF_BYTES), 0);
  EXPECT_NE(memcmp(a, d, PROOF_BYTES), 0);
  EXPECT_TRUE(ProofMatches("secret", c1, a));
  EXPECT_FALSE(ProofMatches("secret", c2, a));
  // The password must not stand in plain bytes inside the proof, which travels over the
  // connection.
  EXPECT_EQ(memmem(a, PROOF_BYTES, "secret", 6), nullptr);
}

}  // namespace
}  // namespace qov

namespace qov {
namespace {

// The guest's side, without a host: what the form and the packets decide.
class JoinClientTest : public ::testing::Test {
 protected:
  // Both are globals: hooks or a half-done join left here would reach the next test.
  void TearDown() override {
    JoinWorldLinks = JoinWorld();
    JoinClient = JoinClientState();
  }
};

TEST_F(JoinClientTest, OnlyALocalNetworkAddressStartsAJoin) {
  struct Case {
    const char* address;
    bool starts;
  };
  for (const Case c : {Case{"192.168.1.5", true}, Case{"127.0.0.1", true}, Case{"127.0.0.2", false},
                       Case{"8.8.8.8", false}}) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(StartJoinClient(c.address, "63392"), c.starts);
    if (c.starts) {
      EXPECT_EQ(JoinClient.step, JOIN_CONNECT);
    } else {
      EXPECT_STREQ(JoinClient.message, "You must enter a valid local network IP address");
      EXPECT_EQ(JoinClient.step, JOIN_FORM);
    }
  }
}

TEST_F(JoinClientTest, ATrackAlreadyLoadedIsNotLoadedAgainAndAStrangeStatePacketEndsTheJoin) {
  ASSERT_TRUE(StartJoinClient("127.0.0.1", "63392"));
  static bool loads = false;
  // The initialiser above runs once per program, so this resets the flag if the test is repeated.
  loads = false;
  JoinWorldLinks.trackLoaded = [](const char* track) { return strcmp(track, "DQ1") == 0; };
  // Notes the call and reports success in one expression: the assignment's value, true, is
  // returned.
  JoinWorldLinks.loadTrack = [](const char*, int, int, int) { return loads = true; };
  // The step is set by hand, so the packet can be handed over without any host or socket.
  JoinClient.step = JOIN_TRACK_INFO;
  uint8_t track[TRACK_BYTES] = {0, 1, 0, 0};
  snprintf(reinterpret_cast<char*>(track + 12), 32, "DQ1");
  HandleConnectPhasePacket(0, sizeof track, track);
  EXPECT_EQ(JoinClient.step, JOIN_WAIT_OK);
  EXPECT_FALSE(loads);
  snprintf(reinterpret_cast<char*>(track + 12), 32, "DQ2");
  JoinClient.step = JOIN_TRACK_INFO;
  // The same packet but for its track text. DQ2 is not loaded according to the hook, so the join
  // goes to the loading step.
  HandleConnectPhasePacket(0, sizeof track, track);
  EXPECT_EQ(JoinClient.step, JOIN_LOAD_TRACK);

  // A packet of a length no step expects ends the join.
  const uint8_t odd[7] = {};
  HandleConnectPhasePacket(0, sizeof odd, odd);
  EXPECT_TRUE(JoinClient.failed);
  // Cleared so that the next check sees a new failure and not this one.
  JoinClient.failed = 0;
  // The first byte is the packet's kind, and the message quotes it when no such kind is known.
  const uint8_t unknown[8] = {99};
  HandleInitialStatePacket(0, sizeof unknown, unknown);
  EXPECT_TRUE(JoinClient.failed);
  EXPECT_STREQ(JoinClient.message, "UNEXPECTED PACKET (99)");
}

TEST_F(JoinClientTest, AHostThatNeedsAPasswordItWasNotGivenEndsTheJoin) {
  ASSERT_TRUE(StartJoinClient("127.0.0.1", "63392"));
  ServerPass[0] = 0;
  JoinClient.step = JOIN_TRACK_INFO;
  // A flags word of 1: a game password is needed, the same bit the host's side sets.
  uint8_t challenge[CHALLENGE_BYTES] = {1};
  HandleConnectPhasePacket(0, sizeof challenge, challenge);
  EXPECT_TRUE(JoinClient.failed);
  EXPECT_STREQ(JoinClient.message, "Private host requires password");
  // A refusal is the host's text.
  JoinClient.failed = 0;
  uint8_t refusal[REFUSAL_BYTES] = {};
  snprintf(reinterpret_cast<char*>(refusal), sizeof refusal, "Host is full");
  // No field marks a refusal; a packet of this length in the connect phase is shown to the player
  // as text.
  HandleConnectPhasePacket(0, sizeof refusal, refusal);
  EXPECT_TRUE(JoinClient.failed);
  EXPECT_STREQ(JoinClient.message, "Host is full");
}

// The guest's steps through the master: a scripted fake master answers
// the request, and a listening socket stands in for the host it names.
class JoinThroughMasterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    JoinClient = JoinClientState();
    MasterAccount = MasterAccountSettings();
    snprintf(MasterAccount.serverAddress, sizeof MasterAccount.serverAddress, "127.0.0.1");
    // The search test looks for this same name in capitals.
    snprintf(MasterAccount.userName, sizeof MasterAccount.userName, "Ana");
    ASSERT_TRUE(master.Listen());
    MasterAccount.serverPort = master.port();
  }
  void TearDown() override {
    // The join is dropped before its master goes away and before the state is wiped.
    AbandonJoinClient();
    master.Stop();
    MasterAccount = MasterAccountSettings();
    OwnMasterTicket = MasterTicket();
    JoinClient = JoinClientState();
    FindUserName[0] = ServerName[0] = 0;
  }
  // The join's frames until its step is `step` or it ends.
  JoinResult RunUntil(int step, int frames = 3000) {
    // JOIN_RUNNING comes back when the step is reached or the frames run out; another value means
    // the join ended. A step of -1 is never reached, so it runs the join to its end.
    JoinResult r = JOIN_RUNNING;
    for (int i = 0; i < frames && r == JOIN_RUNNING && JoinClient.step != step; ++i) {
      r = UpdateJoinClient();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return r;
  }
  // Starts the search or lookup and gives the fake master its request.
  void Request(int type, testing::Bytes& request) {
    // One frame makes the join connect to the master, which then accepts on this same thread.
    UpdateJoinClient();
    ASSERT_TRUE(master.AcceptRequest(request));
    ASSERT_EQ(request.size(), 76u);
    // Byte 6 holds the kind of request; the name searched for starts at byte 8.
    EXPECT_EQ(request[6], type);
  }
  testing::FakeMaster master;
};

TEST_F(JoinThroughMasterTest, AGameFoundByNameIsJoinedWithTheTicketTheMasterGave) {
  SocketError e;
  int step = 0;
  const int hostPort = testing::FreeLoopbackPort();
  // Opened before the master names it, so that the join's connection finds someone listening.
  const int listener = OpenTcpListener({LoopbackAddress(), static_cast<uint16_t>(hostPort)}, 1, e, step);
  ASSERT_NE(listener, NO_SOCKET);
  StartJoinByName("Sunday Race");
  testing::Bytes request;
  Request(MASTER_FIND_GAME, request);
  EXPECT_STREQ(reinterpret_cast<const char*>(&request[8]), "Sunday Race");
  // [0 0][port u16][address 127.0.0.1][ticket id u32][word u16][word u16][4 bytes].
  testing::Bytes found = {0, 0, static_cast<uint8_t>(hostPort), static_cast<uint8_t>(hostPort >> 8), 127, 0, 0, 1,
                          0x04, 0x03, 0x02, 0x01, 0x06, 0x05, 0x08, 0x07, 0, 0, 0, 0};
  // The port goes low byte first, so 63392 (0xF7A0) would be sent as A0 F7, while the address is
  // in its written order.
  master.Send(found);
  ASSERT_EQ(RunUntil(JOIN_CONNECTING), JOIN_RUNNING) << JoinClient.message;
  EXPECT_EQ(MasterLink.socket, NO_SOCKET) << "the master's link is closed before the host is reached";
  EXPECT_STREQ(JoinClient.address, "127.0.0.1");
  int host = NO_SOCKET;
  SocketAddress peer;
  // The join connects in steps, so it needs its frames while the listener is polled.
  for (int i = 0; i < 2000 && host == NO_SOCKET; ++i) {
    UpdateJoinClient();
    host = AcceptTcp(listener, peer, e);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_NE(host, NO_SOCKET);
  RawGuest h;  // the host's end, read the same way
  // The guest struct now owns the accepted socket and closes it at the end of the test.
  h.socket = host;
  std::vector<uint8_t> first;
  for (int i = 0; i < 2000 && first.empty(); ++i) {
    UpdateJoinClient();
    h.Read();
    first = h.Take();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // The track request of kind 3 with the ticket at 12.
  EXPECT_EQ(first, (std::vector<uint8_t>{0, 5, 0x51, 0, 29, 3, 0x2E, 0x4E, 0, 0, 0, 0, 0x04, 0x03, 0x02, 0x01, 0x06,
                                         0x05, 0x08, 0x07}));
  CloseSocket(listener);
}

TEST_F(JoinThroughMasterTest, AUserSearchOffersTheUsersHostOrSaysWhereThisUserIs) {
  struct Case {
    const char* user;
    int offer;
    const char* message;
  };
  // "ANA" is this account's own name in capitals. Finding yourself gives a message about where you
  // are and no offer to join; finding somebody else gives the offer.
  for (const Case c : {Case{"Dana", 1, ""}, Case{"ANA", 0, "User is at Sunday Race"}}) {
    SCOPED_TRACE(c.user);
    StartUserSearch(c.user);
    testing::Bytes request;
    Request(MASTER_FIND_USER, request);
    EXPECT_STREQ(reinterpret_cast<const char*>(&request[8]), c.user);
    // 40 bytes with the game's name at the start. The refusal further down has 32, so the two
    // answers differ in length.
    testing::Bytes at(40, 0);
    memcpy(at.data(), "Sunday Race", 11);
    master.Send(at);
    EXPECT_EQ(RunUntil(-1), JOIN_BACK);
    EXPECT_EQ(JoinClient.offerJoin, c.offer);
    EXPECT_STREQ(JoinClient.hostGameName, "Sunday Race");
    EXPECT_STREQ(JoinClient.message, c.message);
    AbandonJoinClient();
    master.Stop();
    // Listens again on the same port, since the account still points to it.
    ASSERT_TRUE(master.Listen(MasterAccount.serverPort));
  }
  // The master's refusal text ends the search with it.
  StartUserSearch("Zed");
  testing::Bytes request;
  Request(MASTER_FIND_USER, request);
  testing::Bytes refusal(32, 0);
  memcpy(refusal.data(), "The user was not found online", 29);
  master.Send(refusal);
  // A refusal fails the join, whereas a finished search returns JOIN_BACK.
  EXPECT_EQ(RunUntil(-1), JOIN_FAILED);
  EXPECT_STREQ(JoinClient.message, "The user was not found online");
}

TEST_F(JoinThroughMasterTest, AMasterThatNeverAnswersIsGivenUpAfterTwentySeconds) {
  // The join's clock stands still but for the test's steps.
  FakeClock::Install(1000);
  // Begun after the fake clock is in place, so the waiting time is measured on that clock from the
  // start.
  StartJoinByName("Sunday Race");
  testing::Bytes request;
  Request(MASTER_FIND_GAME, request);
  ASSERT_EQ(RunUntil(JOIN_GAME_ANSWER), JOIN_RUNNING);
  UpdateJoinClient();
  // Exactly at the limit the join still waits; one millisecond more ends it.
  FakeClock::Advance(JOIN_MASTER_REPLY_MS);
  EXPECT_EQ(UpdateJoinClient(), JOIN_RUNNING);
  EXPECT_STREQ(JoinClient.progress, "Waiting for game info");
  FakeClock::Advance(1);
  EXPECT_EQ(UpdateJoinClient(), JOIN_BACK);
  // Taken out before the last check, which reads only the stored message.
  FakeClock::Uninstall();
  EXPECT_STREQ(JoinClient.message, "No reply from master server");
}

}  // namespace
}  // namespace qov
