/*
 * Keeps one view record for the program and moves it between memory and the file of the car whose
 * name it holds. Loading sets the name, puts the other fields to their defaults, reads the file
 * into a copy, checks and clamps that copy and only then puts it in place. Saving writes the
 * fields in the order the newest version is read, to the path made from the held name.
 */
#include "graphics/custom_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/data_file.h"
#include "core/debug_log.h"

namespace qov {

CustomViewRecord CustomView;

namespace {

constexpr float DEGREES = 3.14159265f / 180.0f;
constexpr char MAGIC[] = "QOVCVW";

float Held(float value, const CustomViewLimits& limits) { return std::clamp(value, limits.low, limits.high); }

// The fields a version holds, read in their order into `view`.
void ReadFields(DataFile& file, int version, CustomViewRecord& view) {
  // Version 0 holds six values: the style and five floats. Later versions add fields, and the
  // clocks mode sits between style and offsets from version 2 on, so the order of these reads is
  // the file layout. A field the version lacks keeps what `view` held before.
  view.style = file.ReadInt();
  if (version >= 2) view.clocksMode = file.ReadInt();
  view.offsetX = file.ReadFloat();
  view.offsetY = file.ReadFloat();
  view.offsetZ = file.ReadFloat();
  view.customPitch = file.ReadFloat();
  view.customRotation = file.ReadFloat();
  if (version >= 1) {
    view.inCarPitch = file.ReadFloat();
    view.inCarRotation = file.ReadFloat();
  }
  if (version >= 3) {
    view.mirrorLateral = file.ReadFloat();
    view.mirrorVertical = file.ReadFloat();
  }
}

// Why a read record cannot be used, or null.
const char* Refusal(const DataFile& file, const CustomViewRecord& view) {
  if (file.Overrun()) return "cut short or a value that is not a number";
  if (view.style < CUSTOM_NO_DRAW || view.style > CUSTOM_EXTERNAL_AHEAD) return "unknown style";
  if (view.clocksMode < 0 || view.clocksMode > 2) return "unknown clocks mode";
  return nullptr;
}

void HoldToLimits(CustomViewRecord& view) {
  view.offsetX = Held(view.offsetX, CUSTOM_OFFSET_X);
  view.offsetY = Held(view.offsetY, CUSTOM_OFFSET_Y);
  view.offsetZ = Held(view.offsetZ, CUSTOM_OFFSET_Z);
  // A pitch of 1.0 rad in the file becomes 0.785, the 45 degrees of CUSTOM_PITCH.
  view.customPitch = Held(view.customPitch, CUSTOM_PITCH);
  view.customRotation = Held(view.customRotation, CUSTOM_ROTATION);
  view.inCarPitch = Held(view.inCarPitch, IN_CAR_PITCH);
  view.inCarRotation = Held(view.inCarRotation, IN_CAR_ROTATION);
  view.mirrorLateral = Held(view.mirrorLateral, MIRROR_LATERAL);
  view.mirrorVertical = Held(view.mirrorVertical, MIRROR_VERTICAL);
}

}  // namespace

const CustomViewLimits CUSTOM_OFFSET_X{-2.0f, 2.0f};
const CustomViewLimits CUSTOM_OFFSET_Y{-3.0f, 3.0f};
const CustomViewLimits CUSTOM_OFFSET_Z{-0.6f, 0.6f};
const CustomViewLimits CUSTOM_PITCH{-45.0f * DEGREES, 45.0f * DEGREES};
const CustomViewLimits CUSTOM_ROTATION{-180.0f * DEGREES, 180.0f * DEGREES};
const CustomViewLimits IN_CAR_PITCH{-22.5f * DEGREES, 22.5f * DEGREES};
const CustomViewLimits IN_CAR_ROTATION{-30.0f * DEGREES, 30.0f * DEGREES};
const CustomViewLimits MIRROR_LATERAL{0.0f, 0.25f};
const CustomViewLimits MIRROR_VERTICAL{0.0f, 0.1f};

bool HasCustomViewName() { return CustomView.heldName[0] != 0; }

void ResetCustomView() {
  // The held name is part of the record being overwritten, so it is set aside and put back.
  char name[sizeof CustomView.heldName];
  memcpy(name, CustomView.heldName, sizeof name);
  CustomView = CustomViewRecord();
  memcpy(CustomView.heldName, name, sizeof name);
}

bool CustomViewPath(char* out, int size) {
  if (!HasCustomViewName()) return false;
  snprintf(out, static_cast<size_t>(size), "data\\misc\\%s.cvw", CustomView.heldName);
  return true;
}

void LoadCustomView(const char* carCode) {
  // Tested left to right, so a one-character code stops at its terminator and nothing past it is
  // read.
  if (!carCode || !carCode[0] || !carCode[1]) return;
  CustomView.heldName[0] = carCode[0];
  CustomView.heldName[1] = carCode[1];
  CustomView.heldName[2] = 0;
  ResetCustomView();
  char path[32];
  // Needs the held name set above. The path takes 16 characters and a terminator, within the 32.
  CustomViewPath(path, sizeof path);
  DataFile file;
  int header = 0, version = 0;
  if (!file.Open(nullptr, path, MAGIC, &header, &version, CUSTOM_VIEW_VERSION)) {
    // A car without its own view keeps the defaults quietly.
    if (file.FailureText() && FileExists(path)) WriteDebugLogf("%s %s", file.FailureText(), path);
    return;
  }
  // Asked for before the reads, because std::clamp would let a NaN through unchanged.
  file.RefuseNonFiniteFloats();
  // Starts from the defaults just set, so a version 0 file passes the clocks mode check with the
  // default 2.
  CustomViewRecord read = CustomView;
  ReadFields(file, version, read);
  if (const char* why = Refusal(file, read)) {
    WriteDebugLogf("Custom view file refused (%s) : %s", why, path);
    return;
  }
  HoldToLimits(read);
  CustomView = read;
}

void SaveCustomView() {
  char path[32];
  if (!CustomViewPath(path, sizeof path)) return;
  DataFile file;
  if (!file.Create(nullptr, path, MAGIC, 0, CUSTOM_VIEW_VERSION)) return;
  const CustomViewRecord& v = CustomView;
  file.WriteInt(v.style);
  file.WriteInt(v.clocksMode);
  // Must match the order in which ReadFields takes a version 3 file.
  for (float f : {v.offsetX, v.offsetY, v.offsetZ, v.customPitch, v.customRotation, v.inCarPitch, v.inCarRotation,
                  v.mirrorLateral, v.mirrorVertical}) {
    file.WriteFloat(f);
  }
  file.Close();
}

float InCarHeadAngle(int viewMode) { return viewMode == 4 ? CustomView.customRotation : CustomView.inCarRotation; }

}  // namespace qov
