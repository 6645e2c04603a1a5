// The host's text commands: what each queues or sets, who may run it, and
// what refuses it, read from the frame's outgoing packet block.
#include "session/host_commands.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/game_mode.h"
#include "core/start_options.h"
#include "platform/files.h"
#include "net/ban_list.h"
#include "net/frame_stream.h"
#include "net/game_packets.h"
#include "net/host_console.h"
#include "net/master_link.h"
#include "net/net_services.h"
#include "screens/entry_menu.h"
#include "session/player_info.h"
#include "session/race.h"
#include "tests/net/fake_master.h"
#include "tests/support/temp_dir.h"

namespace qov {
namespace {

// Each test runs against the program's global state, so what one test changes is set again here or
// put back by the test itself. The second argument of HostCommand is the sender's index in
// UserTable: 0 is the host, 1 the user "guest". The cases fix the meaning of the result: 1 is
// taken, 2 is refused with the reason in HostCommandError, and 0 is neither, as for "/me waves".
class HostCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SessionState = SESSION_NONE;
    OutgoingBlock.Clear();
    UserTableCount = 2;
    UserTable[0] = MultiplayerUser();
    UserTable[1] = MultiplayerUser();
    UserTable[0].ucid = 1;
    UserTable[1].ucid = 2;
    // The commands that name a user, such as "/spectate guest" and "/ban guest 2", find him by
    // this user name.
    snprintf(UserTable[1].userName, sizeof UserTable[1].userName, "guest");
    MpFlags = 0;
    MaxGuests = 8;
    HostEndRequest = HOST_END_NONE;
    Bans.Clear();
  }
  void TearDown() override {
    OutgoingBlock.Clear();
    UserTableCount = 1;
    MultiplayerGameOn = 0;
    Bans.Clear();
  }
  // The packets queued since the set-up.
  static std::vector<std::vector<uint8_t>> Queued() {
    std::vector<std::vector<uint8_t>> out;
    const uint8_t* p = OutgoingBlock.Packets();
    // The block is a run of packets, each behind a length byte that does not count itself. With 4,
    // MPT_LAPS, 0, 5, 0 the first pass reads n = 4, copies bytes 1 to 4 and moves on to 5. The
    // packets returned therefore begin with their type.
    for (int at = 0; at < OutgoingBlock.PacketBytes();) {
      const int n = p[at];
      out.emplace_back(p + at + 1, p + at + 1 + n);
      at += 1 + n;
    }
    return out;
  }
};

TEST_F(HostCommandsTest, LapsAndHoursBecomeTheRaceLengthCode) {
  struct Case {
    const char* line;
    int code;  // -1: refused
  };
  // Up to 100 the code is the lap count itself. Above that it rises by one for each ten laps, so
  // 150 gives 100 + 50 / 10 = 105 and 1000 gives 190. Hours follow on from 190, so 48 hours give
  // 238, which still fits the packet's single byte. An equals sign separates the parameter as a
  // space does.
  const Case cases[] = {
      {"/laps 5", 5},    {"/laps 100", 100}, {"/laps 110", 101}, {"/laps 150", 105},
      {"/laps 1000", 190}, {"/laps 1001", -1}, {"/laps -1", -1},   {"/hours 1", 191},
      {"/hours 48", 238}, {"/hours 0", -1},   {"/hours 49", -1},   {"/laps=20", 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    OutgoingBlock.Clear();
    const int r = HostCommand(c.line, 0);
    const auto q = Queued();
    if (c.code < 0) {
      EXPECT_EQ(r, 2);
      EXPECT_STREQ(HostCommandError, "Parameter is not valid");
      EXPECT_TRUE(q.empty());
      continue;
    }
    EXPECT_EQ(r, 1);
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0], (std::vector<uint8_t>{MPT_LAPS, 0, static_cast<uint8_t>(c.code), 0}));
  }
  // In a race the set-up commands are taken and do nothing.
  SessionState = SESSION_RACE;
  // The last case queued a packet of its own, which would hide whether the command in the race
  // queued one.
  OutgoingBlock.Clear();
  EXPECT_EQ(HostCommand("/laps 5", 0), 1);
  EXPECT_TRUE(Queued().empty());
}

