// seeds: none
// The AI names file (KWAINM): whatever it holds, every name of the table
// stays terminated, every sex byte is 0 or 1, and a free name can be
// chosen.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "ai/ai.h"
#include "core/data_file.h"

using namespace qov;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetDefaultAiNames();
  DataFile file;
  int version = 0;
  if (file.OpenImage(data, size, "KWAINM", nullptr, &version, 246) && !ReadAiNames(file, version)) {
    SetDefaultAiNames();
  }
  for (const AiNameRecord& r : AiNameTable) {
    if (!memchr(r.name, 0, sizeof r.name) || r.sex > 1) abort();
  }
  const char* used[] = {AiNameTable[0].name, AiNameTable[5].name};
  const AiNameRecord* next = NextFreeAiName(used, 2);
  if (next && (next < AiNameTable || next >= AiNameTable + AI_NAME_COUNT)) abort();
  return 0;
}
