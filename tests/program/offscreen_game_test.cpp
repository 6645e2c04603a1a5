// The game run mode end to end on SDL's offscreen video driver, in a child
// process of its own: the window and every start-up step of the game, frames
// of the main loop, Escape keys pressed through SDL's event queue that skip
// the intro and leave the start-up pages, and the shutdown. And a start
// that fails at its last step takes down everything the steps before it
// started.
#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/car_tables.h"
#include "core/core.h"
#include "core/frame_clock.h"
#include "core/program/startup.h"
#include "core/program/startup_undo.h"
#include "graphics/vehicle_models.h"
#include "platform/files.h"
#include "platform/joysticks.h"
#include "platform/window.h"
#include "tests/support/temp_dir.h"
#include "tools/content/content.h"

namespace qov {
namespace {

int framesDrawn = 0;

// Drawn after the interface of every frame: the player presses Escape every
// few frames. The first skips the intro; on a first run the start-up pages
// follow, and Escape there leaves the program.
void PressEscapeAfterAFewFrames(void*) {
  if (++framesDrawn % 3 != 0) return;
  for (uint32_t type : {SDL_KEYDOWN, SDL_KEYUP}) {
    SDL_Event e{};
    e.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
    SDL_PushEvent(&e);
  }
}

class OffscreenGameTest : public testing::InTempDir {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(content::BuildSampleData(".", error)) << error;
  }

  // Runs WinMain in the game run mode in a child; `check` runs in the child
  // after WinMain and adds to its exit code. Returns the child's exit code.
  int RunGame(int (*check)()) {
    pid_t pid = fork();
    if (pid == 0) {
      for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "LC_ALL", "LC_MESSAGES", "LC_CTYPE"}) unsetenv(name);
      setenv("LANG", "C", 1);
      setenv("SDL_VIDEODRIVER", "offscreen", 1);
      setenv("SDL_AUDIODRIVER", "dummy", 1);
      FrameDrawHook = PressEscapeAfterAFewFrames;
      const char* argv[] = {"qov", nullptr};
      SetStartArguments(1, argv);
      int status = WinMain(nullptr, nullptr, "", 1);
      // _exit: the child leaves the test process's own state alone.
      _exit(status + check());
    }
    int status = 0;
    for (int i = 0; i < 6000; ++i) {
      if (waitpid(pid, &status, WNOHANG) == pid) {
        EXPECT_TRUE(WIFEXITED(status)) << "signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    ADD_FAILURE() << "the game did not end";
    return -1;
  }

  std::vector<std::string> LogLines() {
    std::vector<std::string> lines;
    std::istringstream in(testing::ReadFileText("deb.log"));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
};

// 10 for each thing a failed start left standing.
int LeftStanding() {
  int left = 0;
  if (StartedCount() != 0) left += 10;
  if (MainWindowHandle) left += 10;
  if (VideoStarted()) left += 10;
  for (ModelNode* model : VehicleModels) {
    if (model) left += 10;
  }
  return left;
}

int Nothing() { return 0; }

// The controllers this machine has (none where the tests usually run).
size_t AttachedControllers() {
  JoystickBackend& devices = SdlJoysticks();
  if (!devices.Start()) return 0;
  size_t n = devices.List().size();
  devices.Stop();
  return n;
}

TEST_F(OffscreenGameTest, EscapeEndsTheGame) {
  size_t controllers = AttachedControllers();
  EXPECT_EQ(RunGame(Nothing), 0);
  std::vector<std::string> lines = LogLines();
  // Without a controller the game runs and says so.
  auto controllersLine = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
    return line.rfind("game controller", 0) == 0;
  });
  ASSERT_NE(controllersLine, lines.end());
  EXPECT_EQ(*controllersLine, controllers == 0 ? "game controllers : none found" : *controllersLine);
  EXPECT_GT(controllersLine - lines.begin(),
            std::find(lines.begin(), lines.end(), "init controllers") - lines.begin());
  for (const char* step : {"preinit d3d", "human system", "init sound", "helmet", "end of initialisation"}) {
    EXPECT_NE(std::find(lines.begin(), lines.end(), step), lines.end()) << step;
  }
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "EXIT");
  EXPECT_NE(std::find(lines.begin(), lines.end(), "save config"), lines.end());
  EXPECT_TRUE(PathExists("cfg.txt"));
}

TEST_F(OffscreenGameTest, AFailedLastStepUndoesEveryStepBeforeIt) {
  // The last vehicle model is loaded by the last step that can fail, after
  // the window, graphics, sound, controllers and the other models.
  ASSERT_TRUE(RemoveFile("data/veh/Y3.vob"));
  EXPECT_EQ(RunGame(LeftStanding), 1);
  std::vector<std::string> lines = LogLines();
  ASSERT_FALSE(lines.empty());
  // The failure, then what the user can do about it.
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], "Could not open file : data\\veh\\Y3.vob");
  EXPECT_EQ(lines.back(), "qov-content DIR writes the sample data into DIR/data");
  EXPECT_FALSE(PathExists("cfg.txt"));
}

}  // namespace
}  // namespace qov