TEST_F(HostCommandsTest, CountsAreHeldToTheirRanges) {
  struct Case {
    const char* line;
    int* setting;
    int expected;
  };
  // A number out of range is moved to the nearest limit and the command still succeeds; only a
  // missing parameter or one that is no number is refused. MaxGuests holds one more than the
  // number typed, so 7 is stored as 8 and 0 as 1, and 30 stops at 24.
  const Case cases[] = {
      {"/maxguests 0", &MaxGuests, 1},  {"/maxguests 30", &MaxGuests, 24}, {"/maxguests 7", &MaxGuests, 8},
      {"/carsmax 0", &CarsInRace, 1},   {"/carsmax 30", &CarsInRace, 24},  {"/carshost 5", &CarsPerHost, 3},
      {"/carsguest -2", &CarsPerGuest, 0}, {"/pps 1", &PacksPerSec, 3},    {"/pps 9", &PacksPerSec, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(HostCommand(c.line, 0), 1);
    EXPECT_EQ(*c.setting, c.expected);
  }
  EXPECT_EQ(HostCommand("/maxguests", 0), 2);
  EXPECT_STREQ(HostCommandError, "This command needs a parameter");
  EXPECT_EQ(HostCommand("/maxguests many", 0), 2);
  EXPECT_STREQ(HostCommandError, "Parameter is not valid");
}

// The commands that name a user act on the player he drives himself, ahead
// of the AI driver he added before it; a user who drives none has his AI
// driver named.
TEST_F(HostCommandsTest, AUsersCommandsReachTheCarHeDrives) {
  MultiplayerGameOn = 1;
  auto race = std::make_unique<Race>();
  CurrentRace = race.get();
  const struct {
    // The AI driver comes first on purpose: a search that stopped at the user's first player would
    // answer with id 5 instead of 6.
    int kind, id;
  } players[] = {{PLAYER_REMOTE_AI, 5}, {PLAYER_REMOTE, 6}};
  for (const auto& p : players) {
    RacePlayer& player = race->players[race->playerCount++];
    // The connection is the user's index in UserTable, which ties both players to "guest".
    player.info.connection = 1;
    player.info.kind = static_cast<uint8_t>(p.kind);
    player.info.playerId = static_cast<uint8_t>(p.id);
  }
  EXPECT_EQ(HostCommand("/spectate guest", 0), 1);
  EXPECT_EQ(HostCommand("/p_dt guest", 0), 1);
  EXPECT_EQ(Queued(), (std::vector<std::vector<uint8_t>>{{17, 9, 6, 1}, {66, 6, 1, 0}}));
  OutgoingBlock.Clear();
  // Shortening the count hides the remote player in slot 1 and leaves the AI driver as the only
  // one the user has.
  race->playerCount = 1;
  EXPECT_EQ(HostCommand("/spectate guest", 0), 1);
  EXPECT_EQ(Queued(), (std::vector<std::vector<uint8_t>>{{17, 9, 5, 1}}));
  // The race is freed when the test returns, so the global pointer must not outlive it.
  CurrentRace = nullptr;
}

TEST_F(HostCommandsTest, RightsPerLevel) {
  struct Case {
    const char* line;
    bool admin, select;
    int result;
    const char* error;
  };
  // The sender is always user 1. The select flag opens "/laps" to him but not "/maxguests", and
  // "/exit" is unknown even to a guest with admin rights. The rows that expect an empty error
  // follow refused ones, so they also show that each call clears the text left by the last.
  const Case cases[] = {
      {"/help", false, false, 2, "You do not have admin rights"},
      {"/help", true, false, 1, ""},
      {"/laps 3", false, false, 2, "You do not have admin rights"},
      {"/laps 3", false, true, 1, ""},
      {"/maxguests 3", false, true, 2, "You do not have admin rights"},
      {"/exit", true, false, 2, "Unknown command"},
      {"/me waves", false, false, 0, ""},
      {"/nonsense", true, false, 2, "Unknown command"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.line << " admin " << c.admin << " select " << c.select);
    UserTable[1].admin = c.admin;
    // 2 is the bit of MpFlags that "/select yes" sets.
    MpFlags = c.select ? 2 : 0;
    EXPECT_EQ(HostCommand(c.line, 1), c.result);
    EXPECT_STREQ(HostCommandError, c.error);
  }
  EXPECT_EQ(HostEndRequest, HOST_END_NONE) << "a guest admin's exit ended the host";
  // The console's users by user name, and back.
  EXPECT_EQ(HostCommand("/names", 0), 1);
  EXPECT_EQ(HostConsole.names, 1);
  EXPECT_EQ(HostCommand("/names", 0), 1);
  EXPECT_EQ(HostConsole.names, 0);
  // The same word that was unknown from a guest admin is obeyed when the host sends it.
  EXPECT_EQ(HostCommand("/exit", 0), 1);
  EXPECT_EQ(HostEndRequest, HOST_END);
}

TEST_F(HostCommandsTest, BanTakesTheNameBeforeTheDays) {
  MultiplayerGameOn = 1;
  // The last word is the number of days and all before it is the name, spaces included. Bans are
  // stored in hours, so 3 days become 72.
  EXPECT_EQ(HostCommand("/ban Some Name 3", 0), 1);
  ASSERT_EQ(Bans.nameCount, 1);
  EXPECT_STREQ(Bans.names[0].name, "Some Name");
  EXPECT_EQ(Bans.names[0].hours, 72u);
  struct Case {
    const char* line;
    const char* error;
  };
  // "Name" is no number and "123456" is not accepted as a count of days, so both lines count as
  // lacking the second parameter. In the last line the days are good and the name is what fails.
  for (const Case c : {Case{"/ban Some Name", "This command needs 2 parameters"},
                       Case{"/ban Some Name 123456", "This command needs 2 parameters"},
                       Case{"/ban ab 3", "User name is not valid"}}) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(HostCommand(c.line, 0), 2);
    EXPECT_STREQ(HostCommandError, c.error);
  }
  EXPECT_EQ(Bans.nameCount, 1);
}

