// The loaded object model of each vehicle family (core/car_tables.h names
// the families): created at start-up, freed at shutdown.
#pragma once

#include "core/car_tables.h"

namespace qov {

class ModelNode;

extern ModelNode* VehicleModels[CAR_FAMILY_COUNT];
// The loaded model of a family code (exact comparison), or null.
ModelNode* FindVehicleModel(const char* text);
// Frees every loaded vehicle model (shutdown, and a failed load).
void FreeVehicleModels();

}  // namespace qov
