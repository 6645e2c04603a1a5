// The built program, run as a user runs it on a sample data folder of its
// own: the whole start-up, main loop and shutdown, the ways it ends, what it
// tells the user when it cannot start, and its exit status.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "tests/support/program_process.h"
#include "tests/support/temp_dir.h"
#include "tools/content/content.h"

namespace qov {
namespace {

// One change to the child's environment; a null value unsets the name.
struct EnvChange {
  const char* name;
  std::string value;
  bool unset = false;
};

// A port of its own: tests that run beside it host on others.
const std::string& HostPort() {
  static const std::string port = std::to_string(testing::FreeLoopbackPort());
  return port;
}
const std::vector<std::string>& HostOptions() {
  static const std::vector<std::string> options = {"/host=Test", "/dedicated=invisible", "/ip=127.0.0.1",
                                                   "/port=" + HostPort(), "/usemaster=no"};
  return options;
}

// The steps of every shutdown, in order.
const std::vector<std::string> SHUTDOWN_LINES = {
    "shutting down", "free objects", "free languages", "free controllers", "clear light map",
    "close sound",   "free humans",  "free font",      "free helmet",      "save bans",
    "free host list", "kill graphics", "save calibrations", "free mouse",  "save config",
    "EXIT",
};

// Mesa's EGL leaves one allocation behind when SDL unloads it after an
// OpenGL window; a run with a window is checked for everything else.
EnvChange NoLeakCheckOfEgl() {
  const char* asan = getenv("ASAN_OPTIONS");
  return {"ASAN_OPTIONS", std::string(asan ? asan : "") + ":detect_leaks=0"};
}

// SDL leaves libdbus's global state behind after trying a display.
EnvChange OutsideLeakSuppressions() {
  return {"LSAN_OPTIONS", std::string("suppressions=") + QOV_SOURCE_DIR + "/tests/program/outside_leaks.supp"};
}

class StartupTest : public testing::InTempDir {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(content::BuildSampleData(".", error)) << error;
    ASSERT_TRUE(PathExists("data/abc/abc.abc"));
    ASSERT_TRUE(PathExists("data/veh/Y3.vob"));
    folder = std::filesystem::canonical(dir.path()).string();
  }

  // Starts qov with the given options on this folder; stdout and stderr go
  // to files. No display (message boxes go to stderr) and the C locale,
  // unless the changes say otherwise.
  pid_t Start(const std::vector<std::string>& options, const std::vector<EnvChange>& env = {},
              const char* log = "deb.log") {
    // The log of a run before this one in the same folder would answer the
    // wait for this run's lines at once, before this run had even set up
    // its handlers: every line waited for is this run's. Only the log this
    // run writes goes: another copy's log beside it stays.
    std::remove(log);
    std::vector<testing::EnvironmentChange> changes;
    for (const EnvChange& change : env) changes.push_back({change.name, change.value, change.unset});
    return testing::StartProgram(folder, options, changes).pid;
  }

