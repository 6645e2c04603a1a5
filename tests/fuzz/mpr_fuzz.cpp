// seeds: none
// A multiplayer replay data\mpr\FZ.mpr opened over a world named DQ1, its
// initial state read and 1000 frames played. An input without the file's
// magic is also tried behind a good header, so the search reaches the
// initial state and the records without seeds. Whatever it holds, the
// handlers get packets of at most 256 bytes from connections of the user
// table, and playback stops at its end.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "core/config.h"
#include "core/crc_tea.h"
#include "net/frame_stream.h"
#include "net/net_services.h"
#include "session/race.h"
#include "session/replay_mpr.h"
#include "tests/fuzz/behind_header.h"
#include "tests/fuzz/bare_world.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/net_watch.h"
#include "world/track_world.h"
#include "world/world.h"

using namespace qov;

namespace {

void CheckHandler(const char* handler, int connection, const uint8_t* data, int length) {
  QOV_FUZZ_CHECK(connection >= -1 && connection < MAX_USERS);
  QOV_FUZZ_CHECK(length >= 0 && length <= MPR_MAX_PACKET);
  QOV_FUZZ_CHECK(length == 0 || data);
  QOV_FUZZ_CHECK(strcmp(handler, "position") != 0 || length == POSITION_PACKET_SIZE);
  // Every byte handed over is read, as a handler would.
  volatile uint8_t sum = 0;
  for (int i = 0; i < length; ++i) sum = static_cast<uint8_t>(sum + data[i]);
}

void PlayOnce(const std::vector<uint8_t>& file) {
  fuzz::WriteInput("data\\mpr\\FZ.mpr", file.data(), file.size());
  fuzz::EnsureBareWorld(0);
  CurrentRace = nullptr;
  OpenMpReplay(nullptr, "FZ");
  std::unique_ptr<Race> made(CurrentRace);
  if (IsMprOpenForPlayback()) {
    QOV_FUZZ_CHECK(made);
    QOV_FUZZ_CHECK(RacePlayerLimit >= 1 && RacePlayerLimit <= RACE_MAX_PLAYERS);
    ReadMprInitialState();
    const uint32_t start = made->stepCounter;
    for (uint32_t frame = start; frame < start + 1000 && !MprReplayEnded(); ++frame) PlayMprStep(frame);
  }
  StopMpReplay();
  CurrentRace = nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::EnterWorkFolder();
  static bool ready = [] {
    Crc32MakeTable();
    testing::WatchReplayHandlers(CheckHandler);
    return true;
  }();
  (void)ready;
  PlayOnce(std::vector<uint8_t>(data, data + size));
  if (!fuzz::HasMagic(data, size, "QOVMPR")) PlayOnce(fuzz::BehindHeader("QOVMPR", 5, data, size));
  return 0;
}
