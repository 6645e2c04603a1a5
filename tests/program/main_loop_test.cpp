/*
 * Drives the main loop one RunFrame call at a time on a fake clock, so that sleeps, frame lengths
 * and game time come out as exact numbers. The fixture puts the loop's global state back to a
 * known start and gives it one screen with a stub frame function. Tests then set the globals a
 * case needs, run frames through Frame() and read the globals the loop leaves behind. Where a
 * frame is expected to end the loop, they call RunFrame directly, because Frame() expects it to go
 * on.
 */
#include "core/program/main_loop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>

#include "core/program/display_mode.h"
#include "core/program/main_window.h"
#include "platform/clock.h"
#include "platform/events.h"
#include "platform/signals.h"
#include "session/game_session.h"
#include "sound/sound_services.h"
#include "tests/support/recording_device.h"
#include "ui/screen.h"

namespace qov {
namespace {

int mixes = 0;
int hookCalls = 0;
int framesRun = 0;
// Passes on to the real mixer, so counting does not change what a frame does.
void CountMix() {
  ++mixes;
  MixMusicAndEffects();
}
void CountHook(void*) { ++hookCalls; }

Screen* KeepFrame(Screen* s) {
  ++framesRun;
  return s;
}
Screen* QuitFrame(Screen*) {
  ++framesRun;
  return nullptr;
}

// The state under test is global, so SetUp must cover whatever an earlier test or table row
// changed. Some tests call it again halfway for a fresh start.
class MainLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearPlatformMessages();
    ResetInputState();
    ClearQuitSignal();
    LoadConfig();
    RunMode = RUN_GAME;
    SessionState = 1;
    SessionSteppedLastFrame = 0;
    TimeSpeed = 1.0f;
    ClockAdjust = 0;
    LastClockStep = 0;
    Paused = 0;
    DisplayWidth = 0;
    DisplayHeight = 0;
    FillClockAdjustTable();
    mixes = hookCalls = framesRun = 0;
    UseFrameMixer(CountMix);
    // Must come before StartMainLoop: the first frame is measured from this fake time, 1000 ms.
    FakeClock::Install(1000);
    Screen::Init(&screen, nullptr, KeepFrame, Screen::DefaultEvent, nullptr, 0);
    top = &screen;
    StartMainLoop();
  }
  void TearDown() override {
    UseFrameMixer(MixMusicAndEffects);
    FakeClock::Uninstall();
    FrameDrawHook = nullptr;
    ResetInputState();
    ClearQuitSignal();
    SessionState = 1;
    TimeSpeed = 1.0f;
    ClockAdjust = 0;
    Paused = 0;
    RunMode = RUN_GAME;
    FocusScreen = nullptr;
  }
  // Runs one frame after `workMs` of work since the previous one; returns
  // the time slept.
  uint64_t Frame(uint32_t workMs) {
    // The work is added before the reading of totalSlept, so the difference holds only what
    // RunFrame slept.
    FakeClock::Advance(workMs);
    uint64_t before = FakeClock::totalSlept;
    EXPECT_TRUE(RunFrame(&top));
    return FakeClock::totalSlept - before;
  }
  void RaceRunning() {
    SessionState = 2;
    SessionSteppedLastFrame = 1;
  }
  Screen screen{};
  Screen* top = nullptr;
};

TEST_F(MainLoopTest, SleepsAndMinimumFrameTimes) {
  struct Row {
    const char* what;
    int runMode;
    int gameLimitFps;
    bool race;
    uint32_t work;
    uint64_t slept;
  };
  // Work plus sleep gives the frame length: 2 + 8 = 10 ms under Min Frame Time, 2 + 23 = 25 ms in
  // a menu. In the last row the shortfall is 10 - 9 = 1 ms, no more than the Min Sleep of 1.
  // GameLimitFps acts as a switch here, not as a rate.
  const Row rows[] = {
      {"race frame, no limit: only Min Sleep", RUN_GAME, 0, true, 2, 1},
      {"race frame with Game Limit FPS: Min Frame Time", RUN_GAME, 1, true, 2, 8},
      {"menu frame: held to 25 ms", RUN_GAME, 0, false, 2, 23},
      {"menu frame already long enough: Min Sleep", RUN_GAME, 0, false, 30, 1},
      {"dedicated host keeps Min Frame Time", RUN_INVISIBLE, 0, true, 2, 8},
      {"dedicated host in a menu: 25 ms", RUN_NOGFX, 0, false, 5, 20},
      {"shortfall not above Min Sleep: Min Sleep", RUN_DEDICATED, 0, true, 9, 1},
  };
  for (const Row& row : rows) {
    SetUp();
    RunMode = row.runMode;
    GameLimitFps = row.gameLimitFps;
    if (row.race) RaceRunning();
    EXPECT_EQ(Frame(row.work), row.slept) << row.what;
    EXPECT_EQ(FrameRealMs, static_cast<int>(row.work + row.slept)) << row.what;
    EXPECT_EQ(FrameGameMs, FrameRealMs) << row.what;
  }
}

