// The flat panels of a cross-section profile (fences, boards): the
// panels that face the camera's side, lit from that side's normal.
#include "core/safe_round.h"
#include "graphics/batches.h"
#include "graphics/camera.h"
#include "graphics/material_registry.h"
#include "graphics/render_states.h"
#include "graphics/transforms.h"
#include "graphics/vertex_lighting.h"
#include "core/maths.h"
#include "world/attach_point.h"
#include "world/object_draw.h"
#include "world/track_world.h"
#include "world/world.h"

namespace qov {

// Draws only the panels of the side the camera is on, all with one colour lit from that side's
// normal. Points are turned into camera axes here, on the CPU.
void AttachPointObject::Draw() {
  const FixedCamera* camera = CurrentCamera;
  if (panels.empty() || !camera) return;
  if (SphereInView(sphereCentre, sphereRadius) == SPHERE_OUTSIDE) return;
  const float c = Cos(heading), s = Sin(heading);
  const float dx = static_cast<float>(int64_t{sphereCentre.x} - camera->position.x);
  const float dy = static_cast<float>(int64_t{sphereCentre.y} - camera->position.y);
  // The sign tells on which side of the lateral axis (c, s) the eye lies. At heading 0, an eye 10
  // below the centre in y gives dy = 10, so the front is seen and its normal is (0, -1, 0).
  const uint8_t side = dy * c - dx * s >= 0.0f ? PANEL_FRONT : PANEL_BACK;
  if (!(flags & (side == PANEL_FRONT ? ATTACH_FRONT_PANEL : ATTACH_BACK_PANEL))) return;

  const TrackWorld* world = CurrentWorld;
  const bool textured = (flags & ATTACH_TEXTURED) != 0;
  Colour colour = ColourWithFlags(255, 255, 255);
  if (world && material < world->materials.Count()) {
    const WorldMaterial& m = world->materials.entries[material];
    colour = textured ? m.pictureColour : m.materialColour;
  }
  // The side's normal lies across the lateral axis, towards the camera.
  const float toward = side == PANEL_FRONT ? -1.0f : 1.0f;
  const FixedVector normal = TurnedToCamera({SafeRound(-s * toward * 65536.0), SafeRound(c * toward * 65536.0), 0});
  const uint32_t lit = LightVertexColour(normal, colour);

  // The vertices are already in camera axes, so the camera's view matrix must not turn them again.
  // It is put back after the flush.
  GfxSetViewMatrix(nullptr);
  SetWorldBatchMaterial(textured ? WorldMaterialAt(material) : DefaultMaterial);
  const uint32_t cull = GfxGetRenderState(RS_CULLMODE);
  GfxSetRenderState(RS_CULLMODE, CULL_NONE);
  // Batch numbers by point index, so panels that share a point share its vertex.
  std::vector<int> vertex(points.size(), -1);
  for (size_t i = 0; i < points.size(); ++i) {
    const AttachPoint& p = points[i];
    const FixedVector world = {Low32(x + SafeRound64(c * static_cast<double>(p.offset))),
                               Low32(y + SafeRound64(s * static_cast<double>(p.offset))), p.height};
    const FixedVector v = InCameraAxes(world);
    vertex[i] = BatchWorldVertex(v.x / 65536.0f, v.y / 65536.0f, v.z / 65536.0f, p.u / 65535.0f, p.v / 65535.0f, lit);
  }
  for (const AttachPanel& panel : panels) {
    // The side is a bit mask: a panel with both bits is drawn from either side.
    if (!(panel.side & side)) continue;
    BatchTriangle(vertex[panel.corners[2]], vertex[panel.corners[1]], vertex[panel.corners[0]]);
  }
  // Flushed before the cull mode and view matrix are restored, as the batched triangles need the
  // states set above.
  FlushWorldBatch();
  GfxSetRenderState(RS_CULLMODE, cull);
  GfxSetViewMatrix(&CameraViewMatrix);
}

}  // namespace qov
