// The built program, run as a host without a window on a sample data folder
// of its own: the whole start-up, main loop and shutdown, ended by SIGTERM.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "tests/support/temp_dir.h"
#include "tools/content/content.h"

namespace qov {
namespace {

// Each test runs the program as a child process and sees only what it leaves outside itself:
// deb.log, the captured output, files in the data folder and the exit status. A child made by
// Start has to be waited for, normally through WaitForExit, or it remains as a zombie.
class StartupTest : public testing::InTempDir {
 protected:
  // Also called directly by the test of failing steps, which needs fresh data for each row. The
  // two files are checked first so that incomplete sample data is reported here and not as a
  // failure of the program.
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(content::BuildSampleData(".", error)) << error;
    ASSERT_TRUE(PathExists("data/abc/abc.abc"));
    ASSERT_TRUE(PathExists("data/veh/Y3.vob"));
  }

  // Starts qov with the given options on this folder; stdout and stderr go
  // to files. No display: message boxes go to stderr.
  pid_t Start(const std::vector<std::string>& options) {
    std::string program = testing::BuildDir() + "/qov";
    std::string folder = dir.path();
    pid_t pid = fork();
    if (pid == 0) {
      // From here to execv only the child runs this code, so the changed environment and the
      // redirected output do not affect the test process.
      setenv("QOV_FOLDER", folder.c_str(), 1);
      unsetenv("DISPLAY");
      unsetenv("WAYLAND_DISPLAY");
      int out = open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
      int err = open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(out, 1);
      dup2(err, 2);
      std::vector<char*> argv;
      argv.push_back(const_cast<char*>(program.c_str()));
      for (const std::string& o : options) argv.push_back(const_cast<char*>(o.c_str()));
      // execv finds the end of the list by this null pointer.
      argv.push_back(nullptr);
      execv(program.c_str(), argv.data());
      // Reached only if execv failed. _exit skips the exit handlers and buffered output that the
      // child copied from the test process; 127 is the shell's usual status for a command that
      // could not be run.
      _exit(127);
    }
    return pid;
  }

