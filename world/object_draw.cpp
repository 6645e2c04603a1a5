/*
 * Gives the object drawing code its camera-relative points, view test, distances and materials.
 * The camera and its matrix are read at each call, so results hold only for the camera set at that
 * moment.
 */
#include "world/object_draw.h"

#include "graphics/camera.h"
#include "graphics/material_registry.h"
#include "graphics/sort_tree.h"
#include "world/track_world.h"
#include "world/world.h"

namespace qov {

FixedVector InCameraAxes(const FixedVector& point) {
  const FixedCamera* camera = CurrentCamera;
  // Without a camera the point comes back unchanged, still in world axes.
  if (!camera) return point;
  FixedVector out;
  FixedMatrix::Rotate(CameraMatrix, point - camera->position, out);
  return out;
}

FixedVector TurnedToCamera(const FixedVector& direction) {
  FixedVector out;
  FixedMatrix::Rotate(CameraMatrix, direction, out);
  return out;
}

int SphereInView(const FixedVector& centre, int32_t radius) {
  if (!CurrentCamera) return SPHERE_OUTSIDE;
  return TestSphereInView(InCameraAxes(centre), radius);
}

int32_t CameraDistance(const FixedVector& point) {
  if (!CurrentCamera) return 0;
  const FixedVector d = point - CurrentCamera->position;
  return IntLength3D(d.x, d.y, d.z);
}

Material* WorldMaterialAt(int index) {
  const TrackWorld* world = CurrentWorld;
  // Callers get the default material for a bad index as well as for an empty entry.
  if (!world || index < 0 || index >= world->materials.Count()) return DefaultMaterial;
  Material* m = world->materials.entries[static_cast<size_t>(index)].material;
  return m ? m : DefaultMaterial;
}

}  // namespace qov
