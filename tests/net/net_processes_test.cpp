// A host and two guests, each a separate process of the program in its
// network test mode, play 5000 scripted frames over loopback: every sync
// reply computed anywhere equals the host's for the same frame, and what
// the last guest sends that a guest must not (a short packet, a block
// 30000 frames ahead, the host's allowed cars, a relay inside a relay, a
// bye for the other guest, a penalty and a leaving mark for others, a
// sync check) is refused without a user lost or a setting changed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "car/car.h"
#include "car/tyre_slip_curve.h"
#include "core/crc_tea.h"
#include "core/fixed.h"
#include "graphics/colours.h"
#include "session/race.h"
#include "tests/support/headless_race.h"
#include "tests/support/program_process.h"
#include "tests/support/temp_dir.h"
#include "tools/content/content.h"

namespace qov::testing {
namespace {

struct Output {
  std::map<uint32_t, std::string> sync;  // frame -> reply
  std::map<std::string, std::string> summary;
  bool ended = false;
};

Output Read(const ProgramProcess& p) {
  Output out;
  std::istringstream lines(ReadFileText(p.folder + "/stdout.txt"));
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string tag, kind;
    words >> tag >> kind;
    if (tag != "nettest") continue;
    if (kind == "sync") {
      uint32_t frame = 0;
      std::string reply;
      words >> frame >> reply;
      out.sync[frame] = reply;
    } else if (kind == "summary") {
      std::string pair;
      while (words >> pair) {
        const size_t eq = pair.find('=');
        if (eq != std::string::npos) out.summary[pair.substr(0, eq)] = pair.substr(eq + 1);
      }
    } else if (kind == "end") {
      out.ended = true;
    }
  }
  return out;
}

// A host and two guests started together on the sample data: the guests
// join through the handshake with the host's password (one at a time,
// each waiting its turn), then all play `plan`.
struct ThreeRun {
  TempDir dir;
  std::vector<std::string> folders;
  Output outs[3];
  bool clean = false;
};

// `prepare`, when given, runs once the folders are made and gives each
// guest's own plan words.
using Prepare = std::function<void(ThreeRun& run, std::string guestWords[2])>;
void RunThree(const std::string& plan, ThreeRun& run, const std::string& hostMode = "invisible",
              const Prepare& prepare = nullptr, int seconds = 240) {
  const TempDir& dir = run.dir;
  std::string error;
  ASSERT_TRUE(content::BuildSampleData("base", error)) << error;
  const int port = FreeLoopbackPort();
  ASSERT_NE(port, 0);
  const std::string portOption = "/port=" + std::to_string(port);
  run.folders = {dir.path() + "/host", dir.path() + "/ann", dir.path() + "/bob"};
  for (const std::string& f : run.folders) CopyFolder("base", f);
  std::string guestWords[2];
  if (prepare) {
    prepare(run, guestWords);
    if (::testing::Test::HasFatalFailure()) return;
  }
  // A console host reads its commands from stdin: none here.
  ProgramProcess host = StartProgram(run.folders[0],
                                     {"/host=Test", "/dedicated=" + hostMode, "/ip=127.0.0.1", portOption,
                                      "/usemaster=no", "/pass=letmein", "/admin=boss"},
                                     {{"QOV_NET_TEST", plan}}, hostMode == "nogfx" ? "/dev/null" : "");
  ProgramProcess ann = StartProgram(run.folders[1], {"/join=127.0.0.1", portOption, "/dedicated=invisible", "/pass=letmein"},
                                    {{"QOV_NET_TEST", plan + ",name=Ann" + guestWords[0]}});
  ProgramProcess bob = StartProgram(run.folders[2], {"/join=127.0.0.1", portOption, "/dedicated=invisible", "/pass=letmein"},
                                    {{"QOV_NET_TEST", plan + ",name=Bob" + guestWords[1]}});
  run.clean = WaitForPrograms({&host, &ann, &bob}, seconds);
  run.outs[0] = Read(host);
  run.outs[1] = Read(ann);
  run.outs[2] = Read(bob);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(run.folders[i]);
    EXPECT_TRUE(run.outs[i].ended) << ReadFileText(run.folders[i] + "/stdout.txt")
                                   << ReadFileText(run.folders[i] + "/stderr.txt");
  }
}