TEST_F(HostCommandsTest, LayoutNamesThatWouldLeaveTheLayoutFolderAreRefused) {
  for (const char* line : {"/autox ../../cfg", "/autox a/b", "/autox a*", "/autox a b"}) {
    SCOPED_TRACE(line);
    EXPECT_EQ(HostCommand(line, 0), 2);
    EXPECT_STREQ(HostCommandError, "Could not open layout");
  }
  // "ab" is made of permitted characters, yet it names no track and gets the same error as the
  // others.
  for (const char* line : {"/axlist ../x", "/axlist *?", "/axlist ab"}) {
    SCOPED_TRACE(line);
    EXPECT_EQ(HostCommand(line, 0), 2);
    EXPECT_STREQ(HostCommandError, "Unknown track parameter");
  }
  EXPECT_TRUE(IsSafeNameParameter("DQ1_my-layout"));
  EXPECT_FALSE(IsSafeNameParameter(""));
}

TEST_F(HostCommandsTest, FlagsAndWordsAndTheRaceControlText) {
  EXPECT_EQ(HostCommand("/select yes", 0), 1);
  EXPECT_EQ(MpFlags, 2);
  // With select already on, this makes the flags 2 + 64 = 66; turning select off must then clear
  // its own bit only and leave 64.
  EXPECT_EQ(HostCommand("/mustpit yes", 0), 1);
  EXPECT_EQ(HostCommand("/select no", 0), 1);
  EXPECT_EQ(MpFlags, 64);
  EXPECT_EQ(HostCommand("/vote maybe", 0), 2);
  EXPECT_EQ(MpFlags, 64);
  EXPECT_EQ(HostCommand("/start reverse", 0), 1);
  EXPECT_EQ(RaceStart, 2);
  EXPECT_EQ(HostCommand("/autokick spectate", 0), 1);
  EXPECT_EQ(AutoKick, 3);
  // The text field of the packet is 64 bytes, 68 less the 4 of the head, so 64 characters would
  // leave no room for the closing zero.
  EXPECT_EQ(HostCommand(("/rcm " + std::string(64, 'x')).c_str(), 0), 2);
  EXPECT_EQ(HostCommand("/rcm Yellow flag", 0), 1);
  OutgoingBlock.Clear();
  // The command carries no text: it sends what the last accepted "/rcm" stored.
  EXPECT_EQ(HostCommand("/rcm_all", 0), 1);
  const auto q = Queued();
  ASSERT_EQ(q.size(), 1u);
  EXPECT_EQ(q[0].size(), 68u);
  EXPECT_EQ(q[0][0], MPT_RACE_CONTROL_MESSAGE);
  EXPECT_STREQ(reinterpret_cast<const char*>(q[0].data() + 4), "Yellow flag");
  EXPECT_EQ(HostCommand("/pass 0123456789abcdef", 0), 2);
  EXPECT_EQ(HostCommand("/pass newpass", 0), 1);
  EXPECT_STREQ(GamePass, "newpass");
  // Unlike "/maxguests", this command accepts a missing parameter, and takes it as clearing the
  // password.
  EXPECT_EQ(HostCommand("/pass", 0), 1);
  EXPECT_STREQ(GamePass, "");
}

