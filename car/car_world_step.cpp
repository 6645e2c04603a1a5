// The car's share of the physics world's step: a reset the driver asked
// for, the wake it leaves for the cars behind and the wakes it drives in,
// and its race step count.
#include <cmath>

#include "car/car.h"
#include "core/maths.h"
#include "net/net_services.h"
#include "world/path_follower.h"
#include "world/world.h"

namespace qov {

void Car::ServeResetRequest() {
  if (!controls[CTL_RESET]) return;
  // A moving car's request is dropped.
  controls[CTL_RESET] = 0;
  if (!IsNearlyStopped()) return;
  if (!MultiplayerGameOn) Repair(0);
  if (pathFollower->IsLost(position)) {
    // Off every path: back on its wheels where it stands.
    const FloatVector ahead{orientation.m[0][1], orientation.m[1][1], orientation.m[2][1]};
    ResetAtPosition(Atan2(-ahead.x, ahead.y), 1, 1);
  } else {
    // Halfway to the next node of its path.
    const TrackPath& path = *pathFollower->followedPath;
    const int n = path.nodeCount;
    const int node = pathFollower->currentNode;
    PathNode between;
    between.Interpolate(path.nodes[static_cast<size_t>(node)], path.nodes[static_cast<size_t>((node + 1) % n)], 0.5f);
    PlaceAtPathNode(between);
  }
  engine.Start();
}

void Car::PrepareStep() {
  if (meshRebuild) {
    meshRebuild = 0;
    RebuildDentedBody();
  }
}

bool Car::GetWake(WakeShape& wake) const {
  wake.airVelocity = wakeVelocity;
  wake.direction = wakeDirection;
  wake.halfWidth = wakeHalfWidth;
  wake.frontReach = wakeFrontReach;
  wake.rearReach = wakeRearReach;
  wake.strength = dragTotal;
  return true;
}

void Car::AddWake(const FloatVector& airVelocity, float f) {
  wind += airVelocity * f;
  wakeWeight += f;
}

void Car::CountRaceStep() {
  ++stepCounter;
  // A race from the layout's own start times its first lap from the end of
  // the start delay.
  if (LayoutStartSet && stepCounter == raceStartStep) {
    lapStartStep = stepCounter;
    nextCheckPoint = 2;
    lineArmed = 1;
  }
}

}  // namespace qov
