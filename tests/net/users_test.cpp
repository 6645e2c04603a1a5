// The frame stream's users: how received blocks fill a user's frames, the
// rings, finding users, leaving and removal, the sync check's verdicts and
// the clock samples.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "core/crc_tea.h"
#include "net/connection.h"
#include "net/control_packets.h"
#include "net/frame_stream.h"
#include "net/game_packets.h"
#include "net/net_links.h"
#include "net/net_services.h"
#include "tests/net/net_session_fixture.h"
#include "ui/message_lines.h"

namespace qov::testing {
namespace {

// Every test starts from a session of three users with the UCIDs 1, 2 and 3 in places 0, 1 and 2.
// Place 0 is the host, and the network frame is 5.
class UsersTest : public NetSessionTest {
 protected:
  void SetUp() override {
    // The CRC table is filled before the session starts, so it is ready for anything that works
    // out a check.
    Crc32MakeTable();
    NetSessionTest::SetUp();
    StartSession(3, 0, true);
    ClockStarted = 1;
    NetworkFrame = 5;
  }
  // A frame block payload [0][frame u16][timing u16][packets].
  static std::vector<uint8_t> BlockPayload(uint16_t frame, std::vector<uint8_t> packets = {}) {
    // The frame number goes in low byte first and has only 16 bits: 30010 is sent as 3A 75, and
    // 65536 as 0.
    std::vector<uint8_t> b = {PAYLOAD_FRAME_BLOCK, static_cast<uint8_t>(frame), static_cast<uint8_t>(frame >> 8), 0, 0};
    b.insert(b.end(), packets.begin(), packets.end());
    return b;
  }
};

TEST_F(UsersTest, ABlockFillsTheFramesUpToItsNumber) {
  struct Row {
    const char* what;
    int32_t count;   // the user's frames before
    uint32_t frame;  // the block's frame number
    int32_t after;   // his frames after
    int entries;     // ring entries stored
  };
  // The block goes into the first new frame and the empty ones follow it, so a block for 13 after
  // frame 10 fills 11 and leaves 12 and 13 empty. A number at or behind his count still adds one
  // frame. A gap the ring cannot hold is refused whole: the count stays and nothing is stored.
  const Row rows[] = {
      {"the next frame", 10, 11, 11, 1},
      {"three frames on: the block and two empty frames", 10, 13, 13, 3},
      {"a second block in the same frame", 10, 10, 11, 1},
      {"a block behind his frames, after immediate sends", 10, 8, 11, 1},
      {"round the 16-bit circle", 65535, 65536, 65536, 1},
      {"30000 frames ahead: more than his ring holds", 10, 30010, 10, 0},
      {"ahead by the ring's room less a block's", 10, 10 + USER_RING_SIZE - RING_BLOCK_RESERVE - 2, 10, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    MultiplayerUser& u = UserTable[1];
    u.ring.Clear();
    u.frameCount = r.count;
    // With the network frame level with his count, every new frame still lies ahead. A frame
    // already played would be counted but not stored, and the entry counts would be wrong.
    NetworkFrame = static_cast<uint32_t>(r.count);
    // The counter runs on through the session, so each row looks at its growth only.
    const uint32_t refused = RefusedFrameBlocks;
    // The first byte of a packet is the number of bytes after it: 4 here, for an entry of 5 bytes
    // in all.
    const std::vector<uint8_t> payload = BlockPayload(static_cast<uint16_t>(r.frame), {4, MPT_HORN, 1, 0, 0});
    ReceiveFrameBlock(1, static_cast<int>(payload.size()), payload.data(), false);
    EXPECT_EQ(u.frameCount, r.after);
    int entries = 0;
    uint8_t out[256];
    bool blockFirst = false;
    while (u.ring.used > 0) {
      const int n = u.ring.Take(out);
      // Only the block's entry has five bytes with the horn packet in them, so this tells it from
      // an empty frame.
      if (entries == 0) blockFirst = n == 5 && out[1] == MPT_HORN;
      ++entries;
    }
    EXPECT_EQ(entries, r.entries);
    if (r.entries > 0) {
      EXPECT_TRUE(blockFirst);
    }
    EXPECT_EQ(RefusedFrameBlocks, refused + (r.entries == 0 ? 1u : 0u));
  }
}

TEST_F(UsersTest, AFrameAlreadyPlayedIsDroppedButCounted) {
  MultiplayerUser& u = UserTable[2];
  u.frameCount = 15;
  NetworkFrame = 20;
  const uint8_t packets[4] = {3, MPT_HORN, 1, 0};
  // This would be frame 16 while frame 20 is already playing. The call still succeeds and the
  // count moves on, so later frames keep their numbers, but nothing enters the ring.
  EXPECT_TRUE(StoreUserFrame(2, packets, sizeof packets));
  EXPECT_EQ(u.frameCount, 16);
  EXPECT_EQ(u.ring.used, 0);
}

TEST_F(UsersTest, TheRingKeepsItsFramesRoundTheEnd) {
  UserPacketRing ring;
  std::deque<std::vector<uint8_t>> expected;
  uint8_t out[256];
  // Thousands of frames of every length pass through 8192 bytes, in order.
  for (int k = 0; k < 3000; ++k) {
    // The lengths run from 0 to 199, so empty frames are covered too. Together they come to 298500
    // bytes, more than 36 times round the ring.
    std::vector<uint8_t> frame(static_cast<size_t>(k % 200));
    // Each byte depends on both its frame and its place, so a shifted or mixed-up copy shows.
    for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint8_t>(k + i);
    ASSERT_TRUE(ring.Put(frame.data(), static_cast<int>(frame.size())));
    expected.push_back(frame);
    // About twenty frames stay in the ring at a time, so reading and writing happen at different
    // places and both cross the end.
    while (expected.size() > 20) {
      const int n = ring.Take(out);
      ASSERT_EQ(std::vector<uint8_t>(out, out + n), expected.front()) << "frame " << k;
      expected.pop_front();
    }
  }
  // A full ring takes nothing more.
  UserPacketRing full;
  while (full.Put(out, 199)) {
  }
  // The loop ended because 199 bytes no longer fitted, so an entry of that length needs at most
  // 200 bytes of room.
  EXPECT_LT(full.Free(), 200);
  EXPECT_EQ(full.used + full.Free(), USER_RING_SIZE);
}

TEST_F(UsersTest, AUcidNamesAGuestButNeverTheHostOrNobody) {
  struct Row {
    int ucid;
    int guest;  // FindUserByUCID
    int any;    // FindAnyUserByUCID
  };
  // The results are places in UserTable, with -1 for no one. UCID 1 is the host, whom only
  // FindAnyUserByUCID returns; 0 marks an empty place and 77 belongs to nobody.
  const Row rows[] = {{2, 1, 1}, {3, 2, 2}, {1, -1, 0}, {0, -1, -1}, {77, -1, -1}};
  for (const Row& r : rows) {
    EXPECT_EQ(FindUserByUCID(r.ucid), r.guest) << r.ucid;
    EXPECT_EQ(FindAnyUserByUCID(r.ucid), r.any) << r.ucid;
  }
}

TEST_F(UsersTest, ARemovedUsersPlaceTakesTheLastAndTheCountStaysAboveNought) {
  UserTable[2].frameCount = 42;
  // The argument is a place, not a UCID. The user in place 2 moves down to 1 with all his state,
  // so a place kept from before a removal may now name someone else.
  RemoveConn(1);
  EXPECT_EQ(UserTableCount, 2);
  EXPECT_EQ(UserTable[1].ucid, 3);
  EXPECT_EQ(UserTable[1].frameCount, 42);
  EXPECT_EQ(UserTable[2].ucid, 0);
  // After a removal, sync replies are held off for at least SYNC_BLOCKED_FRAMES frames.
  EXPECT_GE(SyncRepliesBlockedUntil, static_cast<int32_t>(NetworkFrame) + SYNC_BLOCKED_FRAMES);
  RemoveConn(1);
  // Only the host is left by now, and removing place 0 leaves the count at 1.
  RemoveConn(0);
  EXPECT_EQ(UserTableCount, 1);
}

std::vector<std::string> shownLines;

// The host marks a leaver in the stream, and the mark plays some frames
// after the leaver was removed: that finds no one and says nothing. A
// mark for a UCID no user ever had is reported.
TEST_F(UsersTest, ALeaveMarkAfterTheRemovalIsQuietAndOneForNobodyIsReported) {
  shownLines.clear();
  // The sink's lambda captures nothing, so the lines are collected in a variable outside the test.
  MessageLineSink = [](const char* text) { shownLines.emplace_back(text); };
  // Byte 1 is the UCID of the leaver. The mark itself only sets his leaving flag; RemoveConn is
  // what takes him out of the table.
  uint8_t leave[4] = {MPT_LEAVE, 3, 0, 0};
  PlayLeave(0, leave, 4);
  EXPECT_EQ(UserTable[2].leaving, 1);
  RemoveConn(2);
  PlayLeave(0, leave, 4);
  EXPECT_EQ(std::count(shownLines.begin(), shownLines.end(), "Can't remove - Unknown!"), 0);
  leave[1] = 77;
  PlayLeave(0, leave, 4);
  EXPECT_EQ(std::count(shownLines.begin(), shownLines.end(), "Can't remove - Unknown!"), 1);
  MessageLineSink = nullptr;
}

TEST_F(UsersTest, ANewUserIsBoundedByTheTableAndByHisUcid) {
  // The UCID is in byte 1 and the two names start at bytes 4 and 36. The other bytes are zero,
  // which also ends the names.
  uint8_t packet[60] = {MPT_NEW_USER, 9};
  memcpy(packet + 4, "Newcomer", 8);
  memcpy(packet + 36, "newcomer", 8);
  PlayNewUser(0, packet, sizeof packet);
  EXPECT_EQ(UserTableCount, 4);
  EXPECT_EQ(UserTable[3].ucid, 9);
  // He starts one frame ahead of the network frame, at 6 here, so his first block is not taken for
  // one already played.
  EXPECT_EQ(UserTable[3].frameCount, static_cast<int32_t>(NetworkFrame) + 1);
  // Twice the same UCID, and a UCID of 0.
  PlayNewUser(0, packet, sizeof packet);
  packet[1] = 0;
  PlayNewUser(0, packet, sizeof packet);
  EXPECT_EQ(UserTableCount, 4);
  // The 25th user.
  StartMultiplayerSession(MAX_USERS, 0);
  // The places get the UCIDs 1 to 24, so 200 is not a repeat and only the full table can refuse
  // it.
  for (int i = 0; i < MAX_USERS; ++i) UserTable[i].ucid = static_cast<uint8_t>(i + 1);
  packet[1] = 200;
  PlayNewUser(0, packet, sizeof packet);
  EXPECT_EQ(UserTableCount, MAX_USERS);
}

// A reply that differs from the host's in the given category bytes.
std::vector<uint8_t> ReplyDiffering(const uint8_t host[24], std::initializer_list<int> categories) {
  std::vector<uint8_t> r(host, host + 24);
  // Byte 0 is not a category: category c is at byte 1 + c, and the MAIN word fills bytes 20 to 23.
  // The XOR with 0x55 changes the byte whatever its value was.
  for (int c : categories) r[1 + c] ^= 0x55;
  return r;
}

TEST_F(UsersTest, SyncRepliesAreJudgedByWhatDiffers) {
  enum { COUNT = 0, RES = 14, R2 = 16 };
  struct Row {
    const char* what;
    std::initializer_list<int> categories;
    bool changeMain;
    bool neverInSync;
    const char* names;
    bool removed;
  };
  // MAIN is named only when no category differs, though it changes along with them. A difference
  // in RES is forgiven for a user never in sync, even with R2 beside it; once he has been in sync,
  // the same difference removes him.
  const Row rows[] = {
      {"nothing", {}, false, false, "", false},
      {"R2 alone", {R2}, true, false, " R2", true},
      {"COUNT", {COUNT}, true, false, " COUNT", true},
      {"MAIN alone", {}, true, false, " MAIN", true},
      {"RES of a user never in sync: resynchronised", {RES}, true, true, " RES", false},
      {"RES and R2 of a user never in sync: resynchronised", {RES, R2}, true, true, " RES R2", false},
      {"RES of a user who was in sync", {RES}, true, false, " RES", true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    ComputeGameStateCheck(0x12345678, HostSyncReply);
    HostSyncReplyValid = 1;
    // This and the next line clear what an earlier row may have set, so each reply is judged
    // afresh.
    SyncRepliesBlockedUntil = 0;
    WorldStateRequested = 0;
    std::vector<uint8_t> reply = ReplyDiffering(HostSyncReply, r.categories);
    if (r.changeMain) reply[20] ^= 1;
    char names[128];
    bool hard = false, results = false;
    CompareSyncReplies(HostSyncReply, reply.data(), names, sizeof names, hard, results);
    EXPECT_STREQ(names, r.names);
    MultiplayerUser& u = UserTable[1];
    u.remove = 0;
    u.syncAwaited = 1;
    u.inSync = r.neverInSync ? 0 : 1;
    u.resyncCount = 0;
    PlaySyncReply(1, reply.data(), 24);
    // Removal is only marked here: the user keeps his place, and the next row can use him again.
    EXPECT_EQ(u.remove != 0, r.removed);
    EXPECT_EQ(u.syncAwaited, 0);
  }
}

TEST_F(UsersTest, AUserNeverInSyncIsResynchronisedFiveTimesAtMost) {
  ComputeGameStateCheck(7, HostSyncReply);
  HostSyncReplyValid = 1;
  std::vector<uint8_t> reply = ReplyDiffering(HostSyncReply, {14});
  MultiplayerUser& u = UserTable[2];
  // Replies 0 to 4 each bring a resynchronisation and raise resyncCount to 5. The sixth marks him
  // for removal and leaves the count as it is.
  for (int k = 0; k < 6; ++k) {
    // Judging a reply clears this flag, so it has to be set again for each one.
    u.syncAwaited = 1;
    SyncRepliesBlockedUntil = 0;
    PlaySyncReply(2, reply.data(), 24);
    EXPECT_EQ(u.remove != 0, k == 5) << "reply " << k;
  }
  EXPECT_EQ(u.resyncCount, 5);
}

TEST_F(UsersTest, TheCheckWordsMoveWithWhatTheyCover) {
  uint8_t before[24], after[24];
  ComputeGameStateCheck(99, before);
  UserTable[2].ready = 1;
  ComputeGameStateCheck(99, after);
  // READY (byte 5) and MAIN (20..23) change; nothing else.
  for (int i = 0; i < 20; ++i) EXPECT_EQ(before[i] != after[i], i == 5) << "byte " << i;
  EXPECT_NE(memcmp(before + 20, after + 20, 4), 0);
  // The state is now the same for both and only the random word differs, 98 against 99, so bytes 1
  // to 19 must agree.
  ComputeGameStateCheck(98, before);
  EXPECT_EQ(memcmp(before + 1, after + 1, 19), 0) << "the random word enters MAIN alone";
}

TEST_F(UsersTest, FiveClockSamplesLoseTheirLargest) {
  struct Row {
    int samples[5];
    int average;
  };
  // One largest sample is dropped and the other four are averaged: 10 + 20 + 30 + 40 is 100, which
  // gives 25. In the last row a single late sample of 100 has no effect.
  const Row rows[] = {
      {{10, 20, 30, 40, 50}, 25},
      {{50, 10, 50, 20, 30}, 27},  // the first of the two largest goes; 27.5 rounds down
      {{0, 0, 0, 0, 0}, 0},
      {{7, 7, 7, 7, 100}, 7},
  };
  for (const Row& r : rows) EXPECT_EQ(ClockSampleAverage(r.samples), r.average);
}

TEST_F(UsersTest, AVoteNeedsMoreThanHalfTheUsersRoundedDown) {
  // By these rows the number is half the users, rounded up: 3 of 5, and 12 of 24, where exactly
  // half is enough.
  const int rows[][2] = {{1, 1}, {2, 1}, {3, 2}, {5, 3}, {24, 12}};
  for (const auto& r : rows) EXPECT_EQ(VotesNeeded(r[0]), r[1]) << r[0] << " users";
}

TEST_F(UsersTest, RelaysCarryNoRelayAndNoHostPacketOfAGuest) {
  struct Row {
    const char* what;
    std::vector<uint8_t> payload;
  };
  // A relay is its type, the UCID it claims to speak for and a whole payload. Each of these comes
  // from the user in place 1 and speaks for UCID 3.
  const Row rows[] = {
      {"a relay naming another source inside a relay", {PAYLOAD_RELAY, 3, PAYLOAD_RELAY, 2, 0, 0, 0, 0, 0}},
      {"position packets inside a relay", {PAYLOAD_RELAY, 3, PAYLOAD_POSITIONS, 0}},
      {"a bye for another guest", {PAYLOAD_RELAY, 3, PAYLOAD_CONTROL, MPT_BYE, 3, 0, 0}},
      {"a clock start", {PAYLOAD_RELAY, 3, PAYLOAD_CONTROL, MPT_CLOCK, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"a system message", {PAYLOAD_RELAY, 3, PAYLOAD_CONTROL, MPT_SYSTEM_MESSAGE}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    const uint32_t refused = RefusedFrameBlocks;
    ReceiveRelay(1, static_cast<int>(r.payload.size()), r.payload.data());
    EXPECT_EQ(RefusedFrameBlocks, refused + 1);
  }
  // On a guest, a relay claiming to come from the host is no user's.
  MultiplayerHost = 0;
  const std::vector<uint8_t> fromHost = BlockPayload(6);
  std::vector<uint8_t> relay = {PAYLOAD_RELAY, 1};
  relay.insert(relay.end(), fromHost.begin(), fromHost.end());
  const int32_t before = UserTable[0].frameCount;
  ReceiveRelay(0, static_cast<int>(relay.size()), relay.data());
  EXPECT_EQ(UserTable[0].frameCount, before);
}

}  // namespace
}  // namespace qov::testing
