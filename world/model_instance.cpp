/*
 * Reads a placed model's record and works out its transform and bounding sphere from the world's
 * model list. Build needs that list to be filled first, as it looks the model up by index.
 */
#include "world/model_instance.h"

#include "core/data_file.h"
#include "core/safe_round.h"
#include "world/track_world.h"
#include "world/world.h"
#include "world/world_links.h"

namespace qov {

bool ModelInstanceObject::Load(DataFile& file, int) {
  height = file.ReadFloat();
  keptValue = file.ReadInt();
  modelIndex = file.ReadInt();
  if (modelIndex != -1) Destroy();
  return !file.Overrun();
}

void ModelInstanceObject::Build() {
  // Reset first, so that each early return below leaves a sphere of radius zero.
  sphereRadius = 0;
  SetBoxToPoint();
  sphereCentre = {0, 0, 0};
  if (modelIndex == -1 || !CurrentWorld || modelIndex < 0 ||
      modelIndex >= static_cast<int32_t>(CurrentWorld->models.size())) {
    return;
  }
  const WorldModel& model = CurrentWorld->models[static_cast<size_t>(modelIndex)];
  if (model.kind != WORLD_MODEL_OBJECT) return;
  int32_t scale = SafeRound(model.scale * 65536.0);
  transform.position = {x, y, SafeRound(height * 65536.0)};
  for (int r = 0; r < 3; ++r) {
    // Uniform scale on the diagonal: 1.5 gives 98304, with no turn yet.
    for (int c = 0; c < 3; ++c) transform.matrix.m[r][c] = r == c ? scale : 0;
  }
  FixedVector centre;
  int32_t radius = 0;
  if (!model.ComputeBounds(centre, radius)) return;
  FixedTransform::Apply(transform, centre, sphereCentre);
  sphereRadius = SafeRound(radius * static_cast<double>(model.scale));
  // A random starting angle, so equal models do not spin in step.
  spin = static_cast<int16_t>(WorldSharedRandom());
}

}  // namespace qov
