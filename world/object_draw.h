// What the drawing of the world objects shares: points turned into the
// current camera's axes, the view test of a bounding sphere, and the
// material a world material draws with.
#pragma once
#include <cstdint>

#include "core/fixed.h"

namespace qov {

struct Material;
struct WorldMaterial;

// A world point (16.16) in the current camera's axes: x right, y up, z
// depth, relative to the eye.
FixedVector InCameraAxes(const FixedVector& point);
// A direction (16.16) turned into the camera's axes.
FixedVector TurnedToCamera(const FixedVector& direction);
// TestSphereInView for a sphere about a world point: 256 when it lies
// wholly outside the view, 0 wholly inside, another value when partly.
// Without a camera everything is outside.
int SphereInView(const FixedVector& centre, int32_t radius);
constexpr int SPHERE_OUTSIDE = 256;
// Distance (16.16) from the eye to a world point.
int32_t CameraDistance(const FixedVector& point);
// The material of world material `index` of the current world, the
// default material when it has none or the index is outside the list.
Material* WorldMaterialAt(int index);

}  // namespace qov
