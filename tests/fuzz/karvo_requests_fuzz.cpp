// seeds: none
// ci-runs: 500
// The client's 8-byte requests in a running race on the sample track:
// every 5 bytes of the input are one request, the first naming its tag
// from the requests the link knows, the other four its value. Whatever
// they ask, the race keeps its players, the view stays one of the five
// and follows a car of the race, the client gains no rights, the values
// the requests set stay in their ranges, and the race steps on with every
// car's place finite.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "car/car.h"
#include "core/car_tables.h"
#include "core/game_mode.h"
#include "session/game_session.h"
#include "session/race.h"
#include "net/frame_stream.h"
#include "tests/fuzz/fuzz_race.h"
#include "tests/fuzz/karvo_fuzz.h"

using namespace qov;

namespace {

Screen owner;

const char* const TAGS[] = {"VER", "SSP", "SCP", "SST", "ISC", "VTC", "GTH", "TMS", "STP", "ACK", "SCH",
                            "SFP", "SCC", "RES", "NPL", "NCN", "NLP", "MCI", "NLI", "ISM", "XYZ"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = (fuzz::LoadSampleTrack(), true);
  (void)ready;
  fuzz::StartSampleRace(owner, 2, CarCodes[0], [] { UserTableCount = 2; });
  QOV_FUZZ_CHECK(CurrentSession);
  fuzz::RegisterClient(ISF_EVENTS | ISF_ACK);
  // No key reaches a screen that types: the target watches the link.
  FocusScreen = nullptr;
  for (size_t at = 0; at + 5 <= size && at < 5 * 64; at += 5) {
    uint8_t p[KARVO_PACK_SIZE] = {};
    memcpy(p, TAGS[data[at] % (sizeof TAGS / sizeof TAGS[0])], 3);
    memcpy(p + 4, data + at + 1, 4);
    Paused = 0;
    Karvo::HandleDatagram(p, sizeof p, fuzz::ClientAddress(), fuzz::KARVO_CLIENT_PORT);
    if (Karvo::LinkState() != KS_CONNECTED) fuzz::RegisterClient(ISF_EVENTS | ISF_ACK);
    fuzz::CheckLinkInvariants();
    QOV_FUZZ_CHECK(ViewMode >= 0 && ViewMode <= 4);
    QOV_FUZZ_CHECK(CurrentRace && CurrentRace->playerCount == 2);
  }
  Paused = 0;
  FrameGameMs = 0;
  for (int frame = 0; frame < 3 && CurrentSession; ++frame) {
    GameClockMs += 20;
    FrameGameMs = FrameRealMs = 20;
    GameSession::Frame(CurrentSession);
  }
  if (GameSession* s = CurrentSession) {
    if (s->viewedCar) {
      bool ours = false;
      for (int i = 0; i < CurrentRace->playerCount; ++i) ours |= CurrentRace->players[i].car.get() == s->viewedCar;
      QOV_FUZZ_CHECK(ours);
    }
    for (int i = 0; i < CurrentRace->playerCount; ++i) {
      const Car* car = CurrentRace->players[i].car.get();
      if (car) QOV_FUZZ_CHECK(std::isfinite(car->velocity.x) && std::isfinite(car->velocity.y));
    }
  }
  return 0;
}
