// Control packets: who may send which to whom, the host's allowed tracks,
// the vote's checks, and what of a chat line a replay keeps.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "net/connection.h"
#include "net/control_packets.h"
#include "net/frame_stream.h"
#include "net/game_packets.h"
#include "net/net_links.h"
#include "net/net_services.h"
#include "tests/net/net_session_fixture.h"
#include "tests/support/temp_dir.h"
#include "core/frame_clock.h"
#include "core/start_options.h"
#include "tests/support/net_watch.h"
#include "ui/message_lines.h"

namespace qov::testing {
namespace {

// Passes hand-built packets to RXPacket together with the number of the connection they came from,
// and reads the outcome from the globals the packet changes. User 0 is the host; ControlTest
// starts as guest 1 of three users, and BecomeHost turns the same session into the host's side.
// What the game would do in answer is caught by functions put into NetLinks and by
// WatchGamePackets. The track list tests need no session and call CheckTrackAllowed and
// FormatTrackName directly.
std::vector<std::vector<uint8_t>> recorded;
bool Recording() { return true; }
// Copies the packet, so the test can look at it after the call that delivered it has returned.
void Record(uint32_t, int, int length, const uint8_t* packet) { recorded.emplace_back(packet, packet + length); }
int votesCarried = 0;
void Carry(int, int) { ++votesCarried; }

class ControlTest : public NetSessionTest {
 protected:
  void SetUp() override {
    // The session fixture is set up first; StartSession and the flag below build on it.
    NetSessionTest::SetUp();
    // A guest: the network runs and this program does not host.
    StartSession(3, 1, false);
    NetworkRunning = 1;
  }
  // Changes who this program is without starting a new session, so the three users stay as they
  // were. Own id 0 goes with it, because the host is user 0.
  void BecomeHost() {
    MultiplayerHost = 1;
    OwnConnectionId = 0;
  }
};

// Builds a packet from its first bytes and fills it with zeros up to the size PacketSpec gives for
// its type, since RXPacket ignores a packet of another size. The head must hold at least the type
// byte, and one longer than that size is not cut.
std::vector<uint8_t> Control(std::initializer_list<int> head) {
  std::vector<uint8_t> p;
  for (int b : head) p.push_back(static_cast<uint8_t>(b));
  p.resize(std::max<size_t>(p.size(), PacketSpec(p[0]).size), 0);
  return p;
}

TEST_F(ControlTest, AGuestTakesWhatOnlyAHostSaysFromTheHostAlone) {
  struct Row {
    const char* what;
    std::vector<uint8_t> packet;
    bool (*happened)();
    void (*reset)();
  };
  // The clock packet has its frame in little-endian order from byte 4: F4 01 is 0x01F4, 500. The
  // bye counts users from 1, so its 3 means UserTable[2].
  const Row rows[] = {
      {"a system message", Control({MPT_SYSTEM_MESSAGE, 2, 0, 0, ':', 'h', 'i'}),
       [] { return LastSystemMessageFlag == 2; }, [] { LastSystemMessageFlag = 0; }},
      {"a clock start", Control({MPT_CLOCK, 0, 0, 0, 0xF4, 0x01}), [] { return NetworkFrame == 500u; },
       [] {
         NetworkFrame = 0;
         ClockStarted = 0;
       }},
      {"a bye for a guest", Control({MPT_BYE, 3, 0, 0}), [] { return UserTable[2].leaving != 0; },
       [] { UserTable[2].leaving = UserTable[2].remove = 0; }},
      {"a vote state", Control({MPT_VOTE_STATE, 1, 2, 1, 2, 0}), [] { return CurrentKickVote.kind == 1; },
       [] { CurrentKickVote = KickVote(); }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    r.reset();
    NetworkFrame = 0;
    // The guest's packet goes first: after the host's the change would already be there and prove
    // nothing. The same bytes are sent both times, so the sender alone decides.
    RXPacket(2, r.packet.data(), static_cast<int>(r.packet.size()));
    EXPECT_FALSE(r.happened()) << "from the other guest";
    RXPacket(0, r.packet.data(), static_cast<int>(r.packet.size()));
    EXPECT_TRUE(r.happened()) << "from the host";
    r.reset();
  }
}

TEST_F(ControlTest, APacketOfAnotherSizeIsIgnored) {
  std::vector<uint8_t> message = Control({MPT_SYSTEM_MESSAGE, 3});
  // One byte short and sent by the host, so the size is the only reason to refuse it; otherwise
  // the flag would become 3.
  message.pop_back();
  RXPacket(0, message.data(), static_cast<int>(message.size()));
  EXPECT_EQ(LastSystemMessageFlag, 0);
}

TEST_F(ControlTest, AVoteNeedsTheHostsLeaveAndAGuestAsItsTarget) {
  BecomeHost();
  NetLinks.applyVoteResult = Carry;
  votesCarried = 0;
  struct Row {
    const char* what;
    int hostFlags, sender, kind, target, admin;
    bool runs;
  };
  // The rows before the last break one condition at a time, and the last one meets them all. With
  // three users the valid targets are 1 and 2: 0 is the host, 3 lies past the users and 200 past
  // the table.
  const Row rows[] = {
      {"votes not allowed", 0, 1, 1, 2, 0, false},
      {"a kick of the host", 1, 1, 1, 0, 0, false},
      {"a target beyond the users", 1, 1, 1, 3, 0, false},
      {"a target beyond the table", 1, 1, 1, 200, 0, false},
      {"an admin as target", 1, 1, 1, 2, 1, false},
      {"a kind that is no vote", 1, 1, 3, 2, 0, false},
      {"a kick of a guest", 1, 1, 1, 2, 0, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // A vote still running from an earlier row would make the next one look accepted.
    ResetKickVote();
    HostFlags = r.hostFlags;
    UserTable[2].admin = static_cast<uint8_t>(r.admin);
    const std::vector<uint8_t> vote = Control({MPT_VOTE, r.kind, r.target});
    RXPacket(r.sender, vote.data(), static_cast<int>(vote.size()));
    EXPECT_EQ(KickVoteRunning(), r.runs);
  }
  // With three users two votes carry it; a second vote of one user does
  // not count.
  UserTable[2].admin = 0;
  // The last row left a vote running with user 1's voice in it; the count has to start again from
  // none.
  ResetKickVote();
  const std::vector<uint8_t> vote = Control({MPT_VOTE, 1, 2});
  RXPacket(1, vote.data(), static_cast<int>(vote.size()));
  RXPacket(1, vote.data(), static_cast<int>(vote.size()));
  EXPECT_EQ(votesCarried, 0);
  EXPECT_TRUE(KickVoteRunning());
  // User 2 is the target and his vote counts all the same: it is the second voice of three, so the
  // vote is carried and ends.
  RXPacket(2, vote.data(), static_cast<int>(vote.size()));
  EXPECT_EQ(votesCarried, 1);
  EXPECT_FALSE(KickVoteRunning());
}

// A skin the service does not have: the host tells each user whose
// player wears it at most once in 6 s; a guest shows it when the host says
// so, from no one else.
uint8_t wearers[MAX_USERS];
// Answers for the game which users wear a skin. For a name other than "Red" it leaves the caller's
// array untouched.
void Wearers(const char*, const char* skin, uint8_t users[24]) {
  if (strcmp(skin, "Red") == 0) memcpy(users, wearers, MAX_USERS);
}

// Looks through the history as well as the current lines, so a message that has already moved on
// is still counted. The text must match exactly.
int TimesShown(const char* text) {
  int n = 0;
  for (const MessageLine& l : MessageLines.lines) n += strcmp(l.text, text) == 0;
  for (const MessageLine& l : MessageLines.history) n += strcmp(l.text, text) == 0;
  return n;
}
constexpr const char* CAR_SKIN_MISSING = "Car skin not found at the skin service : Red";

// The host's connection going: a guest that asked to leave is not told it
// lost the host; one that did not is.
TEST_F(ControlTest, AGuestThatLeftIsNotToldItLostTheHost) {
  for (bool left : {false, true}) {
    SCOPED_TRACE(left ? "after its bye" : "unasked");
    StartSession(3, 1, false);
    ResetMessageLines();
    bool endedGame = false;
    // The lambda put into the link captures nothing and so cannot reach a local variable; it can
    // reach a static one, which is pointed at this round's flag.
    static bool* ended;
    ended = &endedGame;
    NetLinks.networkLost = [] { *ended = true; };
    Connections.count = 1;
    Connections.records[0].connIndex = 0;
    if (left) SendLeave();
    Connections.records[0].fatal = 1;
    CheckJoiner();
    EXPECT_EQ(TimesShown("Lost connection to host"), left ? 0 : 1);
    // Losing the host ends the game in both cases; asking to leave takes away just the message.
    EXPECT_TRUE(endedGame);
    Connections.records[0] = IPClientInfo();
    Connections.count = 0;
  }
}

TEST_F(ControlTest, AMissingSkinIsToldToItsWearersOnceInSixSeconds) {
  // The skin's name begins at byte 8, after the four bytes of the car's code.
  std::vector<uint8_t> missing = Control({MPT_SKIN_MISSING, 0, 0, 0, 'V', 'Z', 'A', 0, 'R', 'e', 'd'});
  ResetMessageLines();
  RXPacket(2, missing.data(), static_cast<int>(missing.size()));
  EXPECT_EQ(TimesShown(CAR_SKIN_MISSING), 0) << "not from another guest";
  RXPacket(0, missing.data(), static_cast<int>(missing.size()));
  EXPECT_EQ(TimesShown(CAR_SKIN_MISSING), 1);

  BecomeHost();
  NetLinks.skinWearers = Wearers;
  memset(wearers, 0, sizeof wearers);
  wearers[0] = wearers[2] = 1;
  // Well past 6000, so that a skinMissingTime of 0 does not count as told within the last six
  // seconds.
  GameClockMs = 50000;
  for (MultiplayerUser& u : UserTable) u.skinMissingTime = 0;
  ResetMessageLines();
  RXPacket(1, missing.data(), static_cast<int>(missing.size()));
  EXPECT_EQ(TimesShown(CAR_SKIN_MISSING), 1) << "the host's own player";
  EXPECT_EQ(UserTable[2].skinMissingTime, 50000u);
  EXPECT_EQ(UserTable[1].skinMissingTime, 0u) << "he does not wear it";
  // At 5999 ms nothing is told and the stored time stays at 50000. One more millisecond makes the
  // full 6000, the users are told again and the time becomes 56000. A refused repeat must not move
  // the time, or steady reports would put off the next message for ever.
  GameClockMs += 5999;
  ResetMessageLines();
  RXPacket(1, missing.data(), static_cast<int>(missing.size()));
  EXPECT_EQ(TimesShown(CAR_SKIN_MISSING), 0) << "again within 6 s";
  EXPECT_EQ(UserTable[2].skinMissingTime, 50000u);
  GameClockMs += 1;
  RXPacket(1, missing.data(), static_cast<int>(missing.size()));
  EXPECT_EQ(UserTable[2].skinMissingTime, 56000u);
  NetLinks.skinWearers = nullptr;
}

TEST_F(ControlTest, ThePasswordCommandNeverReachesAReplay) {
  BecomeHost();
  NetLinks.recording = Recording;
  NetLinks.recordControlPacket = Record;
  recorded.clear();
  // The command is matched as a whole word and in any case: "/pass", "/pass secret" and "/PASS
  // other" are kept out, while "/password is a word" is ordinary chat.
  for (const char* text : {"hello", "/pass secret", "/PASS other", "/pass", "/password is a word"}) {
    std::vector<uint8_t> chat = Control({MPT_CHAT});
    // The text of a chat packet starts at byte 4, after the header.
    snprintf(reinterpret_cast<char*>(chat.data() + 4), 64, "%s", text);
    RXPacket(1, chat.data(), static_cast<int>(chat.size()));
  }
  ASSERT_EQ(recorded.size(), 2u);
  EXPECT_STREQ(reinterpret_cast<const char*>(recorded[0].data() + 4), "hello");
  EXPECT_STREQ(reinterpret_cast<const char*>(recorded[1].data() + 4), "/password is a word");
}

class TrackListTest : public InTempDir {};

TEST_F(TrackListTest, TheHostsTrackListAllowsItsTracksAndMovesOthersToThem) {
  struct Row {
    const char* what;
    const char* file;  // null: no tracks.txt
    const char* code;
    int configuration, reversed;
    const char* hostTrack;
    bool allowed;
    int toConfiguration, toReversed;
    const char* refusal;
  };
  // A listed name passes unchanged. An unlisted one is moved to the first listed entry of the same
  // track, so DQ1 becomes DQ3R when DQ3R stands before DQ2. If the host already has that track
  // selected, the request is refused instead. The refusal gives the short name when another form
  // of the track is listed, and the full code when none is.
  const Row rows[] = {
      {"no list: every track", nullptr, "DQarrin", 1, 0, "CV1", true, 1, 0, ""},
      {"a listed track", "DQ2\n", "DQarrin", 2, 0, "CV1", true, 2, 0, ""},
      {"a listed track, without regard to case", "dq2\r\n", "DQarrin", 2, 0, "CV1", true, 2, 0, ""},
      {"another configuration of a listed track, from another track", "DQ2\n", "DQarrin", 1, 0, "CV1", true, 2, 0,
       ""},
      {"the first listed configuration, reversed", "CV1\nDQ3R\nDQ2\n", "DQarrin", 1, 0, "CV1", true, 3, 1, ""},
      {"another configuration while the track is selected", "DQ2\n", "DQarrin", 1, 0, "DQ2", false, 1, 0,
       "DQ1 is not enabled on this host"},
      {"a track not listed at all", "DQ2\n", "CVessa", 1, 0, "DQ2", false, 1, 0, "CVessa is not enabled on this host"},
      {"reversed is its own name", "DQ1\n", "DQarrin", 1, 1, "DQ1", false, 1, 1, "DQ1R is not enabled on this host"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    if (r.file) {
      WriteFileText("tracks.txt", r.file);
    } else {
      std::remove("tracks.txt");
    }
    // The call may change both numbers, so it gets copies and the row keeps what was asked for.
    int configuration = r.configuration, reversed = r.reversed;
    char refusal[64] = {};
    EXPECT_EQ(CheckTrackAllowed(r.code, configuration, reversed, r.hostTrack, refusal, sizeof refusal), r.allowed);
    EXPECT_EQ(configuration, r.toConfiguration);
    EXPECT_EQ(reversed, r.toReversed);
    EXPECT_STREQ(refusal, r.refusal);
  }
}

TEST(TrackNameTest, TwoLettersAConfigurationAndR) {
  char name[8];
  FormatTrackName(name, "dqarrin", 3, 1);
  EXPECT_STREQ(name, "DQ3R");
  // A code with fewer than two letters gives XX in their place.
  FormatTrackName(name, "d", 1, 0);
  EXPECT_STREQ(name, "XX1");
}

// The clock start that a joiner gets while a race runs carries the race's
// step at the start frame in bytes 1 to 3, little-endian: the joiner's race
// started that many frames before.
TEST_F(ControlTest, AClockStartTellsTheJoinerWhereTheRaceIs) {
  struct Row {
    const char* what;
    uint8_t step[3];
    int32_t raceStart;
  };
  // The start is the packet's frame less the step: 20 03 00 is 0x320, 800, and 5000 - 800 = 4200.
  // The largest step gives -16772215, so the start frame has to be signed.
  const Row rows[] = {
      {"no race yet", {0, 0, 0}, 5000},
      {"800 steps in", {0x20, 0x03, 0}, 4200},
      {"a 46-hour race", {0xFF, 0xFF, 0xFF}, 5000 - 0xFFFFFF},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // Every row begins like a guest whose clock has not started yet.
    NetworkFrame = 0;
    ClockStarted = 0;
    // 88 13 in bytes 4 and 5 is 0x1388, the start frame 5000.
    const uint8_t clock[12] = {MPT_CLOCK, r.step[0], r.step[1], r.step[2], 0x88, 0x13, 0, 0, 0, 0, 0, 0};
    RXPacket(0, clock, sizeof clock);
    EXPECT_EQ(NetworkFrame, 5000u);
    EXPECT_EQ(RaceStartFrame, r.raceStart);
  }
  // The host writes a step that does not fit as the largest, and none
  // below 0.
  uint8_t clock[12] = {MPT_CLOCK};
  // Simply cut to 24 bits, 0x1000005 would read as step 5 and -3 as 0xFFFFFD; both would put the
  // joiner at a wrong place in the race, so the value is held to the range first.
  PutClockRaceStep(clock, 0x1000000 + 5);
  EXPECT_EQ(std::vector<uint8_t>(clock + 1, clock + 4), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF}));
  PutClockRaceStep(clock, -3);
  EXPECT_EQ(std::vector<uint8_t>(clock + 1, clock + 4), (std::vector<uint8_t>{0, 0, 0}));
  RaceStartFrame = 0;
}

std::vector<uint8_t> sentToHost;
// Keeps the latest packet that goes to the host and passes over those that go elsewhere.
void KeepToHost(bool toHost, const uint8_t* data, size_t length) {
  if (toHost) sentToHost.assign(data, data + length);
}

// Leaving: a guest says bye to the host; stopping multiplayer makes a
// dedicated host a game again and leaves a host without a display as it is.
TEST_F(ControlTest, AGuestLeavesWithAByeAndStoppingMultiplayerEndsTheDedicatedMode) {
  WatchGamePackets(KeepToHost);
  sentToHost.clear();
  SendLeave();
  EXPECT_EQ(sentToHost, (std::vector<uint8_t>{MPT_BYE, 0, 0, 0}));
  WatchGamePackets(nullptr);
  struct Row {
    int runMode, after;
  };
  const Row rows[] = {{RUN_DEDICATED, RUN_GAME}, {RUN_NOGFX, RUN_NOGFX}, {RUN_GAME, RUN_GAME}};
  NetworkRunning = 0;
  for (const Row& r : rows) {
    RunMode = r.runMode;
    // Turned on again for every row, because StopMultiplayer turns it off; otherwise the check for
    // 0 would hold without the call doing anything.
    SetMultiplayerOn(1);
    StopMultiplayer();
    EXPECT_EQ(MultiplayerGameOn, 0);
    EXPECT_EQ(RunMode, r.after);
  }
  RunMode = RUN_GAME;
}

}  // namespace
}  // namespace qov::testing
