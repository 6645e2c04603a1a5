// The AI names file data\misc\drv.nam, magic "KWAINM": the names, plates and
// sex of the 12 AI drivers the race setup offers.
#include <strings.h>

#include <cstdio>
#include <cstring>

#include "ai/ai.h"
#include "core/data_file.h"

namespace qov {

AiNameRecord AiNameTable[AI_NAME_COUNT] = {};
// The search for a free name starts after this record: the first name
// chosen is record 0's.
int AiNameIndex = AI_NAME_COUNT - 1;

namespace {

constexpr int NAMES_FILE_VERSION = 246;  // the only version read
constexpr int RECORD_BYTES = 36;

}  // namespace

void MakeAiNamePlate(AiNameRecord& record) {
  for (int i = 0; i < AI_PLATE_SIZE; ++i) {
    char c = record.name[i];
    record.plate[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  }
}

void SetDefaultAiNames() {
  memset(AiNameTable, 0, sizeof AiNameTable);
  for (int i = 0; i < AI_NAME_COUNT; ++i) {
    AiNameRecord& r = AiNameTable[i];
    snprintf(r.name, sizeof r.name, "AI %d", i + 1);
    memcpy(r.plate, r.name, sizeof r.plate);
  }
}

bool ReadAiNames(DataFile& file, int version) {
  if (version != NAMES_FILE_VERSION) return false;
  int count = file.ReadByte();
  for (int i = 0; i < 3; ++i) file.ReadByte();
  // The table has 12 records: a file that names more has its first 12
  // read. One shorter than its count is damaged.
  if (count > AI_NAME_COUNT) count = AI_NAME_COUNT;
  if (file.Overrun() || static_cast<uint64_t>(count) * RECORD_BYTES > file.Remaining()) {
    file.SetOverrun();
    return false;
  }
  // Records beyond the count keep what they held.
  for (int i = 0; i < count; ++i) {
    AiNameRecord& r = AiNameTable[i];
    file.ReadBytes(r.name, AI_NAME_SIZE);
    r.name[AI_NAME_SIZE - 1] = 0;
    file.ReadBytes(r.plate, AI_PLATE_SIZE);
    r.sex = file.ReadByte() != 0 ? 1 : 0;
    file.ReadBytes(r.reserved, sizeof r.reserved);
  }
  return true;
}

void LoadAiNames(const char* path) {
  DataFile file;
  int version = 0;
  if (!file.Open(nullptr, path, "KWAINM", nullptr, &version, NAMES_FILE_VERSION) || !ReadAiNames(file, version)) {
    SetDefaultAiNames();
  }
}

bool SaveAiNames(const char* path) {
  DataFile file;
  bool ok = file.CreateReplacing(nullptr, path, "KWAINM", 0, NAMES_FILE_VERSION);
  if (ok) {
    file.WriteByte(AI_NAME_COUNT);
    for (int i = 0; i < 3; ++i) file.WriteByte(0);
    for (const AiNameRecord& r : AiNameTable) {
      // Name and plate are one 32-byte field of the file.
      file.WriteBytes(r.name, AI_NAME_SIZE);
      file.WriteBytes(r.plate, AI_PLATE_SIZE);
      file.WriteByte(r.sex);
      file.WriteBytes(r.reserved, sizeof r.reserved);
    }
    ok = file.Close();
  }
  if (!ok) ShowAiFileNotWritten(path);
  return ok;
}

const AiNameRecord* NextFreeAiName(const char* const* usedNames, int usedCount) {
  for (int tried = 1; tried <= AI_NAME_COUNT; ++tried) {
    int index = (AiNameIndex + tried) % AI_NAME_COUNT;
    const AiNameRecord& r = AiNameTable[index];
    // A record left empty by a short names file names nobody.
    if (r.name[0] == 0) continue;
    bool used = false;
    for (int u = 0; u < usedCount && !used; ++u) used = usedNames[u] && strncasecmp(usedNames[u], r.name, AI_NAME_SIZE) == 0;
    if (used) continue;
    AiNameIndex = index;
    return &r;
  }
  return nullptr;
}

}  // namespace qov
