// Head tracking with the fake client libraries the tests build: the
// settings line that names the folder, a client started once, one refused
// once, one lacking a function, the bounds of the configured path, and the
// device's data reaching the in-car view's look direction.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>

#include "car/car.h"
#include "controls/controllers.h"
#include "controls/head_tracking.h"
#include "controls/player_input.h"
#include "core/config.h"
#include "core/debug_log.h"
#include "core/frame_clock.h"
#include "core/start_options.h"
#include "graphics/gfx_services.h"
#include "platform/shared_library.h"
#include "session/game_session.h"
#include "tests/support/temp_dir.h"
#include "ui/screen.h"

namespace qov::testing {
namespace {

std::string TrackerFolder(const char* kind) { return std::string(QOV_FAKE_TRACKER_DIR "/") + kind + "/"; }

int Occurrences(const std::string& text, const std::string& line) {
  int n = 0;
  for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) n++;
  return n;
}

class HeadTrackingTest : public InTempDir {
 protected:
  void SetUp() override {
    savedRunMode = RunMode;
    // Without graphics the controllers stay closed: head tracking alone.
    RunMode = RUN_INVISIBLE;
    TrackIrState = TRACKIR_NOT_TRIED;
    ClearDebugLog();
  }
  void TearDown() override {
    if (TrackIrState == TRACKIR_RUNNING) CloseTrackIR();
    TrackIrState = TRACKIR_NOT_TRIED;
    if (fake) CloseSharedLibrary(fake);
    RunMode = savedRunMode;
  }
  // The settings line, and the test's own hold on that client (the same
  // library the program loads), so that its counts live on between loads.
  void Configure(const char* kind) {
    WriteFileText(HEAD_TRACKING_SETTINGS, "Path " + TrackerFolder(kind) + "\n");
    fake = OpenSharedLibrary((TrackerFolder(kind) + HEAD_TRACKING_LIBRARY).c_str());
    ASSERT_NE(fake, nullptr);
    count = reinterpret_cast<int (*)(const char*)>(FindSharedFunction(fake, "FakeTrackerCount"));
    setData = reinterpret_cast<void (*)(int, int, float, int)>(FindSharedFunction(fake, "FakeTrackerSetData"));
    ASSERT_NE(count, nullptr);
    base = {count("register"), count("profile"), count("start"), count("unregister")};
  }
  int Calls(const char* call, int index) { return count(call) - base[index]; }
  std::string Log() { return ReadFileText(DebugLogName()); }

