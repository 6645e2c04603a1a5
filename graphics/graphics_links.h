// What the graphics engine asks of the parts above it, implemented there:
// after a display mode change the loaded track world builds its graphics
// again (its textures, meshes and buffers went with the old mode).
#pragma once

namespace qov {

// Sends a loaded, fully built world back to its graphics load stage;
// nothing without a world or while it loads (the track world).
void ReloadWorldGraphics();

}  // namespace qov
