// The drawn shapes of a car that are not model meshes: the discs at the
// suspension's pivot points, the beams of its arms and the force arrows of
// the garage's force view. All go through the world batch in camera axes
// (x right, y up, z depth; 16.16), the caller having set the view matrix
// to the identity.
#pragma once
#include <cstdint>

#include "core/fixed.h"

namespace qov {

// Sine and cosine (16.16) of k x (2 pi / 8) for k = 1..8: the rims of the
// discs and beams.
extern int32_t ArrowSin[8], ArrowCos[8];
// Fills the tables once at start-up.
void BuildArrowTables();

// A disc of `radius` (16.16) facing the camera at a camera-space point: a
// fan of eight triangles in `colour` (0xAARRGGBB).
void DrawArmDisc(const FixedVector& point, int32_t radius, uint32_t colour);
// A beam of eight faces from `a` to `b` (16.16 in the axes `transform`
// takes to camera axes) of `thickness` metres, each face lit along its
// outward direction. In the overhead view the beam stands 1000 m higher,
// as the rest of the garage's car does.
void DrawArmBeam(const FixedTransform& transform, const FixedVector& a, const FixedVector& b, float thickness);
// The arrow of a force (N, in the transform's axes) at `point` (16.16 in
// those axes), one metre for each `scale` newtons: one flat triangle per
// component, from a base 1/16 m either side of the point to its tip,
// turned to face the camera; the horizontal components in `colour1`, the
// vertical one in `colour2` (0xRRGGBB).
void DrawForceArrow(const FixedTransform& transform, const FixedVector& point, const float force[3], float scale,
                    uint32_t colour1, uint32_t colour2);

}  // namespace qov
