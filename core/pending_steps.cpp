// TEMPORARY STAND-INS: see pending_steps.h. Each does the least its caller
// needs and is deleted when the real function lands.
#include "core/pending_steps.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "core/data_file.h"
#include "platform/files.h"

namespace qov {

// ---- Light texture -------------------------------------------------------------
void CreateFlatLightTexture() {}
void ReleaseLightTexture() {}
void ForgetLightTexture() {}

// ---- Car, controllers, head tracking ---------------------------------------------
void ResetAxisCalibration() {}
void InitControllers() {}
void CloseControllers() {}
void SaveCalibration() {}
void ReadGameControllers() {}
// CloseTrackIR puts this back to its starting value, so a closed tracker reads the same as one
// that was never started.
int TrackIrState = 2;
void CloseTrackIR() { TrackIrState = 2; }

// ---- Race session ------------------------------------------------------------------
GameSession* CurrentSession = nullptr;
int SessionState = 1;
int RaceKind = 0;
int SessionSteppedLastFrame = 0;
int ViewMode = 1;
void SetViewMode(int mode) { ViewMode = mode; }
int AutoKickActive = 0;
namespace {
// Borrowed, not copied: the struct passed in must outlive its use here, until another pointer or
// null replaces it. While it is null, the four queries below answer null or false.
const SessionViewForTesting* sessionView = nullptr;
}  // namespace
Car* GetViewedCar() { return sessionView ? sessionView->viewed : nullptr; }
bool IsExternalView() { return sessionView && sessionView->external; }
bool InUserView() { return sessionView && sessionView->userView; }
// Cars are matched by address, so a copy of a heard car does not count as heard.
bool IsHeardCar(const Car& car) {
  if (!sessionView) return false;
  for (const Car* c : sessionView->heard) {
    if (c == &car) return true;
  }
  return false;
}
void SetSessionViewForTesting(const SessionViewForTesting* view) { sessionView = view; }
void ProcessChatLine(const char*) {}
char StoredMessages[20][64];
void LoadQuickMessages(const char*) {}
int LessonPhase = 0;
namespace {
char* testStatusField = nullptr;
int testStatusSize = 0;
}  // namespace
// The size is written even without a field, as 0, so `size` must point to an int.
char* SessionStatusText(int* size) {
  *size = testStatusField ? testStatusSize : 0;
  return testStatusField;
}
void SetSessionStatusTextForTesting(char* field, int size) {
  testStatusField = field;
  testStatusSize = size;
}
// Whole divisions split the time: 372345 gives h 1, m 62 % 60 = 2, s 3723 % 60 = 3 and c 45,
// printed as "1:02:03.45". The gap depends on `spaced` alone, so an empty or null prefix still
// gets its blank.
void FormatLapTime(char* out, int size, const char* prefix, int spaced, int hundredths) {
  if (hundredths < 0) hundredths = 0;
  int h = hundredths / 360000, m = hundredths / 6000 % 60, s = hundredths / 100 % 60, c = hundredths % 100;
  const char* gap = spaced ? " " : "";
  if (!prefix) prefix = "";
  if (h > 0) {
    snprintf(out, static_cast<size_t>(size), "%s%s%d:%02d:%02d.%02d", prefix, gap, h, m, s, c);
  } else {
    // Below an hour the minutes are not padded: 8345 prints as "1:23.45".
    snprintf(out, static_cast<size_t>(size), "%s%s%d:%02d.%02d", prefix, gap, hundredths / 6000, s, c);
  }
}

}  // namespace qov