TEST_F(MainLoopTest, LongStallAtHighSpeedResetsTimeSpeed) {
  RaceRunning();
  GameLimitFps = 0;
  TimeSpeed = 4.0f;
  Frame(2499);  // + 1 ms of Min Sleep
  EXPECT_EQ(FrameRealMs, 2500);
  // At speed 4 this would have been 10000; the stalled frame itself already counts at normal
  // speed.
  EXPECT_EQ(FrameGameMs, 2500);
  EXPECT_FLOAT_EQ(TimeSpeed, 1.0f);

  // A shorter frame keeps the speed.
  TimeSpeed = 4.0f;
  // 1999 + 1 = 2000 ms, times 4 gives 8000.
  Frame(1999);
  EXPECT_EQ(FrameGameMs, 8000);
  EXPECT_FLOAT_EQ(TimeSpeed, 4.0f);
}

TEST_F(MainLoopTest, GameTimeIsRoundedHalfToEven) {
  RaceRunning();
  GameLimitFps = 0;
  TimeSpeed = 0.5f;
  Frame(4);  // 5 ms x 0.5 = 2.5 -> 2
  EXPECT_EQ(FrameGameMs, 2);
  Frame(6);  // 7 ms x 0.5 = 3.5 -> 4
  EXPECT_EQ(FrameGameMs, 4);
}

TEST_F(MainLoopTest, ClockAdjustGainsOneMillisecondPerPeriod) {
  RaceRunning();
  ClockAdjust = 10;  // one ms every 500 ms
  // Starts from the period the clock is in now, so that only boundaries crossed during the loop
  // count: 10000 / 500 = 20.
  LastClockStep = NowMs / 500;
  uint32_t start = GameClockMs;
  uint32_t realStart = NowMs;
  while (NowMs - realStart < 10000) Frame(3);
  EXPECT_EQ(NowMs - realStart, 10000u);
  EXPECT_EQ(GameClockMs - start, 10000u + 20u);

  SetUp();
  RaceRunning();
  ClockAdjust = -50;  // one ms lost every 100 ms
  LastClockStep = NowMs / 100;
  start = GameClockMs;
  realStart = NowMs;
  while (NowMs - realStart < 1000) Frame(3);
  EXPECT_EQ(GameClockMs - start, 1000u - 10u);
}

TEST_F(MainLoopTest, SlowTimeWithNegativeAdjustNeverRunsTheClockBack) {
  RaceRunning();
  GameLimitFps = 0;
  TimeSpeed = 0.4f;
  ClockAdjust = -50;
  // 300 frames of 1 ms cross several 100 ms periods. Taking a millisecond from a frame that
  // rounded to 0 would give -1, so the result has to stop at 0.
  for (int i = 0; i < 300; ++i) {
    uint32_t before = GameClockMs;
    Frame(0);  // 1 ms frames: 0.4 rounds to 0
    EXPECT_GE(FrameGameMs, 0);
    EXPECT_GE(GameClockMs, before);
  }
}

TEST_F(MainLoopTest, PauseFreezesClockAndBlinking) {
  RaceRunning();
  Frame(200);
  EXPECT_EQ(BlinkColours[0].red, 255);
  EXPECT_EQ(BlinkColours[0].green, 0);
  Frame(400);  // the clock passes 500 ms of the second
  EXPECT_EQ(BlinkColours[0].green, 140);
  EXPECT_EQ(BlinkColours[2].blue, 160);
  Paused = 1;
  uint32_t frozen = GameClockMs;
  // Ten frames of 301 ms are about three seconds, enough for the blink to change several times if
  // it followed real time.
  for (int i = 0; i < 10; ++i) Frame(300);
  EXPECT_EQ(GameClockMs, frozen);
  EXPECT_EQ(FrameGameMs, 0);
  EXPECT_EQ(BlinkColours[0].green, 140);
}

