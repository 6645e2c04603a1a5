// The tyre model's shared tables: per-compound values of the tyre
// profile, the thermal model and the tyre marks. The surface table indexed
// by the surface kind under a wheel is the world's (world/surface_table.h).
#pragma once
#include <cstdint>

#include "car/car_class.h"
#include "world/surface_table.h"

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

}  // namespace qov