  int savedRunMode = 0;
  void* fake = nullptr;
  int (*count)(const char*) = nullptr;
  void (*setData)(int status, int signature, float yaw, int fail) = nullptr;
  std::array<int, 4> base{};
};

TEST_F(HeadTrackingTest, WithoutTheSettingsLineItStaysOffAndNothingIsLogged) {
  InitControllers();
  EXPECT_EQ(TrackIrState, TRACKIR_OFF);
  EXPECT_EQ(Log().find("TrackIR"), std::string::npos);
  WriteFileText(HEAD_TRACKING_SETTINGS, "Other /opt/tracker/\n");
  EXPECT_EQ(LoadTrackIRClient(), 1);
}

TEST_F(HeadTrackingTest, AnAcceptingClientIsStartedOnce) {
  Configure("accepting");
  InitControllers();
  InitControllers();
  EXPECT_EQ(TrackIrState, TRACKIR_RUNNING);
  EXPECT_EQ(Occurrences(Log(), "TrackIR initialised"), 1);
  EXPECT_EQ(Calls("register", 0), 1);
  EXPECT_EQ(Calls("profile", 1), 1);
  EXPECT_EQ(count("flags"), HEAD_TRACKING_DATA_FLAGS);
  EXPECT_EQ(count("profile id"), HEAD_TRACKING_PROFILE_ID);
  // Resolved though never called.
  EXPECT_EQ(count("recenter"), 0);
  EXPECT_EQ(count("cursor"), 0);
  CloseTrackIR();
  EXPECT_EQ(Calls("unregister", 3), 1);
  EXPECT_EQ(TrackIrState, TRACKIR_NOT_TRIED);
}

TEST_F(HeadTrackingTest, ARefusingClientIsTriedOnceAndSaidOnce) {
  Configure("refusing");
  InitControllers();
  InitControllers();
  InitControllers();
  EXPECT_EQ(TrackIrState, TRACKIR_OFF);
  EXPECT_EQ(Occurrences(Log(), "TrackIR not initialised"), 1);
  EXPECT_EQ(Calls("profile", 1), 1);
  // It registered the window before it refused: it is unregistered again.
  EXPECT_EQ(Calls("unregister", 3), 1);
}

TEST_F(HeadTrackingTest, AClientLackingAFunctionItNeverCallsIsRefused) {
  Configure("incomplete");
  EXPECT_EQ(LoadTrackIRClient(), 2);
  EXPECT_EQ(Calls("register", 0), 0);
  InitControllers();
  EXPECT_EQ(Occurrences(Log(), "TrackIR not initialised"), 1);
}

// The folder is read as given, at most 256 bytes, and must be a full path:
// a relative one would let the library loader search its own folders.
TEST_F(HeadTrackingTest, TheConfiguredFolderIsBoundedAndTakenAsItStands) {
  std::string here = std::filesystem::current_path().string();
  auto folderOfLength = [&](size_t length) {
    // here/<a's>/<b's>/ of exactly `length` bytes, with the client in it.
    size_t rest = length - here.size() - 3;
    std::string folder = here + "/" + std::string(rest / 2, 'a') + "/" + std::string(rest - rest / 2, 'b') + "/";
    std::filesystem::create_directories(folder);
    std::filesystem::create_symlink(TrackerFolder("accepting") + HEAD_TRACKING_LIBRARY,
                                    folder + HEAD_TRACKING_LIBRARY);
    EXPECT_EQ(folder.size(), length);
    return folder;
  };
  std::filesystem::create_directories("relative");
  std::filesystem::create_symlink(TrackerFolder("accepting") + HEAD_TRACKING_LIBRARY,
                                  std::string("relative/") + HEAD_TRACKING_LIBRARY);
  std::string withoutSlash = TrackerFolder("accepting");
  withoutSlash.pop_back();
  struct Case {
    std::string what, settings;
    int result;
  };
  const Case cases[] = {
      {"256 bytes", "Path " + folderOfLength(256) + "\n", 0},
      {"257 bytes", "Path " + folderOfLength(257) + "\n", 1},
      {"relative", "Path relative/\n", 1},
      {"no slash at its end", "Path " + withoutSlash + "\r\n", 0},
      {"after another line", "Mode 1\nPath " + TrackerFolder("accepting"), 0},
      {"no such folder", "Path /nonexistent/qov/\n", 1},
  };
  for (const Case& c : cases) {
    WriteFileText(HEAD_TRACKING_SETTINGS, c.settings);
    EXPECT_EQ(LoadTrackIRClient(), c.result) << c.what;
    if (c.result == 0) {
      TrackIrState = TRACKIR_RUNNING;
      CloseTrackIR();
    }
  }
}

class HeadTrackingLookTest : public HeadTrackingTest {
 protected:
  void SetUp() override {
    HeadTrackingTest::SetUp();
    Configure("accepting");
    InitControllers();
    ASSERT_EQ(TrackIrState, TRACKIR_RUNNING);
    LoadConfig();
    SteerLook = 0;
    ControlType = 0;
    FrameGameMs = 10;
    Screen::Init(&owner, nullptr, nullptr, nullptr, nullptr, 0);
    session.owner = &owner;
    session.ownCar = session.viewedCar = &car;
    session.controls.Clear();
    session.pendingCommands.Clear();
  }
  int Look() {
    ReadPlayerControls(session);
    return session.controls[CTL_LOOK];
  }

  Car car;
  Screen owner{};
  GameSession session;
};

TEST_F(HeadTrackingLookTest, TheDevicesYawTurnsTheLookUntilItGoesStale) {
  struct Case {
    float yaw;
    int look;
  };
  int signature = 1;
  // yaw / 16383 of a half turn each way: 90 degrees left is 4, a half turn
  // right is 7, a little is straight ahead.
  for (const Case& c : {Case{8191.5f, 4}, Case{-16383, 7}, Case{1000, 0}, Case{-10000, 6}}) {
    setData(0, ++signature, c.yaw, 0);
    EXPECT_EQ(Look(), c.look) << c.yaw;
    EXPECT_FLOAT_EQ(session.headTracking.yaw, c.yaw);
    EXPECT_EQ(session.headTracking.staleFrames, 0);
  }
  // The same signature 30 frames running: the device counts as failed and
  // the look goes back to the look keys' target.
  setData(0, ++signature, 16000, 0);
  EXPECT_EQ(Look(), 5);
  for (int i = 0; i < 29; i++) EXPECT_EQ(Look(), 5);
  EXPECT_EQ(Look(), 0);
  EXPECT_EQ(session.headTracking.staleFrames, 30);
  // A new reading starts it again; a status is stale at once.
  setData(0, ++signature, 16000, 0);
  EXPECT_EQ(Look(), 5);
  setData(3, ++signature, 16000, 0);
  EXPECT_EQ(Look(), 0);
}

TEST_F(HeadTrackingLookTest, AFailedReadClosesTheClientAndSaysSo) {
  setData(0, 7, 0, 1);
  Look();
  EXPECT_EQ(TrackIrState, TRACKIR_NOT_TRIED);
  EXPECT_NE(Log().find("TrackIR : could not get data"), std::string::npos);
}

TEST_F(HeadTrackingLookTest, ASessionStartsTheDataOnce) {
  CurrentSession = &session;
  StartTrackIr();
  CurrentSession = nullptr;
  EXPECT_EQ(Calls("start", 2), 1);
}

}  // namespace
}  // namespace qov::testing
