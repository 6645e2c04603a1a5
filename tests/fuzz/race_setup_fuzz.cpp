// seeds: none
// The race setup file data\misc\cfg.voz over a world of three
// configurations and two light schemes. An input without the file's magic
// is also tried as a body behind a good header, so the search reaches the
// grid without seeds. Whatever it holds, the race keeps at most 24 players
// with ended texts, a selected row among them (or none) and a place that
// exists on the track; what was read is saved and read back to the same
// bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "core/config.h"
#include "core/crc_tea.h"
#include "session/race.h"
#include "session/race_setup_file.h"
#include "tests/fuzz/behind_header.h"
#include "tests/fuzz/bare_world.h"
#include "tests/fuzz/fuzz_support.h"
#include "world/track_world.h"
#include "world/world.h"

using namespace qov;

namespace {

const char PATH[] = "data\\misc\\cfg.voz";

std::vector<uint8_t> ReadBack() {
  std::vector<uint8_t> bytes;
  FILE* f = OpenFile(PATH, "rb");
  QOV_FUZZ_CHECK(f);
  for (int c; (c = fgetc(f)) != EOF;) bytes.push_back(static_cast<uint8_t>(c));
  fclose(f);
  return bytes;
}

void LoadOnce(TrackWorld& world, const std::vector<uint8_t>& file) {
  fuzz::WriteInput(PATH, file.data(), file.size());
  auto race = std::make_unique<Race>();
  CurrentRace = race.get();
  const int read = LoadRaceSetup(*race, PATH, nullptr);
  QOV_FUZZ_CHECK(race->playerCount >= 0 && race->playerCount <= RACE_MAX_PLAYERS);
  QOV_FUZZ_CHECK(race->selectedPlayer >= -1 && race->selectedPlayer < RACE_MAX_PLAYERS);
  for (int i = 0; i < race->playerCount; ++i) {
    QOV_FUZZ_CHECK(memchr(race->players[i].info.name, 0, PLAYER_NAME_SIZE));
    QOV_FUZZ_CHECK(memchr(race->players[i].carData.carName, 0, CAR_NAME_SIZE));
  }
  if (read) {
    QOV_FUZZ_CHECK(race->selectedPlayer < race->playerCount);
    QOV_FUZZ_CHECK(race->configuration >= 1 && race->configuration <= world.configCount);
    QOV_FUZZ_CHECK(race->lighting >= 0 && race->lighting < world.lightSchemeCount);
    QOV_FUZZ_CHECK(SaveRaceSetup(*race, PATH, nullptr));
    std::vector<uint8_t> saved = ReadBack();
    Race again;
    CurrentRace = &again;
    QOV_FUZZ_CHECK(LoadRaceSetup(again, PATH, nullptr) == 1);
    QOV_FUZZ_CHECK(SaveRaceSetup(again, PATH, nullptr));
    QOV_FUZZ_CHECK(ReadBack() == saved);
  }
  CurrentRace = nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::EnterWorkFolder();
  static bool ready = [] {
    Crc32MakeTable();
    return true;
  }();
  (void)ready;
  fuzz::EnsureBareWorld(1);
  TrackWorld* world = CurrentWorld;
  std::vector<uint8_t> file(data, data + size);
  LoadOnce(*world, file);
  if (!fuzz::HasMagic(data, size, "QOVGSC")) LoadOnce(*world, fuzz::BehindHeader("QOVGSC", 250, data, size));
  return 0;
}
