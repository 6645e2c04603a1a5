// What the graphics device can do, and the graphics options that the
// settings and those capabilities decide between them. The device layer
// fills DeviceCaps once the device exists; LogDeviceCaps (core/config.h)
// reads it, writes it to deb.log and lowers the options to what the device
// can do.
#pragma once

namespace qov {

struct DeviceCapsQuery {
  int maxTextureWidth = 0;   // pixels
  int maxTextureHeight = 0;  // pixels
  bool sourceBlendDestColour = false;  // the source blend factor can be the destination colour
  bool destBlendSourceColour = false;  // the destination blend factor can be the source colour
  bool textureClamp = false;           // texture addressing can clamp
  bool modulate2x = false;             // the texture stages can modulate and double
  int maxSimultaneousTextures = 0;     // texture stages usable at once
  bool dynamicTextures = false;
  bool dxt1 = false;  // DXT1 textures can be created in the current display format
  bool dxt3 = false;  // DXT3 likewise
};

inline DeviceCapsQuery DeviceCaps;

// The graphics options that have no key of their own. LoadConfig sets the
// first four to their defaults; LogDeviceCaps lowers them to the device.
inline int MaxTextureSize = 4096;      // largest texture side, pixels
inline int Modulate2xOption = 1;       // use doubled modulation (halved vertex colours)
inline int MultiTextureOption = 1;     // use two texture stages at once
inline int ShadowTextureSize = 64;     // side of a shadow texture, pixels: 32 for "Shadow Mode " 1, else 64
inline int TextureDxtSupported = 0;    // DXT1 and DXT3 textures can be used in the current mode

// The display spans three side-by-side screens; set by the device layer.
inline int GfxTripleScreen = 0;

}  // namespace qov
