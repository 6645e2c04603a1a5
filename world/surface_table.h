// The surface kinds of the world's objects and what each means under a
// wheel: its rolling drag, whether it is loose and dirty, and whether it is
// the road proper (tyre marks and the track path).
#pragma once
#include <cstdint>

namespace qov {

constexpr int SURFACE_KIND_COUNT = 17;
// The surface column of a wheel whose contact met no surface object (a
// body or the ground plane).
constexpr int SURFACE_KIND_NONE = 13;

// One row of the surface table (12 bytes in the game-state check).
struct SurfaceRow {
  float valueA;         // read only by the game-state check
  float drag;           // rolling drag: share of the load that holds the wheel back
  uint8_t loose;        // 1: the loose slip curve, and tyres pick up dirt
  uint8_t valueB;       // read only by the game-state check
  uint8_t onRoad;       // the road proper: tyre marks and the track path
  uint8_t dirtPercent;  // dirt level a tyre picks up here, percent
};
extern const SurfaceRow SurfaceTable[SURFACE_KIND_COUNT];

// Row of a surface kind; a kind from a world file outside the table counts
// as no surface object.
inline const SurfaceRow& SurfaceOf(int kind) {
  return SurfaceTable[kind >= 0 && kind < SURFACE_KIND_COUNT ? kind : SURFACE_KIND_NONE];
}
// The on-road flag of a surface kind; any other kind is off the road.
inline bool SurfaceOnRoad(int kind) { return kind >= 0 && kind < SURFACE_KIND_COUNT && SurfaceTable[kind].onRoad; }

// The 204 bytes of the surface table as the game-state check sums them:
// each row's two floats (little-endian) and four bytes.
void SurfaceTableBytes(uint8_t out[SURFACE_KIND_COUNT * 12]);

}  // namespace qov
