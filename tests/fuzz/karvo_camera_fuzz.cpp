// seeds: none
// ci-runs: 500
// The client's camera and screen mode packets in a running race: the first
// byte picks CPP (even) or MOD (odd), the rest fills the packet after its
// tag, and the race runs three frames after it. Whatever the packet holds,
// the view stays one of the five, the camera's place and the viewed car's
// stay finite, the race view's field of view stays within 12 to 120
// degrees, and a pending camera request the race view takes is one it
// accepts with a field of view of 12 to 120 degrees.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "car/car.h"
#include "core/car_tables.h"
#include "core/config.h"
#include "core/game_mode.h"
#include "graphics/camera.h"
#include "karvo/camera_request.h"
#include "screens/race_view.h"
#include "session/game_session.h"
#include "net/frame_stream.h"
#include "tests/fuzz/fuzz_race.h"
#include "tests/fuzz/karvo_fuzz.h"

using namespace qov;

namespace {
Screen owner;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  fuzz::StartRaceWithClient(owner);
  uint8_t p[KARVO_CPP_SIZE];
  const int packetSize = fuzz::PickPacket(data, size, "CPP", KARVO_CPP_SIZE, "MOD", KARVO_MOD_SIZE, p);
  Karvo::HandleDatagram(p, packetSize, fuzz::ClientAddress(), fuzz::KARVO_CLIENT_PORT);
  if (CameraRequestPending) {
    CameraRequest r = PendingCameraRequest;
    if (SanitiseCameraRequest(r)) QOV_FUZZ_CHECK(r.fieldOfView >= 12.0f && r.fieldOfView <= 120.0f);
  }
  for (int frame = 0; frame < 3 && CurrentSession; ++frame) {
    GameClockMs += 20;
    FrameGameMs = FrameRealMs = 20;
    GameSession::Frame(CurrentSession);
  }
  QOV_FUZZ_CHECK(ViewMode >= 0 && ViewMode <= 4);
  // The race view's field of view comes from the request, held to range.
  QOV_FUZZ_CHECK(std::isfinite(EditorFov) && EditorFov >= 12.0f && EditorFov <= 120.0f);
  if (CurrentSession && CurrentSession->viewedCar) {
    QOV_FUZZ_CHECK(std::isfinite(CurrentSession->viewedCar->velocity.x));
  }
  fuzz::CheckLinkInvariants();
  CameraRequestPending = 0;
  return 0;
}