  // Waits for the program to end by itself; kills it after 60 s.
  int WaitForExit(pid_t pid) {
    int status = 0;
    // 6000 rounds of 10 ms make the 60 s. With WNOHANG, waitpid returns 0 while the child still
    // runs, so the loop can keep count of the time.
    for (int i = 0; i < 6000; ++i) {
      if (waitpid(pid, &status, WNOHANG) == pid) return status;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    // Waits without a limit, which is fine after SIGKILL, and collects the child's status.
    waitpid(pid, &status, 0);
    ADD_FAILURE() << "qov did not end";
    return status;
  }

  // Polls the log for up to 60 s and gives up early when the program has ended, so a failed start
  // does not cost the full wait.
  bool WaitForLogLine(const std::string& line, pid_t pid) {
    for (int i = 0; i < 6000; ++i) {
      // The line break is part of the search, so a line still being written does not match.
      if (testing::ReadFileText("deb.log").find(line + "\n") != std::string::npos) return true;
      int status;
      if (waitpid(pid, &status, WNOHANG) == pid) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  // Runs until the main loop runs, then ends the program with SIGTERM.
  int RunAndTerminate(const std::vector<std::string>& options) {
    pid_t pid = Start(options);
    // EXPECT and not ASSERT: the function returns a value, and the child must still be ended when
    // the line did not appear.
    EXPECT_TRUE(WaitForLogLine("end of initialisation", pid)) << testing::ReadFileText("deb.log");
    // Let it run a few frames of the loop.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    kill(pid, SIGTERM);
    return WaitForExit(pid);
  }

  std::vector<std::string> LogLines() {
    std::vector<std::string> lines;
    std::istringstream in(testing::ReadFileText("deb.log"));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  // A failed start still exits with status 0, so the status cannot tell it from a good run. The
  // proof is the text, which must be the last log line and must appear on stderr, where message
  // boxes go without a display.
  void ExpectFailure(const std::string& text, const std::vector<std::string>& options) {
    int status = WaitForExit(Start(options));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::vector<std::string> lines = LogLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), text);
    EXPECT_NE(testing::ReadFileText("stderr.txt").find(text), std::string::npos);
    EXPECT_FALSE(PathExists("cfg.txt"));  // no shutdown after a failed start
  }
};

TEST_F(StartupTest, InvisibleHostRunsAndShutsDownInOrder) {
  int status = RunAndTerminate({"/host=Test", "/dedicated=invisible"});
  ASSERT_TRUE(WIFEXITED(status)) << "signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // Compared as a whole, so a log line added, dropped or moved anywhere in start-up or shutdown
  // has to be changed here as well.
  const std::vector<std::string> expected = {
      "QOV : 0.1",          "timer resolution 1 ms", "read config",     "get command line",
      "load bans",          "load font",             "create english file", "kb : Latin 1",
      "initialisations",
      "tables",             "init controllers",      "default light map", "load objects",
      "start intro",        "end of initialisation", "shutting down",   "free objects",
      "free languages",     "free controllers",      "clear light map", "close sound",
      "free humans",        "free font",             "free helmet",     "save bans",
      "free host list",     "kill graphics",         "save calibrations", "free mouse",
      "save config",        "EXIT",
  };
  EXPECT_EQ(LogLines(), expected);
  EXPECT_TRUE(PathExists("cfg.txt"));
  // The writable data folders exist, and the write test left nothing behind.
  for (const char* folder : {"data/drv", "data/spr", "data/smx", "data/dds", "data/skins_x"}) {
    EXPECT_TRUE(IsDirectory(folder)) << folder;
  }
  EXPECT_FALSE(PathExists("data/file.fl"));
  EXPECT_EQ(testing::ReadFileText("deb.log").find("another instance"), std::string::npos);
}

TEST_F(StartupTest, SecondCopyOnlyWarns) {
  // Another copy holds the lock of this data folder.
  int fd = open("data/qov.lock", O_RDWR | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  // flock ties the lock to this opening of the file, so the program's own attempt to lock it
  // conflicts for as long as fd stays open. That is why fd is closed only after the program has
  // ended.
  ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
  // Message lines go to deb.log too with "Log Messages " on.
  testing::WriteFileText("cfg.txt", "Log Messages 1\n");
  int status = RunAndTerminate({"/host=Test", "/dedicated=invisible"});
  close(fd);
  ASSERT_TRUE(WIFEXITED(status));
  std::vector<std::string> lines = LogLines();
  EXPECT_EQ(lines.back(), "EXIT");
  auto intro = std::find(lines.begin(), lines.end(), "start intro");
  ASSERT_NE(intro, lines.end());
  // Guards the two reads past intro below.
  ASSERT_LT(intro + 2, lines.end());
  EXPECT_EQ(intro[1], "Warning : another instance of QOV is running");
  EXPECT_EQ(intro[2], "end of initialisation");
}

TEST_F(StartupTest, FailedStepsEndTheStartWithTheirText) {
  struct Row {
    const char* what;
    void (*prepare)();
    const char* text;
    // A row that names no options gets these, which start correctly, so its failure comes from the
    // prepare step alone. The first row replaces them and leaves out /host.
    std::vector<std::string> options = {"/host=Test", "/dedicated=invisible"};
  };
  const Row rows[] = {
      {"an invalid command line", [] {}, "Info parameter before start parameter", {"/dedicated=invisible"}},
      {"no data folder to write in", [] { std::filesystem::remove_all("data"); testing::WriteFileText("data", "x"); },
       "Could not write to data folder - is QOV correctly installed on a hard drive?"},
      {"no default helmet skin", [] { RemoveFile("data/skins/HEL_DEFAULT.jpg"); },
       "Could not open file : data\\skins\\HEL_DEFAULT.jpg"},
      {"no default skin of the first car", [] { RemoveFile("data/skins/VZA_DEFAULT.jpg"); },
       "Could not open file : data\\skins\\VZA_DEFAULT.jpg"},
      {"no font", [] { RemoveFile("data/abc/abc.abc"); }, "Could not load font"},
      {"no vehicle model", [] { RemoveFile("data/veh/JN.vob"); }, "Could not open file : data\\veh\\JN.vob"},
      {"a data folder that cannot be made", [] {
         std::filesystem::remove_all("data/smx");
         testing::WriteFileText("data/smx", "x");
       },
       "Could not create a data folder - is QOV correctly installed on a hard drive?"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // One row turns data into a plain file; remove_all deletes that as well as a folder. The order
    // matters: clear, rebuild the complete data, then let the row break one thing.
    std::filesystem::remove_all("data");
    SetUp();
    row.prepare();
    ExpectFailure(row.text, row.options);
  }
}

}  // namespace
}  // namespace qov