// The statistics commands go to the master for a sender with a master id,
// once the master has accepted the host; "pass" tells it the new flag and
// a ban names the banned user.
TEST_F(HostCommandsTest, StatisticsQueriesPasswordsAndBansReachTheMaster) {
  using testing::Bytes;
  UserTable[1].masterId = 0x4242;
  MultiplayerGameOn = 1;
  EXPECT_EQ(HostCommand("/m best lap", 1), 1) << "no master: done silently";
  // The parameter is checked even while there is no master, so this is refused where a complete
  // query passes silently.
  EXPECT_EQ(HostCommand("/w", 1), 2);
  EXPECT_STREQ(HostCommandError, "This command needs a parameter");

  testing::FakeMaster master;
  ASSERT_TRUE(master.Listen());
  ASSERT_TRUE(testing::HostAndRegister(master));
  // Builds an expected packet: the head, then the text in a field filled up with zeros. The text
  // must be no longer than the field, or the copy would run past the end.
  auto text = [](Bytes head, const char* t, size_t field) {
    const size_t at = head.size();
    head.resize(at + field, 0);
    memcpy(head.data() + at, t, strlen(t));
    return head;
  };
  EXPECT_EQ(HostCommand("/m best lap", 1), 1);
  // The master id goes out low byte first, so 0x4242 becomes 0x42, 0x42, 0, 0. "/m" sends only its
  // text, while "/find" keeps its own word in front.
  EXPECT_EQ(master.ReadTagged("UMP"), text({'U', 'M', 'P', 0, 0x42, 0x42, 0, 0}, "best lap", 64));
  EXPECT_EQ(HostCommand("/find Ana", 1), 1);
  EXPECT_EQ(master.ReadTagged("UMP"), text({'U', 'M', 'P', 0, 0x42, 0x42, 0, 0}, "find Ana", 64));
  // No track of the table is set and he has no car: 255 for both.
  EXPECT_EQ(HostCommand("/w fastest", 1), 1);
  EXPECT_EQ(master.ReadTagged("LSP"), text({'L', 'S', 'P', 0, 20, 0x42, 0x42, 0, 0, 255, 0, 0, 255}, "fastest", 64));
  // DQ is the first track; configuration 2 reversed; JN7 the fourth car.
  EXPECT_EQ(HostCommand("/ws DQ2R JN7 top ten", 1), 1);
  // The indexes count from zero: after the id come track 0, configuration 1, reversed 1 and car 3.
  EXPECT_EQ(master.ReadTagged("LSP"), text({'L', 'S', 'P', 0, 20, 0x42, 0x42, 0, 0, 0, 1, 1, 3}, "top ten", 64));
  struct Case {
    const char* line;
    const char* error;
  };
  for (const Case c : {Case{"/ws XX1 JN7 hi", "Unknown track parameter"}, Case{"/ws DQ1 ZZZ hi", "Unknown car parameter"},
                       Case{"/ws DQ1 JN7", "Not enough parameters"}}) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(HostCommand(c.line, 1), 2);
    EXPECT_STREQ(HostCommandError, c.error);
  }
  EXPECT_EQ(HostCommand("/m from nobody", 0), 1) << "the host has no master id here";

  EXPECT_EQ(HostCommand("/pass letmein", 0), 1);
  // The flag byte is 9 with a password and 8 without, so the lowest bit tells the two apart.
  EXPECT_EQ(master.ReadTagged("HUF"), (Bytes{'H', 'U', 'F', 0, 9, 0, 0, 0}));
  EXPECT_EQ(HostCommand("/pass", 0), 1);
  EXPECT_EQ(master.ReadTagged("HUF"), (Bytes{'H', 'U', 'F', 0, 8, 0, 0, 0}));
  EXPECT_EQ(HostCommand("/ban guest 2", 0), 1);
  EXPECT_EQ(master.ReadTagged("LSP"), (Bytes{'L', 'S', 'P', 0, 3, 0x42, 0x42, 0, 0}));

  testing::ForgetMaster();
  UserTable[1].masterId = 0;
}

