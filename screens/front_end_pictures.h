// What the front-end screens draw with of the shared textures and the
// track: the logo, the pictures of the exit screen and the map of a
// driving path.
#pragma once
#include <cstdint>

namespace qov {

struct Material;
class TrackPath;

// The logo picture's material, or null while it is held released or has
// no picture.
Material* FrontEndLogo();
// The race setup screen holds the logo released while it lives: its
// memory goes to the car preview.
void HoldLogoReleased(bool held);
// A picture of data\pic by its file name, as a pre-lit material; null
// without graphics or when it has no picture.
Material* LoadFrontEndPicture(const char* name);
void ReleaseFrontEndPicture(Material** holder);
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
