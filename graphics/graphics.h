// The graphics engine and 3D models: what state exists and where it is
// declared. Each header below declares its own records and entry points.
#pragma once

#include "graphics/car_colours.h"        // CarColours and the .col files
#include "graphics/colours.h"            // Colour, packers, NamedColours, FlashingColour, Shading
#include "graphics/device_caps.h"        // DeviceCaps, the graphics options, GfxTripleScreen
#include "graphics/material_registry.h"  // Material, GetMaterial, DefaultMaterial, MaterialDoubleBrightness
#include "graphics/mesh_builder.h"       // MeshVertex, MeshTriangle, MaterialRange, MeshBuilder
#include "graphics/mesh_lit_batch.h"     // LitVertexBatch, WorldSun
#include "graphics/mesh_object.h"        // Object3D, MeshObject
#include "graphics/point_list.h"         // PointList
#include "graphics/model_node.h"         // ModelNode, LoadObjectModel, ModelCarCode, LightSchemeRecord
#include "graphics/shape_mesh.h"         // ShapeMesh, CollisionShape
#include "graphics/texture_registry.h"   // Texture, GetTexture, DefaultTexture, TextureFolderMode
