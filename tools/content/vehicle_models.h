// The vehicle object models of the sample data: one model per car family,
// built from a small parametric description of a car body (sections along
// its length with wheel arches, a cabin or an open cockpit, lamps named as
// the car's light groups expect, an interior, a steering wheel, mirrors and
// wings), with four levels of detail; the lowest is the collision hull.
#pragma once
#include <string>

#include "graphics/model_node.h"

namespace qov::content {

// Metres; y forward, z up, x across.
struct VehicleBody {
  const char* family;
  float length, width, height;
  float wheelbase, wheelRadius;
  float groundClearance;
  float noseHeight, beltHeight, tailHeight;  // top of the body at the nose, along the cabin, at the tail
  float cabinFront, cabinRear;  // y of the windscreen base and of the rear screen base
  float roofFront, roofRear;    // y where the roof begins and ends
  bool roof;                    // false: an open cockpit
  bool wings;                   // front and rear wings of a racing car
};

extern const VehicleBody VEHICLE_BODIES[];
extern const int VEHICLE_BODY_COUNT;

// The model of one body: root "main" part, four levels of detail.
ModelNode BuildVehicleModel(const VehicleBody& body);

// Writes data\veh\<family>.vob for every family (version 250) and the
// flat pictures the models name in data\pic, under `dataDir`.
bool WriteVehicleModels(const std::string& dataDir, std::string& error);

// The texture names the vehicle models use besides the car skin.
extern const char* const VEHICLE_TEXTURES[];
extern const int VEHICLE_TEXTURE_COUNT;

}  // namespace qov::content
