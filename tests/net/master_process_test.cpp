// A dedicated host against a scripted fake master: it registers, the
// master goes away and its race goes on, the master comes back and the
// host registers again, and a client's list of games shows it.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include "core/config.h"
#include "net/host_list.h"
#include "net/master_link.h"
#include "screens/host_list_screen.h"
#include "tests/net/fake_master.h"
#include "tests/support/parent_screen.h"
#include "tests/support/program_process.h"
#include "tests/support/temp_dir.h"
#include "tools/content/content.h"
#include "ui/controls.h"
#include "ui/screen.h"

namespace qov::testing {
namespace {

// The 116-byte list chunk of one host.
Bytes OneHostChunk(uint16_t port) {
  Bytes b(116, 0);
  b[0] = 1;
  const uint32_t loopback = LoopbackAddress();
  memcpy(&b[20], &loopback, 4);
  b[84] = static_cast<uint8_t>(port);
  b[85] = static_cast<uint8_t>(port >> 8);
  return b;
}

TEST(MasterProcessTest, LongFormAHostRidesOutAMasterThatGoesAwayAndComesBack) {
  TempDir dir;
  std::string error;
  ASSERT_TRUE(content::BuildSampleData(dir.path() + "/host", error)) << error;
  FakeMaster master;
  ASSERT_TRUE(master.Listen());
  const uint16_t masterPort = master.port();
  const int gamePort = FreeLoopbackPort();
  ProgramProcess host =
      StartProgram(dir.path() + "/host",
                   {"/host=Master Test", "/dedicated=nogfx", "/ip=127.0.0.1", "/port=" + std::to_string(gamePort),
                    "/usemaster=yes"},
                   {{"QOV_MASTER", "127.0.0.1:" + std::to_string(masterPort)}});
  Bytes request;
  ASSERT_TRUE(master.AcceptRequest(request, 120000)) << ReadFileText(host.folder + "/stderr.txt");
  ASSERT_EQ(request.size(), 76u);
  EXPECT_EQ(request[6], MASTER_ANNOUNCE);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&request[8])), "Master Test");
  EXPECT_EQ(request[72] | request[73] << 8, gamePort);
  EXPECT_EQ(request[64], 27) << "a dedicated host's class";
  master.Send({0, 0, 0, 0});
  Bytes hvp;
  ASSERT_TRUE(master.ReadFrame(hvp, 30000));
  EXPECT_EQ(hvp[0], 'H');

  master.Stop();
  const size_t at = WaitForProgramOutput(host, "Lost connection to master server", 0, 60);
  ASSERT_NE(at, std::string::npos) << ReadFileText(host.folder + "/stdout.txt");
  ASSERT_TRUE(master.Listen(masterPort));
  // The next try comes 30 to 90 s later; the host runs on meanwhile.
  ASSERT_TRUE(master.AcceptRequest(request, 120000)) << ReadFileText(host.folder + "/stdout.txt");
  master.Send({0, 0, 0, 0});
  ASSERT_TRUE(master.ReadFrame(hvp, 30000));
  master.Stop();

  // A client asks the master for the list, which names this host.
  FakeMaster listing;
  ASSERT_TRUE(listing.Listen());
  const MasterAccountSettings saved = MasterAccount;
  snprintf(MasterAccount.serverAddress, sizeof MasterAccount.serverAddress, "127.0.0.1");
  MasterAccount.serverPort = listing.port();
  std::thread script([&] {
    Bytes r;
    if (listing.AcceptRequest(r)) listing.Send(OneHostChunk(static_cast<uint16_t>(gamePort)));
  });
  Screen parent{};
  Screen::Init(&parent, nullptr, RunChildFrame, Screen::DefaultEvent, nullptr, 0);
  Screen::SetChild(&parent, OpenHostList(&parent));
  bool listed = false;
  for (int i = 0; i < 60000 && parent.child && !listed; ++i) {
    ClearControls();
    Screen::Frame(&parent);
    listed = parent.child && strncmp(HostListStatusText(parent.child), "Hosts :", 7) == 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  script.join();
  ASSERT_TRUE(listed);
  ASSERT_EQ(HostList.shown.size(), 1u);
  EXPECT_STREQ(HostList.shown[0].name, "Master Test");
  while (parent.child) {
    parent.child->alive = 0;
    Screen::Frame(&parent);
  }
  MasterAccount = saved;
  FreeHostList();
  SetFocusScreen(nullptr);  // the parent goes with the test
  kill(host.pid, SIGTERM);
  EXPECT_TRUE(WaitForPrograms({&host}, 30));
}

