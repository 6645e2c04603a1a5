// seeds: host.cfg
// Start options, once as a command line and once as the host configuration
// file that the cfg option names: the texts stay terminated inside their
// buffers and the host settings inside their ranges.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/config.h"
#include "core/start_options.h"
#include "tests/fuzz/fuzz_support.h"

using namespace qov;

namespace {

void ParseFromScratch(const char* text) {
  RunMode = RUN_GAME;
  StartKind = START_NORMAL;
  StartErrorText[0] = 0;
  StartWarningText[0] = 0;
  HostStart = {{}, -1, -1, -1, -1, -1, -1, -1, -1};
  KarvoPort[0] = 0;
  KarvoStartHook = [] {};
  ParseStartOptions(text);
  QOV_FUZZ_CHECK(memchr(StartErrorText, 0, sizeof StartErrorText));
  QOV_FUZZ_CHECK(memchr(StartWarningText, 0, sizeof StartWarningText));
  QOV_FUZZ_CHECK(memchr(HostStart.track, 0, sizeof HostStart.track));
  QOV_FUZZ_CHECK(memchr(KarvoPort, 0, sizeof KarvoPort));
  QOV_FUZZ_CHECK(RunMode >= RUN_GAME && RunMode <= RUN_INVISIBLE);
  QOV_FUZZ_CHECK(StartKind >= START_INVALID && StartKind <= START_KILL);
  QOV_FUZZ_CHECK(HostStart.config == -1 || (HostStart.config >= 1 && HostStart.config <= 15));
  QOV_FUZZ_CHECK(HostStart.raceLength >= -1 && HostStart.raceLength <= 190);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool loaded = [] {
    fuzz::EnterWorkFolder();
    LoadConfig();
    return true;
  }();
  (void)loaded;
  std::string text = fuzz::InputText(data, size);
  ParseFromScratch(text.c_str());
  fuzz::WriteInput("host.cfg", data, size);
  ParseFromScratch("/cfg=host.cfg");
  return 0;
}