// Every guest computed the host's reply at every check the host made.
void ExpectSameChecks(const Output outs[3]) {
  const Output& h = outs[0];
  for (int g = 1; g < 3; ++g) {
    for (const auto& [frame, reply] : h.sync) {
      ASSERT_TRUE(outs[g].sync.count(frame)) << "guest " << g << " computed no reply at frame " << frame;
      EXPECT_EQ(outs[g].sync.at(frame), reply) << "guest " << g << " at frame " << frame;
    }
    EXPECT_EQ(outs[g].sync.size(), h.sync.size());
  }
}

// A race that every computer played with `players` players, users and
// checks all alike and no user out of sync.
void ExpectRaceInSync(const ThreeRun& run, const std::string& players, size_t checks) {
  const Output (&outs)[3] = run.outs;
  EXPECT_GE(outs[0].sync.size(), checks);
  ExpectSameChecks(outs);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(run.folders[i]);
    EXPECT_EQ(outs[i].summary.at("users"), "3");
    EXPECT_EQ(outs[i].summary.at("players"), players);
    EXPECT_EQ(outs[i].summary.at("oos"), "0");
    EXPECT_NE(ReadFileText(run.folders[i] + "/stdout.txt").find("nettest race at frame"), std::string::npos);
  }
}

TEST(NetProcessesTest, AHostAndTwoGuestsStayInSyncAndRefuseWhatAGuestMayNotSend) {
  ThreeRun run;
  RunThree("frames=5000,speed=5,guests=2,bad=1", run);
  ASSERT_TRUE(run.clean);
  const Output (&outs)[3] = run.outs;

  // Checks every 1200 frames, sooner after changes: at least four.
  const Output& h = outs[0];
  EXPECT_GE(h.sync.size(), 4u);
  ExpectSameChecks(outs);
  for (const Output& o : outs) {
    EXPECT_EQ(o.summary.at("users"), "3");
    EXPECT_EQ(o.summary.at("players"), "2");
    EXPECT_EQ(o.summary.at("oos"), "0");
    // The guest's allowed cars of 0 never reached anyone's setting.
    EXPECT_EQ(o.summary.at("allowed"), "3ffff");
    EXPECT_EQ(o.summary.at("laps"), h.summary.at("laps"));
    EXPECT_EQ(o.summary.at("wind"), h.summary.at("wind"));
    // Every computer dropped the same packets from the same blocks.
    EXPECT_EQ(o.summary.at("refused_packets"), h.summary.at("refused_packets"));
  }
  // The short packet, the allowed cars, the penalty and leave mark for
  // others, the sync check.
  EXPECT_GE(std::stoi(h.summary.at("refused_packets")), 5);
  // The block 30000 frames ahead, the nested relay, the relayed bye.
  EXPECT_GE(std::stoi(h.summary.at("refused_blocks")), 3);
  EXPECT_EQ(h.summary.at("laps"), "28");
  EXPECT_EQ(h.summary.at("qual"), "5");
}

// The joined guests race the host's track with their players, their cars'
// positions going through the host, and every check agrees.
TEST(NetProcessesTest, JoinedGuestsRaceAndStayInSync) {
  ThreeRun run;
  RunThree("frames=3000,speed=2,guests=2,race=1", run);
  ASSERT_TRUE(run.clean);
  ExpectRaceInSync(run, "2", 2);
  // Each guest took the other's car positions, relayed by the host.
  for (int i = 1; i < 3; ++i) {
    const std::string out = ReadFileText(run.folders[i] + "/stdout.txt");
    const size_t at = out.find("nettest positions received=");
    ASSERT_NE(at, std::string::npos);
    unsigned received = 0, taken = 0;
    ASSERT_EQ(sscanf(out.c_str() + at, "nettest positions received=%u taken=%u", &received, &taken), 2);
    EXPECT_GT(taken, 0u) << out.substr(at, 80);
  }
}

