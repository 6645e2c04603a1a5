// A dedicated host without a display, as a service manager runs it: its
// message lines come out on stdout and the lines written to its stdin are
// its command line.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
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
  // Lines written together wait their turn: none is lost.
  type("/help\n/laps 1001");
  at = WaitForProgramOutput(host, ": rstmin rstend autokick pass msg w ws", at, 30);
  ASSERT_NE(at, std::string::npos) << ReadFileText(host.folder + "/stdout.txt");
  at = WaitForProgramOutput(host, "Parameter is not valid", at, 30);
  ASSERT_NE(at, std::string::npos) << ReadFileText(host.folder + "/stdout.txt");
  type("/exit");
  close(input);
  EXPECT_TRUE(WaitForPrograms({&host}, 60)) << ReadFileText(host.folder + "/stderr.txt");
}

// The same host in a terminal: tmux runs it in a pane of a server of the
// test's own (named for this process, so that no other tmux is touched),
// the keys typed there are its command line, and its answer is read back
// from the pane.
class TmuxPane {
 public:
  TmuxPane() : server_("qov-test-" + std::to_string(getpid())) {}
  ~TmuxPane() { Run("kill-server"); }
  int Run(const std::string& arguments) const {
    return system(("tmux -L '" + server_ + "' " + arguments + " >/dev/null 2>&1").c_str());
  }
  std::string Capture() const {
    std::string text;
    FILE* out = popen(("tmux -L '" + server_ + "' capture-pane -p -J -S -200 -t qov 2>/dev/null").c_str(), "r");
    if (!out) return text;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, out)) > 0) text.append(buffer, n);
    pclose(out);
    return text;
  }
  // Waits until the pane shows `text`; false after `seconds`.
  bool WaitFor(const std::string& text, int seconds) const {
    for (int i = 0; i < seconds * 10; ++i) {
      if (Capture().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }

 private:
  std::string server_;
};

TEST(HostConsoleProcessTest, ATerminalTypesCommandsAndShowsTheAnswers) {
  if (system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed (scripts/packages.txt)";
  TempDir dir;
  std::string error;
  ASSERT_TRUE(content::BuildSampleData(dir.path() + "/host", error)) << error;
  const std::string port = std::to_string(FreeLoopbackPort());
  TmuxPane pane;
  // No display, the C locale, SDL's dummy audio, as StartProgram sets them.
  const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER LC_ALL=C SDL_AUDIODRIVER=dummy "
                              "ASAN_OPTIONS=detect_leaks=0 QOV_FOLDER='" + dir.path() + "/host' '" + BuildDir() +
                              "/qov' /host=Tmux /dedicated=nogfx /ip=127.0.0.1 /port=" + port + " /usemaster=no";
  ASSERT_EQ(pane.Run("new-session -d -s qov -x 160 -y 50 \"cd '" + dir.path() + "/host' && " + command +
                     "; echo host ended \\$?; sleep 30\""),
            0);
  ASSERT_TRUE(pane.WaitFor("QOV host \"Tmux\": on port " + port, 120)) << pane.Capture();
  ASSERT_EQ(pane.Run("send-keys -t qov '/help' Enter"), 0);
  EXPECT_TRUE(pane.WaitFor(": rstmin rstend autokick pass msg w ws", 30)) << pane.Capture();
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  ASSERT_EQ(pane.Run("send-keys -t qov '/laps 1001' Enter"), 0);
  EXPECT_TRUE(pane.WaitFor("Parameter is not valid", 30)) << pane.Capture();
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  ASSERT_EQ(pane.Run("send-keys -t qov '/exit' Enter"), 0);
  // The host ends by itself, cleanly.
  EXPECT_TRUE(pane.WaitFor("host ended 0", 60)) << pane.Capture();
}

}  // namespace
}  // namespace qov::testing
