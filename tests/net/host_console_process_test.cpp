// A dedicated host without a display, as a service manager runs it: its
// message lines come out on stdout and the lines written to its stdin are
// its command line.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "tests/support/program_process.h"
#include "tests/support/temp_dir.h"
#include "tools/content/content.h"

namespace qov::testing {
namespace {

TEST(HostConsoleProcessTest, StdinLinesAreTheCommandLineAndItsRepliesGoToStdout) {
  TempDir dir;
  std::string error;
  ASSERT_TRUE(content::BuildSampleData(dir.path() + "/host", error)) << error;
  const std::string fifo = dir.path() + "/input";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string port = std::to_string(FreeLoopbackPort());
  ProgramProcess host = StartProgram(dir.path() + "/host",
                                     {"/host=Console", "/dedicated=nogfx", "/ip=127.0.0.1", "/port=" + port,
                                      "/usemaster=no"},
                                     {}, fifo);
  const int input = open(fifo.c_str(), O_WRONLY);
  ASSERT_GE(input, 0);
  auto type = [&](const std::string& line) {
    const std::string text = line + "\n";
    ASSERT_EQ(write(input, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  };
  size_t at = WaitForProgramOutput(host, "QOV host \"Console\": on port " + port, 0, 120);
  ASSERT_NE(at, std::string::npos) << ReadFileText(host.folder + "/stderr.txt");
  type("/help");
  at = WaitForProgramOutput(host, ": rstmin rstend autokick pass msg w ws", at, 30);
  ASSERT_NE(at, std::string::npos) << ReadFileText(host.folder + "/stdout.txt");
  // The console takes one line per 600 ms.
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  type("/laps 1001");
  at = WaitForProgramOutput(host, "Parameter is not valid", at, 30);
  ASSERT_NE(at, std::string::npos) << ReadFileText(host.folder + "/stdout.txt");
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  type("/exit");
  close(input);
  EXPECT_TRUE(WaitForPrograms({&host}, 60)) << ReadFileText(host.folder + "/stderr.txt");
}

}  // namespace
}  // namespace qov::testing