// A console host without a display puts two AI drivers in the race before
// any guest joins; the guests receive them, with their cars, in the
// initial state, and all race together in sync.
TEST(NetProcessesTest, AConsoleHostsAiDriversReachTheGuestsInTheInitialState) {
  ThreeRun run;
  RunThree("frames=2500,speed=2,guests=2,race=1,ai=2", run, "nogfx");
  ASSERT_TRUE(run.clean);
  ExpectRaceInSync(run, "4", 2);
  // Each guest joined with the AI drivers already in the race.
  for (int i = 1; i < 3; ++i) {
    const std::string out = ReadFileText(run.folders[i] + "/stdout.txt");
    EXPECT_NE(out.find("nettest joined with 2 players"), std::string::npos) << out.substr(0, 400);
  }
}

// The race step, six seconds after the lights, at which the network test
// mode tells where a car driven by a recording is.
constexpr uint32_t CHECK_STEP = 1200;

// The host's two AI drivers, the faster drivers, join first and start in
// front; the players start behind them, two and five seconds after the
// lights, so that no car ever comes near the wake of another.
constexpr int FIRST_PLAYER_PLACE = 3;
constexpr int START_DELAYS[2] = {200, 500};  // race steps, by place

// Where a recorded car was, to the bit.
struct Spot {
  uint32_t step = 0;
  int32_t x = 0, y = 0, z = 0;  // 16.16 m
  bool operator==(const Spot&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Spot& s) {
  return out << "step " << s.step << " at " << s.x << ", " << s.y << ", " << s.z;
}

struct Recording {
  ControlStream stream;
  Spot atCheck;        // at CHECK_STEP
  Spot atFinish;       // the first step after it finished
  int32_t totalTime = 0;  // hundredths
  int laps = 0;
};

// A player's controls recorded on the sample track's National loop: a car
// alone on the track from grid place `place` (1 the front), driven `laps`
// laps by the path driver without wind from `startDelay` steps after the
// green light, its control changes step by step. Alone, it never drives
// in a wake or touches a car: in the network race the guest's own car
// drives the same race only while no other car comes near it either.
Recording RecordAlone(int place, int laps, int startDelay) {
  BuildSineTables();
  Crc32MakeTable();
  BuildTyreSlipCurves();
  InitTextColours();
  HeadlessRace race;
  race.SetWind(0);
  race.SetFirstGridPlace(place - 1);
  race.SetStartDelay(startDelay);
  EXPECT_TRUE(race.Begin(2, laps, {"VZA"}));
  race.Record();
  Recording recording;
  // Called at the start of a race step, as the network test mode tells
  // its car's place.
  const auto note = [&recording] {
    const Race* r = CurrentRace;
    const Car& car = *r->players[0].car;
    const Spot here{r->stepCounter, car.position.x, car.position.y, car.position.z};
    if (r->stepCounter == CHECK_STEP) recording.atCheck = here;
    if (car.finished && recording.atFinish.step == 0) {
      recording.atFinish = here;
      recording.totalTime = car.totalTime;
      recording.laps = car.lapsDone;
    }
  };
  race.WatchSteps(note);
  race.Run(laps * 3 * 60 * 100, 100);
  EXPECT_TRUE(race.AllFinished());
  // Finished in a frame's last step: the next step would start from here.
  note();
  recording.stream = race.streams().at(0);
  return recording;
}

void WriteControls(const ControlStream& stream, const std::string& path) {
  std::ofstream out(path);
  for (const ControlChange& c : stream) out << c.step << ' ' << int(c.index) << ' ' << c.value << '\n';
}

std::vector<std::string> Lines(const std::string& text, const std::string& prefix) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(prefix, 0) == 0) lines.push_back(line);
  }
  return lines;
}

