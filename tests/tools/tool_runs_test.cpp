// The tools as a user runs them: each executable joins the program's parts
// itself, so that its race and its sample data come out as the tests' do.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/temp_dir.h"

namespace qov::testing {
namespace {

// Runs a tool of the build folder with the arguments, its output to
// tool.txt; the exit status, or -1 when it did not end within 120 s.
int RunTool(const std::string& tool, const std::vector<std::string>& args) {
  std::string program = BuildDir() + "/" + tool;
  pid_t pid = fork();
  if (pid == 0) {
    setenv("LC_ALL", "C", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    int out = open("tool.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, 1);
    dup2(out, 2);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  for (int i = 0; i < 12000; ++i) {
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return -1;
}

class ToolRunsTest : public InTempDir {};

TEST_F(ToolRunsTest, TheListeningToolHearsTheCarDriveOff) {
  ASSERT_EQ(RunTool("qov-listen", {"sample", "heard.wav"}), 0) << ReadFileText("tool.txt");
  // A 44-byte header and ten seconds of 16-bit stereo at 44100 Hz.
  ASSERT_TRUE(std::filesystem::exists("heard.wav"));
  EXPECT_GE(std::filesystem::file_size("heard.wav"), 44u + 10u * 44100u * 4u);
}

TEST_F(ToolRunsTest, TheContentBuilderWritesTheSampleFolder) {
  ASSERT_EQ(RunTool("qov-content", {"sample"}), 0) << ReadFileText("tool.txt");
  EXPECT_TRUE(std::filesystem::exists("sample/data/abc/abc.abc"));
  EXPECT_TRUE(std::filesystem::exists("sample/data/veh/Y3.vob"));
  EXPECT_EQ(RunTool("qov-content", {}), 2);
}

}  // namespace
}  // namespace qov::testing
