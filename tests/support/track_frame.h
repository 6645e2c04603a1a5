// The sample track drawn alone, as the pictures and the benchmarks of the
// track draw it: a camera behind and above a place of the track looking
// along the road, and one frame of the sky and the world for it.
#pragma once
#include "core/fixed.h"

namespace qov {
class TrackWorld;
}

namespace qov::testing {

// The default camera `back` metres behind and `up` metres above `at`,
// looking along (dx, dy) a little down; it becomes the current camera.
void PlaceTrackCamera(const FixedVector& at, float dx, float dy, float back, float up);
// One frame of the world for the current camera: its sky, then the world
// pass without fog, as the race scene draws it; the scene is ended.
void DrawTrackFrame(TrackWorld& world);

}  // namespace qov::testing