// A dedicated host with its console and no display, two guests joining
// with the password (UDP test, initial state), a race of three laps with
// two of the host's AI drivers in front of the two guests' players, whose
// cars are driven by controls recorded in races of their own by path
// drivers. Everyone finishes the three laps, every computer has the same
// results, every sync check agrees, and each guest's own car, which meets
// no other car, drives its recording's race to the bit: where its
// recording's car was six seconds after the lights, and the same finish.
TEST(NetProcessesTest, LongFormAConsoleHostAndTwoGuestsRaceThreeLapsWithAiAndRecordedControls) {
  ThreeRun run;
  Recording recordings[2];  // the players' grid places, front first
  const Prepare record = [&recordings](ThreeRun& r, std::string words[2]) {
    ASSERT_EQ(chdir("base"), 0);
    for (int k = 0; k < 2; ++k) {
      recordings[k] = RecordAlone(FIRST_PLAYER_PLACE + k, 3, START_DELAYS[k]);
    }
    ASSERT_EQ(chdir(r.dir.path().c_str()), 0);
    for (const Recording& recording : recordings) {
      ASSERT_EQ(recording.laps, 3);
      ASSERT_NE(recording.atCheck.step, 0u);
    }
    // Each guest drives the recording of the grid place its car starts
    // from: which guest joins first is the network's choice.
    for (int g = 0; g < 2; ++g) {
      for (int k = 0; k < 2; ++k) {
        WriteControls(recordings[k].stream,
                      r.folders[g + 1] + "/controls_" + std::to_string(FIRST_PLAYER_PLACE + k) + ".txt");
      }
      words[g] = ",controls=" + r.folders[g + 1] + "/controls_%d.txt";
    }
  };
  RunThree("frames=60000,speed=6,guests=2,race=1,ai=2,skill=4,laps=3,config=2", run, "nogfx", record, 600);
  ASSERT_TRUE(run.clean);
  ExpectRaceInSync(run, "4", 10);
  std::vector<std::string> results[3];
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(run.folders[i]);
    const std::string out = ReadFileText(run.folders[i] + "/stdout.txt");
    EXPECT_NE(out.find("nettest race laps=3 finished=4 results=4"), std::string::npos);
    results[i] = Lines(out, "nettest result ");
    EXPECT_EQ(results[i].size(), 4u) << out.substr(out.size() > 2000 ? out.size() - 2000 : 0);
    int ai = 0, players = 0;
    for (const std::string& row : results[i]) {
      EXPECT_NE(row.find(" laps=3 "), std::string::npos) << row;
      if (row.find(" AI ") != std::string::npos) ++ai;
      if (row.find(" Ann ") != std::string::npos || row.find(" Bob ") != std::string::npos) ++players;
    }
    EXPECT_EQ(ai, 2);
    EXPECT_EQ(players, 2);
  }
  EXPECT_EQ(results[1], results[0]);
  EXPECT_EQ(results[2], results[0]);
  // The guests' cars were driven by the recordings, each by its own grid
  // place's, and met nothing: the car is where the recording's was, to
  // the bit, six seconds after the lights and once it has finished, and
  // its result row has the recording's time.
  std::vector<int> places;
  for (int i = 1; i < 3; ++i) {
    SCOPED_TRACE(run.folders[i]);
    const std::string out = ReadFileText(run.folders[i] + "/stdout.txt");
    const size_t check = out.find("nettest own step=");
    ASSERT_NE(check, std::string::npos) << out.substr(0, 2000);
    Spot atCheck, atFinish;
    int place = 0, laps = 0, time = 0;
    ASSERT_EQ(sscanf(out.c_str() + check, "nettest own step=%u place=%d x=%d y=%d z=%d", &atCheck.step, &place,
                     &atCheck.x, &atCheck.y, &atCheck.z), 5);
    EXPECT_EQ(atCheck.step, CHECK_STEP);
    ASSERT_TRUE(place == FIRST_PLAYER_PLACE || place == FIRST_PLAYER_PLACE + 1) << place;
    places.push_back(place);
    const Recording& recording = recordings[place - FIRST_PLAYER_PLACE];
    EXPECT_EQ(atCheck, recording.atCheck) << "place " << place;
    const size_t finish = out.find("nettest own finished step=");
    ASSERT_NE(finish, std::string::npos) << out.substr(out.size() > 2000 ? out.size() - 2000 : 0);
    float nearest = 0;
    ASSERT_EQ(sscanf(out.c_str() + finish, "nettest own finished step=%u laps=%d time=%d x=%d y=%d z=%d nearest=%f",
                     &atFinish.step, &laps, &time, &atFinish.x, &atFinish.y, &atFinish.z, &nearest), 7);
    EXPECT_EQ(laps, 3);
    EXPECT_EQ(time, recording.totalTime) << "place " << place << ", another car came within " << nearest << " m";
    EXPECT_EQ(atFinish, recording.atFinish) << "place " << place << ", another car came within " << nearest << " m";
    const std::string name = i == 1 ? "Ann" : "Bob";
    bool rowFound = false;
    for (const std::string& row : results[i]) {
      if (row.find(" " + name + " ") == std::string::npos) continue;
      rowFound = true;
      EXPECT_NE(row.find(" time=" + std::to_string(recording.totalTime) + " "), std::string::npos)
          << row << "; recorded " << recording.totalTime;
    }
    EXPECT_TRUE(rowFound) << name;
  }
  EXPECT_NE(places[0], places[1]);
}

