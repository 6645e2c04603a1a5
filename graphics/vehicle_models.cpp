/*
 * Holds one model pointer per car family, in the order of CarFamilyCodes, for lookup by code and
 * for freeing together.
 */
#include "graphics/vehicle_models.h"

#include <cstring>

#include "graphics/model_node.h"

namespace qov {

ModelNode* VehicleModels[CAR_FAMILY_COUNT] = {};

ModelNode* FindVehicleModel(const char* text) {
  if (!text) return nullptr;
  for (int i = 0; i < CAR_FAMILY_COUNT; ++i) {
    if (strcmp(CarFamilyCodes[i], text) == 0) return VehicleModels[i];
  }
  return nullptr;
}

void FreeVehicleModels() {
  for (ModelNode*& node : VehicleModels) {
    if (!node) continue;
    node->Free();
    delete node;
    // Cleared so that later lookups give null and a second call skips it.
    node = nullptr;
  }
}

}  // namespace qov
