// A host and two guests, each a separate process of the program in its
// network test mode, play 5000 scripted frames over loopback: every sync
// reply computed anywhere equals the host's for the same frame, and what
// the last guest sends that a guest must not (a short packet, a block
// 30000 frames ahead, the host's allowed cars, a relay inside a relay, a
// bye for the other guest, a penalty and a leaving mark for others, a
// sync check) is refused without a user lost or a setting changed.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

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

void RunThree(const std::string& plan, ThreeRun& run) {
  const TempDir& dir = run.dir;
  std::string error;
  ASSERT_TRUE(content::BuildSampleData("base", error)) << error;
  const int port = FreeLoopbackPort();
  ASSERT_NE(port, 0);
  const std::string portOption = "/port=" + std::to_string(port);
  run.folders = {dir.path() + "/host", dir.path() + "/ann", dir.path() + "/bob"};
  for (const std::string& f : run.folders) CopyFolder("base", f);
  ProgramProcess host = StartProgram(run.folders[0],
                                     {"/host=Test", "/dedicated=invisible", "/ip=127.0.0.1", portOption,
                                      "/usemaster=no", "/pass=letmein", "/admin=boss"},
                                     {{"QOV_NET_TEST", plan}});
  ProgramProcess ann = StartProgram(run.folders[1], {"/join=127.0.0.1", portOption, "/dedicated=invisible", "/pass=letmein"},
                                    {{"QOV_NET_TEST", plan + ",name=Ann"}});
  ProgramProcess bob = StartProgram(run.folders[2], {"/join=127.0.0.1", portOption, "/dedicated=invisible", "/pass=letmein"},
                                    {{"QOV_NET_TEST", plan + ",name=Bob"}});
  run.clean = WaitForPrograms({&host, &ann, &bob}, 240);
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
  const Output (&outs)[3] = run.outs;
  EXPECT_GE(outs[0].sync.size(), 2u);
  ExpectSameChecks(outs);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(run.folders[i]);
    EXPECT_EQ(outs[i].summary.at("users"), "3");
    EXPECT_EQ(outs[i].summary.at("players"), "2");
    EXPECT_EQ(outs[i].summary.at("oos"), "0");
    EXPECT_NE(ReadFileText(run.folders[i] + "/stdout.txt").find("nettest race at frame"), std::string::npos);
  }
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

// A plain dedicated host without a display and plain headless guests (no
// test mode): what each side prints when a guest is kept out, and that a
// guest under the user name of a connected one gets in, as a host off the
// master server lets him (only a master-listed host refuses a double join).
TEST(NetProcessesTest, HeadlessHostAndGuestsSayWhyAGuestStaysOut) {
  TempDir dir;
  std::string error;
  ASSERT_TRUE(content::BuildSampleData(dir.path() + "/base", error)) << error;
  const std::string port = "/port=" + std::to_string(FreeLoopbackPort());
  std::vector<std::string> folders;
  for (const char* name : {"host", "first", "same", "wrong"}) {
    folders.push_back(dir.path() + "/" + name);
    CopyFolder(dir.path() + "/base", folders.back());
  }
  ProgramProcess host = StartProgram(folders[0], {"/host=Door", "/dedicated=nogfx", "/ip=127.0.0.1", port,
                                                  "/usemaster=no", "/pass=letmein"}, {});
  size_t at = WaitForProgramOutput(host, "Track loaded", 0, 120);
  ASSERT_NE(at, std::string::npos) << ReadFileText(folders[0] + "/stderr.txt");
  auto guest = [&](const std::string& folder, const char* password) {
    return StartProgram(folder, {"/join=127.0.0.1", port, "/dedicated=invisible", std::string("/pass=") + password}, {});
  };

  ProgramProcess wrong = guest(folders[3], "wrongpass");
  EXPECT_NE(WaitForProgramOutput(host, "Can't add guest - Wrong password", at, 90), std::string::npos)
      << ReadFileText(folders[0] + "/stdout.txt");
  EXPECT_NE(WaitForProgramOutput(wrong, "Wrong password", 0, 60), std::string::npos)
      << ReadFileText(folders[3] + "/stdout.txt") << ReadFileText(folders[3] + "/stderr.txt");
  EXPECT_NE(ReadFileText(folders[3] + "/deb.log").find("Join ended : Wrong password"), std::string::npos);

  // Both guests have the sample profile's user name.
  ProgramProcess first = guest(folders[1], "letmein");
  at = WaitForProgramOutput(host, " connected (", at, 90);
  ASSERT_NE(at, std::string::npos) << ReadFileText(folders[0] + "/stdout.txt");
  ProgramProcess same = guest(folders[2], "letmein");
  EXPECT_NE(WaitForProgramOutput(host, " connected (", at, 90), std::string::npos)
      << ReadFileText(folders[0] + "/stdout.txt");
  // The first guest's console says so too.
  EXPECT_NE(WaitForProgramOutput(first, " connected (", 0, 60), std::string::npos)
      << ReadFileText(folders[1] + "/stdout.txt");
  WaitForPrograms({&host, &first, &same, &wrong}, 0);
}

}  // namespace
}  // namespace qov::testing