// Plain headless programs (no test mode) on copies of the sample data: a
// folder of `dir` for each name, and a guest joining the loopback host.
std::vector<std::string> SampleFolders(const TempDir& dir, std::initializer_list<const char*> names) {
  std::string error;
  EXPECT_TRUE(content::BuildSampleData(dir.path() + "/base", error)) << error;
  std::vector<std::string> folders;
  for (const char* name : names) {
    folders.push_back(dir.path() + "/" + name);
    CopyFolder(dir.path() + "/base", folders.back());
  }
  return folders;
}
ProgramProcess StartGuest(const std::string& folder, const std::string& port, const std::string& password = "") {
  std::vector<std::string> options = {"/join=127.0.0.1", port, "/dedicated=invisible"};
  if (!password.empty()) options.push_back("/pass=" + password);
  return StartProgram(folder, options, {});
}

// A plain dedicated host without a display and plain headless guests (no
// test mode): what each side prints when a guest is kept out, and that a
// guest under the user name of a connected one gets in, as a host off the
// master server lets him (only a master-listed host refuses a double join).
TEST(NetProcessesTest, HeadlessHostAndGuestsSayWhyAGuestStaysOut) {
  TempDir dir;
  const std::vector<std::string> folders = SampleFolders(dir, {"host", "first", "same", "wrong"});
  ASSERT_FALSE(::testing::Test::HasFailure());
  const std::string port = "/port=" + std::to_string(FreeLoopbackPort());
  ProgramProcess host = StartProgram(folders[0], {"/host=Door", "/dedicated=nogfx", "/ip=127.0.0.1", port,
                                                  "/usemaster=no", "/pass=letmein"}, {});
  size_t at = WaitForProgramOutput(host, "Track loaded", 0, 120);
  ASSERT_NE(at, std::string::npos) << ReadFileText(folders[0] + "/stderr.txt");

  ProgramProcess wrong = StartGuest(folders[3], port, "wrongpass");
  EXPECT_NE(WaitForProgramOutput(host, "Can't add guest - Wrong password", at, 90), std::string::npos)
      << ReadFileText(folders[0] + "/stdout.txt");
  EXPECT_NE(WaitForProgramOutput(wrong, "Wrong password", 0, 60), std::string::npos)
      << ReadFileText(folders[3] + "/stdout.txt") << ReadFileText(folders[3] + "/stderr.txt");
  EXPECT_NE(ReadFileText(folders[3] + "/deb.log").find("Join ended : Wrong password"), std::string::npos);

  // Both guests have the sample profile's user name.
  ProgramProcess first = StartGuest(folders[1], port, "letmein");
  at = WaitForProgramOutput(host, " connected (", at, 90);
  ASSERT_NE(at, std::string::npos) << ReadFileText(folders[0] + "/stdout.txt");
  ProgramProcess same = StartGuest(folders[2], port, "letmein");
  EXPECT_NE(WaitForProgramOutput(host, " connected (", at, 90), std::string::npos)
      << ReadFileText(folders[0] + "/stdout.txt");
  // The first guest's console says so too.
  EXPECT_NE(WaitForProgramOutput(first, " connected (", 0, 60), std::string::npos)
      << ReadFileText(folders[1] + "/stdout.txt");
  WaitForPrograms({&host, &first, &same, &wrong}, 0);
}

