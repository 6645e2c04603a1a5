// The race view: the free-camera screen over a running session.
#pragma once
#include "core/fixed.h"

namespace qov {

struct Screen;

// The race view over a session, its free camera at `position` (16.16)
// turned to `heading` (16-bit angle).
Screen* OpenRaceView(Screen* owner, const FixedVector& position, int heading);

}  // namespace qov
