/*
 * Looks up one of eight fixed sets of six floats; an orientation outside 0 to 7 gets row 0.
 */
#include "world/texture_orientation.h"

namespace qov {

namespace {

const float TRANSFORMS[8][6] = {
    {1, 0, 0, 1, 0, 0},  {0, 1, -1, 0, 0, 1}, {-1, 0, 0, -1, 1, 1}, {0, -1, 1, 0, 1, 0},
    {-1, 0, 0, 1, 1, 0}, {0, 1, 1, 0, 0, 0},  {1, 0, 0, -1, 0, 1},  {0, -1, -1, 0, 1, 1},
};

}  // namespace

const float* TextureTransform(int orientation) {
  return TRANSFORMS[orientation >= 0 && orientation < 8 ? orientation : 0];
}

}  // namespace qov
