// The tyre model's shared tables: per-compound values of the tyre
// profile, the thermal model and the tyre marks, and the surface table
// indexed by the surface kind under a wheel.
#pragma once
#include <cstdint>

#include "car/car_class.h"

namespace qov {

struct TyreCompoundHeat {
  float stiffnessFactor;  // radial stiffness scale
  float idealCelsius;     // temperature of the best grip
  float heatFactor;
  float wearRate;         // metres of tread per joule of friction work
};
extern const TyreCompoundHeat TyreIdealTemperatureTable[TYRE_COMPOUND_COUNT];

// Index of a compound number held to 0..7.
inline int CompoundIndex(int compound) {
  return compound < 0 ? 0 : compound >= TYRE_COMPOUND_COUNT ? TYRE_COMPOUND_COUNT - 1 : compound;
}

// Physical constants of the tyre model.
constexpr float AMBIENT_KELVIN = 293.15f;
constexpr float DISPLAY_TOP_KELVIN = 473.15f;
constexpr float ATMOSPHERE_PA = 101387.55f;  // 14.7 psi
constexpr float AIR_DENSITY = 1.205f;        // kg/m3 at ambient
constexpr float AIR_HEAT = 1005.0f;          // J/(kg K)
constexpr float RUBBER_HEAT = 2000.0f * 910.0f;  // J/(m3 K)
constexpr float RIM_HEAT = 1000.0f * 2700.0f;    // J/(m3 K)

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