// The network test mode's sync replies of a run, by frame.
std::map<uint32_t, std::string> SyncReplies(const ProgramProcess& p) {
  std::map<uint32_t, std::string> replies;
  std::istringstream lines(ReadFileText(p.folder + "/stdout.txt"));
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string tag, kind, reply;
    uint32_t frame = 0;
    if (words >> tag >> kind >> frame >> reply && tag == "nettest" && kind == "sync") replies[frame] = reply;
  }
  return replies;
}

// A dedicated host on the master with a guest racing: the master checks
// the guest's local network join and hears him join; it goes away while
// they play and comes back. The guest plays on in sync with the host all
// along, and the host registers again with him among its users.
TEST(MasterProcessTest, AHostKeepsItsGuestWhileTheMasterIsAwayAndRegistersWithHimAgain) {
  TempDir dir;
  std::string error;
  ASSERT_TRUE(content::BuildSampleData(dir.path() + "/host", error)) << error;
  CopyFolder(dir.path() + "/host", dir.path() + "/ann");
  FakeMaster master;
  ASSERT_TRUE(master.Listen());
  const uint16_t masterPort = master.port();
  const std::string port = "/port=" + std::to_string(FreeLoopbackPort());
  // At five times real time the 30 to 90 s before the next try pass in 6
  // to 18 s; the 16000 frames take 32 s.
  const std::string plan = "frames=16000,speed=5,guests=1,debug=1";
  ProgramProcess host = StartProgram(dir.path() + "/host",
                                     {"/host=Master Race", "/dedicated=invisible", "/ip=127.0.0.1", port, "/usemaster=yes"},
                                     {{"QOV_MASTER", "127.0.0.1:" + std::to_string(masterPort)}, {"QOV_NET_TEST", plan}});
  Bytes request;
  ASSERT_TRUE(master.AcceptRequest(request, 120000)) << ReadFileText(host.folder + "/stderr.txt");
  master.Send({0, 0, 0, 0});
  ASSERT_FALSE(master.ReadTagged("HVP", 30000).empty());

  // The guest comes once the host is on the master: a host that is not
  // refuses local network joins.
  ProgramProcess ann = StartProgram(dir.path() + "/ann", {"/join=127.0.0.1", port, "/dedicated=invisible"},
                                    {{"QOV_NET_TEST", plan + ",name=Ann"}});
  const Bytes jra = master.ReadTagged("JRA", 120000);
  ASSERT_EQ(jra.size(), 36u) << ReadFileText(ann.folder + "/stdout.txt");
  EXPECT_STREQ(reinterpret_cast<const char*>(&jra[4]), "Ann");
  master.Send({jra[28], 0, 0, 0, 0x42, 0x42, 0, 0});
  EXPECT_EQ(master.ReadTagged("JOJ", 60000), (Bytes{'J', 'O', 'J', 0, 0x42, 0x42, 0, 0}));
  ASSERT_NE(WaitForProgramOutput(host, "nettest started", 0, 120), std::string::npos)
      << ReadFileText(ann.folder + "/stdout.txt");

  master.Stop();
  ASSERT_NE(WaitForProgramOutput(host, "Lost connection to master server", 0, 60), std::string::npos);
  ASSERT_TRUE(master.Listen(masterPort));
  ASSERT_TRUE(master.AcceptRequest(request, 60000)) << ReadFileText(host.folder + "/stdout.txt");
  master.Send({0, 0, 0, 0});
  // Registered again, the host names its users' master ids: Ann's.
  Bytes hp2 = {'H', 'P', '2', 0, 0x42, 0x42, 0, 0};
  hp2.resize(100, 0);
  EXPECT_EQ(master.ReadTagged("HP2", 30000), hp2);
  master.Stop();

  const bool clean = WaitForPrograms({&host, &ann}, 240);
  const std::string annOut = ReadFileText(ann.folder + "/stdout.txt");
  EXPECT_TRUE(clean) << annOut;
  EXPECT_NE(annOut.find("nettest summary"), std::string::npos) << annOut;
  EXPECT_EQ(annOut.find("lost the host"), std::string::npos);
  EXPECT_NE(annOut.find(" users=2 "), std::string::npos);
  EXPECT_NE(annOut.find(" oos=0"), std::string::npos);
  const std::map<uint32_t, std::string> hostSync = SyncReplies(host), annSync = SyncReplies(ann);
  EXPECT_GE(hostSync.size(), 5u);
  for (const auto& [frame, reply] : hostSync) {
    ASSERT_TRUE(annSync.count(frame)) << "no reply of the guest at frame " << frame;
    EXPECT_EQ(annSync.at(frame), reply) << "at frame " << frame;
  }
}

}  // namespace
}  // namespace qov::testing
