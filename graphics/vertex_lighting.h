// Vertex colours lit in software from the current camera's light: the
// meshes drawn through the world batch (cars, drivers, helmets) and the
// world's flags and trees. Normals are 16.16 unit vectors.
#pragma once
#include <cstdint>

#include "core/fixed.h"
#include "graphics/colours.h"

namespace qov {

// A camera-space normal lit by the ambient, the sky and the camera's
// light; fixed colours as they are. Packed by the vertex colour packer and
// halved per channel under the double-brightness option.
uint32_t LightVertexColour(const FixedVector& normal, const Colour& colour);
// The same for the reversed normal (back faces of cloth and leaves).
uint32_t LightVertexColourBack(const FixedVector& normal, const Colour& colour);
// The same for a normal in world axes, lit by the world's sun.
uint32_t LightVertexColourWorld(const FixedVector& normal, const Colour& colour);
// The paint lighting with a specular highlight, shifted right by `shift`
// (the vertex's lighting shift); XRGB.
uint32_t LightVertexColourSpecular(const FixedVector& normal, const Colour& colour, int shift);
// The highlight part alone (debug lines of the car).
uint32_t SpecularHighlightColour(const FixedVector& normal);

}  // namespace qov
