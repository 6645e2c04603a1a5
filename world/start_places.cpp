// The start and pit places of the selected configuration: the start grid,
// the start position objects, the pit places and the layout's own start.
#include <algorithm>
#include <cmath>

#include "core/maths.h"
#include "world/crowd_start_grid.h"
#include "world/layout_object.h"
#include "world/path_follower.h"
#include "world/track_world.h"
#include "world/world.h"

namespace qov {

int PlacingJoiningCar = 0;

namespace {

constexpr int MAX_CARS = 24;
constexpr double PI = 3.14159265358979323846;

float HeadingOf(const WorldObject& object) {
  FixedVector position;
  float heading = 0;
  object.GetPosition(position, heading);
  return heading;
}

}  // namespace

// A start grid may answer 0 places, while without one the answer is at least 1 even when no start
// object was counted.
int TrackWorld::GetStartPlaceCount() const {
  if (startGrid) return std::min(startGrid->PlaceCount(), MAX_CARS);
  return std::clamp<int>(startPositionCount, 1, MAX_CARS);
}

// The layout's own start wins unless ignoreLayout is set, then the grid, then the start objects.
// When neither of the last two has a place n, the position is the origin and the heading 0.
void TrackWorld::GetStartPosition(FixedVector& position, float& heading, int n, bool ignoreLayout,
                                  FixedVector* trackPosition) const {
  if (LayoutStartSet && !ignoreLayout) {
    if (n != 0 && !PlacingJoiningCar) {
      // A layout race starts the other cars from the pits.
      GetPitPosition(position, heading, n, nullptr);
      if (trackPosition) *trackPosition = position;
      return;
    }
    position = LayoutStartPosition;
    heading = LayoutStartHeading;
    if (trackPosition) {
      float trackHeading = 0;
      // Asks again for the place without the layout; ignoreLayout ends the recursion after one
      // level.
      GetStartPosition(*trackPosition, trackHeading, n, true, nullptr);
    }
    return;
  }
  position = {0, 0, 0};
  heading = 0;
  if (startGrid) {
    if (n >= 0 && n < startGrid->PlaceCount()) startGrid->GetPlace(n, position, heading);
  } else if (n >= 0 && n < MAX_START_PLACES && startPositions[n]) {
    position = {startPositions[n]->x, startPositions[n]->y, 0};
    heading = HeadingOf(*startPositions[n]);
  }
  if (trackPosition) *trackPosition = position;
}

void TrackWorld::GetPitPosition(FixedVector& position, float& heading, int n, PathFollower* follower) const {
  const WorldObject* place = n >= 0 && n < MAX_START_PLACES ? pitPlaces[n] : nullptr;
  if (!place) {
    // Passing true for ignoreLayout matters: with a layout start set, GetStartPosition could send
    // car n back here without end.
    GetStartPosition(position, heading, n, true, nullptr);
    if (follower && drivingPath) {
      follower->Reset();
      follower->IsLost(position);
    }
    return;
  }
  position = {place->x, place->y, 0};
  heading = HeadingOf(*place);
  if (!follower || !drivingPath) return;
  follower->Reset();
  // Called for the node it leaves in the follower; the answer itself is not used.
  follower->IsLost(position);
  const int node = follower->currentNode;
  if (node < 0 || !follower->followedPath || (static_cast<const LayoutObject*>(place)->objectFlags & LAYOUT_KEEP_HEADING)) {
    return;
  }
  // The car stands turned out of its box, nose towards the lane.
  const PathNode& at = follower->followedPath->nodes[static_cast<size_t>(node)];
  const float base = Atan2(-at.direction.x, at.direction.y);
  const double dx = (static_cast<double>(position.x) - at.position.x) / 65536.0;
  const double dy = (static_cast<double>(position.y) - at.position.y) / 65536.0;
  // Only the sign counts: it tells on which side of the lane the box is. For a lane along +y and a
  // box 3 m towards +x, dx is 3 and lateral positive, so 30 degrees are added to base and the nose
  // swings towards -x, back to the lane.
  const double lateral = dx * at.direction.y - dy * at.direction.x;
  heading = static_cast<float>(lateral > 0 ? base + PI / 6 : base - PI / 6);
}

}  // namespace qov
