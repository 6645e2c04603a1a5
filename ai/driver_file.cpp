// The AI driver file data\drv\<name>.drv, magic "KWDRVR": five values per
// driver name, written as zero and dropped when read.
#include <cstdio>

#include "ai/ai.h"
#include "core/data_file.h"

namespace qov {

namespace {

constexpr int DRIVER_FILE_VERSION = 246;
constexpr int DRIVER_FILE_OLDEST = 197;  // older files are obsolete
constexpr int DRIVER_VALUES = 5;

}  // namespace

bool AiDriverFileName(const char* driverName, char* out, size_t size) {
  // The name is a player's: it may hold anything, and only its letters and
  // digits reach the file name.
  char name[AI_DRIVER_NAME_SIZE + 1];
  FilterAlphanumeric(driverName, AI_DRIVER_NAME_SIZE, name, sizeof name);
  if (!name[0]) return false;
  snprintf(out, size, "data\\drv\\%s.drv", name);
  return true;
}

AiDriverFileResult ReadAiDriverFile(DataFile& file, int version) {
  if (version < DRIVER_FILE_OLDEST) {
    file.Close();
    ShowAiFailure("Obsolete AI driver");
    return AI_DRIVER_FILE_OBSOLETE;
  }
  for (int i = 0; i < DRIVER_VALUES; ++i) file.ReadFloat();
  return AI_DRIVER_FILE_READ;
}

AiDriverFileResult LoadAiDriverFile(const char* driverName) {
  char path[64];
  if (!AiDriverFileName(driverName, path, sizeof path)) return AI_DRIVER_FILE_MISSING;
  DataFile file;
  int version = 0;
  if (!file.Open(nullptr, path, "KWDRVR", nullptr, &version, DRIVER_FILE_VERSION)) return AI_DRIVER_FILE_MISSING;
  return ReadAiDriverFile(file, version);
}

bool SaveAiDriverFile(const char* driverName) {
  char path[64];
  DataFile file;
  bool ok = AiDriverFileName(driverName, path, sizeof path) &&
            file.Create(nullptr, path, "KWDRVR", 0, DRIVER_FILE_VERSION);
  if (ok) {
    for (int i = 0; i < DRIVER_VALUES; ++i) file.WriteFloat(0.0f);
    ok = file.Close();
  }
  if (!ok) ShowAiFailure("Could not save DRV");
  return ok;
}

}  // namespace qov