// Of two guests, the first ends: the host drops him alone, and the second
// still hears the host.
TEST(NetProcessesTest, AGuestWhoLeavesTakesNoOtherGuestAlong) {
  TempDir dir;
  const std::vector<std::string> folders = SampleFolders(dir, {"host", "first", "second"});
  ASSERT_FALSE(::testing::Test::HasFailure());
  const std::string port = "/port=" + std::to_string(FreeLoopbackPort());
  const std::string fifo = dir.path() + "/input";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  ProgramProcess host = StartProgram(folders[0], {"/host=Stay", "/dedicated=nogfx", "/ip=127.0.0.1", port,
                                                  "/usemaster=no"}, {}, fifo);
  const int input = open(fifo.c_str(), O_WRONLY);
  ASSERT_GE(input, 0);
  auto type = [&](const std::string& line) {
    const std::string text = line + "\n";
    ASSERT_EQ(write(input, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  };
  size_t at = WaitForProgramOutput(host, "Track loaded", 0, 120);
  ASSERT_NE(at, std::string::npos) << ReadFileText(folders[0] + "/stderr.txt");
  ProgramProcess first = StartGuest(folders[1], port);
  at = WaitForProgramOutput(host, " connected (", at, 90);
  ASSERT_NE(at, std::string::npos) << ReadFileText(folders[0] + "/stdout.txt");
  ProgramProcess second = StartGuest(folders[2], port);
  at = WaitForProgramOutput(host, " connected (", at, 90);
  ASSERT_NE(at, std::string::npos) << ReadFileText(folders[0] + "/stdout.txt");

  kill(first.pid, SIGTERM);
  WaitForPrograms({&first}, 30);
  at = WaitForProgramOutput(host, " disconnected", at, 60);
  ASSERT_NE(at, std::string::npos) << ReadFileText(folders[0] + "/stdout.txt");
  type("/msg still here");
  EXPECT_NE(WaitForProgramOutput(second, "still here", 0, 30), std::string::npos)
      << ReadFileText(folders[2] + "/stdout.txt");
  const std::string hostOut = ReadFileText(folders[0] + "/stdout.txt");
  EXPECT_EQ(hostOut.find(" disconnected", at), std::string::npos) << hostOut;
  // The host's mark of the leaver in the stream came after his removal.
  EXPECT_EQ(hostOut.find("Can't remove"), std::string::npos) << hostOut;
  EXPECT_EQ(ReadFileText(folders[2] + "/stdout.txt").find("Lost connection to host"), std::string::npos);
  type("/exit");
  close(input);
  EXPECT_TRUE(WaitForPrograms({&host}, 60)) << ReadFileText(folders[0] + "/stderr.txt");
  WaitForPrograms({&second}, 0);
}

}  // namespace
}  // namespace qov::testing