// The status file tells outside tools the password and the free places:
// the commands that change them write it again at once.
TEST_F(HostCommandsTest, PasswordAndMaxGuestsReachTheStatusFileAtOnce) {
  char savedPort[sizeof GamePort], savedPass[sizeof GamePass];
  snprintf(savedPort, sizeof savedPort, "%s", GamePort);
  snprintf(savedPass, sizeof savedPass, "%s", GamePass);
  // The port is part of the status file's name, so a port of its own gives this test its own file.
  snprintf(GamePort, sizeof GamePort, "63413");
  void (*savedProvider)(HostStatus*) = HostStatusProvider;
  HostStatusProvider = [](HostStatus* s) {
    s->isHost = true;
    s->multiplayerOn = true;
  };
  MultiplayerGameOn = 1;
  // The line is searched for with its line breaks on both sides, so "\npass=\n" matches only an
  // empty password and not "pass=letmein".
  auto has = [](const char* line) {
    return testing::ReadFileText("host63413.txt").find(line) != std::string::npos;
  };
  EXPECT_EQ(HostCommand("/pass letmein", 0), 1);
  EXPECT_TRUE(has("\npass=letmein\n"));
  EXPECT_EQ(HostCommand("/maxguests 5", 0), 1);
  // The file shows the number as typed, not the larger one kept in MaxGuests.
  EXPECT_TRUE(has("\nmaxguests=5\n"));
  EXPECT_EQ(HostCommand("/pass", 0), 1);
  EXPECT_TRUE(has("\npass=\n"));
  RemoveFile("host63413.txt");
  // The fixture does not restore the provider, the port or the password, so the test has to put
  // them back.
  HostStatusProvider = savedProvider;
  snprintf(GamePort, sizeof GamePort, "%s", savedPort);
  snprintf(GamePass, sizeof GamePass, "%s", savedPass);
}

}  // namespace
}  // namespace qov
