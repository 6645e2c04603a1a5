// The graphics engine and 3D models: what state exists and where it is
// declared. Each header below declares its own records and entry points;
// the Colour record and its packers (core/colour.h) and the device's
// capabilities and options (core/device_caps.h) lie below, in the base.
#pragma once

#include "graphics/camera.h"             // FixedCamera, CurrentCamera, CameraMatrix, ViewPlanes, camera motion
#include "graphics/car_colours.h"        // CarColours and the .col files
#include "graphics/card_config.h"        // CardSettings, CardConfig and card_cfg.txt
#include "graphics/colours.h"            // NamedColours, FlashingColour, Shading
#include "graphics/lightmap_pages.h"     // LightmapPageSet
#include "graphics/material_registry.h"  // Material, GetMaterial, DefaultMaterial, MaterialDoubleBrightness
#include "graphics/mesh_builder.h"       // MeshVertex, MeshTriangle, MaterialRange, MeshBuilder
#include "graphics/mesh_group.h"         // MeshGroup, MeshSubGroup, GetMeshGroup
#include "graphics/mesh_lit_batch.h"     // LitVertexBatch, DrawBatch, WorldSun
#include "graphics/mesh_object.h"        // Object3D, MeshObject
#include "graphics/model_node.h"         // ModelNode, LoadObjectModel, ModelCarCode, LightSchemeRecord
#include "graphics/point_list.h"         // PointList
#include "graphics/projectors.h"         // Projector, Projectors, ProjectorCount, RenderShadowTextures
#include "graphics/shape_mesh.h"         // ShapeMesh, CollisionShape
#include "graphics/sort_tree.h"          // SortTree, RenderSortTree, TestSphereInView
#include "graphics/strip_builder.h"      // StripBuilder, TrackStripBuilder, DrawTriangleIfVisible
#include "graphics/texture_registry.h"   // Texture, GetTexture, DefaultTexture, TextureFolderMode
#include "graphics/vehicle_models.h"     // VehicleModels, FindVehicleModel
#include "graphics/vertex_lighting.h"    // LightVertexColour and its variants
