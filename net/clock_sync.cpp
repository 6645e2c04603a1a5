// Time in a session: a guest's clock starts at the host's frame and is
// kept on it by small corrections; each computer measures how far the
// other users' frames lag behind its own and smooths the playback delay;
// the host restarts a session it can no longer keep up with.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/frame_clock.h"
#include "graphics/colours.h"
#include "net/connection.h"
#include "net/control_packets.h"
#include "net/frame_stream.h"
#include "net/master_link.h"
#include "net/net_services.h"
#include "ui/message_lines.h"

namespace qov {

int ClockSampleAverage(const int samples[5]);

namespace {

constexpr int SAMPLES = 5;
constexpr int WINDOW = 20;       // blocks of a measuring window
constexpr int WINDOW_END = 24;   // the window restarts four blocks later
constexpr int ADJUST_LIMIT = 50;
constexpr int EMERGENCY_LAG = 4000, EMERGENCY_GIVE_UP = 4100;
constexpr int DELAY_PERIOD = 400;
constexpr int STAT_PERIOD = 800;
constexpr char SYNC_MARK = static_cast<char>(155);

// Phases 0 to 19 measure and 20 to 23 rest. Side 0 collects negative frame lags, side 1 negative
// reported lags, each turned into milliseconds.
struct ClockCorrection {
  int phase = 0;
  int samples[2][SAMPLES] = {};
  int count[2] = {};
  // The largest 16-bit lag, so the first measured value takes its place.
  int minimum[2] = {0x7FFF, 0x7FFF};
  uint32_t lastCorrectionMs = 0;
  int corrections = 0;
  // Newest last: 1 for a start time moved later, -1 for one moved earlier, 0 for neither.
  int directions[4] = {};
};
ClockCorrection clock;

float averageLag = 0;
int lateFrames = 0;
int restartCalls = 0;
int emergencyAnnounced = 0;

void SetClockAdjust(int value) {
  value = std::clamp(value, -ADJUST_LIMIT, ADJUST_LIMIT);
  if (value == ClockAdjust) return;
  ClockAdjust = value;
  if (NetworkDebug) ShowMessageF("MP time speed adjust %.1f", ClockAdjust * 0.2);
}

// Four equal directions in a row show a steady drift, which changes the clock's speed by one step.
// The newest entry is then zeroed, so four more are needed before the next step.
void PushDirection(int d) {
  for (int i = 0; i < 3; ++i) clock.directions[i] = clock.directions[i + 1];
  clock.directions[3] = d;
  const int sum = clock.directions[0] + clock.directions[1] + clock.directions[2] + clock.directions[3];
  if (sum == -4) {
    SetClockAdjust(ClockAdjust + 1);
    clock.directions[3] = 0;
  } else if (sum == 4) {
    SetClockAdjust(ClockAdjust - 1);
    clock.directions[3] = 0;
  }
}

// Five samples of one side, averaged: the host's frames run ahead of ours
// (side 0, our frame 0 began too late) or ours ahead of the host's.
void UseSamples(int side) {
  const int average = ClockSampleAverage(clock.samples[side]);
  // Ends the measuring early and goes straight to the rest, so the next four calls do not measure
  // while the correction takes effect.
  clock.phase = WINDOW;
  clock.count[0] = clock.count[1] = 0;
  const int before = ClockAdjust;
  const uint32_t since = GameClockMs - clock.lastCorrectionMs;
  // The speed is touched only from the fifth correction on, and never with a zero divisor. An
  // error of 40 ms gathered over 20000 ms gives 40 * 2500 / 20000 = 5 steps.
  if (clock.corrections >= 4 && since > 0) {
    const int rate = static_cast<int>(std::lround(average * 2500.0 / since));
    SetClockAdjust(side == 0 ? ClockAdjust + rate : ClockAdjust - rate);
  }
  clock.corrections++;
  clock.lastCorrectionMs = GameClockMs;
  if (side == 0) {
    // InitTime is unsigned, so it stops at 0 instead of wrapping to a huge value.
    InitTime = InitTime > static_cast<uint32_t>(average) ? InitTime - static_cast<uint32_t>(average) : 0;
    if (NetworkDebug) ShowMessageF("TCP ER : InitTime -= %d", average);
  } else {
    InitTime += static_cast<uint32_t>(average);
    if (NetworkDebug) ShowMessageF("TCP ES : InitTime += %d", average);
  }
  // If the rate above has already changed the speed, a 0 is recorded, so that the same drift is
  // not corrected twice.
  PushDirection(ClockAdjust == before ? (side == 0 ? -1 : 1) : 0);
}

}  // namespace

// The largest of five samples (the first of equal ones) is dropped, the
// other four averaged, rounded down.
int ClockSampleAverage(const int samples[5]) {
  // For 10, 20, 30, 40 and 200 the 200 is left out and 100 / 4 = 25 remains, so one delayed block
  // does not distort the correction.
  int largest = 0;
  for (int i = 1; i < SAMPLES; ++i) {
    if (samples[i] > samples[largest]) largest = i;
  }
  int sum = 0;
  for (int i = 0; i < SAMPLES; ++i) sum += i == largest ? 0 : samples[i];
  return sum / 4;
}

// Clears only what was measured; the ClockAdjust and InitTime already reached stay in force.
void ResetClockCorrection() {
  clock = ClockCorrection();
  averageLag = 0;
  lateFrames = restartCalls = emergencyAnnounced = 0;
}

// Negative lags are gathered until one side has five, and UseSamples corrects at once. If the
// window first fills with 20 calls without a negative lag, the smallest lags of both sides are
// balanced by a small nudge.
void CorrectClock(int16_t frameLag, int16_t reportedLag) {
  if (clock.phase < WINDOW) {
    int side = -1, sample = 0;
    if (frameLag < 0) {
      side = 0;
      // A frame is 10 ms, so a lag of -3 becomes 30. When both lags are negative, only this side
      // is sampled.
      sample = -10 * frameLag;
    } else if (reportedLag < 0) {
      side = 1;
      sample = -10 * reportedLag;
    }
    if (side >= 0) {
      clock.samples[side][clock.count[side]++] = sample;
      if (clock.count[side] == SAMPLES) UseSamples(side);
      // Leaves without advancing the phase, so calls that give a sample do not count towards the
      // window.
      return;
    }
    clock.minimum[0] = std::min<int>(clock.minimum[0], frameLag);
    clock.minimum[1] = std::min<int>(clock.minimum[1], reportedLag);
    if (++clock.phase == WINDOW) {
      // Half the difference of the two smallest lags, in milliseconds. Lags of 3 and 2 give 5 and
      // a move of 1 ms; a difference of two frames or more gives the limit of 2 ms.
      const int d = 5 * (clock.minimum[0] - clock.minimum[1]);
      if (d >= 4) {
        const int ms = std::min(d / 4, 2);
        InitTime += static_cast<uint32_t>(ms);
        if (NetworkDebug) ShowMessageF("TCP AV : InitTime += %d", ms);
        PushDirection(1);
      } else if (d <= -4) {
        const int ms = std::min(-d / 4, 2);
        InitTime -= static_cast<uint32_t>(ms);
        if (NetworkDebug) ShowMessageF("TCP AV : InitTime -= %d", ms);
        PushDirection(-1);
      } else {
        PushDirection(0);
      }
    }
    return;
  }
  if (++clock.phase >= WINDOW_END) {
    clock.phase = 0;
    clock.minimum[0] = clock.minimum[1] = 0x7FFF;
    clock.count[0] = clock.count[1] = 0;
  }
}

// Keeps 24 bits, low byte first, in bytes 1 to 3 and leaves the others alone: 70000 is stored as
// 0x70, 0x11, 0x01. A negative step becomes 0. The parameter hides the file's own clock.
void PutClockRaceStep(uint8_t clock[12], int32_t step) {
  const uint32_t kept = static_cast<uint32_t>(std::clamp<int32_t>(step, 0, 0xFFFFFF));
  clock[1] = static_cast<uint8_t>(kept);
  clock[2] = static_cast<uint8_t>(kept >> 8);
  clock[3] = static_cast<uint8_t>(kept >> 16);
}

int32_t ClockRaceStep(const uint8_t clock[12]) { return clock[1] | clock[2] << 8 | clock[3] << 16; }

void StartGuestClock(uint32_t startFrame, uint32_t frameBase) {
  // Makes InitTime at least 8000, which leaves room for later corrections to subtract: start frame
  // 500 raises the game clock to at least 13000.
  if (GameClockMs < startFrame * 10 + 8000) GameClockMs = startFrame * 10 + 8000;
  InitTime = GameClockMs - startFrame * 10;
  for (int i = 0; i < UserTableCount; ++i) {
    MultiplayerUser& u = UserTable[i];
    if (!u.firstFrameSet) {
      u.frameCount = static_cast<int32_t>(startFrame);
      continue;
    }
    // His ring begins at his first frame: frames before the start frame
    // are dropped, frames missing up to his first frame are empty.
    const int16_t difference = static_cast<int16_t>(static_cast<uint16_t>(u.firstFrame - startFrame));
    if (NetworkDebug) ShowMessageF("Difference %d", difference);
    int entries = 0;
    uint8_t scratch[256];
    UserPacketRing kept;
    // A first frame 3 after the start gives three empty entries, fewer if the ring comes down to
    // its reserve.
    for (int k = 0; k < difference && kept.Free() > RING_BLOCK_RESERVE; ++k) kept.Put(nullptr, 0), ++entries;
    for (int k = 0; u.ring.used > 0; ++k) {
      const int n = u.ring.Take(scratch);
      // With a difference of -2 the first two blocks are taken out and dropped, as they belong to
      // frames before the start.
      if (k < -difference) continue;
      // Counts only what the ring accepted, so frameCount below agrees with the entries it holds.
      if (kept.Put(scratch, n)) ++entries;
    }
    u.ring = kept;
    u.frameCount = static_cast<int32_t>(startFrame) + entries;
    if (NetworkDebug) ShowMessageF("USE Deduct %d", u.frameCount);
  }
  LastFrameSent = static_cast<int32_t>(startFrame);
  UserTable[OwnConnectionId].frameCount = static_cast<int32_t>(startFrame);
  NetworkFrame = startFrame;
  FrameBase = static_cast<int32_t>(frameBase);
  ClockStarted = 1;
}

void CheckEmergencyRestart() {
  if (!MultiplayerGameOn || MultiplayerReplayPlaying) return;
  const int32_t now = static_cast<int32_t>(NetworkFrame);
  // Late means that the network frame trails the local one by more than the playback delay allows.
  if (now < LocalFrameNumber() - FrameDelay) lateFrames++;
  int others = 0;
  long sum = 0;
  for (int i = 0; i < UserTableCount; ++i) {
    UserTable[i].lag = UserTable[i].frameCount - now;
    if (i == OwnConnectionId) continue;
    sum += UserTable[i].lag;
    others++;
  }
  // Moves 2 % of the way to the current mean at each call: from 10 with a mean of 60 it goes to
  // 11. Guests need it too, for their report, so it comes before the host test.
  if (others > 0) averageLag = 0.98f * averageLag + 0.02f * static_cast<float>(sum) / others;
  if (!IsMultiplayerHost()) return;
  const int ownLag = LocalFrameNumber() - now;
  if (ownLag > EMERGENCY_LAG) {
    // Announced once until ResetClockCorrection. The announcement comes first even if the lag has
    // leapt past 4100 frames; the users are removed on a later call if it is still that large.
    if (!emergencyAnnounced) {
      emergencyAnnounced = 1;
      char text[48];
      snprintf(text, sizeof text, "%c HOST^1 : Emergency Restart", SYNC_MARK);
      for (int c = 0; c < Connections.count; ++c) SendSystemMessage(c, text, 0);
      ShowMessage(text, &NamedColours[COLOUR_LIGHT_GREY], -1);
      ReportEmergencyRestart();
      HostRestartPending = 1;
    } else if (ownLag > EMERGENCY_GIVE_UP) {
      RemoveAllUsers();
    }
  }
  if (++restartCalls >= DELAY_PERIOD) {
    // More than 25 late frames in 400 calls raise the delay by one, fewer than 5 lower it, and
    // between them it stays. While a guest joins nothing changes, but the counting starts over.
    if (!GuestJoining) {
      int delay = FrameDelay;
      if (lateFrames > 25) delay++;
      if (lateFrames < 5) delay--;
      delay = std::clamp(delay, 0, 100);
      if (delay != FrameDelay) {
        // FrameDelay is not set here; the new value goes into the queue as a game packet.
        const uint8_t packet[4] = {MPT_FRAME_DELAY, static_cast<uint8_t>(delay), 0, 0};
        QueueGamePacket(packet, sizeof packet);
      }
    }
    restartCalls = 0;
    lateFrames = 0;
  }
}

void SendFrameRateReport() {
  if (!MultiplayerGameOn || MultiplayerReplayPlaying || NetworkFrame % STAT_PERIOD != 0) return;
  // The report has one byte for the lag, so negative averages become 0 and large ones 255.
  const int lag = std::clamp(static_cast<int>(std::lround(averageLag)), 0, 255);
  const uint8_t packet[4] = {MPT_USER_STAT, static_cast<uint8_t>(lag), 0, 0};
  QueueGamePacket(packet, sizeof packet);
}

}  // namespace qov
