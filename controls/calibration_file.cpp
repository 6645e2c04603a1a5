// data\misc\cfg.clb: the calibration lock and the learned range of each of
// the 64 axis entries, in axis entry order.
#include <algorithm>

#include "controls/controllers.h"
#include "controls/file_image.h"
#include "core/data_file.h"

namespace qov {

namespace {

const char CALIBRATION_PATH[] = "data\\misc\\cfg.clb";
const char CALIBRATION_MAGIC[] = "KWCALI";
constexpr int CALIBRATION_VERSION = 246;

// Set once the ranges were loaded (or the file was looked for) in this run:
// until then the ranges held are no calibration of this user's, and saving
// them would wipe the file of a user who ran the program once without the
// controllers plugged in.
bool rangesKnown = false;

template <typename Writer>
void WriteRanges(Writer& out) {
  out.WriteInt(CalibrationLocked);
  for (const AxisEntry& e : AxisEntries) {
    out.WriteShort(e.lowest);
    out.WriteShort(e.highest);
  }
}

int16_t HeldToRawRange(int v) { return static_cast<int16_t>(std::clamp(v, -JOYSTICK_AXIS_RANGE, JOYSTICK_AXIS_RANGE)); }

// The whole record or nothing: a file cut short changes no range.
bool ReadRanges(DataFile& file) {
  int32_t locked = file.ReadInt();
  int16_t lowest[AXIS_ENTRY_COUNT], highest[AXIS_ENTRY_COUNT];
  for (int i = 0; i < AXIS_ENTRY_COUNT; i++) {
    lowest[i] = HeldToRawRange(file.ReadShort());
    highest[i] = HeldToRawRange(file.ReadShort());
  }
  if (file.Overrun()) return false;
  CalibrationLocked = locked != 0 ? 1 : 0;
  for (int i = 0; i < AXIS_ENTRY_COUNT; i++) {
    AxisEntry& e = AxisEntries[i];
    if (lowest[i] > highest[i]) {
      e.lowest = JOYSTICK_AXIS_RANGE;
      e.highest = -JOYSTICK_AXIS_RANGE;
    } else {
      e.lowest = lowest[i];
      e.highest = highest[i];
    }
  }
  return true;
}

}  // namespace

std::vector<uint8_t> CalibrationFileBytes() {
  return FileImage(CALIBRATION_MAGIC, CALIBRATION_VERSION, WriteRanges<FileImageWriter>);
}

bool ReadCalibrationImage(const uint8_t* data, size_t size) {
  return ReadFileImage(data, size, CALIBRATION_MAGIC, CALIBRATION_VERSION, ReadRanges);
}

void LoadCalibration() {
  rangesKnown = true;
  DataFile file;
  int header = 0, version = 0;
  if (!file.Open(nullptr, CALIBRATION_PATH, CALIBRATION_MAGIC, &header, &version, CALIBRATION_VERSION)) return;
  ReadRanges(file);
}

void SaveCalibration() {
  if (!rangesKnown) return;
  DataFile file;
  if (!file.Create(nullptr, CALIBRATION_PATH, CALIBRATION_MAGIC, 0, CALIBRATION_VERSION)) return;
  WriteRanges(file);
  file.Close();
}

void NoteCalibrationChanged() { rangesKnown = true; }
bool CalibrationLoaded() { return rangesKnown; }
void ForgetLoadedCalibration() { rangesKnown = false; }

}  // namespace qov
