// The outside program's last camera request (its 32-byte CPP packet), kept
// by the link for the race view, which takes it at its next frame and
// clears the pending mark. The values are as the packet carried them: the
// race view refuses a request that is not finite and holds the rest to
// their ranges before it moves the camera.
#pragma once
#include <cstdint>

#include "core/fixed.h"

namespace qov {

// State flags of a camera request that the race view reads.
constexpr uint16_t CAMERA_REQUEST_HIGH = 0x10;    // the high camera (with 0x08, the user view)
constexpr uint16_t CAMERA_REQUEST_FOLLOW = 0x20;  // follow the viewed car

struct CameraRequest {
  FixedVector position;     // 16.16 m; an offset from the car while following
  uint16_t heading = 0;     // 65536 per turn
  uint16_t pitch = 0;       // 65536 per turn, signed as a 16-bit value
  uint16_t roll = 0;
  uint8_t player = 255;     // viewed player index, 255 none
  uint8_t viewMode = 255;   // 255 none
  float fieldOfView = 0;    // degrees
  uint16_t timeMs = 0;      // the move's time
  uint16_t flags = 0;       // state flags
};

extern CameraRequest PendingCameraRequest;
// Set by the link when a request arrived, cleared by the race view.
extern int CameraRequestPending;

}  // namespace qov
