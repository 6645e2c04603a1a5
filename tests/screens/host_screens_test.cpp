// The host's screens headless on the sample data: the host setup's rows
// and the upload check with values worked out by hand, its refusals and
// its start, the in-game host options and what each change tells the
// guests, and the race setup's connections with the host's options, kick
// and ban.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/car_tables.h"
#include "core/config.h"
#include "core/start_options.h"
#include "net/ban_list.h"
#include "net/connection.h"
#include "net/frame_stream.h"
#include "net/game_packets.h"
#include "net/host_settings.h"
#include "net/join_client.h"
#include "net/joiner_handshake.h"
#include "net/master_link.h"
#include "net/net_services.h"
#include "screens/host_rows.h"
#include "screens/multiplayer_screens.h"
#include "screens/race_setup.h"
#include "screens/race_setup_internal.h"
#include "session/game_session.h"
#include "session/race.h"
#include "tests/net/fake_master.h"
#include "tests/screens/front_end_fixture.h"
#include "tests/support/parent_screen.h"
#include "tests/support/program_process.h"
#include "ui/controls.h"
#include "ui/message_lines.h"
#include "ui/popups.h"

namespace qov {
namespace {

using testing::FrontEndTest;

const char LEFT[] = "\x8b";
const char RIGHT[] = "\x9b";

class HostScreensTest : public FrontEndTest {
 protected:
  void SetUp() override {
    FrontEndTest::SetUp();
    Screen::Init(&parent, nullptr, testing::RunChildFrame, Screen::DefaultEvent, nullptr, 0);
    snprintf(GameName, sizeof GameName, "Evening Race");
    snprintf(GamePort, sizeof GamePort, "%d", testing::FreeLoopbackPort());
    snprintf(GameIp, sizeof GameIp, "127.0.0.1");
    ConnToMaster = 0;
    DedicatedHost = 0;
    Bans.Clear();
  }
  void TearDown() override {
    // The innermost screen first, as a user leaves them.
    for (int n = 0; parent.child && n < 8; ++n) {
      Screen* last = parent.child;
      while (last->child) last = last->child;
      last->alive = 0;
      Frame(&parent);
    }
    if (NetworkRunning) CloseNetwork();
    ResetMultiplayerState(1, 0);
    HostStatusProvider = nullptr;
    Bans.Clear();
    FrontEndTest::TearDown();
  }

  // Two guests and four cars on 256 kbit/s: the upload fits, GO starts.
  static void SmallGame() {
    CarsPerGuest = CarsPerHost = 1;
    MaxGuests = 3;
    CarsInRace = 4;
    SetConnectionType(2);
  }
  Screen* OpenHostSetup() {
    Screen::SetChild(&parent, CreateHostSetupScreen(&parent));
    Frame(&parent);
    return parent.child;
  }
  // The host's own game with two guests, as the handshake leaves it, and
  // the in-game host options over a parent.
  void StartGameWithGuests() {
    if (!CurrentRace) CurrentRace = new Race();
    StartLocalHostSession(1);
    MultiplayerHost = 1;  // as opening the server socket leaves it
    UserTableCount = 3;
    const char* users[3] = {"host", "bob", "BOB"};
    const char* drivers[3] = {"Host", "Bob", "Robert"};
    for (int i = 0; i < 3; ++i) {
      UserTable[i].ucid = static_cast<uint8_t>(i + 1);
      snprintf(UserTable[i].userName, sizeof UserTable[i].userName, "%s", users[i]);
      snprintf(UserTable[i].driverName, sizeof UserTable[i].driverName, "%s", drivers[i]);
    }
    packets.clear();
  }
  Screen* OpenHostOptions() {
    Screen::SetChild(&parent, CreateHostOptionsScreen(&parent));
    Frame(&parent);
    return parent.child;
  }

