// The eight turns and mirrors of the unit texture square that world
// materials pick by their texture orientation: u' = t0 u + t1 v + t4,
// v' = t2 u + t3 v + t5.
#pragma once

namespace qov {

// Row of orientation k (0-7); any other value gives the identity row.
const float* TextureTransform(int orientation);

}  // namespace qov