TEST_F(MainLoopTest, NullScreenQuitsWithoutMixing) {
  Frame(0);
  EXPECT_EQ(mixes, 1);
  screen.frame = QuitFrame;
  EXPECT_FALSE(RunFrame(&top));
  EXPECT_EQ(top, nullptr);
  EXPECT_EQ(QuitRequested, 1);
  EXPECT_EQ(mixes, 1);
  // The loop is not entered again once quit is requested.
  EXPECT_FALSE(RunFrame(&top));
  EXPECT_EQ(framesRun, 2);
}

TEST_F(MainLoopTest, DrawingOnlyWithGraphicsAndADisplaySize) {
  testing::ScopedRecordingDevice device;
  FrameDrawHook = CountHook;
  Frame(0);
  EXPECT_EQ(NoRender, 1);  // zero display size
  EXPECT_EQ(hookCalls, 0);
  DisplayWidth = 1024;
  DisplayHeight = 768;
  Frame(0);
  EXPECT_EQ(NoRender, 0);
  EXPECT_EQ(hookCalls, 1);
  EXPECT_FLOAT_EQ(LodScale, 1.0f);
  // 0.95 x sqrt(1.333 / 1.3333) = 0.949881: a 4:3 display keeps nearly the
  // full text width.
  EXPECT_NEAR(TextAspectScale, 0.949881f, 1e-6);
  DisplayWidth = 1920;
  DisplayHeight = 1080;
  Frame(0);
  // 0.95 x sqrt(1.333 / 1.7778) = 0.822621; the detail scale 1024 / 1920.
  EXPECT_NEAR(TextAspectScale, 0.822621f, 1e-6);
  EXPECT_NEAR(LodScale, 0.533333f, 1e-6);
  // The display size is still set, so the run mode alone turns drawing off, and the detail scale
  // goes back to 1.
  RunMode = RUN_NOGFX;
  Frame(0);
  EXPECT_EQ(NoRender, 1);
  EXPECT_EQ(hookCalls, 2);
  EXPECT_FLOAT_EQ(LodScale, 1.0f);
}

TEST_F(MainLoopTest, SharedRandomAndClockAdjustTable) {
  // Each step is 5 x value + 1, kept to 16 bits: 0, 1, 6.
  SharedRandom = 0;
  EXPECT_EQ(NextSharedRandom(), 1u);
  EXPECT_EQ(NextSharedRandom(), 6u);
  SharedRandom = 65535;
  EXPECT_EQ(NextSharedRandom(), 65532u);  // 327676 - 4 x 65536: the step wraps
  // Entries are 5000 / index, rounded half to even: 5000 / 3 = 1666.67 gives 1667, while 5000 / 16
  // = 312.5 gives 312.
  const int expected[][2] = {{1, 5000}, {2, 2500}, {3, 1667}, {4, 1250}, {5, 1000}, {16, 312}, {48, 104}, {49, 102}, {50, 100}};
  for (const auto& e : expected) EXPECT_EQ(ClockAdjustTable[e[0]], e[1]) << e[0];
}

TEST_F(MainLoopTest, QuitSignalEndsTheLoop) {
  // Needed before raise: by default SIGTERM would end the test process.
  InstallQuitSignals();
  Frame(0);
  raise(SIGTERM);
  EXPECT_FALSE(RunFrame(&top));
  EXPECT_EQ(QuitRequested, 1);
  EXPECT_EQ(top, &screen);  // the screen ran its frame; shutdown follows
}

TEST_F(MainLoopTest, MessagesArePumpedEachFrame) {
  // This only queues the message; the next RunFrame pumps it and ends the loop in that same call.
  PostQuitMessage();
  EXPECT_FALSE(RunFrame(&top));
  EXPECT_EQ(QuitRequested, 1);
}

}  // namespace
}  // namespace qov
