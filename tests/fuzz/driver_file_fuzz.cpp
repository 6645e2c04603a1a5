// seeds: none
// The AI driver file (KWDRVR): whatever it holds, reading it ends.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "ai/ai.h"
#include "core/data_file.h"

using namespace qov;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  DataFile file;
  int version = 0;
  if (!file.OpenImage(data, size, "KWDRVR", nullptr, &version, 246)) return 0;
  AiDriverFileResult result = ReadAiDriverFile(file, version);
  if (result != AI_DRIVER_FILE_READ && result != AI_DRIVER_FILE_OBSOLETE) abort();
  return 0;
}
