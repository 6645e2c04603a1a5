// How the front-end screens draw pictures and the track: a picture
// stretched over a box and the map of a driving path.
#pragma once
#include <cstdint>

namespace qov {

struct Material;
class TrackPath;

// The aspect factor: a vertical extent this many times a horizontal one
// covers as many pixels.
float ScreenAspect();
// A picture stretched over the box from (x1, y1) to (x2, y2) in the
// screen batch; nothing for null.
void DrawPicture(Material* material, float x1, float y1, float x2, float y2);
// The map of a path into the screen batch, turned so that the heading of
// the first start place (rad) points up: the square of half-size `size`
// (vertical extents times the aspect factor) whose top left is (x, y), in
// `colour` (0xAARRGGBB), with every nodeStep-th node of the path.
void DrawPathMap(const TrackPath& path, float heading, float x, float y, float size, uint32_t colour, int nodeStep);

}  // namespace qov
