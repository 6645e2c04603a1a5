// The track map of the race setup and track selection screens: the path's
// own map turned so that the first start place's heading points up.
#include "core/fixed.h"
#include "core/maths.h"
#include "screens/front_end_pictures.h"
#include "world/track_path.h"

namespace qov {

void DrawPathMap(const TrackPath& path, float heading, float x, float y, float size, uint32_t colour, int nodeStep) {
  Matrix3 view;
  const float c = Cos(heading), s = Sin(heading);
  view.m[0][0] = c;
  view.m[0][1] = -s;
  view.m[1][0] = s;
  view.m[1][1] = c;
  view.m[2][2] = 1.0f;
  path.DrawMap(view, x, y, size, colour, nodeStep, nullptr, 0);
}

}  // namespace qov
