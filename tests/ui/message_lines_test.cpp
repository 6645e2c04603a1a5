#include "ui/message_lines.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/debug_log.h"
#include "karvo/karvo.h"
#include "platform/clock.h"
#include "tests/support/karvo_client.h"
#include "tests/support/temp_dir.h"
#include "ui/text_helpers.h"

namespace qov {
namespace {

// Two users of a multiplayer session; user 0's driver name uses the caret
// codes the prefix treats specially.
struct FakeUser {
  const char* driver;
  const char* user;
};
const FakeUser USERS[] = {{"^1Red^9Driver^", "reduser"}, {"Bob", "bobby"}};
int UserCount() { return 2; }
const char* DriverName(int i) { return USERS[i].driver; }
const char* UserName(int i) { return USERS[i].user; }
const MessageUserSource FAKE_USERS = {UserCount, DriverName, UserName};

// What a loopback client of the outside-program link received.
std::vector<std::vector<uint8_t>> packets;
std::unique_ptr<KarvoClient> client;

std::vector<std::vector<uint8_t>>& Collected() {
  if (client) {
    for (auto& p : client->TakeLines()) packets.push_back(std::move(p));
    for (auto& p : client->Take()) packets.push_back(std::move(p));
  }
  return packets;
}

void ClearPackets() {
  Collected();
  packets.clear();
}

// No link, a link with no client, or a client registered with these
// wishes.
void Link(int state, int flags) {
  if (state == KS_CLOSED) {
    client.reset();
    return;
  }
  if (!client) client = std::make_unique<KarvoClient>();
  ASSERT_TRUE(client->ok());
  if (state == KS_CONNECTED) client->Register(flags);
  // The link's own line of the registration is not the test's.
  ResetMessageLines();
  ASSERT_EQ(Karvo::LinkState(), state);
}

struct Sound {
  int sample;
  float left, right;
};
std::vector<Sound> sounds;
void RecordSound(int sample, float left, float right) { sounds.push_back({sample, left, right}); }

struct Drawn {
  std::string text;
  int x, y;
  uint32_t colour;
  int widthLimit, cursor, codePage;
};
std::vector<Drawn> drawn;
void RecordDraw(void*, const char* text, int x, int y, uint32_t colour, int widthLimit, int cursor, int codePage) {
  drawn.push_back({text, x, y, colour, widthLimit, cursor, codePage});
}

int TestInterfacePage() { return 3; }
int TestKeyboardPage() { return 5; }
int AnyNumber(int) { return 0; }
const CodePageQueries TEST_PAGES = {TestInterfacePage, TestKeyboardPage, AnyNumber};

const Colour GREY = {148, 148, 148, 0};

class MessageLinesTest : public testing::InTempDir {
 protected:
  void SetUp() override {
    InitTextColours();
    ResetMessageLines();
    MessageFilterMode = 0;
    LogMessages = 0;
    HostConsoleChanged = 0;
    FakeClock::Install(1000);
    ClearPackets();
    sounds.clear();
    drawn.clear();
    Link(KS_CLOSED, 0);
    SetMessageUserSource(&FAKE_USERS);
    SetMessageSoundPlayer(RecordSound);
    SetConsoleTextDrawer(RecordDraw);
    SetCodePageQueries(&TEST_PAGES);
  }
  void TearDown() override {
    FakeClock::Uninstall();
    Link(KS_CLOSED, 0);
    SetMessageUserSource(nullptr);
    SetMessageSoundPlayer(nullptr);
    SetConsoleTextDrawer(nullptr);
    SetCodePageQueries(nullptr);
    MessageFilterMode = 0;
    LogMessages = 0;
    ResetMessageLines();
  }
  static std::string Live(int i) { return MessageLines.lines[i].text; }
  static std::string History(int i) { return MessageLines.history[i].text; }
  static void ShowNumbered(int from, int to) {
    for (int i = from; i < to; ++i) ShowMessage(("line " + std::to_string(i)).c_str(), &GREY, -1);
  }
};

TEST_F(MessageLinesTest, SeventeenthLinePushesTheFirstIntoTheHistory) {
  ShowNumbered(0, 16);
  EXPECT_EQ(MessageLines.count, 16);
  HostConsoleChanged = 0;
  ShowNumbered(16, 17);
  EXPECT_EQ(MessageLines.count, 16);
  EXPECT_EQ(Live(0), "line 1");
  EXPECT_EQ(Live(15), "line 16");
  EXPECT_EQ(History(15), "line 0");
  EXPECT_EQ(History(14), "");
  EXPECT_EQ(MessageLines.lines[15].sequence, 16);
  EXPECT_EQ(MessageLines.lines[15].time, 1000u);
  EXPECT_EQ(MessageLines.lines[15].colour, &GREY);
  EXPECT_EQ(HostConsoleChanged, 1);
}

TEST_F(MessageLinesTest, LinesOfUsersAndSystemLines) {
  struct Row {
    const char* text;
    const Colour* colour;
    int user;
    std::string line;
    int prefixLength;
    const Colour* shownColour;
    int codePage;
    int hidden;
  } rows[] = {
      {"hello", &GREY, 1, "^7Bob ^7: ^8hello", 12, &GREY, 0, 0},
      // ^9 in the name becomes ^7 and its trailing caret is dropped.
      {"hi", &GREY, 0, "^7^1Red^7Driver ^7: ^8hi", 22, &GREY, 0, 0},
      {"/ME waves", &NamedColours[COLOUR_PASTEL_RED], 1, "Bob ^8waves", 0, &NamedColours[COLOUR_YELLOW], 0, 0},
      {"/me ", &GREY, 1, "Bob ^8", 0, &NamedColours[COLOUR_YELLOW], 0, 0},
      {"system", &GREY, -1, "system", 0, &GREY, 3, 0},
      {"beyond the users", &GREY, 7, "beyond the users", 0, &GREY, 3, 0},
      {"hidden", &GREY, -2, "hidden", 0, &GREY, 0, 1},
      {"other low index", &GREY, -5, "other low index", 0, &GREY, 0, 0},
  };
  for (const Row& r : rows) {
    ResetMessageLines();
    ShowMessage(r.text, r.colour, r.user);
    ASSERT_EQ(MessageLines.count, 1) << r.text;
    const MessageLine& line = MessageLines.lines[0];
    EXPECT_EQ(std::string(line.text), r.line) << r.text;
    EXPECT_EQ(line.prefixLength, r.prefixLength) << r.text;
    EXPECT_EQ(line.colour, r.shownColour) << r.text;
    EXPECT_EQ(line.codePage, r.codePage) << r.text;
    EXPECT_EQ(line.hidden, r.hidden) << r.text;
  }
}

TEST_F(MessageLinesTest, DroppedSlashTextLeavesEverythingAsItWas) {
  Link(KS_CONNECTED, 0);
  LogMessages = 1;
  ShowNumbered(0, 16);
  ClearPackets();
  ClearDebugLog();
  for (const char* text : {"/kick Bob", "/me", "/mess", "/"}) ShowMessage(text, &GREY, 1);
  EXPECT_EQ(MessageLines.count, 16);
  EXPECT_EQ(Live(0), "line 0");  // no live line was pushed out
  EXPECT_EQ(History(15), "");
  EXPECT_TRUE(Collected().empty());
  EXPECT_EQ(testing::ReadFileText("deb.log"), "");
  // A system line may begin with a slash.
  ShowMessage("/ is a command", &GREY, -1);
  EXPECT_EQ(Live(15), "/ is a command");
}

TEST_F(MessageLinesTest, FilterModes) {
  struct Row {
    int mode;
    int user;
    bool shown;
  } rows[] = {
      {0, -1, true}, {0, 1, true}, {0, -2, true},  {1, -1, true},
      {1, 1, false}, {1, -2, true}, {2, -1, false}, {2, 1, false},
  };
  Link(KS_CONNECTED, 0);
  LogMessages = 1;
  for (const Row& r : rows) {
    ResetMessageLines();
    ClearPackets();
    ClearDebugLog();
    MessageFilterMode = r.mode;
    ShowMessage("text", &GREY, r.user);
    EXPECT_EQ(MessageLines.count, r.shown ? 1 : 0) << r.mode << " " << r.user;
    EXPECT_EQ(Collected().size(), r.shown ? 1u : 0u) << r.mode << " " << r.user;
    EXPECT_EQ(testing::ReadFileText("deb.log").empty(), !r.shown) << r.mode << " " << r.user;
  }
}

TEST_F(MessageLinesTest, ContinuationExtendsTheUsersLastLine) {
  ShowMessage("first", &GREY, 1);
  ShowMessage("other", &GREY, 0);
  ShowMessage("second", &GREY, 1);
  ShowMessage("\0 more", &GREY, 1);
  EXPECT_EQ(Live(2), "^7Bob ^7: ^8second more");
  EXPECT_EQ(Live(0), "^7Bob ^7: ^8first");
  EXPECT_EQ(MessageLines.count, 3);
  EXPECT_EQ(MessageLines.nextSequence, 3u);

  // A "/me " line is found by its yellow colour and the bare name.
  ShowMessage("/me laughs", &GREY, 0);
  ShowMessage("\0 loudly", &GREY, 0);
  EXPECT_EQ(Live(3), "^1Red^9Driver^ ^8laughs loudly");

  // Too long for the line: dropped. Without a name: nothing.
  std::string longText(108, 'x');  // 12 bytes of prefix + 108 = 120 characters
  ShowMessage(longText.c_str(), &GREY, 1);
  std::string continuation = std::string(1, '\0') + std::string(10, 'y');
  ShowMessage(continuation.c_str(), &GREY, 1);
  EXPECT_EQ(Live(4).size(), 120u);
  ShowMessage("\0 lost", &GREY, -1);
  EXPECT_EQ(MessageLines.count, 5);
}

TEST_F(MessageLinesTest, ContinuationToExactly127Characters) {
  std::string text(110, 'x');  // 122 characters with the prefix
  ShowMessage(text.c_str(), &GREY, 1);
  ShowMessage("\0abcde", &GREY, 1);
  EXPECT_EQ(Live(0).size(), 127u);
}

TEST_F(MessageLinesTest, LongTextsAreCutToTheLine) {
  std::string text(300, 'z');
  ShowMessage(text.c_str(), &GREY, 1);
  EXPECT_EQ(Live(0).size(), 127u);
  ShowMessageF("%s", text.c_str());
  EXPECT_EQ(Live(1), std::string(127, 'z'));
}

TEST_F(MessageLinesTest, WrappersBuildTheirTextsAndPlayTheirSounds) {
  ShowMessage2("Could not open file :", "data\\x.txt", &NamedColours[COLOUR_PASTEL_RED]);
  ShowMessageCodePage("Saved", "caf\xe9", &GREY);
  ShowMessageInt("%d credits", 12, &GREY);
  ShowMessageFloat("Time x %.3f", 1.5f, &GREY);
  ShowMessageF("%s : %d", "laps", 3);
  ShowInfoMessage("info");
  ShowErrorMessage("error");
  ShowFlashingMessage("flash");
  EXPECT_EQ(Live(0), "Could not open file : data\\x.txt");
  EXPECT_EQ(Live(1), "Saved ^Lcaf\xe9");
  EXPECT_EQ(Live(2), "12 credits");
  EXPECT_EQ(Live(3), "Time x 1.500");
  EXPECT_EQ(Live(4), "laps : 3");
  EXPECT_EQ(MessageLines.lines[4].colour, &NamedColours[COLOUR_LIGHT_GREY]);
  EXPECT_EQ(MessageLines.lines[5].colour, &NamedColours[COLOUR_LIGHT_GREY]);
  EXPECT_EQ(MessageLines.lines[6].colour, &NamedColours[COLOUR_PASTEL_RED]);
  EXPECT_EQ(MessageLines.lines[7].colour, &FlashingColour);
  ASSERT_EQ(sounds.size(), 3u);
  EXPECT_EQ(sounds[0].sample, SAMPLE_SYS_MESSAGE);
  EXPECT_EQ(sounds[1].sample, SAMPLE_ERROR);
  EXPECT_EQ(sounds[2].sample, SAMPLE_ERROR);
  for (const Sound& s : sounds) {
    EXPECT_EQ(s.left, 0.5f);
    EXPECT_EQ(s.right, 0.5f);
  }
}

TEST_F(MessageLinesTest, OutsideProgramPacketsAreByteExact) {
  // Listening but no client registered: nothing is sent.
  Link(KS_LISTENING, ISF_MSS);
  ShowMessage("unsent", &GREY, -1);
  EXPECT_TRUE(Collected().empty());

  Link(KS_CONNECTED, 0);
  ShowMessage("^2Green^8 light", &GREY, -1);
  ShowMessage("said", &GREY, 1);
  ASSERT_EQ(Collected().size(), 2u);
  std::vector<uint8_t> mso(132, 0);
  memcpy(mso.data(), "MSO", 3);
  memcpy(mso.data() + 4, "Green^L light", 13);
  EXPECT_EQ(Collected()[0], mso);
  std::vector<uint8_t> userMso(132, 0);
  memcpy(userMso.data(), "MSO", 3);
  memcpy(userMso.data() + 4, "Bob : ^Lsaid", 12);  // the built line without colours
  EXPECT_EQ(Collected()[1], userMso);

  // The client asked for user messages as MSS: user name, driver name and
  // the text as it was passed.
  ClearPackets();
  Link(KS_CONNECTED, ISF_MSS);
  ShowMessage("^3hello", &GREY, 0);
  ShowMessage("a system line", &GREY, -1);
  ASSERT_EQ(Collected().size(), 2u);
  std::vector<uint8_t> mss(116, 0);
  memcpy(mss.data(), "MSS", 3);
  memcpy(mss.data() + 4, "reduser", 7);
  memcpy(mss.data() + 28, "^1Red^9Driver^", 14);
  memcpy(mss.data() + 52, "hello", 5);
  EXPECT_EQ(Collected()[0], mss);
  EXPECT_EQ(Collected()[1].size(), 132u);

  // A line that fills the field is sent without a terminating zero.
  ClearPackets();
  Link(KS_CONNECTED, 0);
  std::string full(127, 'f');
  ShowMessage(full.c_str(), &GREY, -1);
  ASSERT_EQ(Collected().size(), 1u);
  EXPECT_EQ(std::string(Collected()[0].begin() + 4, packets[0].end()), full + '\0');
  ClearPackets();
  std::string ninety(64, 'n');
  Link(KS_CONNECTED, ISF_MSS);
  ShowMessage(ninety.c_str(), &GREY, 1);
  ASSERT_EQ(Collected().size(), 1u);
  EXPECT_EQ(std::string(Collected()[0].begin() + 52, packets[0].end()), ninety);
}

TEST_F(MessageLinesTest, LoggedLinesHaveNoControlCharacters) {
  LogMessages = 1;
  ClearDebugLog();
  ShowMessage("evil\nINJECTED line\r\x01", &GREY, 1);
  ShowMessage("\0\nmore", &GREY, 1);
  EXPECT_EQ(testing::ReadFileText("deb.log"), "Bob : ^LevilINJECTED line\nmore\n");
  EXPECT_EQ(Live(0), "^7Bob ^7: ^8evil\nINJECTED line\r\x01\nmore");
}

TEST_F(MessageLinesTest, ExpiryAfter6000MsAcrossTheClockWrap) {
  FakeClock::Install(0xFFFFF000u);
  ShowMessage("a", &GREY, -1);
  ShowMessage("b", &GREY, -1);
  FakeClock::Advance(100);
  ShowMessage("c", &GREY, -2);
  FakeClock::Advance(5900);  // 6000 ms after a and b, past the wrap
  ExpireMessageLines();
  EXPECT_EQ(MessageLines.count, 3);
  FakeClock::Advance(1);
  ExpireMessageLines();
  ASSERT_EQ(MessageLines.count, 1);  // the hidden line expires like the others
  EXPECT_EQ(Live(0), "c");
  EXPECT_EQ(History(14), "a");
  EXPECT_EQ(History(15), "b");
  FakeClock::Advance(100);
  ExpireMessageLines();
  EXPECT_EQ(MessageLines.count, 0);
}

TEST_F(MessageLinesTest, RemoveAndClear) {
  ShowNumbered(0, 3);
  HostConsoleChanged = 0;
  EXPECT_EQ(RemoveMessageLine(1), 2);
  EXPECT_EQ(HostConsoleChanged, 1);
  EXPECT_EQ(Live(0), "line 0");
  EXPECT_EQ(Live(1), "line 2");
  EXPECT_EQ(Live(2), "");
  EXPECT_EQ(History(15), "line 1");
  EXPECT_EQ(RemoveMessageLine(5), 2);  // an empty slot: nothing to remove
  EXPECT_EQ(RemoveMessageLine(-1), 2);
  ClearMessageLines();
  EXPECT_EQ(MessageLines.count, 0);
  EXPECT_EQ(History(13), "line 1");
  EXPECT_EQ(History(14), "line 0");
  EXPECT_EQ(History(15), "line 2");
}

TEST_F(MessageLinesTest, RecallWalksBackToTheOldestAndForwardAgain) {
  char buffer[64];
  int codePage = -1;
  EXPECT_EQ(RecallOlderMessage(buffer, -1, sizeof buffer, &codePage), -1);
  EXPECT_EQ(RecallNewerMessage(buffer, -1, sizeof buffer, &codePage), -1);

  ShowNumbered(0, 19);  // lines 0..2 in the history, 3..18 live
  ShowMessage("from Bob", &GREY, 1);
  int sequence = RecallOlderMessage(buffer, -1, sizeof buffer, &codePage);
  EXPECT_EQ(sequence, 19);
  EXPECT_STREQ(buffer, "from Bob");  // without the name prefix
  EXPECT_EQ(codePage, 0);
  for (int expected = 18; expected >= 0; --expected) {
    sequence = RecallOlderMessage(buffer, sequence, sizeof buffer, &codePage);
    ASSERT_EQ(sequence, expected);
    EXPECT_EQ(std::string(buffer), "line " + std::to_string(expected));
    EXPECT_EQ(codePage, 3);
  }
  snprintf(buffer, sizeof buffer, "untouched");
  EXPECT_EQ(RecallOlderMessage(buffer, sequence, sizeof buffer, &codePage), 0);
  EXPECT_STREQ(buffer, "untouched");

  for (int expected = 1; expected <= 18; ++expected) {
    sequence = RecallNewerMessage(buffer, sequence, sizeof buffer, &codePage);
    ASSERT_EQ(sequence, expected);
    EXPECT_EQ(std::string(buffer), "line " + std::to_string(expected));
  }
  sequence = RecallNewerMessage(buffer, sequence, sizeof buffer, &codePage);
  EXPECT_EQ(sequence, 19);
  EXPECT_EQ(RecallNewerMessage(buffer, sequence, sizeof buffer, &codePage), -1);
  EXPECT_EQ(std::string(buffer, sizeof buffer), std::string(sizeof buffer, '\0'));
  EXPECT_EQ(codePage, 5);  // the keyboard code page

  // An unknown sequence recalls the newest line; recall fits the buffer.
  char small[5];
  EXPECT_EQ(RecallOlderMessage(small, 200, sizeof small, &codePage), 19);
  EXPECT_STREQ(small, "from");
}

TEST_F(MessageLinesTest, RecallFallsBackToTheHistory) {
  ShowNumbered(0, 2);
  ClearMessageLines();
  char buffer[16];
  int codePage;
  EXPECT_EQ(RecallOlderMessage(buffer, -1, sizeof buffer, &codePage), 1);
  EXPECT_STREQ(buffer, "line 1");
}

TEST_F(MessageLinesTest, HostConsoleDrawsTheNewestVisibleLines) {
  // On a host without graphics nothing expires: after 20 lines the first
  // eight messages of the run must not be the ones on the console.
  ShowNumbered(0, 12);
  ShowMessage("hidden", &GREY, -2);
  const Colour colour = {10, 20, 30, 0};
  ShowMessage("line 12", &colour, -1);
  ShowNumbered(13, 20);
  const int y = 22 * (CONSOLE_LINE_HEIGHT + 1);
  const int yLimit = 30 * (CONSOLE_LINE_HEIGHT + 1);
  DrawMessagesToBitmap(nullptr, y, yLimit);
  ASSERT_EQ(drawn.size(), 8u);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(drawn[i].text, "line " + std::to_string(12 + i));
    EXPECT_EQ(drawn[i].x, 0);
    EXPECT_EQ(drawn[i].y, y + i * (CONSOLE_LINE_HEIGHT + 1));
    EXPECT_EQ(drawn[i].widthLimit, 4096);
    EXPECT_EQ(drawn[i].cursor, -1);
    EXPECT_EQ(drawn[i].codePage, 3);
  }
  EXPECT_EQ(drawn[0].colour, 0x001E140Au);  // as a GDI colour: blue, green, red
  EXPECT_EQ(drawn[1].colour, 0x00949494u);

  // Fewer lines than rows: all of them, from the top.
  drawn.clear();
  ResetMessageLines();
  ShowNumbered(0, 2);
  DrawMessagesToBitmap(nullptr, 10, 23);  // room for one row only
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].text, "line 1");
  drawn.clear();
  DrawMessagesToBitmap(nullptr, 10, 21);  // 10 + 11 is not below 21
  EXPECT_TRUE(drawn.empty());
}

}  // namespace
}  // namespace qov
