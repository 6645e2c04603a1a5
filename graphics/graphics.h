// The graphics engine and 3D models: what state exists and where it is
// declared. Each header below declares its own records and entry points.
#pragma once

#include "graphics/colours.h"     // Colour, packers, NamedColours, ShadingLevels
#include "graphics/model_node.h"  // ModelNode, LoadObjectModel, ModelCarCode
#include "graphics/device_caps.h"  // DeviceCaps, the graphics options, GfxTripleScreen