  // Waits for the program to end by itself; kills it after 60 s.
  int WaitForExit(pid_t pid) {
    int status = 0;
    for (int i = 0; i < 6000; ++i) {
      if (waitpid(pid, &status, WNOHANG) == pid) return status;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    ADD_FAILURE() << "qov did not end";
    return status;
  }

  bool WaitForLogLine(const std::string& line, pid_t pid, const char* log = "deb.log") {
    for (int i = 0; i < 6000; ++i) {
      if (testing::ReadFileText(log).find(line + "\n") != std::string::npos) return true;
      int status;
      if (waitpid(pid, &status, WNOHANG) == pid) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  // Runs until the main loop runs, then sends the signal; returns the
  // process's exit code, or -1 when it did not exit by itself.
  int RunAndSignal(const std::vector<std::string>& options, int signal = SIGTERM,
                   const std::vector<EnvChange>& env = {}, const char* log = "deb.log") {
    pid_t pid = Start(options, env, log);
    EXPECT_TRUE(WaitForLogLine("end of initialisation", pid, log))
        << testing::ReadFileText(log) << testing::ReadFileText("stderr.txt");
    // Let it run a few frames of the loop.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    kill(pid, signal);
    int status = WaitForExit(pid);
    if (!WIFEXITED(status)) {
      ADD_FAILURE() << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0) << "\n"
                    << testing::ReadFileText("stderr.txt");
      return -1;
    }
    return WEXITSTATUS(status);
  }

  // The same once the host's stdout says it hosts (the host starts a few
  // frames into the loop); with statusFile, once that file is there too,
  // and its text is kept in hostingStatus.
  int RunUntilHosting(const std::vector<std::string>& options, const std::string& statusFile = "") {
    pid_t pid = Start(options, {}, "deb.log");
    EXPECT_TRUE(WaitForLogLine("end of initialisation", pid, "deb.log")) << testing::ReadFileText("stderr.txt");
    for (int i = 0; i < 600 && testing::ReadFileText("stdout.txt").find("\": on port ") == std::string::npos; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    for (int i = 0; i < 600 && !statusFile.empty() && !PathExists(statusFile.c_str()); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(statusFile.empty() || PathExists(statusFile.c_str())) << statusFile;
    if (!statusFile.empty()) hostingStatus = testing::ReadFileText(statusFile);
    kill(pid, SIGTERM);
    const int status = WaitForExit(pid);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // deb.log by line, with the machine's timer resolution left out: the line
  // has its form on every machine, not its figure.
  std::vector<std::string> LogLines(const char* log = "deb.log") {
    std::vector<std::string> lines;
    std::istringstream in(testing::ReadFileText(log));
    for (std::string line; std::getline(in, line);) {
      const std::string prefix = "timer resolution ";
      if (line.rfind(prefix, 0) == 0 && line.size() > prefix.size() + 3 && line.ends_with(" ms")) {
        std::string figure = line.substr(prefix.size(), line.size() - prefix.size() - 3);
        if (std::all_of(figure.begin(), figure.end(), [](char c) { return c >= '0' && c <= '9'; })) {
          line = "timer resolution N ms";
        }
      }
      lines.push_back(line);
    }
    return lines;
  }

  std::vector<std::string> ShutdownPart() {
    std::vector<std::string> lines = LogLines();
    auto start = std::find(lines.begin(), lines.end(), "shutting down");
    return {start, lines.end()};
  }

  // The text with "<folder>" standing for the program folder.
  std::string InFolder(const std::string& text) {
    const std::string mark = "<folder>";
    std::string result = text;
    for (size_t at = result.find(mark); at != std::string::npos; at = result.find(mark, at + folder.size())) {
      result.replace(at, mark.size(), folder);
    }
    return result;
  }

  std::string folder;
  std::string hostingStatus;
};

TEST_F(StartupTest, InvisibleHostRunsAndShutsDownInOrder) {
  const std::string status = "host" + HostPort() + ".txt";
  EXPECT_EQ(RunUntilHosting(HostOptions(), status), 0);
  // The status file went with the game: none says "online" after it.
  EXPECT_FALSE(PathExists(status.c_str()));
  std::vector<std::string> expected = {
      "QOV : 0.1",       "timer resolution N ms", "read config",       "get command line", "load bans",
      "load font",       "create english file",   "kb : Latin 1",      "initialisations",  "tables",
      "init controllers", "default light map",    "load objects",      "start intro",
      // The entry screen opens the configured track, the first of the table.
      "DQ1",              "end of initialisation",
  };
  expected.insert(expected.end(), SHUTDOWN_LINES.begin(), SHUTDOWN_LINES.end());
  EXPECT_EQ(LogLines(), expected);
  EXPECT_TRUE(PathExists("cfg.txt"));
  // The writable data folders exist, and the write test left nothing behind.
  for (const char* folder : {"data/drv", "data/spr", "data/smx", "data/dds", "data/skins_x"}) {
    EXPECT_TRUE(IsDirectory(folder)) << folder;
  }
  EXPECT_FALSE(PathExists("data/file.fl"));
  EXPECT_EQ(testing::ReadFileText("deb.log").find("another instance"), std::string::npos);
  EXPECT_EQ(testing::ReadFileText("stderr.txt"), "");
  // A dedicated host's first line names its game and its port.
  std::string out = testing::ReadFileText("stdout.txt");
  EXPECT_EQ(out.substr(0, out.find('\n')), "QOV host \"Test\": on port " + HostPort());
}

// The host's track and race options are the game's from its start: the
// track in its configuration and direction, the qualifying and the laps.
TEST_F(StartupTest, AHostStartsOnItsTrackAndRaceOptions) {
  const std::string status = "host" + HostPort() + ".txt";
  std::vector<std::string> options = HostOptions();
  for (const char* option : {"/track=DQ1", "/config=2", "/reversed=yes", "/qual=3", "/laps=120"}) options.push_back(option);
  EXPECT_EQ(RunUntilHosting(options, status), 0);
  for (const char* line : {"\ntrackcfg=DQ2R\n", "\nqual=3\n", "\nlaps=120\n"}) {
    EXPECT_NE(hostingStatus.find(line), std::string::npos) << line << hostingStatus;
  }
}

TEST_F(StartupTest, EveryWayToQuitShutsDownAndSaves) {
  struct Row {
    const char* what;
    int signal;
    std::vector<std::string> options;
    std::vector<EnvChange> env;
  };
  const Row rows[] = {
      {"Ctrl+C in the terminal", SIGINT, HostOptions(), {}},
      {"a service manager's stop", SIGTERM, HostOptions(), {}},
      {"the terminal closed", SIGHUP, HostOptions(), {}},
      {"the game on SDL's offscreen display, stopped", SIGTERM, {}, {{"SDL_VIDEODRIVER", "offscreen"}, NoLeakCheckOfEgl()}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    RemoveFile("cfg.txt");
    EXPECT_EQ(RunAndSignal(row.options, row.signal, row.env), 0);
    EXPECT_EQ(ShutdownPart(), SHUTDOWN_LINES);
    EXPECT_TRUE(PathExists("cfg.txt"));
    EXPECT_EQ(testing::ReadFileText("stderr.txt"), "");
  }
  // The last run was the game: its window, graphics, sound and helmet steps.
  std::vector<std::string> lines = LogLines();
  for (const char* step : {"preinit d3d", "human system", "init sound", "helmet"}) {
    EXPECT_NE(std::find(lines.begin(), lines.end(), step), lines.end()) << step;
  }
}

TEST_F(StartupTest, ASecondCopyWarnsAndLeavesTheFirstCopysFilesAlone) {
  // Another copy holds the lock of this data folder, with its log, its
  // settings and the replay it is recording.
  int fd = open("data/qov.lock", O_RDWR | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
  testing::WriteFileText("deb.log", "the first copy's log\n");
  // Message lines go to the log too with "Log Messages " on.
  testing::WriteFileText("cfg.txt", "Log Messages 1\n");
  testing::WriteFileText("data/spr/temp_spr.spr", "recording");
  EXPECT_EQ(RunAndSignal(HostOptions(), SIGTERM, {}, "deb2.log"), 0);
  close(fd);
  EXPECT_EQ(testing::ReadFileText("deb.log"), "the first copy's log\n");
  EXPECT_EQ(testing::ReadFileText("cfg.txt"), "Log Messages 1\n");
  EXPECT_EQ(testing::ReadFileText("data/spr/temp_spr.spr"), "recording");
  std::vector<std::string> lines = LogLines("deb2.log");
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "EXIT");
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "settings not saved: the copy that started first on this folder saves them"),
            lines.end());
  auto intro = std::find(lines.begin(), lines.end(), "start intro");
  ASSERT_NE(intro, lines.end());
  ASSERT_LT(intro + 2, lines.end());
  EXPECT_EQ(intro[1], "DQ1");
  EXPECT_EQ(intro[2], "Warning : another instance of QOV is running");
  ASSERT_LT(intro + 3, lines.end());
  EXPECT_EQ(intro[3], "end of initialisation");
  // A dedicated host's user reads stderr, not the message lines.
  std::string told = testing::ReadFileText("stderr.txt");
  EXPECT_NE(told.find("Warning : another instance of QOV is running: this copy logs to deb2.log"), std::string::npos)
      << told;
  // The first copy gone, the next one is the folder's owner again.
  RemoveFile("cfg.txt");
  EXPECT_EQ(RunAndSignal(HostOptions()), 0);
  EXPECT_TRUE(PathExists("cfg.txt"));
  EXPECT_FALSE(PathExists("data/spr/temp_spr.spr"));
  EXPECT_EQ(LogLines().back(), "EXIT");
}

TEST_F(StartupTest, ACutHostNameIsSaidWhereADedicatedHostsUserLooks) {
  const std::string name(40, 'n');
  EXPECT_EQ(RunUntilHosting({"/host=" + name, "/dedicated=invisible", "/ip=127.0.0.1", "/port=" + HostPort(),
                             "/usemaster=no"}),
            0);
  const std::string cut(31, 'n');
  EXPECT_EQ(testing::ReadFileText("stderr.txt"),
            "QOV: Host name truncated to 31 characters: the game is called " + cut + "\n");
  EXPECT_NE(testing::ReadFileText("stdout.txt").find("\"" + cut + "\""), std::string::npos);
}

TEST_F(StartupTest, FailedStartsTellTheUserAndEndWithAFailureStatus) {
  struct Row {
    const char* what;
    void (*prepare)();
    const char* logged;  // the failure's line of deb.log, after which only its detail follows; null: no deb.log
    std::vector<std::string> told;  // on stderr, <folder> standing for the program folder
    std::vector<std::string> options = HostOptions();
    std::vector<EnvChange> env = {};
  };
  const Row rows[] = {
      {"an invalid command line", [] {}, "Info parameter before start parameter",
       {"Info parameter before start parameter"}, {"/dedicated=invisible"}},
      {"no data folder", [] { std::filesystem::remove_all("data"); },
       "Could not write to data folder - is QOV correctly installed on a hard drive?",
       {"Could not write to data folder", "There is no data folder in <folder>; qov-content <folder> writes the sample data"}},
      {"a file where the data folder should be",
       [] {
         std::filesystem::remove_all("data");
         testing::WriteFileText("data", "x");
       },
       "Could not write to data folder - is QOV correctly installed on a hard drive?",
       {"There is no data folder in <folder>"}},
      {"no default helmet skin", [] { RemoveFile("data/skins/HEL_DEFAULT.jpg"); },
       "Could not open file : data\\skins\\HEL_DEFAULT.jpg",
       {"Could not open file : data\\skins\\HEL_DEFAULT.jpg", "qov-content DIR writes the sample data"}},
      {"no default skin of the first car", [] { RemoveFile("data/skins/VZA_DEFAULT.jpg"); },
       "Could not open file : data\\skins\\VZA_DEFAULT.jpg", {"Could not open file : data\\skins\\VZA_DEFAULT.jpg"}},
      {"no font", [] { RemoveFile("data/abc/abc.abc"); }, "Could not load font",
       {"Could not load font", "The font file <folder>/data/abc/abc.abc is missing; qov-content DIR writes"}},
      {"a damaged font", [] { testing::WriteFileText("data/abc/abc.abc", "KWCHAR"); }, "Could not load font",
       {"The font file <folder>/data/abc/abc.abc could not be read"}},
      {"no vehicle model", [] { RemoveFile("data/veh/JN.vob"); }, "Could not open file : data\\veh\\JN.vob",
       {"Could not open file : data\\veh\\JN.vob"}},
      // One that is there but cut short is not missing.
      {"a vehicle model cut short", [] { testing::WriteFileText("data/veh/JN.vob", "KWEOBJ"); },
       "Corrupted file : data\\veh\\JN.vob", {"Corrupted file : data\\veh\\JN.vob"}},
      {"a data folder that cannot be made",
       [] {
         std::filesystem::remove_all("data/smx");
         testing::WriteFileText("data/smx", "x");
       },
       "Could not create a data folder - is QOV correctly installed on a hard drive?",
       {"Could not create a data folder", "Cannot make the folder <folder>/data/smx"}},
      {"the game without a display", [] {}, "QOV : Could not pre-initialise D3D - DirectX 8.1 or later is required",
       {"No display (neither DISPLAY nor WAYLAND_DISPLAY is set)", "qov /host=NAME /dedicated=invisible"}, {}},
      // SDL would fall back to its offscreen driver: a game nobody sees.
      {"the game with a display that does not open", [] {},
       "QOV : Could not pre-initialise D3D - DirectX 8.1 or later is required",
       {"No display (SDL could not open the display that DISPLAY or WAYLAND_DISPLAY names)"}, {},
       {{"DISPLAY", ":9999"}, OutsideLeakSuppressions()}},
      {"the dedicated host with graphics without a display", [] {},
       "QOV : Could not pre-initialise D3D - DirectX 8.1 or later is required",
       {"No display (neither DISPLAY nor WAYLAND_DISPLAY is set)"}, {"/host=Test", "/dedicated=yes"}},
      // deb.log cannot be made in the program folder: cfg.txt could not be
      // saved either.
      {"a program folder without room for deb.log",
       [] { std::filesystem::create_directories("deb.log/in the way"); }, nullptr,
       {"Cannot write deb.log in the program folder <folder>: Is a directory"}},
      {"QOV_FOLDER naming no folder", [] {}, nullptr,
       {"QOV_FOLDER names a folder that does not exist: <folder>/nowhere"}, HostOptions(), {{"QOV_FOLDER", "<folder>/nowhere"}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::filesystem::remove_all("data");
    std::filesystem::remove_all("deb.log");
    SetUp();
    row.prepare();
    std::vector<EnvChange> env = row.env;
    for (EnvChange& change : env) change.value = InFolder(change.value);
    int status = WaitForExit(Start(row.options, env));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    std::string told = testing::ReadFileText("stderr.txt");
    for (const std::string& text : row.told) EXPECT_NE(told.find(InFolder(text)), std::string::npos) << told;
    if (row.logged) {
      // The log ends with the failure and then what the user can do, as
      // the box (here stderr) tells it: its second line on.
      std::vector<std::string> lines = LogLines();
      auto failure = std::find(lines.begin(), lines.end(), row.logged);
      ASSERT_NE(failure, lines.end()) << told;
      std::string detail;
      for (auto line = failure + 1; line != lines.end(); ++line) detail += (detail.empty() ? "" : " ") + *line;
      size_t box = told.find(std::string("Error: ") + row.logged + "\n");
      ASSERT_NE(box, std::string::npos) << told;
      size_t second = box + 8 + strlen(row.logged);
      std::string shown = told.substr(second, told.find('\n', second) - second);
      EXPECT_EQ(detail, shown);
    } else {
      EXPECT_FALSE(PathExists("deb.log") && !IsDirectory("deb.log"));
    }
    EXPECT_FALSE(PathExists("cfg.txt"));  // no shutdown after a failed start
  }
}

TEST_F(StartupTest, SettingsThatCannotBeSavedAreTold) {
  std::filesystem::create_directories("cfg.txt.new/in the way");
  EXPECT_EQ(RunAndSignal(HostOptions()), 1);
  EXPECT_EQ(ShutdownPart(), SHUTDOWN_LINES);
  EXPECT_NE(testing::ReadFileText("stderr.txt").find(InFolder("Could not save cfg.txt in the program folder <folder>:")),
            std::string::npos);
  EXPECT_FALSE(PathExists("cfg.txt"));
}

TEST_F(StartupTest, HostsWithoutGraphicsKeepThePlayersWindowSetting) {
  struct Row {
    const char* had;  // "Start Windowed " in cfg.txt before the run
    std::vector<std::string> options;
    const char* saved;
  };
  const Row rows[] = {
      {"0", HostOptions(), "0"},
      {"0", {"/host=Test", "/dedicated=nogfx"}, "0"},
      {"1", HostOptions(), "1"},
      // Asked for on the command line: that is the player's choice.
      {"0", {"/host=Test", "/dedicated=invisible", "/windowed=yes"}, "1"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.options.back());
    testing::WriteFileText("cfg.txt", std::string("Start Windowed ") + row.had + "\nMin Sleep 3\n");
    EXPECT_EQ(RunAndSignal(row.options), 0);
    std::string saved = testing::ReadFileText("cfg.txt");
    EXPECT_NE(saved.find(std::string("\nStart Windowed ") + row.saved + "\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\nMin Sleep 3\n"), std::string::npos);
  }
}

TEST_F(StartupTest, TheLocaleChoosesTheLanguage) {
  // A German locale and no "Translation " setting: German is loaded.
  EXPECT_EQ(RunAndSignal(HostOptions(), SIGTERM, {{"LC_ALL", "", true}, {"LANG", "de_DE.UTF-8"}}), 0);
  std::vector<std::string> lines = LogLines();
  auto english = std::find(lines.begin(), lines.end(), "create english file");
  ASSERT_NE(english, lines.end());
  ASSERT_LT(english + 1, lines.end());
  EXPECT_EQ(english[1], "load language");
  EXPECT_NE(testing::ReadFileText("cfg.txt").find("\nTranslation German\n"), std::string::npos);
}

}  // namespace
}  // namespace qov