  // A click on the arrow of a count row (up: the right one).
  static bool PressArrow(int count, bool up) {
    const int code = count * 2 + (up ? 1 : 0);
    for (int i = Controls.count - 1; i >= 0; --i) {
      const InterfaceControl& c = Controls.controls[i];
      if (c.callback && c.style == ControlStyle::PressButton && c.value.Int() == code &&
          strcmp(c.text.Text(), up ? RIGHT : LEFT) == 0) {
        c.callback(c.owner, ControlWord(1), c.value);
        return true;
      }
    }
    return false;
  }
  // A click on the toggle of `mask` in `variable`, or on choice `mask` of
  // a row of choices over it, as the mouse makes it.
  static bool PressValue(ControlStyle style, int* variable, int mask) {
    for (int i = Controls.count - 1; i >= 0; --i) {
      const InterfaceControl& c = Controls.controls[i];
      if (c.style == style && c.value.Ptr<int>() == variable && c.param1.Int() == mask) {
        c.callback(c.owner, c.param1, c.value);
        if (auto after = c.param2.Function<ControlCallback>()) after(c.owner, 0, 0);
        return true;
      }
    }
    return false;
  }
  static bool PressToggle(int* variable, int mask) { return PressValue(ControlStyle::ToggleButton, variable, mask); }
  static bool PressChoice(int* variable, int index) { return PressValue(ControlStyle::ChoiceButton, variable, index); }
  // A click on the button `text` of a user's row in the connections.
  static bool PressUserButton(const char* text, int user) {
    for (int i = Controls.count - 1; i >= 0; --i) {
      const InterfaceControl& c = Controls.controls[i];
      if (c.callback && c.style == ControlStyle::Button && c.value.Int() == user && strcmp(c.text.Text(), text) == 0) {
        c.callback(c.owner, ControlWord(1), c.value);
        return true;
      }
    }
    return false;
  }
  // "yes" in the open yes/no box.
  static void AnswerYes() {
    YesNoBoxPopup.screen.alive = 0;
    YesNoBoxPopup.callback(YesNoBoxPopup.screen.parent, YesNoBoxPopup.a, YesNoBoxPopup.b);
  }
  static std::string StatusFile() {
    std::ifstream in(std::string("host") + GamePort + ".txt");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  Screen parent{};
};

// ---- The menu ----

// Leaving multiplayer waits for the connect threads still running.
TEST_F(HostScreensTest, TheMenuClosesOnlyOnceTheConnectThreadsHaveEnded) {
  Screen::SetChild(&parent, CreateMultiplayerMenu(&parent));
  Frame(&parent);
  ConnectSlots[0].state = SLOT_RUNNING;
  ConnectSlots[3].state = SLOT_ABANDONED;
  ASSERT_TRUE(Press("back"));
  Frame(&parent);
  ASSERT_NE(parent.child, nullptr);
  EXPECT_TRUE(Shows("Closing 2 connects"));
  ConnectSlots[0].state = SLOT_FREE;
  Frame(&parent);
  ASSERT_NE(parent.child, nullptr);
  EXPECT_TRUE(Shows("Closing 1 connect"));
  ConnectSlots[3].state = SLOT_FREE;
  Frame(&parent);
  Frame(&parent);
  EXPECT_EQ(parent.child, nullptr);
}

// ---- The upload check ----

// Bytes per second: a preset's kbit/s x 128, 96 bytes per car packet; the
// cars one guest's upload carries are the host's own to every guest and
// each guest's to every other guest.
TEST(HostUploadTest, TheRequiredUploadIsWorkedOutFromTheCounts) {
  struct Case {
    const char* what;
    int type;
    const char* custom;
    int pps, maxGuests, inRace, perGuest, hostCars;
    HostUpload::Check check;
    double available, perCar;
    int cars;
  };
  const Case cases[] = {
      // m = 1, Y = min(10, 1 + 8) = 9: 1 x 8 + 8 x 7 = 64 cars, 64 x 384 = 24576 B/s.
      {"eight guests on 256 kbit/s", 2, "", 4, 9, 10, 1, 1, HostUpload::FITS, 32768, 384, 64},
      {"eight guests on 128 kbit/s", 1, "", 4, 9, 10, 1, 1, HostUpload::EXCEEDED, 16384, 384, 64},
      // 33.6 x 128 = 4300.8, rounded.
      {"a modem", 0, "", 3, 2, 4, 1, 1, HostUpload::FITS, 4301, 288, 1},
      // No host cars: m = 0, Y = min(10, 8 x 2) = 10: 10 x 7 = 70.
      {"a dedicated host", 3, "512", 6, 9, 10, 2, 0, HostUpload::FITS, 65536, 576, 70},
      // The race holds one car, the host's: m = 1, Y = 1: 1 x 4.
      {"a race of one car", 3, "16", 5, 5, 1, 1, 3, HostUpload::FITS, 2048, 480, 4},
      {"custom 2048 kbit/s", 3, "2048", 3, 2, 1, 0, 1, HostUpload::FITS, 262144, 288, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const HostUpload u = ComputeHostUpload(c.type, c.custom, c.pps, c.maxGuests, c.inRace, c.perGuest, c.hostCars);
    EXPECT_EQ(u.check, c.check);
    EXPECT_DOUBLE_EQ(u.available, c.available);
    EXPECT_DOUBLE_EQ(u.perCar, c.perCar);
    EXPECT_EQ(u.cars, c.cars);
    EXPECT_DOUBLE_EQ(u.required, c.cars * c.perCar);
  }
  const struct {
    const char* custom;
    HostUpload::Check check;
  } limits[] = {{"15", HostUpload::TOO_LOW},  {"16", HostUpload::FITS},   {"2049", HostUpload::TOO_HIGH},
                {"", HostUpload::TOO_LOW},    {"12x", HostUpload::TOO_LOW}, {"99999999", HostUpload::TOO_HIGH}};
  for (const auto& l : limits) {
    SCOPED_TRACE(l.custom);
    EXPECT_EQ(ComputeHostUpload(CONNECTION_CUSTOM, l.custom, 3, 2, 1, 0, 1).check, l.check);
  }
}

// The Part's example on the screen: eight guests, one car each and one on
// the host, ten in the race at four packets a second.
TEST_F(HostScreensTest, TheFormShowsTheUploadCheck) {
  MaxGuests = 9;
  CarsPerGuest = CarsPerHost = 1;
  CarsInRace = 10;
  PacksPerSec = 4;
  SetConnectionType(2);
  OpenHostSetup();
  EXPECT_TRUE(Shows("256 kbits/sec upload"));
  EXPECT_TRUE(Shows("8"));  // max guests shown as the connections less the host
  EXPECT_TRUE(Shows("Available upload 32.0 KB/sec"));
  EXPECT_TRUE(Shows("Upload per car 384 bytes/sec"));
  EXPECT_TRUE(Shows("Number of cars to upload 64"));
  EXPECT_TRUE(Shows("Required upload 24.0 KB/sec"));
  EXPECT_TRUE(Shows("OK"));

  SetConnectionType(1);
  Frame(&parent);
  EXPECT_TRUE(Shows("Available upload exceeded"));
  EXPECT_FALSE(Shows("OK"));

  SetConnectionType(CONNECTION_CUSTOM);
  for (const char* custom : {"15", "2049"}) {
    snprintf(UploadBandwidth, sizeof UploadBandwidth, "%s", custom);
    Frame(&parent);
    EXPECT_TRUE(Shows(strcmp(custom, "15") == 0 ? "Upload at least 16 kbits" : "Upload maximum 2048 kbits"));
    EXPECT_FALSE(Shows("Required upload 24.0 KB/sec"));
    EXPECT_FALSE(Shows("OK"));
  }

  DedicatedHost = 1;
  snprintf(UploadBandwidth, sizeof UploadBandwidth, "512");
  Frame(&parent);
  EXPECT_TRUE(Shows("Dedicated : no host cars"));
  // No host car: Y = min(10, 8) = 8 cars, each to seven guests.
  EXPECT_TRUE(Shows("Number of cars to upload 56"));
}

// ---- The form's rows ----

TEST_F(HostScreensTest, TheArrowsStepEachCountWithinItsRange) {
  struct Case {
    const char* what;
    int count;
    int* variable;
    int start;
    bool up;
    int expected;
  };
  const Case cases[] = {
      {"max guests up", HOST_COUNT_MAX_GUESTS, &MaxGuests, 5, true, 6},
      {"max guests at the setup's limit of 12", HOST_COUNT_MAX_GUESTS, &MaxGuests, 12, true, 12},
      {"max guests at 2", HOST_COUNT_MAX_GUESTS, &MaxGuests, 2, false, 2},
      {"cars in race at the setup's limit of 12", HOST_COUNT_CARS_IN_RACE, &CarsInRace, 12, true, 12},
      {"cars in race at 1", HOST_COUNT_CARS_IN_RACE, &CarsInRace, 1, false, 1},
      {"cars per guest at 3", HOST_COUNT_CARS_PER_GUEST, &CarsPerGuest, 3, true, 3},
      {"cars per guest at 0", HOST_COUNT_CARS_PER_GUEST, &CarsPerGuest, 0, false, 0},
      {"cars on the host down", HOST_COUNT_CARS_PER_HOST, &CarsPerHost, 2, false, 1},
      {"cars on the host at 3", HOST_COUNT_CARS_PER_HOST, &CarsPerHost, 3, true, 3},
      {"packets per second at 6", HOST_COUNT_PACKETS, &PacksPerSec, 6, true, 6},
      {"packets per second at 3", HOST_COUNT_PACKETS, &PacksPerSec, 3, false, 3},
      {"packets per second up", HOST_COUNT_PACKETS, &PacksPerSec, 4, true, 5},
      // "Modem Type " keeps the connection type plus 3: 3 is the modem, 6 custom.
      {"connection type up", HOST_COUNT_CONNECTION, &ModemTypeSetting, 3, true, 4},
      {"connection type at custom", HOST_COUNT_CONNECTION, &ModemTypeSetting, 6, true, 6},
      {"connection type at the modem", HOST_COUNT_CONNECTION, &ModemTypeSetting, 3, false, 3},
  };
  OpenHostSetup();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    *c.variable = c.start;
    Frame(&parent);
    ASSERT_TRUE(PressArrow(c.count, c.up));
    EXPECT_EQ(*c.variable, c.expected);
  }
  // Outside a game the counts tell nobody.
  EXPECT_TRUE(PacketsOfType(MPT_PPS).empty());
}

TEST_F(HostScreensTest, TheVisibilityTheDedicatedSwitchAndTheCarGridSetTheirSettings) {
  OpenHostSetup();
  ConnToMaster = 0;
  ASSERT_TRUE(PressChoice(&ConnToMaster, 2));  // "hidden"
  EXPECT_EQ(ConnToMaster, 2);
  Frame(&parent);
  ASSERT_TRUE(PressChoice(&ConnToMaster, 1));  // "internet"
  EXPECT_EQ(ConnToMaster, 1);
  ASSERT_TRUE(PressToggle(&DedicatedHost, 1));
  EXPECT_EQ(DedicatedHost, 1);
  Frame(&parent);
  EXPECT_TRUE(Shows("Dedicated : no host cars"));

  // The grid's first button is car model 8, the last model 17.
  MpRules = 0x3FFFF;
  Frame(&parent);
  ASSERT_TRUE(Press(CarCodes[8]));
  EXPECT_EQ(MpRules, 0x3FFFF & ~(1 << 8));
  ASSERT_TRUE(Press(CarCodes[17]));
  EXPECT_EQ(MpRules, 0x3FFFF & ~(1 << 8) & ~(1 << 17));
  ASSERT_TRUE(Press(CarCodes[8]));
  EXPECT_EQ(MpRules, 0x3FFFF & ~(1 << 17));
  EXPECT_TRUE(PacketsOfType(MPT_ALLOWED_CARS).empty());

  const int flags[] = {1, 2, 32, 64};
  for (int flag : flags) {
    SCOPED_TRACE(flag);
    MpFlags = 0;
    Frame(&parent);
    ASSERT_TRUE(PressToggle(&MpFlags, flag));
    EXPECT_EQ(MpFlags, flag);
  }
  EXPECT_TRUE(PacketsOfType(MPT_HOST_FLAGS).empty());
}

TEST_F(HostScreensTest, HShowsTheHelpAndEscapeGoesBack) {
  Screen* setup = OpenHostSetup();
  ASSERT_NE(setup, nullptr);
  EXPECT_FALSE(Shows("H hides this help"));
  int key = 'H';
  Screen::Event(setup, SCREEN_EVENT_KEY, &key);
  Frame(&parent);
  EXPECT_TRUE(Shows("H hides this help"));
  Screen::Event(setup, SCREEN_EVENT_KEY, &key);
  Frame(&parent);
  EXPECT_FALSE(Shows("H hides this help"));
  key = 27;
  Screen::Event(setup, SCREEN_EVENT_KEY, &key);
  Frame(&parent);
  EXPECT_EQ(parent.child, nullptr);
  EXPECT_FALSE(NetworkRunning);
}

// ---- Go ----

TEST_F(HostScreensTest, GoRefusesWhatCannotHost) {
  struct Case {
    const char* what;
    const char* name;
    int rules, perGuest, perHost, dedicated;
    const char* message;
  };
  const Case cases[] = {
      {"no game name", "", 0x3FFFF, 1, 1, 0, "Game name must not be empty"},
      {"no car allowed", "Race", 0, 1, 1, 0, "At least one car model must be allowed"},
      {"only bits above the 18 models", "Race", 1 << 18, 1, 1, 0, "At least one car model must be allowed"},
      {"no player anywhere", "Race", 0x3FFFF, 0, 0, 0, "Host or guest players must be allowed"},
      // A dedicated host counts no cars of its own.
      {"a dedicated host without guest cars", "Race", 0x3FFFF, 0, 2, 1, "Host or guest players must be allowed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    snprintf(GameName, sizeof GameName, "%s", c.name);
    MpRules = c.rules;
    CarsPerGuest = c.perGuest;
    CarsPerHost = c.perHost;
    DedicatedHost = c.dedicated;
    Screen* setup = OpenHostSetup();
    ASSERT_NE(setup, nullptr);
    ASSERT_TRUE(Press("GO"));
    ASSERT_TRUE(MessageBoxPopup.screen.alive);
    EXPECT_STREQ(MessageBoxPopup.text, c.message);
    MessageBoxPopup.screen.alive = 0;
    Frame(&parent);
    Frame(&parent);
    EXPECT_FALSE(NetworkRunning);
    EXPECT_FALSE(MultiplayerGameOn);
    EXPECT_EQ(parent.child, setup);
    setup->alive = 0;
    Frame(&parent);
  }
}

// Go starts the host on the local network: the limits of a running game,
// the session with the host's cars and flags; with the upload exceeded it
// asks first.
TEST_F(HostScreensTest, GoStartsTheHostAndAsksFirstWhenTheUploadMayBeExceeded) {
  MaxGuests = 12;
  CarsPerGuest = CarsPerHost = 1;
  CarsInRace = 24;  // as the "carsmax" command may leave it
  PacksPerSec = 6;
  SetConnectionType(0);
  MpRules = 0x3;
  MpFlags = 1 | 64;
  OpenHostSetup();
  EXPECT_TRUE(Shows("Available upload exceeded"));
  ASSERT_TRUE(Press("GO"));
  ASSERT_TRUE(YesNoBoxPopup.screen.alive);
  EXPECT_STREQ(YesNoBoxPopup.question, "Maximum bandwidth may be exceeded");
  EXPECT_STREQ(YesNoBoxPopup.secondLine, "Are you sure you wish to proceed?");
  EXPECT_FALSE(NetworkRunning);
  AnswerYes();
  for (int n = 0; n < 5 && parent.child; ++n) Frame(&parent);
  EXPECT_EQ(parent.child, nullptr) << "the setup closes once hosting runs";
  EXPECT_TRUE(NetworkRunning);
  EXPECT_TRUE(IsMultiplayerHost());
  EXPECT_EQ(CarsInRace, 20);
  EXPECT_EQ(RacePlayerLimit, MAX_USERS);
  EXPECT_EQ(AllowedCarsMask, 0x3u);
  EXPECT_EQ(HostFlags, 1 | 64);
  EXPECT_EQ(PositionPacketsPerSecond, 6);
  EXPECT_EQ(RunMode, RUN_GAME);
}

// A started host plays its frames 50 behind, as a joining guest starts,
// and is open to guests: no guest is joining, which would refuse every
// guest ("A player is already connecting") and the host's own requests
// until one had joined.
TEST_F(HostScreensTest, TheHostStartsFiftyFramesBehindWithNoGuestJoining) {
  SmallGame();
  FrameDelay = 0;
  GuestJoining = 0;
  OpenHostSetup();
  ASSERT_TRUE(Press("GO"));
  for (int n = 0; n < 5 && parent.child; ++n) Frame(&parent);
  ASSERT_TRUE(IsMultiplayerHost());
  EXPECT_EQ(FrameDelay, 50);
  EXPECT_EQ(GuestJoining, 0);
}

// A server socket that cannot open (an address of no interface here, from
// the documentation range) says so and leaves the form as it was.
TEST_F(HostScreensTest, ASocketThatCannotOpenReturnsToTheForm) {
  snprintf(GameIp, sizeof GameIp, "192.0.2.1");
  SmallGame();
  Screen* setup = OpenHostSetup();
  ASSERT_TRUE(Press("GO"));
  Frame(&parent);
  EXPECT_TRUE(MessageBoxPopup.screen.alive);
  EXPECT_FALSE(NetworkRunning);
  EXPECT_FALSE(MultiplayerGameOn);
  MessageBoxPopup.screen.alive = 0;
  Frame(&parent);
  Frame(&parent);
  EXPECT_EQ(parent.child, setup);
  EXPECT_NE(FindControl("GO"), nullptr) << "the form again";
}

// With a master server set the setup waits for it: hosting starts once it
// takes the game, listed or hidden as chosen; a refusal is said and the
// network closes.
TEST_F(HostScreensTest, TheSetupWaitsForTheMastersAnswer) {
  struct Case {
    const char* what;
    testing::Bytes answer;
    bool hosting;
    const char* message;
  };
  const Case cases[] = {
      {"taken", {0, 0, 0, 0}, true, nullptr},
      {"the name in use", {1, 0, 0, 0}, false, "Game name is already in use"},
  };
  const MasterAccountSettings saved = MasterAccount;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::FakeMaster master;
    ASSERT_TRUE(master.Listen());
    snprintf(MasterAccount.serverAddress, sizeof MasterAccount.serverAddress, "127.0.0.1");
    MasterAccount.serverPort = master.port();
    ConnToMaster = 2;
    SmallGame();
    Screen* setup = OpenHostSetup();
    ASSERT_TRUE(Press("GO"));
    Frame(&parent);
    EXPECT_TRUE(Shows("Connecting to master server"));
    EXPECT_TRUE(NetworkRunning);
    testing::Bytes request;
    ASSERT_TRUE(master.AcceptRequest(request, 30000));
    EXPECT_EQ(request[6], MASTER_ANNOUNCE);
    master.Send(c.answer);
    for (int n = 0; n < 30000 && parent.child == setup && !MessageBoxPopup.screen.alive; ++n) {
      Frame(&parent);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(IsMultiplayerHost(), c.hosting);
    if (c.hosting) {
      EXPECT_EQ(parent.child, nullptr);
      EXPECT_EQ(OnlineMode, 2);
    } else {
      ASSERT_TRUE(MessageBoxPopup.screen.alive);
      EXPECT_STREQ(MessageBoxPopup.text, c.message);
      EXPECT_FALSE(NetworkRunning);
      MessageBoxPopup.screen.alive = 0;
      Frame(&parent);
      EXPECT_EQ(parent.child, setup);
      setup->alive = 0;
      Frame(&parent);
    }
    JoinMasterThreads();
    if (NetworkRunning) CloseNetwork();
    ResetMultiplayerState(1, 0);
    master.Stop();
  }
  MasterAccount = saved;
}

TEST_F(HostScreensTest, TheDedicatedSwitchHostsWithoutGraphicsAndBackingOutReturnsToTheGame) {
  SmallGame();
  DedicatedHost = 1;
  OpenHostSetup();
  ASSERT_TRUE(Press("GO"));
  for (int n = 0; n < 5 && parent.child; ++n) Frame(&parent);
  EXPECT_TRUE(IsMultiplayerHost());
  EXPECT_EQ(RunMode, RUN_DEDICATED);
  CloseNetwork();
  ResetMultiplayerState(1, 0);

  // A setup left without hosting does not keep a dedicated run mode.
  Screen* setup = OpenHostSetup();
  ASSERT_NE(setup, nullptr);
  ASSERT_TRUE(Press("back"));
  Frame(&parent);
  EXPECT_EQ(parent.child, nullptr);
  EXPECT_EQ(RunMode, RUN_GAME);
}

// ---- In game ----

// Each change while the game runs goes to the guests as the game packet of
// its setting, and the host status file follows.
TEST_F(HostScreensTest, TheInGameOptionsSendEachChange) {
  StartGameWithGuests();
  InstallHostStatusSource();
  MpRules = 0x3FFFF;
  MpFlags = 0;
  MaxGuests = 9;
  PacksPerSec = 4;
  Screen* options = OpenHostOptions();
  ASSERT_NE(options, nullptr);
  EXPECT_TRUE(Shows("Evening Race"));

  ASSERT_TRUE(PressArrow(HOST_COUNT_PACKETS, true));
  ASSERT_EQ(PacketsOfType(MPT_PPS).size(), 1u);
  EXPECT_EQ(PacketsOfType(MPT_PPS)[0], (std::vector<uint8_t>{MPT_PPS, 5, 0, 0}));

  ASSERT_TRUE(PressArrow(HOST_COUNT_MAX_GUESTS, true));
  EXPECT_EQ(MaxGuests, 10);
  EXPECT_NE(StatusFile().find("maxguests=9\n"), std::string::npos) << StatusFile();
  EXPECT_NE(StatusFile().find("status=online\n"), std::string::npos) << StatusFile();
  EXPECT_NE(StatusFile().find("host=Evening Race\n"), std::string::npos) << StatusFile();
  EXPECT_NE(StatusFile().find("conn=host\nconn=bob\nconn=BOB\n"), std::string::npos) << StatusFile();

  ASSERT_TRUE(Press(CarCodes[0]));
  auto cars = PacketsOfType(MPT_ALLOWED_CARS);
  ASSERT_EQ(cars.size(), 1u);
  EXPECT_EQ(cars[0], (std::vector<uint8_t>{MPT_ALLOWED_CARS, 0, 0, 0, 0xFE, 0xFF, 0x03, 0}));
  EXPECT_NE(StatusFile().find("cars=011111111111111111\n"), std::string::npos) << StatusFile();

  Frame(&parent);
  ASSERT_TRUE(PressToggle(&MpFlags, 32));
  auto flags = PacketsOfType(MPT_HOST_FLAGS);
  ASSERT_EQ(flags.size(), 1u);
  EXPECT_EQ(flags[0], (std::vector<uint8_t>{MPT_HOST_FLAGS, 0, 0, 0, 32, 0, 0, 0}));

  // Taking away the last allowed car leaves the first model allowed.
  MpRules = 1 << 5;
  packets.clear();
  Frame(&parent);
  ASSERT_TRUE(Press(CarCodes[5]));
  EXPECT_EQ(MpRules, 1);
  cars = PacketsOfType(MPT_ALLOWED_CARS);
  ASSERT_EQ(cars.size(), 1u);
  EXPECT_EQ(cars[0], (std::vector<uint8_t>{MPT_ALLOWED_CARS, 0, 0, 0, 1, 0, 0, 0}));
}

TEST_F(HostScreensTest, TheInGameOptionsShowTheMasterLinkAndTheBans) {
  StartGameWithGuests();
  OnlineMode = 0;
  ConnToMaster = 1;
  OpenHostOptions();
  EXPECT_TRUE(Shows("Not connected to master"));
  EXPECT_NE(FindControl("connect"), nullptr);
  EXPECT_TRUE(Shows("local"));
  EXPECT_TRUE(Shows("Game name :")) << "the names may change while the link is closed";
  EXPECT_TRUE(Shows("No bans"));

  ConnToMaster = 0;
  Frame(&parent);
  EXPECT_EQ(FindControl("connect"), nullptr) << "a game off the master has nothing to connect";

  BanName("someone", 0);
  BanName("another", 2);
  Frame(&parent);
  EXPECT_TRUE(Shows("2 banned"));
  ASSERT_TRUE(Press("remove bans"));
  Screen* options = parent.child;
  ASSERT_NE(options->child, nullptr);
  Frame(&parent);
  EXPECT_TRUE(Shows("Ban Editor"));
}

// "connect" registers the running game again; a click on the open link's
// line closes it by hand, and then the host does not reconnect by itself.
TEST_F(HostScreensTest, TheHostOptionsConnectAndCloseTheMasterLink) {
  const MasterAccountSettings saved = MasterAccount;
  testing::FakeMaster master;
  ASSERT_TRUE(master.Listen());
  snprintf(MasterAccount.serverAddress, sizeof MasterAccount.serverAddress, "127.0.0.1");
  MasterAccount.serverPort = master.port();
  StartGameWithGuests();
  ConnToMaster = 1;
  OpenHostOptions();
  ASSERT_TRUE(Press("connect"));
  Frame(&parent);
  EXPECT_TRUE(Shows("Connecting to master server"));
  testing::Bytes request;
  ASSERT_TRUE(master.AcceptRequest(request, 30000));
  master.Send({0, 0, 0, 0});
  for (int n = 0; n < 30000 && !Shows("Connected to master"); ++n) {
    Frame(&parent);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(Shows("Connected to master"));
  EXPECT_FALSE(Shows("Game name :")) << "the listed name stays while the link is open";
  EXPECT_EQ(MasterLinkOff, 0);
  ASSERT_TRUE(Press("Connected to master"));
  EXPECT_EQ(MasterLinkOff, 1);
  EXPECT_EQ(MasterLink.socket, NO_SOCKET);
  Frame(&parent);
  EXPECT_TRUE(Shows("Not connected to master"));
  EXPECT_NE(FindControl("connect"), nullptr);
  JoinMasterThreads();
  master.Stop();
  MasterAccount = saved;
  MasterLinkOff = 0;
}

// ---- The race setup's connections ----

TEST_F(HostScreensTest, TheHostsConnectionsOfferOptionsKickAndBan) {
  StartGameWithGuests();
  MpFlags = 0;
  SetAllowedCarsAndFlags(0x3FFFF, 0);
  Screen::SetChild(&parent, OpenRaceSetupScreen(&parent));
  Frame(&parent);
  ASSERT_NE(RaceSetup, nullptr);
  EXPECT_TRUE(Shows("Connections"));
  EXPECT_NE(FindControl("options"), nullptr);
  EXPECT_NE(FindControl("kick"), nullptr);
  EXPECT_NE(FindControl("ban"), nullptr);

  ASSERT_TRUE(Press("options"));
  ASSERT_NE(RaceSetup->screen.child, nullptr);
  Frame(&parent);
  EXPECT_TRUE(Shows("Smoothness (packets per sec) :"));
  RaceSetup->screen.child->alive = 0;
  Frame(&parent);
  EXPECT_EQ(RaceSetup->screen.child, nullptr);
}

// The host's own computer adds drivers and AI drivers up to the host cars
// setting, a dedicated host none.
TEST_F(HostScreensTest, AHostAddsNoMoreCarsThanTheHostCarsSetting) {
  StartGameWithGuests();
  Race& race = *CurrentRace;
  struct Row {
    const char* what;
    int runMode, carsPerHost, hostPlayers;
    const char* refusal;  // null: not refused for the host's cars
  } rows[] = {
      {"the host's one car on the grid", RUN_GAME, 1, 1, "Max host cars : 1"},
      {"no car of the host's yet", RUN_GAME, 1, 0, nullptr},
      {"a dedicated host", RUN_DEDICATED, 1, 0, "Max host cars : 0"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    RunMode = r.runMode;
    CarsPerHost = r.carsPerHost;
    race.playerCount = r.hostPlayers;
    for (int i = 0; i < r.hostPlayers; ++i) race.players[i].info.connection = static_cast<uint8_t>(OwnConnectionId);
    for (auto send : {+[] { SendJoinRequest(); }, +[] { SendAiJoinRequest(0); }}) {
      ClearMessageLines();
      send();
      if (r.refusal) {
        EXPECT_EQ(LastMessage(), r.refusal);
      } else {
        EXPECT_EQ(LastMessage().rfind("Max host cars", 0), std::string::npos) << LastMessage();
      }
    }
  }
  RunMode = RUN_GAME;
  race.playerCount = 0;
}

// A guest's race setup is titled with the game it joined, which the host
// named while the guest joined, also when it was joined by address.
TEST_F(HostScreensTest, AGuestsRaceSetupShowsTheNameOfTheGameItJoined) {
  StartGameWithGuests();
  MultiplayerHost = 0;
  ServerName[0] = 0;
  snprintf(JoinClient.hostGameName, sizeof JoinClient.hostGameName, "%s", "Friday Night");
  Screen::SetChild(&parent, OpenRaceSetupScreen(&parent));
  Frame(&parent);
  ASSERT_NE(RaceSetup, nullptr);
  EXPECT_STREQ(RaceSetup->title, "Friday Night");
  JoinClient.hostGameName[0] = 0;
}

// The host's ban of "bob" asks first, then bans that name and removes that
// user: not "BOB", whose name differs only in its letters, and nobody when
// the user left while the box was open.
TEST_F(HostScreensTest, AKickOrBanHitsTheUserThatWasAskedAbout) {
  StartGameWithGuests();
  Screen::SetChild(&parent, OpenRaceSetupScreen(&parent));
  Frame(&parent);
  ASSERT_NE(RaceSetup, nullptr);
  // The rows are users 0, 1 and 2 from the top.
  ASSERT_TRUE(PressUserButton("ban", 1));
  ASSERT_TRUE(YesNoBoxPopup.screen.alive);
  EXPECT_STREQ(YesNoBoxPopup.question, "Ban player Bob^8? (bob^8)");
  EXPECT_STREQ(YesNoBoxPopup.secondLine, "User name will be banned for 12 hours");
  AnswerYes();
  EXPECT_TRUE(IsNameBanned("bob"));
  EXPECT_EQ(UserTable[1].remove, 1);
  EXPECT_EQ(UserTable[2].remove, 0);
  EXPECT_EQ(UserTable[0].remove, 0);

  // Asked about user 2, who leaves; another user takes the row.
  UserTable[1].remove = 0;
  Frame(&parent);
  ASSERT_TRUE(PressUserButton("kick", 2));
  ASSERT_TRUE(YesNoBoxPopup.screen.alive);
  EXPECT_STREQ(YesNoBoxPopup.question, "Kick player Robert^8? (BOB^8)");
  EXPECT_STREQ(YesNoBoxPopup.secondLine, "Player will be disconnected");
  UserTable[2].ucid = 9;
  snprintf(UserTable[2].userName, sizeof UserTable[2].userName, "carol");
  AnswerYes();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(UserTable[i].remove, 0) << i;
}

// A confirmed ban tells a listed host's master who was banned: the user
// asked about, though another's name differs only in its letters; a kick
// tells it nothing.
TEST_F(HostScreensTest, TheBanButtonReportsThatUsersBanToTheMaster) {
  StartGameWithGuests();
  UserTable[1].masterId = 0x1111;
  UserTable[2].masterId = 0x2222;
  testing::FakeMaster master;
  ASSERT_TRUE(master.Listen());
  ASSERT_TRUE(testing::HostAndRegister(master));
  Screen::SetChild(&parent, OpenRaceSetupScreen(&parent));
  Frame(&parent);
  ASSERT_NE(RaceSetup, nullptr);
  ASSERT_TRUE(PressUserButton("kick", 1));
  AnswerYes();
  EXPECT_EQ(UserTable[1].remove, 1);
  UserTable[1].remove = 0;
  Frame(&parent);
  ASSERT_TRUE(PressUserButton("ban", 2));
  AnswerYes();
  EXPECT_TRUE(IsNameBanned("BOB"));
  // Kind 3 and BOB's master id: the first statistics packet since the kick.
  EXPECT_EQ(master.ReadTagged("LSP"), (testing::Bytes{'L', 'S', 'P', 0, 3, 0x22, 0x22, 0, 0}));
  testing::ForgetMaster();
}

// A guest may kick only when the host allows votes; its kick is a vote
// sent to the host.
TEST_F(HostScreensTest, AGuestsKickIsAVoteToTheHost) {
  StartGameWithGuests();
  MultiplayerHost = 0;
  OwnConnectionId = 1;
  SetAllowedCarsAndFlags(0x3FFFF, 0);
  Screen::SetChild(&parent, OpenRaceSetupScreen(&parent));
  Frame(&parent);
  ASSERT_NE(RaceSetup, nullptr);
  EXPECT_EQ(FindControl("kick"), nullptr);
  EXPECT_EQ(FindControl("options"), nullptr);

  SetAllowedCarsAndFlags(0x3FFFF, 1);
  packets.clear();
  Frame(&parent);
  EXPECT_EQ(FindControl("options"), nullptr) << "the host's options are the host's";
  ASSERT_TRUE(Press("kick"));  // the only other guest's row, user 2
  std::vector<Packet> votes;
  for (const Packet& p : packets) {
    if (p.bytes[0] == MPT_VOTE) votes.push_back(p);
  }
  ASSERT_EQ(votes.size(), 1u);
  EXPECT_TRUE(votes[0].toHost);
  EXPECT_EQ(votes[0].bytes, (std::vector<uint8_t>{MPT_VOTE, 1, 2, 0, 0, 0, 0, 0}));
  EXPECT_FALSE(YesNoBoxPopup.screen.alive);
  OwnConnectionId = 0;
}

}  // namespace
}  // namespace qov
