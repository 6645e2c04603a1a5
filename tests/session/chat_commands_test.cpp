// The chat line: the commands' answers and refusals, the split of long
// lines into chat packets, the masking of secrets in what is logged and
// forwarded, and the limited rights of lines from outside.
#include "session/chat_commands.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/debug_log.h"
#include "net/game_packets.h"
#include "net/master_link.h"
#include "net/net_services.h"
#include "platform/files.h"
#include "session/game_session.h"
#include "session/screen_links.h"
#include "tests/session/session_fixture.h"
#include "tests/support/net_watch.h"
#include "ui/chat_line.h"
#include "ui/message_lines.h"

namespace qov::testing {
namespace {

class ChatCommandsTest : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    SetChatLineHandler(HandleChatLine);
    LogMessages = 0;
    ControlType = 0;
    SteerKb = 1;
  }

  // The last line shown (hidden lines left out), "" for none.
  static std::string Shown() {
    for (int i = MessageLines.count - 1; i >= 0; --i) {
      if (!MessageLines.lines[i].hidden) return MessageLines.lines[i].text;
    }
    return "";
  }
  // The hidden (logged and forwarded) lines, one a line.
  static std::string Hidden() {
    std::string all;
    for (int i = 0; i < MessageLines.count; ++i) {
      if (MessageLines.lines[i].hidden) all += std::string(MessageLines.lines[i].text) + "\n";
    }
    return all;
  }
  static std::string Log() {
    std::ifstream in(DebugLogName());
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

TEST_F(ChatCommandsTest, CommandsAnswerAsTheirTableSays) {
  struct Row {
    const char* line;
    const char* shown;
  } rows[] = {
      {"/speedreduce 3", "speedreduce=1.00"},
      {"/speedreduce -2", "speedreduce=0.00"},
      {"/reducehalf 5", "reducehalf=10.00"},
      {"/reducehalf=250", "reducehalf=200.00"},
      {"/setup", "This command needs a parameter"},
      {"/loadkb", "This command needs a parameter"},
      {"/setup ABCDEFGHIJKLMNOP", "Name is too long"},
      {"/setup ..\\x", "Parameter is not valid"},
      {"/setup nosuchsetup", "Setup was not found"},
      {"/colour nosuchcolour", "Colour was not found"},
      {"/loadkb ..\\x", "Parameter is not valid"},
      {"/savekb ../x", "Parameter is not valid"},
      {"/player a/b", "Parameter is not valid"},
      {"/player nobody", "Player not found"},
      {"/spr myreplay", "Command is for entry screen only"},
      {"/car", "This command needs a parameter"},
      {"/car QQQ", "Unknown car parameter"},
      {"/mso hello", "Karvo is not open"},
      {"/sp", "Command is for entry screen only"},
      {"/mp 10.0.0.1 63392", "Command is for entry screen only"},
      {"/ready", "Command is for setup screen"},
  };
  for (const Row& r : rows) {
    ResetMessageLines();
    ProcessChatLine(r.line);
    EXPECT_EQ(Shown(), r.shown) << r.line;
  }
  // The stored values of the two steering commands.
  ProcessChatLine("/speedreduce 3");
  EXPECT_EQ(SpeedSteerReductionKb, 1.0f);
  ProcessChatLine("/reducehalf 5");
  EXPECT_EQ(HalfReduceSpeedKb, 10.0f);
}

// "/spectate" sends this computer's own players to the stands; with a
// user name it is the host's command for that user's player.
std::string hostLine;
int KeepHostLine(const char* line, int, char*, size_t) {
  hostLine = line;
  return 1;
}

TEST_F(ChatCommandsTest, SpectateWithAUserNameIsTheHostsCommand) {
  const HostCommandInterpreter saved = HostCommandHandler;
  HostCommandHandler = KeepHostLine;
  hostLine.clear();
  ResetMessageLines();
  ProcessChatLine("/spectate");
  EXPECT_EQ(Shown(), "Driver is not in race");
  EXPECT_EQ(hostLine, "");
  ProcessChatLine("/spectate Bob");
  EXPECT_EQ(hostLine, "/spectate Bob");
  HostCommandHandler = saved;
}

// A guest's leave says goodbye to the host; his race goes on until the
// host lets him go. Anywhere else it is refused.
TEST_F(ChatCommandsTest, AGuestsLeaveSendsTheLeavePacket) {
  ProcessChatLine("/leave");
  EXPECT_EQ(Shown(), "Command is for multiplayer guests");
  testing::PlayAsGuest(true);
  NetworkGame = 1;
  toHost.clear();
  ProcessChatLine("/leave");
  NetworkGame = 0;
  testing::PlayAsGuest(false);
  ASSERT_FALSE(toHost.empty());
  EXPECT_EQ(toHost.back(), (std::vector<uint8_t>{MPT_BYE, 0, 0, 0}));
  EXPECT_EQ(RaceKind, RACE_KIND_RACE);
}

std::string playedReplay;
bool EntryIsFree() { return true; }
void PlayReplay(const char* name, int mode) { playedReplay = std::string(name) + (mode ? ".mpr" : ".spr"); }

TEST_F(ChatCommandsTest, ReplayNamesStayInTheReplayFolders) {
  ScreensAbove.entryMenuIsFree = EntryIsFree;
  ScreensAbove.entryMenuPlayReplay = PlayReplay;
  const struct {
    const char* line;
    const char* played;  // "" none
    const char* shown;
  } rows[] = {
      {"/spr myreplay", "myreplay.spr", ""},
      {"/mpr race 2", "race 2.mpr", ""},
      {"/spr ..\\..\\x", "", "Parameter is not valid"},
      {"/mpr c:x", "", "Parameter is not valid"},
      {"/spr a/b", "", "Parameter is not valid"},
      {"/mpr", "", "This command needs a parameter"},
  };
  for (const auto& r : rows) {
    playedReplay.clear();
    ResetMessageLines();
    ProcessChatLine(r.line);
    EXPECT_EQ(playedReplay, r.played) << r.line;
    EXPECT_EQ(Shown(), r.shown) << r.line;
  }
  ScreensAbove.entryMenuIsFree = nullptr;
  ScreensAbove.entryMenuPlayReplay = nullptr;
}

TEST_F(ChatCommandsTest, ATooLongSetupNameTouchesNoFile) {
  // The length is refused before any file is looked for, and the chosen
  // set-up stays.
  char before[sizeof SetupName];
  memcpy(before, SetupName, sizeof before);
  ProcessChatLine("/setup ABCDEFGHIJKLMNOP");
  EXPECT_EQ(Shown(), "Name is too long");
  EXPECT_EQ(memcmp(before, SetupName, sizeof before), 0);
}

TEST_F(ChatCommandsTest, ChatLinesSplitAt63Characters) {
  struct Row {
    size_t length;
    int packets;
    size_t secondLength;
  } rows[] = {{1, 1, 0}, {63, 1, 0}, {64, 2, 1}, {126, 2, 63}, {127, 2, 63}, {200, 2, 63}};
  for (const Row& r : rows) {
    std::string line;
    for (size_t i = 0; i < r.length; ++i) line += static_cast<char>('a' + i % 26);
    char parts[2][CHAT_PART_SIZE];
    memset(parts, 'x', sizeof parts);
    ASSERT_EQ(SplitChatLine(line.c_str(), parts), r.packets) << r.length;
    EXPECT_EQ(std::string(parts[0]), line.substr(0, 63)) << r.length;
    if (r.packets == 2) {
      // The second packet's text ends inside its field.
      EXPECT_EQ(strlen(parts[1]), r.secondLength) << r.length;
      EXPECT_EQ(std::string(parts[1]), line.substr(63, r.secondLength)) << r.length;
    }
  }
}

TEST_F(ChatCommandsTest, SecretsAreMaskedWhereverTheLineGoes) {
  struct Row {
    const char* line;
    const char* masked;
  } rows[] = {
      {"/pass=secret", "/pass=..."},
      {"/pass secret", "/pass ..."},
      {"/admin=abc /laps=3", "/admin=... /laps=3"},
      {"/PASS=x", "/PASS=..."},
      {"/pass=", "/pass="},
      {"/passing=x", "/passing=x"},
      {"/laps=3", "/laps=3"},
  };
  for (const Row& r : rows) {
    char out[128];
    MaskSecretArguments(r.line, out, sizeof out);
    EXPECT_STREQ(out, r.masked) << r.line;
  }
  // The command reaches the log and the hidden (forwarded) line masked.
  ClearDebugLog();
  ResetMessageLines();
  ProcessChatLine("/pass=secret");
  EXPECT_NE(Hidden().find("/pass=..."), std::string::npos) << Hidden();
  EXPECT_EQ(Hidden().find("secret"), std::string::npos) << Hidden();
  const std::string log = Log();
  EXPECT_NE(log.find("/pass=..."), std::string::npos) << log;
  EXPECT_EQ(log.find("secret"), std::string::npos) << log;
  // With every message logged, and with the line going out as chat (no
  // host takes it here), the password shows nowhere.
  LogMessages = 1;
  ClearDebugLog();
  ResetMessageLines();
  ProcessChatLine("/pass=secret");
  EXPECT_EQ(Log().find("secret"), std::string::npos) << Log();
  for (int i = 0; i < MessageLines.count; ++i) {
    EXPECT_EQ(std::string(MessageLines.lines[i].text).find("secret"), std::string::npos) << MessageLines.lines[i].text;
  }
}

TEST_F(ChatCommandsTest, LinesFromOutsideWriteNoFiles) {
  for (int source : {CHAT_FROM_OUTSIDE, CHAT_FROM_MASTER}) {
    ResetMessageLines();
    ProcessChatLine("/savekb mine", source, 1);
    EXPECT_EQ(Shown(), "Not allowed from this link") << source;
    EXPECT_FALSE(PathExists("data\\misc\\mine.kbs"));
  }
}

// The master's 68-byte text with id -1 asks the host to run a command: it
// runs as a line from the master, never with the host's own rights.
std::string masterLine;
int masterSource = -1, masterAuthenticated = -1;
void KeepMasterLine(const char* line, int source, int authenticated) {
  masterLine = line;
  masterSource = source;
  masterAuthenticated = authenticated;
}

TEST_F(ChatCommandsTest, ACommandFromTheMasterHasNoHostRights) {
  InstallSessionNetLinks();
  SetChatLineHandler(KeepMasterLine);
  uint8_t packet[68] = {0xFF, 0xFF, 0xFF, 0xFF};
  memcpy(packet + 4, "/maxguests 3", 12);
  HandleMasterPacket(0, 68, packet);
  SetChatLineHandler(HandleChatLine);
  EXPECT_EQ(masterLine, "/maxguests 3");
  EXPECT_EQ(masterSource, CHAT_FROM_MASTER);
  EXPECT_EQ(masterAuthenticated, 0);
}

TEST_F(ChatCommandsTest, KeyboardSteeringSetsAreKeptAndReadByName) {
  ResetMessageLines();
  SpeedSteerReductionKb = 0.25f;
  ProcessChatLine("/savekb mine");
  EXPECT_TRUE(PathExists("data\\misc\\mine.kbs"));
  SpeedSteerReductionKb = 0.75f;
  ProcessChatLine("/loadkb mine");
  EXPECT_FLOAT_EQ(SpeedSteerReductionKb, 0.25f);
  ProcessChatLine("/loadkb nosuchset");
  EXPECT_EQ(Shown(), "Could not load file");
  EXPECT_FLOAT_EQ(SpeedSteerReductionKb, 0.25f);
}

TEST_F(ChatCommandsTest, AnEmptyLineSendsNothing) {
  ResetMessageLines();
  ProcessChatLine("");
  EXPECT_EQ(MessageLines.count, 0);
}

TEST_F(ChatCommandsTest, LocalNetworkAddresses) {
  struct Row {
    const char* address;
    bool local;
  } rows[] = {
      {"127.0.0.1", true},     {"10.1.2.3", true},       {"172.16.0.1", true},  {"172.31.255.255", true},
      {"172.15.0.1", false},   {"172.32.0.1", false},    {"192.168.1.1", true}, {"192.169.1.1", false},
      {"8.8.8.8", false},      {"127.0.0.2", false},     {"10.1.2", false},     {"10.1.2.256", false},
      {"10.1.2.3.4", false},   {"10.01.2.3x", false},    {"", false},
  };
  for (const Row& r : rows) EXPECT_EQ(IsLocalNetworkAddress(r.address), r.local) << r.address;
}

}  // namespace
}  // namespace qov::testing
