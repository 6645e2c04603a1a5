/*
 * Feeds start options to the parser as one string, as an argument list and as configuration files,
 * then compares the settings, the start kind and the error texts it leaves behind. The parser
 * answers through globals, so the table rows share one process-wide state: each row must call
 * Reset, then parse, then compare. The later cases build a host status by hand and check the text,
 * name, permissions and removal of the status file written from it and from the same globals.
 */
#include "core/start_options.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>

#include "core/config.h"
#include "core/version.h"
#include "platform/files.h"
#include "platform/secrets.h"
#include "tests/support/temp_dir.h"

namespace qov {
namespace {

// Counts the calls of the hook that Reset installs. It lives outside the fixture because the hook
// lambda captures nothing and can reach only variables of static storage.
int KarvoStarts = 0;

// Every case starts as a fresh program: default settings, no start kind.
class StartOptionsTest : public testing::InTempDir {
 protected:
  void SetUp() override {
    // The last argument, 1, replaces a LANG already in the environment, so the locale of the
    // machine running the tests is not inherited. It comes before Reset because Reset loads the
    // settings.
    setenv("LANG", "C", 1);
    // The key file is pointed into this test's own folder before Reset loads the settings;
    // TearDown takes the setting back with null.
    SetSecretKeyFile((dir.path() + "/secret.key").c_str());
    Reset();
  }
  void TearDown() override {
    SetSecretKeyFile(nullptr);
    // The provider is a global that outlives the fixture. Without this line, the lambda set in one
    // test would still be installed in the next.
    HostStatusProvider = nullptr;
  }
  // Called by SetUp and again before every table row, because a parse changes globals that the
  // next row would otherwise inherit. A /pps=5 in one row, for example, would still be in force in
  // a later row that gives no /pps. LoadConfig runs first and the start state is then cleared by
  // hand.
  static void Reset() {
    LoadConfig();
    RunMode = RUN_GAME;
    StartKind = START_NORMAL;
    StartErrorText[0] = 0;
    StartErrorDetail[0] = 0;
    StartWarningText[0] = 0;
    // An empty track and -1 in the numbers stand for options that were not given. Zero could not
    // serve as that mark, since /laps=0 is within the allowed range of 0 to 1000.
    HostStart = {{}, -1, -1, -1, -1, -1, -1, -1, -1};
    // Emptied so that a row with /karvo=0, which expects an empty port, cannot see the 29999 or 5
    // of an earlier row.
    KarvoPort[0] = 0;
    KarvoStarts = 0;
    KarvoStartHook = [] { KarvoStarts++; };
  }
};

// One row of a table: what is parsed and what must be found afterwards. An empty error means that
// no error text may be set. A row that gives a value function must also give a non-null expected
// text, because the two are compared as strings; with a null function, expected is not read.
struct Case {
  std::string options;
  int kind;
  const char* error;
  // A function and not a plain string, because the table is built before any row is parsed and the
  // globals have to be read after the parse.
  std::function<std::string()> value;  // null: nothing more to check
  const char* expected;
};

// Must run right after the parse, before the next Reset. The value is checked for failing rows
// too, which lets a row state what a failed parse leaves applied: /dedicated=yes before a second
// /host still leaves RunMode at 1.
void Check(const Case& c) {
  EXPECT_EQ(StartKind, c.kind) << c.options;
  EXPECT_STREQ(StartErrorText, c.error) << c.options;
  if (c.value) {
    EXPECT_EQ(c.value(), c.expected) << c.options;
  }
}

// Lets a row join several numbers into one expected text. In "2331", for example, ConnToMaster is
// 2, AutoKick 3, RaceStart 3 and StartWindowed 1.
std::string Str(int v) { return std::to_string(v); }

// The rows also fix the syntax: names match in any case, a slash starts a new option even without
// a blank before it, a double slash comments out the rest, and a lone slash is ignored. Length
// limits are tried from both sides: a value of 95 characters passes and one of 96 is too long. A
// host name over 31 characters is cut with a warning, while a name to join is refused.
TEST_F(StartOptionsTest, CommandLines) {
  ASSERT_TRUE(MakeDirectories("data/wld"));
  // An empty file is enough, since a track counts as known when a world file of that name exists.
  // Without it the /track=BL1 row would end in "Unknown track".
  testing::WriteFileText("data/wld/BL1.wld", "");
  // Several options are stored in another form than typed. Laps above 100 count in tens: 150
  // becomes 100 + (150 - 100) / 10 = 105, and 1000 becomes 190. Weather 15 is stored as 14 and 23
  // guests as 24. With /select and /mustpit at yes and the other two at no, MpFlags is 66 = 64 +
  // 2. When joining, a later /admin takes the place of /pass, so ServerPass ends as "ad" and
  // GameAdmin stays empty.
  const Case cases[] = {
      {"/host=My Race /pps=4 /qual=10", START_HOST, "",
       [] { return std::string(GameName) + "," + Str(PacksPerSec) + "," + Str(HostStart.qualifyingMinutes); },
       "My Race,4,10"},
      {"/HOST=x/PPS=5", START_HOST, "", [] { return Str(PacksPerSec); }, "5"},
      {"/pps=4", START_INVALID, "Info parameter before start parameter", nullptr, nullptr},
      {"/host=a /join=b", START_INVALID, "Too many start parameters", nullptr, nullptr},
      {"/host=a /kill=", START_INVALID, "Too many start parameters", nullptr, nullptr},
      {"/kill", START_INVALID, "Parameter 1 is invalid", nullptr, nullptr},
      {"/kill=", START_KILL, "", nullptr, nullptr},
      {"/kill=now /bogus /pps=99", START_KILL, "", nullptr, nullptr},  // kill ends parsing at once
      {"host=x", START_INVALID, "Invalid command line", nullptr, nullptr},
      {"/host=x /bogus=1", START_INVALID, "Parameter 2 is invalid", nullptr, nullptr},
      {"/host=x /pps", START_INVALID, "Parameter 2 is invalid", nullptr, nullptr},
      {"/host=x /pass=", START_HOST, "", [] { return std::string(GamePass); }, ""},
      {"/host=x /track=", START_INVALID, "Parameter 2 contains no info", nullptr, nullptr},
      {"/host=x /track=   ", START_INVALID, "Parameter 2 contains no info", nullptr, nullptr},
      {"/host=x /track=BL1  /config=2", START_HOST, "",
       [] { return std::string(HostStart.track) + "," + MapName + "," + Str(HostStart.config); }, "BL1,BL1,2"},
      {"/host=x /config=0", START_INVALID, "Track config out of bounds", nullptr, nullptr},
      {"/host=x /weather=15", START_HOST, "", [] { return Str(HostStart.weather); }, "14"},
      {"/host=x /laps=150", START_HOST, "", [] { return Str(HostStart.raceLength); }, "105"},
      {"/host=x /laps=110", START_HOST, "", [] { return Str(HostStart.raceLength); }, "101"},
      {"/host=x /laps=100", START_HOST, "", [] { return Str(HostStart.raceLength); }, "100"},
      {"/host=x /laps=1000", START_HOST, "", [] { return Str(HostStart.raceLength); }, "190"},
      {"/host=x /laps=1001", START_INVALID, "Number of laps out of bounds", nullptr, nullptr},
      {"/host=x /laps=many", START_INVALID, "Number of laps out of bounds", nullptr, nullptr},
      {"/host=x /cars=ROAD-VZA", START_HOST, "", [] { return Str(MpRules); }, "1918"},
      {"/host=x /cars=XY", START_INVALID, "Invalid cars option", nullptr, nullptr},
      {"/join=Server /pass=pw /admin=ad", START_JOIN, "",
       [] { return std::string(ServerName) + "," + ServerPass + "," + GameAdmin + "," + Str(AddressName); },
       "Server,ad,,1"},
      {"/host=x /pass=pw /admin=ad", START_HOST, "", [] { return std::string(GamePass) + "," + GameAdmin; },
       "pw,ad"},
      {"/host=x /pass=0123456789abcdef", START_INVALID, "Password is too long", nullptr, nullptr},
      {"/host=x /admin=0123456789abcdef", START_INVALID, "Admin password is too long", nullptr, nullptr},
      {"/host=x /ip=123.123.123.1234", START_INVALID, "IP address is too long", nullptr, nullptr},
      {"/host=x /port=123456", START_INVALID, "Port is too long", nullptr, nullptr},
      {"/host=x /port=29339", START_HOST, "", [] { return std::string(GamePort); }, "29339"},
      {"/host=x /dedicated=nogfx", START_HOST, "", [] { return Str(RunMode); }, "2"},
      {"/host=x /dedicated=Invisible", START_HOST, "", [] { return Str(RunMode); }, "3"},
      {"/host=x /dedicated=maybe", START_INVALID, "Unknown dedicated option", nullptr, nullptr},
      {"/host=x /vote=no /select=yes /midrace=no /mustpit=yes", START_HOST, "", [] { return Str(MpFlags); }, "66"},
      {"/host=x /vote=perhaps", START_INVALID, "Unknown vote option", nullptr, nullptr},
      {"/host=x /maxguests=23 /carsmax=20 /carshost=0 /carsguest=3", START_HOST, "",
       [] { return Str(MaxGuests) + "," + Str(CarsInRace) + "," + Str(CarsPerHost) + "," + Str(CarsPerGuest); },
       "24,20,0,3"},
      {"/host=x /maxguests=24", START_INVALID, "Max guests out of bounds", nullptr, nullptr},
      {"/host=x /carsmax=21", START_INVALID, "Max cars out of bounds", nullptr, nullptr},
      {"/host=x /pps=7", START_INVALID, "Packs per sec out of bounds", nullptr, nullptr},
      {"/host=x /qual=61", START_INVALID, "Qualifying time out of bounds", nullptr, nullptr},
      {"/host=x /wind=3", START_INVALID, "Wind value out of bounds", nullptr, nullptr},
      {"/host=x /rstmin=300 /rstend=301", START_INVALID, "Restart time limit (rstend) is out of bounds", nullptr,
       nullptr},
      {"/host=x /usemaster=HIDDEN /autokick=spectate /start=random /windowed=yes", START_HOST, "",
       [] { return Str(ConnToMaster) + Str(AutoKick) + Str(RaceStart) + Str(StartWindowed); }, "2331"},
      {"/host=x /start=grid", START_INVALID, "Unknown start option", nullptr, nullptr},
      {"/join=0123456789012345678901234567890123", START_INVALID, "Host name is too long", nullptr, nullptr},
      {"/host=0123456789012345678901234567890123", START_HOST, "",
       [] { return std::string(GameName) + "|" + StartWarningText; },
       "0123456789012345678901234567890|Host name truncated to 31 characters"},
      {"/host=x /dedicated=yes /host=y", START_INVALID, "Too many start parameters",
       [] { return Str(RunMode); }, "1"},  // what came before an error stays applied
      {"/host=" + std::string(95, 'h'), START_HOST, "", nullptr, nullptr},
      {"/host=" + std::string(96, 'h'), START_INVALID, "Parameter 1 is too long", nullptr, nullptr},
      {"/" + std::string(96, 'k') + "=1", START_INVALID, "Parameter 1 is invalid", nullptr, nullptr},
      {"/host=x /", START_HOST, "", nullptr, nullptr},
      {"/host=x // to the end", START_HOST, "", [] { return std::string(GameName); }, "x"},
  };
  for (const Case& c : cases) {
    Reset();
    ParseStartOptions(c.options.c_str());
    Check(c);
  }
}

// Each error has two texts: a fixed short one, compared whole, and a detail that names the option,
// the value given and what is allowed. Only fragments of the detail are compared, so the wording
// between them can change without touching the table.
TEST_F(StartOptionsTest, ErrorsSayWhatWasGivenAndWhatIsAllowed) {
  ASSERT_TRUE(MakeDirectories("data/wld"));
  testing::WriteFileText("data/wld/DQ1.wld", "");
  // Name and extension differ in case from the first file on purpose. The expected list "DQ1, dq2"
  // shows that .WLD counts as a world file as well and that names are reported as they are spelled
  // on disk.
  testing::WriteFileText("data/wld/dq2.WLD", "");
  struct Row {
    const char* options;
    const char* error;  // the system's own text, unchanged
    // Each part must occur somewhere in the detail; their order is not checked.
    std::vector<std::string> told;  // parts of the detail
  };
  // The port rows reach the range check because they have at most five characters: 99999 is short
  // enough but above 65535, while 123456 in the table of command lines already fails on length.
  // 8o80 holds the letter o and is refused as a port, not read as 8.
  const Row rows[] = {
      {"/hots=Test", "Parameter 1 is invalid", {"/hots is not a start option", "cfg, host, join", "and windowed"}},
      {"/host=x /kill", "Parameter 2 is invalid", {"/kill needs an equals sign and a value: /kill=VALUE"}},
      {"/host=x /dedicated=maybe", "Unknown dedicated option", {"/dedicated=maybe", "no, yes, nogfx and invisible"}},
      {"/host=x /pps=7", "Packs per sec out of bounds", {"/pps=7", "allowed 3 .. 6"}},
      {"/host=x /laps=abc", "Number of laps out of bounds", {"/laps=abc is not a number", "allowed 0 .. 1000"}},
      {"/host=x /port=99999", "Port out of bounds", {"/port=99999", "1 .. 65535"}},
      {"/host=x /port=0", "Port out of bounds", {"/port=0"}},
      {"/host=x /port=8o80", "Port out of bounds", {"/port=8o80"}},
      {"/host=x /track=NOPE", "Unknown track", {"/track=NOPE", "the tracks are DQ1, dq2"}},
      {"/host=x /cars=XY", "Invalid cars option", {"/cars=XY", "VZA, VQA", "ROAD-VZA"}},
      {"/host=x /track=", "Parameter 2 contains no info", {"/track= is empty"}},
      {"/host=a /join=b", "Too many start parameters", {"/join comes after /host"}},
      {"/pps=4", "Info parameter before start parameter", {"/pps comes before"}},
      {"host=x", "Invalid command line", {"begin with /", "the first word was host=x"}},
      {"/host=x /ip=123.123.123.1234", "IP address is too long", {"/ip=123.123.123.1234 has 16 characters; at most 15"}},
      {"/join=0123456789012345678901234567890123", "Host name is too long", {"has 34 characters; at most 31"}},
      {"/host=x /karvo=70000", "Karvo port out of bounds", {"/karvo=70000", "allowed 0 .. 65535"}},
      {"/cfg=missing.txt", "Config file not found : missing.txt", {"program folder"}},
  };
  for (const Row& row : rows) {
    Reset();
    ParseStartOptions(row.options);
    EXPECT_EQ(StartKind, START_INVALID) << row.options;
    EXPECT_STREQ(StartErrorText, row.error) << row.options;
    for (const std::string& part : row.told) {
      EXPECT_NE(std::string(StartErrorDetail).find(part), std::string::npos) << row.options << ": " << StartErrorDetail;
    }
  }
  // A password is never repeated in a message.
  Reset();
  // The password has 16 characters, one more than the 15 allowed, and ends in a word that can be
  // searched for. The detail must state the limit without showing that word.
  ParseStartOptions("/host=x /pass=0123456789secret");
  EXPECT_STREQ(StartErrorText, "Password is too long");
  EXPECT_EQ(std::string(StartErrorDetail).find("secret"), std::string::npos) << StartErrorDetail;
  EXPECT_NE(std::string(StartErrorDetail).find("at most 15"), std::string::npos) << StartErrorDetail;
  // A known track in any case, and a port at the top of the range.
  Reset();
  // The file is DQ1.wld, so dq1 matches only if case is ignored; 65535 is the highest port still
  // accepted.
  ParseStartOptions("/host=x /track=dq1 /port=65535");
  EXPECT_EQ(StartKind, START_HOST) << StartErrorText;
  EXPECT_STREQ(GamePort, "65535");
  // Without world files there is nothing to choose from.
  std::filesystem::remove_all("data/wld");
  Reset();
  // The same track was accepted a moment ago. With the whole folder gone, the parser has to look
  // at the disk again and cope with a missing folder.
  ParseStartOptions("/host=x /track=DQ1");
  EXPECT_STREQ(StartErrorText, "Unknown track");
  EXPECT_NE(std::string(StartErrorDetail).find("there are no tracks"), std::string::npos) << StartErrorDetail;
}

// On its own, /karvo opens the command line as /host does, so /pps may follow it and a later /host
// is one start parameter too many, yet the start kind stays normal. After /host it is an ordinary
// info option. Port 0 leaves KarvoPort empty and calls no hook. The row "/karvo=5 /host=x" expects
// no call either, so the hook may not run before the rest of the line has been accepted.
TEST_F(StartOptionsTest, KarvoCountsAsAStartOption) {
  const Case cases[] = {
      {"/karvo=29999", START_NORMAL, "", [] { return std::string(KarvoPort) + "," + Str(KarvoStarts); }, "29999,1"},
      {"/karvo=5 /pps=3", START_NORMAL, "", [] { return Str(PacksPerSec); }, "3"},
      {"/host=x /karvo=0", START_HOST, "", [] { return std::string(KarvoPort) + "," + Str(KarvoStarts); }, ",0"},
      {"/karvo=5 /host=x", START_INVALID, "Too many start parameters", [] { return Str(KarvoStarts); }, "0"},
      {"/host=x /karvo=65536", START_INVALID, "Karvo port out of bounds", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    Reset();
    ParseStartOptions(c.options.c_str());
    Check(c);
  }
}

TEST_F(StartOptionsTest, HostConfigurationFiles) {
  ASSERT_TRUE(MakeDirectory("cfgs"));
  // The contents are written to f.txt before the row's options are parsed. The row for missing.txt
  // writes the file as well and fails only because it names another one.
  struct FileCase {
    const char* contents;
    // Line breaks of either style separate options, and // comments out only the rest of its own
    // line here. In the row with /pps=6 after /cfg, the expected 4 is the value Reset loaded, so
    // the 6 was never applied. A /cfg inside the file is refused as a second start parameter,
    // which keeps a file from loading itself without end.
    Case c;
  } cases[] = {
      {"/host=Test // comment\r\n/pps=5\r\n",
       {"/cfg=f.txt", START_HOST, "", [] { return std::string(GameName) + "," + Str(PacksPerSec); }, "Test,5"}},
      {"/host=T\n// first\n// second\n/pps=3\n/qual=7",
       {"/cfg=f.txt", START_HOST, "", [] { return Str(PacksPerSec) + "," + Str(HostStart.qualifyingMinutes); },
        "3,7"}},
      // The file replaces the rest of the command line.
      {"/host=a", {"/cfg=f.txt /pps=6", START_HOST, "", [] { return Str(PacksPerSec); }, "4"}},
      // It counts on from the cfg option's own number.
      {"/host=a\n/bogus=1", {"/cfg=f.txt", START_INVALID, "Parameter 2 is invalid", nullptr, nullptr}},
      {"/host=a /track=", {"/cfg=f.txt", START_INVALID, "Parameter 2 contains no info", nullptr, nullptr}},
      {"/pps=4", {"/cfg=f.txt", START_INVALID, "Info parameter before start parameter", nullptr, nullptr}},
      {"/cfg=f.txt", {"/cfg=f.txt", START_INVALID, "Too many start parameters", nullptr, nullptr}},
      {"", {"/cfg=f.txt", START_INVALID, "Config file is empty", nullptr, nullptr}},
      {"host=x", {"/cfg=f.txt", START_INVALID, "Config file is not valid", nullptr, nullptr}},
      {"/host=a", {"/cfg=missing.txt", START_INVALID, "Config file not found : missing.txt", nullptr, nullptr}},
      {"/host=a",
       {"/cfg=" + std::string(32, 'n'), START_INVALID, "Config name is too long", nullptr, nullptr}},
  };
  for (const FileCase& f : cases) {
    Reset();
    testing::WriteFileText("f.txt", f.contents);
    ParseStartOptions(f.c.options.c_str());
    Check(f.c);
  }
  Reset();
  // The first eight characters, "/host=a ", count towards the size: 8 + 2041 = 2049 is one too
  // many, and the 8 + 2040 = 2048 below is the largest file accepted.
  testing::WriteFileText("f.txt", "/host=a " + std::string(2041, '\n'));
  ParseStartOptions("/cfg=f.txt");
  EXPECT_STREQ(StartErrorText, "Config file is too long");
  Reset();
  testing::WriteFileText("f.txt", "/host=a " + std::string(2040, '\n'));
  ParseStartOptions("/cfg=f.txt");
  EXPECT_EQ(StartKind, START_HOST);
}

// With separate arguments, only a slash at the start of an argument opens an option, so
// "/pass=a/b" and a path in /cfg keep their slashes, unlike in a single string. An argument
// without a leading slash continues the one before it after a blank: "/host=My" and "Race" give
// "My Race". With nothing before it to continue, as with "host", the command line is invalid.
TEST_F(StartOptionsTest, EachArgumentIsOneOption) {
  ASSERT_TRUE(MakeDirectories("cfgs/hosts"));
  testing::WriteFileText("cfgs/hosts/one.txt", "/host=From File\n");
  struct ArgCase {
    // The first entry is the program name, which is not parsed; a list with nothing else gives a
    // normal start. The options text of the case stays empty because these arguments take its
    // place.
    std::vector<const char*> args;
    Case c;
  } cases[] = {
      {{"qov", "/host=My", "Race", "/pps=4"},
       {"", START_HOST, "", [] { return std::string(GameName) + "," + Str(PacksPerSec); }, "My Race,4"}},
      {{"qov", "/cfg=cfgs/hosts/one.txt"}, {"", START_HOST, "", [] { return std::string(GameName); }, "From File"}},
      {{"qov", "/host=x", "/pass=a/b"}, {"", START_HOST, "", [] { return std::string(GamePass); }, "a/b"}},
      {{"qov"}, {"", START_NORMAL, "", nullptr, nullptr}},
      {{"qov", "host"}, {"", START_INVALID, "Invalid command line", nullptr, nullptr}},
      {{"qov", "/kill"}, {"", START_INVALID, "Parameter 1 is invalid", nullptr, nullptr}},
      {{"qov", "/host=x", "/pps"}, {"", START_INVALID, "Parameter 2 is invalid", nullptr, nullptr}},
      {{"qov", "/host=x", "/track="}, {"", START_INVALID, "Parameter 2 contains no info", nullptr, nullptr}},
      {{"qov", "/karvo=1234"}, {"", START_NORMAL, "", [] { return std::string(KarvoPort); }, "1234"}},
  };
  for (const ArgCase& a : cases) {
    Reset();
    // The vector has no null pointer at its end, unlike the argv of main, so the count is what
    // bounds the list.
    ParseStartArguments(static_cast<int>(a.args.size()), a.args.data());
    Check(a.c);
  }
}

// The result is a mask with one bit per car. ALL is 262143, which is 18 bits set; VZA is bit 0, so
// ROAD-VZA is 1919 - 1 = 1918, and VZA+vqa is 1 + 2 = 3. Parts apply from left to right, and a
// blank ends the list. A list that leaves no car, such as VZA-VZA, is refused, as are a trailing
// plus and a group name with letters added.
TEST_F(StartOptionsTest, CarLists) {
  struct Row {
    const char* text;
    int result;
    int cars;
  } rows[] = {
      {"ALL", 1, 262143},     {"road", 1, 1919},      {"ROAD-VZA", 1, 1918}, {"ROAD-VZA+VZA", 1, 1919},
      {"VZA+vqa", 1, 3},      {"ALL-RACE", 1, 2047},  {"GTR", 1, 229376},    {"TBO+LRF", 1, 1628},
      {"VZA rest", 1, 1},     {"VZA-VZA", 0, 0},      {"XY", 0, 0},          {"XYZ", 0, 0},
      {"ROADSTER", 0, 0},     {"ROADSTERS-VZA", 0, 0}, {"VZA+", 0, 0},       {"", 0, 0},
  };
  for (const Row& r : rows) {
    int cars = 0;
    EXPECT_EQ(ParseCarList(r.text, &cars), r.result) << r.text;
    EXPECT_EQ(cars, r.cars) << r.text;
  }
}

class HostStatusTest : public StartOptionsTest {
 protected:
  // The users include the host itself, so two names are reported as one guest. Length 105 stands
  // for 150 laps. The line break inside "guest\none" must be dropped on writing, or that name
  // would spread over two lines of the file.
  static HostStatus Hosting() {
    HostStatus s;
    s.isHost = true;
    s.multiplayerOn = true;
    s.track = "BL1R";
    s.qualifyingMinutes = 10;
    s.raceLength = 105;
    s.connectionUsers = {"hostuser", "guest\none"};
    return s;
  }
};

// Part of the text comes from the status and part from the globals set here, again converted back:
// MaxGuests 8 is written as 7 and ConnToMaster 2 as "hidden". The cars line lists the mask from
// bit 0 upwards: 1918 lacks bits 0 and 7 and those above 10, which gives 011111101110000000.
// Length 192 is written as hours=2, since 190 is the last value that stands for laps.
TEST_F(HostStatusTest, ContentsForHostAndGuest) {
  snprintf(GameName, sizeof GameName, "%s", "My Race");
  snprintf(GamePass, sizeof GamePass, "%s", "pw");
  MaxGuests = 8;
  ConnToMaster = 2;
  MpRules = 1918;
  const std::string version = std::string("qov=") + VERSION_TEXT + "\n";
  struct Row {
    HostStatus status;
    const char* file;
    std::string text;
  } rows[] = {
      {Hosting(), "host63392.txt",
       version +
           "status=online\nguests=1\nmaxguests=7\nhost=My Race\npass=pw\nusemaster=hidden\ntrackcfg=BL1R\n"
           "cars=011111101110000000\nqual=10\nlaps=150\nconn=hostuser\nconn=guestone\n"},
      {[] {
         HostStatus s = Hosting();
         s.raceRunning = true;
         s.raceLength = 192;
         s.connectionUsers = {"hostuser"};
         return s;
       }(),
       "host63392.txt",
       version +
           "status=ingame\nguests=0\nmaxguests=7\nhost=My Race\npass=pw\nusemaster=hidden\ntrackcfg=BL1R\n"
           "cars=011111101110000000\nqual=10\nhours=2\nconn=hostuser\n"},
      {[] {
         HostStatus s;
         s.isHost = true;
         return s;
       }(),
       "host63392.txt", version + "status=offline\n"},
      {[] {
         HostStatus s;
         s.multiplayerOn = true;
         s.raceRunning = true;
         s.joinedGame = "Their Race";
         return s;
       }(),
       "guest.txt", version + "status=ingame\njoined=Their Race\n"},
  };
  for (const Row& r : rows) {
    WriteHostStatusFileFor(r.status);
    EXPECT_EQ(testing::ReadFileText(r.file), r.text);
    struct stat st;
    ASSERT_EQ(stat(r.file, &st), 0);
    if (r.status.isHost) {
      // The host file holds the game password in its pass line, so only the owner may read it. The
      // mask 0777 removes the file type bits that stat returns in the same field.
      EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
    // Given the same status as the write, because the status decides between the host and the
    // guest file name.
    RemoveHostStatusFileFor(r.status);
    EXPECT_FALSE(PathExists(r.file));
  }
}

// The port is a setting that becomes part of a file name, so anything but digits must stop the
// write; "../x" would otherwise put a path into the name.
TEST_F(HostStatusTest, OnlyAPortNumberNamesTheFile) {
  struct Row {
    const char* port;
    const char* file;  // null: none is written
  } rows[] = {
      {"29339", "host29339.txt"}, {"../x", nullptr}, {"12a", nullptr}, {"", nullptr}, {"123456", nullptr},
  };
  for (const Row& r : rows) {
    snprintf(GamePort, sizeof GamePort, "%s", r.port);
    WriteHostStatusFileFor(Hosting());
    // Lists the whole folder and not just the expected name, so that a file written under an
    // unforeseen name is noticed too.
    std::vector<FoundFile> files = FindFiles("*");
    if (r.file) {
      ASSERT_EQ(files.size(), 1u) << r.port;
      EXPECT_EQ(files[0].name, r.file);
      // The next row counts files again and needs an empty folder.
      RemoveFile(r.file);
    } else {
      EXPECT_TRUE(files.empty()) << r.port;
    }
  }
}

// During a replay the status file is left alone in both directions: none is written, and one that
// a real game wrote before is not removed.
TEST_F(HostStatusTest, ReplaysAndTheProvider) {
  HostStatus replay = Hosting();
  replay.replayPlaying = true;
  WriteHostStatusFileFor(replay);
  EXPECT_FALSE(PathExists("host63392.txt"));
  WriteHostStatusFileFor(Hosting());
  RemoveHostStatusFileFor(replay);
  EXPECT_TRUE(PathExists("host63392.txt"));

  WriteHostStatusFile();  // no provider yet: nothing happens
  // The provider leaves isHost unset, so the status describes a guest and the file is guest.txt.
  HostStatusProvider = [](HostStatus* s) {
    s->multiplayerOn = true;
    s->joinedGame = "Provided";
  };
  WriteHostStatusFile();
  EXPECT_NE(testing::ReadFileText("guest.txt").find("joined=Provided\n"), std::string::npos);
  RemoveHostStatusFile();
  EXPECT_FALSE(PathExists("guest.txt"));
}

}  // namespace
}  // namespace qov
