/*
 * Moves eight global steering settings between memory and a small versioned file. One table drives
 * both directions: saving walks it to write the floats, loading walks it to clamp and assign them.
 * The file on disk goes through DataFile and the bytes in memory through the file image helpers,
 * but both paths share the same field routines, so the two forms stay alike.
 */
#include "controls/keyboard_steering.h"

#include <cstdio>
#include <cstring>

#include "controls/file_image.h"
#include "core/config.h"
#include "core/data_file.h"
#include "platform/files.h"

namespace qov {

namespace {

const char KBS_MAGIC[] = "QOVKBS";
constexpr int KBS_VERSION = 0;
// Longer names are cut: the chat line gives no more.
constexpr size_t KBS_NAME_MAX = 63;

// The settings in file order with the range each is held to when read.
struct KbsField {
  float* setting;
  float minimum, maximum;
};
// The row order is the file layout: a row added, dropped or moved makes files already saved under
// this version read wrongly.
const KbsField KBS_FIELDS[] = {
    {&ThrBrkRate, 2, 6},           {&KbSteerRate, 0, 1},          {&KbReturnRate, 0, 1},
    {&KbFastMul, 1, 3},            {&KbSlowMul, 0, 1},            {&KbLimitMul, 0.4f, 1.2f},
    {&SpeedSteerReductionKb, 0, 1}, {&HalfReduceSpeedKb, 10, 200},
};
constexpr int KBS_FIELD_COUNT = sizeof KBS_FIELDS / sizeof KBS_FIELDS[0];

template <typename Writer>
void WriteFields(Writer& out) {
  for (const KbsField& f : KBS_FIELDS) out.WriteFloat(*f.setting);
}

// All eight or none: a file cut short or holding a value that is not a
// number changes no setting.
bool ReadFields(DataFile& file) {
  file.RefuseNonFiniteFloats();
  float values[KBS_FIELD_COUNT];
  // The values wait in a local array until the overrun test has passed, because a setting assigned
  // here could not be taken back.
  for (float& v : values) v = file.ReadFloat();
  if (file.Overrun()) return false;
  for (int i = 0; i < KBS_FIELD_COUNT; i++) {
    // For ThrBrkRate, held to 2..6, a stored 9 becomes 6 and a stored 1 becomes 2.
    const KbsField& f = KBS_FIELDS[i];
    *f.setting = values[i] < f.minimum ? f.minimum : values[i] > f.maximum ? f.maximum : values[i];
  }
  return true;
}

}  // namespace

bool KeyboardSteeringPath(const char* name, char* path, size_t size) {
  char clean[KBS_NAME_MAX + 1];
  // A null name counts as an empty one, and cleaning works on this copy, so the caller's text is
  // left alone.
  snprintf(clean, sizeof clean, "%s", name ? name : "");
  CleanOutsideName(clean);
  if (!clean[0]) {
    if (size) path[0] = 0;
    return false;
  }
  int n = snprintf(path, size, "data\\misc\\%s.kbs", clean);
  // snprintf returns the length it wanted to write, so n at or above size means the path was cut,
  // which counts as failure.
  return n > 0 && static_cast<size_t>(n) < size;
}

int SaveKeyboardSteering(const char* name) {
  // Beyond the name, the path needs 10 characters for the folder, 4 for the extension and 1 for
  // the closing zero, which the 32 extra bytes cover.
  char path[KBS_NAME_MAX + 32];
  if (!KeyboardSteeringPath(name, path, sizeof path)) return 0;
  DataFile file;
  if (!file.Create(nullptr, path, KBS_MAGIC, 0, KBS_VERSION)) return 0;
  WriteFields(file);
  return file.Close() ? 1 : 0;
}

int LoadKeyboardSteering(const char* name) {
  char path[KBS_NAME_MAX + 32];
  if (!KeyboardSteeringPath(name, path, sizeof path)) return 0;
  DataFile file;
  int header = 0, version = 0;
  if (!file.Open(nullptr, path, KBS_MAGIC, &header, &version, KBS_VERSION)) return 0;
  return ReadFields(file) ? 1 : 0;
}

std::vector<uint8_t> KeyboardSteeringFileBytes() { return FileImage(KBS_MAGIC, KBS_VERSION, WriteFields<FileImageWriter>); }

bool ReadKeyboardSteeringImage(const uint8_t* data, size_t size) {
  return ReadFileImage(data, size, KBS_MAGIC, KBS_VERSION, ReadFields);
}

}  // namespace qov
