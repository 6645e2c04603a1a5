// STAND-IN until the pit lane rules, lap timing and remote cars exist:
// the car step calls them here. The pit lane does nothing, no activity
// budget is kept, the condition packet carries only its type and player,
// the car makes no progress along the track, and a car sent back to the
// path is reset at the node.
#include <cmath>
#include <cstring>

#include "car/car.h"

namespace qov {

void Car::ApplyPitLaneRules(AreaObject*, int) {}

void Car::StepActivityBudget() {}

void Car::WriteConditionPacket(uint8_t out[52], int playerId) const {
  memset(out, 0, 52);
  out[0] = 2;
  out[1] = static_cast<uint8_t>(playerId);
}

void Car::UpdateTrackProgress(float) {}

void Car::PlaceAtPathNode(const PathNode& node) {
  position = node.position;
  ResetAtPosition(std::atan2(-node.direction.x, node.direction.y), 1, 1);
  engine.Start();
}

}  // namespace qov
