// A host and two guests, each a separate process of the program in its
// network test mode, play 5000 scripted frames over loopback: every sync
// reply computed anywhere equals the host's for the same frame, and what
// the last guest sends that a guest must not (a short packet, a block
// 30000 frames ahead, the host's allowed cars, a relay inside a relay, a
// bye for the other guest, a penalty and a leaving mark for others, a
// sync check) is refused without a user lost or a setting changed.
#include <gtest/gtest.h>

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

TEST(NetProcessesTest, AHostAndTwoGuestsStayInSyncAndRefuseWhatAGuestMayNotSend) {
  TempDir dir;
  std::string error;
  ASSERT_TRUE(content::BuildSampleData("base", error)) << error;
  const int port = FreeLoopbackPort();
  ASSERT_NE(port, 0);
  const std::string portOption = "/port=" + std::to_string(port);
  const std::string plan = "frames=5000,speed=5,guests=2,bad=1";
  std::vector<std::string> folders = {dir.path() + "/host", dir.path() + "/ann", dir.path() + "/bob"};
  for (const std::string& f : folders) CopyFolder("base", f);
  ProgramProcess host = StartProgram(folders[0], {"/host=Test", "/dedicated=invisible", "/ip=127.0.0.1", portOption, "/usemaster=no",
                                      "/pass=letmein", "/admin=boss"},
                                     {{"QOV_NET_TEST", plan}});
  ProgramProcess ann = StartProgram(folders[1], {"/join=127.0.0.1", portOption, "/dedicated=invisible", "/pass=letmein"},
                                    {{"QOV_NET_TEST", plan + ",name=Ann"}});
  ProgramProcess bob = StartProgram(folders[2], {"/join=127.0.0.1", portOption, "/dedicated=invisible", "/pass=letmein"},
                                    {{"QOV_NET_TEST", plan + ",name=Bob"}});
  const bool clean = WaitForPrograms({&host, &ann, &bob}, 240);
  const Output outs[3] = {Read(host), Read(ann), Read(bob)};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(folders[i]);
    EXPECT_TRUE(outs[i].ended) << ReadFileText(folders[i] + "/stdout.txt") << ReadFileText(folders[i] + "/stderr.txt");
  }
  ASSERT_TRUE(clean);

  // Checks every 1200 frames, sooner after changes: at least four.
  const Output& h = outs[0];
  EXPECT_GE(h.sync.size(), 4u);
  for (int g = 1; g < 3; ++g) {
    for (const auto& [frame, reply] : h.sync) {
      ASSERT_TRUE(outs[g].sync.count(frame)) << "guest " << g << " computed no reply at frame " << frame;
      EXPECT_EQ(outs[g].sync.at(frame), reply) << "guest " << g << " at frame " << frame;
    }
    EXPECT_EQ(outs[g].sync.size(), h.sync.size());
  }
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

}  // namespace
}  // namespace qov::testing
