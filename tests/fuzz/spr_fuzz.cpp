// seeds: none
// A single-player replay data\spr\FZ.spr opened, its race set up over a
// world of 24 start places and played. An input without the file's magic is
// also tried behind a good header, so the search reaches the player section
// and the records without seeds. What the reader promises of every replay
// it opens: the race keeps at most 24 players with ended texts, every
// control written lands in a car's 17 controls, and the replay plays to its
// end within a number of steps proportional to its length (each record
// within a check's reach of the one before: 256 steps).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "car/car.h"
#include "core/config.h"
#include "core/crc_tea.h"
#include "session/race.h"
#include "session/replay_spr.h"
#include "tests/fuzz/behind_header.h"
#include "tests/fuzz/bare_world.h"
#include "tests/fuzz/fuzz_support.h"
#include "world/track_world.h"
#include "world/world.h"

using namespace qov;

namespace {

void PlayOnce(const std::vector<uint8_t>& file) {
  fuzz::WriteInput("data\\spr\\FZ.spr", file.data(), file.size());
  fuzz::EnsureBareWorld(24);
  Race before;
  CurrentRace = &before;
  OpenSpReplay(nullptr, "FZ", 1);
  if (IsSprOpenForPlayback()) {
    QOV_FUZZ_CHECK(CurrentRace != &before);
    ReadSprRaceSetup(nullptr);
  }
  // A refused replay leaves the race as it was; an open one's race is the
  // player's to free.
  QOV_FUZZ_CHECK(IsSprOpenForPlayback() || CurrentRace == &before);
  std::unique_ptr<Race> made(CurrentRace != &before ? CurrentRace : nullptr);
  Race* race = CurrentRace;
  QOV_FUZZ_CHECK(race->playerCount >= 0 && race->playerCount <= RACE_MAX_PLAYERS);
  if (IsSprOpenForPlayback()) {
    for (int i = 0; i < race->playerCount; ++i) {
      QOV_FUZZ_CHECK(memchr(race->players[i].info.name, 0, PLAYER_NAME_SIZE));
      QOV_FUZZ_CHECK(memchr(race->players[i].carData.carName, 0, CAR_NAME_SIZE));
      race->players[i].car = std::make_unique<Car>();
    }
    // A record is at least 4 bytes: no more records than that, and the end
    // within 256 steps of each.
    const uint64_t bound = (file.size() / 4 + 2) * (SPR_CHECK_STEPS + 1);
    uint64_t step = 0;
    for (; step < bound && !GetSprPlaybackState().ended; ++step) {
      race->stepCounter = static_cast<uint32_t>(step);
      PlaySprStep(static_cast<uint32_t>(step));
    }
    QOV_FUZZ_CHECK(GetSprPlaybackState().ended);
  }
  CloseSpReplay();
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
  PlayOnce(std::vector<uint8_t>(data, data + size));
  if (!fuzz::HasMagic(data, size, "QOVSPR")) PlayOnce(fuzz::BehindHeader("QOVSPR", 250, data, size));
  return 0;
}
