// What the world's mesh building shares: the strip builder's view of the
// world's materials, and the turned mesh of a shape.
#pragma once
#include <cstdint>
#include <vector>

#include "core/fixed.h"

namespace qov {

struct StripMaterial;
struct WorldMaterial;
class DrawBatch;
class PointSetShape;
class TrackWorld;

// The picture region of a material (in 1/64 of the picture) kept inside
// the picture; an empty region is the whole picture.
void WorldRegion(const uint8_t bytes[4], int32_t& width, int32_t& height, int32_t& left, int32_t& top);
StripMaterial MakeStripMaterial(const WorldMaterial& material);
// One strip material per world material, made again when the world or its
// materials' textures change.
const std::vector<StripMaterial>& WorldStripMaterials(const TrackWorld& world);
void ForgetStripMaterials();
// The shape swept about its axis in `sectors` steps, placed by `place`
// (normals turned by `rotation`); null when nothing is drawn. `alpha` is
// set when a strip is alpha-blended.
DrawBatch* BuildLatheMesh(const PointSetShape& shape, const TrackWorld& world, const FixedTransform& place,
                          const FixedMatrix& rotation, int sectors, int flagValue, uint8_t* alpha);

}  // namespace qov
