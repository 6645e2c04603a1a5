#include "world/world_object.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/data_file.h"
#include "graphics/material_registry.h"
#include "graphics/texture_registry.h"
#include "platform/files.h"
#include "tests/world/world_fixture.h"
#include "tools/content/track_builder.h"
#include "world/attach_point.h"
#include "world/crowd_start_grid.h"
#include "world/curve_surface.h"
#include "world/figure_area.h"
#include "world/flag_object.h"
#include "world/layout_object.h"
#include "world/mesh_world_object.h"
#include "world/model_instance.h"
#include "world/point_set_shape.h"
#include "world/rim_outline.h"
#include "world/tree_object.h"
#include "world/world_links.h"
#include "world/world_material.h"

namespace qov {
namespace {

using testing::M;

using testing::Bytes;

class WorldObjectTest : public testing::WorldTest {};

bool OpenBytes(DataFile& file, const Bytes& body, int version = 250) {
  std::vector<uint8_t> image = testing::HeaderBytes("KWWORL", version, body.data);
  int header = 0, v = 0;
  return file.OpenImage(image.data(), image.size(), "KWWORL", &header, &v, 255);
}

std::unique_ptr<WorldObject> CreateFrom(const Bytes& body, int* badType, size_t* left = nullptr, int version = 250) {
  DataFile file;
  EXPECT_TRUE(OpenBytes(file, body, version));
  WorldObject* object = WorldObject::Create(file, version, badType);
  if (left) *left = file.Remaining();
  return std::unique_ptr<WorldObject>(object);
}

TEST_F(WorldObjectTest, ObjectRecordHeads) {
  int bad = 0;
  // Flags 0x81: direction mask 1 and four more bytes, the first the radius.
  auto camera = CreateFrom(Bytes().U8(10).U8(0x81).U8(50).U8(1).U8(2).U8(3).U16(0x0012).I32(7 * M).I32(-3 * M)
                               .I32(0).F32(5).F32(0).F32(0).F32(1),
                           &bad);
  ASSERT_NE(camera, nullptr);
  EXPECT_EQ(camera->GetType(), WOT_CAMERA);
  EXPECT_EQ(camera->directionMask, 1);
  EXPECT_EQ(camera->collisionRadius, 50);
  EXPECT_EQ(camera->configMask, 0x0012);
  EXPECT_EQ(camera->x, 7 * M);
  EXPECT_EQ(camera->y, -3 * M);

  // A surface piece has no position: its type data follows the mask.
  Bytes piece;
  piece.U8(9).U8(3).U16(-1).I32(1).I32(1).I32(0).I32(1).I32(1).F32(4).F32(8).I32(0).I32(0);
  piece.U8(2).U8(0).U16(2).I32(0).F32(100);
  size_t left = 99;
  auto surface = CreateFrom(piece, &bad, &left);
  ASSERT_NE(surface, nullptr);
  EXPECT_EQ(left, 0u);
  EXPECT_EQ(surface->configMask, 0xFFFF);
  auto& s = static_cast<CurveSurfaceObject&>(*surface);
  EXPECT_EQ(s.checkpointIndex, 2);
  EXPECT_EQ(s.checkpointDirectionMask, 0);
  EXPECT_EQ(s.checkpointConfigMask, 2);
  // Before version 238 a direction mask of 0 means both directions.
  surface = CreateFrom(piece, &bad, nullptr, 237);
  ASSERT_NE(surface, nullptr);
  EXPECT_EQ(static_cast<CurveSurfaceObject&>(*surface).checkpointDirectionMask, 3);

  // The type data of areas and figures: 24 bytes, 40 with a camera point, 12.
  const struct {
    int type;
    int32_t flags;
    size_t bytes;
  } sizes[] = {{7, 0, 24}, {7, 1, 40}, {6, 0, 12}};
  for (const auto& c : sizes) {
    Bytes b;
    b.U8(c.type).U8(3).U16(-1).I32(0).I32(0).I32(c.flags);
    while (b.data.size() < 12 + c.bytes + 8) b.U8(0x11);
    auto o = CreateFrom(b, &bad, &left);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(left, 8u) << c.type << " " << c.flags;
  }

  // Types without a class stop the load; a record cut short is refused.
  for (int type : {0, 3, 12, 16, 255}) {
    EXPECT_EQ(CreateFrom(Bytes().U8(type).U8(3).U16(-1).I32(0).I32(0).I32(0), &bad), nullptr);
    EXPECT_EQ(bad & 255, type);
  }
  EXPECT_EQ(CreateFrom(Bytes().U8(6).U8(3).U16(-1).I32(0).I32(0).I32(0), &bad), nullptr);
  EXPECT_EQ(bad, 0);
}

TEST_F(WorldObjectTest, TrackCameraViews) {
  TrackCameraObject camera(0, 0);
  camera.cameraFlags = CAMERA_ZOOM_BY_DISTANCE;
  camera.height = 0;
  TrackCameraView view;
  float zoom = 0;
  int aimed = -1;
  // 55 m away: both zooms 1.0 by default, 2.0 with a far zoom of 3.0.
  camera.ViewTarget({55 * M, 0, 0}, view, zoom, aimed);
  EXPECT_FLOAT_EQ(zoom, 1.0f);
  EXPECT_EQ(aimed, 1);
  EXPECT_EQ(view.view, (FixedVector{-M, 0, 0}));
  EXPECT_EQ(view.distance, M);
  camera.zoom = 3.0f;
  camera.ViewTarget({55 * M, 0, 0}, view, zoom, aimed);
  EXPECT_FLOAT_EQ(zoom, 2.0f);
  camera.ViewTarget({5 * M, 0, 0}, view, zoom, aimed);
  EXPECT_FLOAT_EQ(zoom, 1.0f);
  camera.ViewTarget({500 * M, 0, 0}, view, zoom, aimed);
  EXPECT_FLOAT_EQ(zoom, 3.0f);

  // A plain camera keeps its stored zoom, at least 0.05, and the distance.
  camera.cameraFlags = 0;
  camera.zoom = 0.01f;
  camera.height = 10;
  camera.ViewTarget({30 * M, 40 * M, 10 * M}, view, zoom, aimed);
  EXPECT_FLOAT_EQ(zoom, 0.05f);
  EXPECT_EQ(aimed, 0);
  EXPECT_EQ(view.distance, 50 * M);
  EXPECT_EQ(view.position, (FixedVector{0, 0, 10 * M}));

  // A target straight below the eye leaves the camera as it was.
  TrackCameraView before = view;
  camera.ViewTarget({M / 100, 0, 0}, view, zoom, aimed);
  EXPECT_EQ(view.view, before.view);
  EXPECT_EQ(view.distance, before.distance);

  // A fixed direction looks along its heading and pitch.
  camera.cameraFlags = CAMERA_FIXED_DIRECTION;
  camera.heading = 0;
  camera.pitch = 0;
  camera.ViewTarget({M, M, 0}, view, zoom, aimed);
  EXPECT_EQ(aimed, 1);
  EXPECT_EQ(view.view, (FixedVector{0, -M, 0}));
}

TEST_F(WorldObjectTest, SmallObjectsSetThemselvesUp) {
  int bad = 0;
  // A flag smaller than the least cloth grows to 1.2 m by 0.6 m.
  auto flag = CreateFrom(Bytes().U8(14).U8(3).U16(-1).I32(10 * M).I32(0).I32(1).F32(3).F32(0.5f).F32(0.2f)
                             .U16(4).U16(0),
                         &bad);
  ASSERT_NE(flag, nullptr);
  auto& f = static_cast<FlagObject&>(*flag);
  EXPECT_FLOAT_EQ(f.clothWidth, 1.2f);
  EXPECT_FLOAT_EQ(f.clothHeight, 0.6f);
  f.Build();
  EXPECT_EQ(f.sphereCentre.z, static_cast<int32_t>(std::lround(2.7 * M)));
  EXPECT_EQ(f.gridPoints[0].free, 0);
  EXPECT_EQ(f.gridPoints[5].free, 0) << "the pole column never moves";
  EXPECT_EQ(f.gridPoints[6].free, 1);
  EXPECT_EQ(f.gridPoints[19].position, (FixedVector{10 * M + static_cast<int32_t>(1.2 * M), 0, static_cast<int32_t>(std::lround(2.4 * M))}));
  EXPECT_FLOAT_EQ(f.gridPoints[19].force[2], -9.81f * f.PointMass());

  FigureObject figure(3 * M, 4 * M);
  figure.height = 1.5f;
  figure.Build();
  EXPECT_EQ(figure.sphereCentre, (FixedVector{3 * M, 4 * M, 98304}));
  EXPECT_EQ(figure.sphereRadius, 131072);
  EXPECT_EQ(figure.boxMinX, 3 * M);
  EXPECT_EQ(figure.boxMaxY, 4 * M);

  AreaObject area(0, 0);
  EXPECT_EQ(area.halfLength, 5.0f);
  EXPECT_EQ(area.halfWidth, 30.0f);
  EXPECT_EQ(area.speedLimit, 80);
  area.Build();
  EXPECT_FLOAT_EQ(area.halfDiagonalSq, 925.0f);
  EXPECT_TRUE(area.Contains(4 * M, 29 * M));
  EXPECT_FALSE(area.Contains(5 * M, 0)) << "on the edge is outside";

  CrowdRowObject row(0, 0);
  row.length = 6;
  row.startHeight = 1;
  row.endHeight = 5;
  row.Build();
  EXPECT_EQ(row.sphereRadius, 6 * M);
  EXPECT_EQ(row.sphereCentre.z, 3 * M);

  // A placed model without a model has a zero sphere at the origin.
  ModelInstanceObject placed(8 * M, 9 * M);
  placed.Build();
  EXPECT_EQ(placed.sphereRadius, 0);
  EXPECT_EQ(placed.sphereCentre, (FixedVector{0, 0, 0}));
  EXPECT_EQ(placed.boxMinX, 8 * M);

  LayoutObject marker(M, 2 * M);
  marker.height = 1.0f;
  marker.Build();
  EXPECT_EQ(marker.sphereRadius, 0);
  EXPECT_EQ(marker.LightingKind(), 3);
}

TEST_F(WorldObjectTest, StartGridPlaces) {
  StartGridObject grid(0, 0);
  grid.placesPerRow = 1;
  grid.rows = 3;
  grid.Build();
  for (int n = 0; n < 3; ++n) {
    FixedVector p;
    float h;
    grid.GetPlace(n, p, h);
    EXPECT_EQ(p, (FixedVector{0, -16 * M * n, 0})) << "one place a row: the centre line";
  }
  // Two a row: sides alternate, each second place 8 m further back; bit 0
  // puts the first place on the other side.
  grid.placesPerRow = 2;
  const struct {
    int32_t flags;
    int n;
    FixedVector expected;
  } cases[] = {{0, 0, {-5 * M, 0, 0}}, {0, 1, {5 * M, -8 * M, 0}}, {0, 2, {-5 * M, -16 * M, 0}},
               {GRID_REVERSE_ACROSS, 0, {5 * M, 0, 0}}, {GRID_REVERSE_ACROSS, 1, {-5 * M, -8 * M, 0}}};
  for (const auto& c : cases) {
    grid.gridFlags = c.flags;
    FixedVector p;
    float h;
    grid.GetPlace(c.n, p, h);
    EXPECT_EQ(p, c.expected) << c.flags << " " << c.n;
    EXPECT_EQ(h, 0.0f);
  }

  // A bent grid: rows before the bend on the straight, from it along the
  // curve that starts from the given point and heading.
  StartGridObject bent(0, 0);
  bent.gridFlags = GRID_BENT;
  bent.placesPerRow = 1;
  bent.rows = 6;
  bent.bendRow = 2;
  bent.curveStartX = 40 * M;
  bent.curveStartY = -80 * M;
  bent.curveStartHeading = static_cast<float>(M_PI / 2);
  bent.Build();
  FixedVector p;
  float h;
  bent.GetPlace(1, p, h);
  EXPECT_EQ(p, (FixedVector{0, -16 * M, 0}));
  bent.GetPlace(2, p, h);
  EXPECT_NEAR(p.x, 0, 2);
  EXPECT_NEAR(p.y, -32 * M, 2);
  EXPECT_NEAR(h, 0.0f, 1e-3f);
  bent.GetPlace(5, p, h);
  EXPECT_GT(p.x, 5 * M) << "later rows bend towards the curve's start";
  EXPECT_EQ(p.z, 0);
}

TEST_F(WorldObjectTest, StartGridsThatCannotPlaceCarsAreRefused) {
  // Type 15 at (0, 0) heading 0: places per row, rows, bend row; a bent grid
  // carries its curve start.
  auto grid = [](int places, int rows, int bendRow, bool bent, int32_t startX, int32_t startY) {
    Bytes b;
    b.U8(15).U8(3).U16(-1).I32(0).I32(0);
    b.I32(bent ? GRID_BENT : 0).U8(places).U8(rows).U8(bendRow).U8(0);
    b.F32(0).F32(0).F32(10).F32(16).F32(8);
    if (bent) b.I32(startX).I32(startY).F32(0);
    return b;
  };
  const struct {
    const char* name;
    Bytes record;
    bool accepted;
  } cases[] = {
      {"two a row", grid(2, 12, 0, false, 0, 0), true},
      {"no places a row", grid(0, 12, 0, false, 0, 0), false},
      {"no rows", grid(2, 0, 0, false, 0, 0), true},
      {"bent", grid(2, 6, 2, true, 20 * M, -80 * M), true},
      {"bent, the curve starts where it ends", grid(2, 6, 2, true, 0, -32 * M), false},
      {"bent from the first row, no length", grid(2, 6, 0, true, 0, 0), false},
  };
  for (const auto& c : cases) {
    int bad = -1;
    auto object = CreateFrom(c.record, &bad);
    EXPECT_EQ(object != nullptr, c.accepted) << c.name;
    EXPECT_EQ(bad, 0) << c.name;
  }
}

TEST_F(WorldObjectTest, TreeRecordsAndBounds) {
  auto record = [](int version, int32_t spread, int32_t leaves) {
    Bytes b;
    b.U8(11).U8(3).U16(-1).I32(0).I32(0);
    if (version >= TREE_LEAF_KIND_VERSION) b.I32(3);
    if (version >= TREE_LEAF_RING_VERSION) b.I32(2);
    b.F32(2.5f).F32(0.5f).F32(0.8f);
    if (version <= TREE_IGNORED_FLOAT_LAST_VERSION) b.F32(1);
    b.I32(spread).I32(42).I32(leaves).F32(2).F32(2).F32(0).F32(100).I32(0);
    b.U8(1).U8(2).U8(3).U8(4).U8(5).U8(6).U8(7).U8(8);
    return b;
  };
  int bad = 0;
  size_t left = 0;
  const struct {
    int version;
    int32_t spread, leaves, wantSpread, wantLeaves;
    bool seedKept;
  } cases[] = {{144, 1, 20, 2, 32, false}, {145, 5, 300, 5, 256, false}, {146, 1, 20, 1, 20, true}, {194, 3, 64, 3, 64, true}};
  for (const auto& c : cases) {
    auto tree = CreateFrom(record(c.version, c.spread, c.leaves), &bad, &left, c.version);
    ASSERT_NE(tree, nullptr) << c.version;
    EXPECT_EQ(left, 0u);
    auto& t = static_cast<TreeObject&>(*tree);
    EXPECT_EQ(t.spread, c.wantSpread) << c.version;
    EXPECT_EQ(t.leafCount, c.wantLeaves) << c.version;
    if (c.seedKept) {
      EXPECT_EQ(t.seed, 42);
    } else {
      EXPECT_LT(t.seed, 100) << "older files draw a new seed";
    }
    EXPECT_EQ(t.leafColour, (Colour{5, 6, 7, 8}));
    EXPECT_EQ(t.leafKind, c.version >= TREE_LEAF_KIND_VERSION ? 3 : 0);
  }

  // The same values and seed give the same tree, wherever it stands.
  TreeObject a(0, 0), b(100 * M, 50 * M);
  for (TreeObject* t : {&a, &b}) {
    t->seed = 17;
    t->treeFlags = TREE_RANDOM_LENGTHS;
    t->collisionRadius = 1;
    t->Build();
  }
  EXPECT_EQ(a.levels, 5);
  EXPECT_EQ(a.sphereRadius, b.sphereRadius);
  EXPECT_EQ(b.sphereCentre.x - a.sphereCentre.x, 100 * M);
  EXPECT_EQ(b.sphereCentre.z, a.sphereCentre.z);
  EXPECT_GT(a.sphereRadius, 2 * M);
  EXPECT_EQ(a.collisionRadius, 50) << "the trunk is the collision cylinder";
  a.seed = 18;
  a.Build();
  EXPECT_NE(a.sphereRadius, b.sphereRadius);

  // A spread of one cannot always turn a branch away from its sibling; the
  // build still ends.
  TreeObject narrow(0, 0);
  narrow.spread = 1;
  narrow.leafCount = 256;
  narrow.Build();
  EXPECT_GT(narrow.sphereRadius, 0);
}

TEST_F(WorldObjectTest, MaterialRecordsByVersion) {
  auto record = [](int version) {
    Bytes b;
    if (version >= MATERIAL_NAME_VERSION) b.Text("mat", 16);
    if (version >= MATERIAL_TEXTURE_VERSION) b.Text("tex", 16);
    if (version >= MATERIAL_PICTURE_VERSION) b.U8(100).U8(110).U8(120).U8(0);
    b.I32(1);
    if (version >= MATERIAL_TILING_VERSION) b.I32(5);
    if (version >= MATERIAL_REGION_VERSION) b.U8(32).U8(64).U8(16).U8(0);
    b.I32(2).U8(200).U8(100).U8(0).U8(0).U8(0).U8(0).U8(100).U8(1);
    b.I32(2).I32(M / 4).I32(M);
    b.U8(0).U8(255).U8(255).U8(255).U8(1).U8(1).U8(255).U8(255);
    b.I32(6).I32(3).I32(0x24).I32(0x0102);
    return b;
  };
  for (int version : {131, 132, 133, 136, 138, 224, 250}) {
    SCOPED_TRACE(version);
    DataFile file;
    ASSERT_TRUE(OpenBytes(file, record(version), version));
    WorldMaterial m;
    ASSERT_TRUE(m.Load(file, version));
    EXPECT_EQ(file.Remaining(), 0u);
    EXPECT_EQ(std::string(m.name), version >= 132 ? "mat" : "");
    EXPECT_EQ(std::string(m.textureName), version >= 133 ? "tex" : "");
    EXPECT_EQ(m.pictureColour, version >= 138 ? (Colour{100, 110, 120, 0}) : (Colour{255, 255, 255, 0}));
    EXPECT_EQ(m.tilingValue, version >= 136 ? 5 : 8);
    EXPECT_EQ(m.textureBytes[1], version >= 224 ? 64 : 0);
    EXPECT_EQ(m.surfaceKind, 6);
    EXPECT_EQ(m.textureOrientation, 3);
    EXPECT_EQ(m.bumpWord, 0x0102);
  }

  // The pattern colour: a quarter of the row in palette colour 0, three
  // quarters twice in colour 1, over 2 x rows; the mixed colour is the
  // picture colour lit by it.
  DataFile file;
  ASSERT_TRUE(OpenBytes(file, record(250)));
  WorldMaterialList list;
  list.entries.resize(1);
  ASSERT_TRUE(list.entries[0].Load(file, 250));
  list.InitColours();
  const WorldMaterial& m = list.entries[0];
  EXPECT_EQ(m.patternColour, (Colour{25, 12, 75, 1}));
  EXPECT_EQ(m.materialColour, (Colour{9, 5, 35, 1}));

  // A count larger than the data left refuses the record.
  Bytes shortRecord;
  shortRecord.Text("m", 16).Text("t", 16).I32(0).I32(1).I32(8).U8(0).U8(0).U8(0).U8(0).I32(1000);
  ASSERT_TRUE(OpenBytes(file, shortRecord));
  WorldMaterial refused;
  EXPECT_FALSE(refused.Load(file, 250));
}

TEST_F(WorldObjectTest, MaterialTexturesAndUseMarks) {
  const struct {
    const char* texture;
    int blend, test, sky;
  } cases[] = {{"grass", 0, 0, 0}, {"tree_alpha", 1, 0, 0}, {"glass_ALP15", 1, 0, 0}, {"leaf_ATEST", 0, 1, 0},
               {"ALPHA", 0, 0, 0}, {"S_SKY", 0, 0, 1},      {"", 0, 0, 0}};
  for (int mode : {0, 2}) {
    SetWorldRunMode(mode);
    for (const auto& c : cases) {
      WorldMaterial m;
      memcpy(m.textureName, c.texture, strlen(c.texture));
      m.pictureColour = {1, 2, 3, 0};
      m.LoadTexture();
      EXPECT_EQ(m.alphaBlend, c.blend) << c.texture;
      EXPECT_EQ(m.alphaTest, c.test) << c.texture;
      EXPECT_EQ(m.sky, c.sky) << c.texture;
      // A material only with graphics (the sky's is the world's own).
      if (!c.sky) {
        EXPECT_EQ(m.material != nullptr, mode == 0) << c.texture << " in mode " << mode;
      }
      EXPECT_EQ(m.pictureColour, c.texture[0] && !c.sky ? (Colour{1, 2, 3, 0}) : (Colour{255, 255, 255, 0}));
    }
  }

  // The materials of profiles, flags, surface pieces and shapes are marked.
  TrackWorld world;
  testing::BuildTestWorld(world);
  for (int i = 0; i < 3; ++i) world.materials.entries[static_cast<size_t>(i)].flags = MATERIAL_USED_BY_OBJECTS;
  content::AddMaterial(world, "unused", "x", 0, {1, 1, 1, 0});
  world.materials.entries[3].flags = MATERIAL_USED_BY_OBJECTS | 1;
  world.materials.MarkUsed(world);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(world.materials.entries[static_cast<size_t>(i)].flags & MATERIAL_USED_BY_OBJECTS) << i;
  EXPECT_EQ(world.materials.entries[3].flags, 1);
}

// A material's texture takes the world's bias value of the material's
// index: entries 12 to 16 are copies of entry 0, and an index beyond the
// table leaves the texture's bias alone.
TEST_F(WorldObjectTest, MaterialTexturesTakeTheWorldsBias) {
  TrackWorld world;
  for (int i = 0; i < 12; ++i) world.materialValues[i] = -0.25f * static_cast<float>(i + 1);
  for (int i = 12; i < 17; ++i) world.materialValues[i] = world.materialValues[0];
  CurrentWorld = &world;
  const struct {
    const char* texture;
    int32_t index;
    float bias;
  } cases[] = {{"bias_a", 3, -1.0f}, {"bias_b", 0, -0.25f}, {"bias_c", 14, -0.25f}, {"bias_d", 11, -3.0f},
               {"bias_e", 17, 0.0f},  {"bias_f", -1, 0.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.texture);
    WorldMaterial m;
    memcpy(m.textureName, c.texture, strlen(c.texture));
    m.surfaceKind = c.index;
    m.LoadTexture();
    ASSERT_NE(m.material, nullptr);
    ASSERT_NE(m.material->texture, nullptr);
    EXPECT_EQ(m.material->texture->lodBias, c.bias);
  }
  // Without graphics there is no texture to set.
  SetWorldRunMode(2);
  WorldMaterial m;
  memcpy(m.textureName, "bias_g", 6);
  m.surfaceKind = 2;
  m.LoadTexture();
  EXPECT_EQ(m.material, nullptr);
}

// A picture that cannot be read is read once: the materials that share its
// name are done with it, white, and report nothing more.
TEST_F(WorldObjectTest, AverageColoursReadEachPictureOnce) {
  WorldMaterialList list;
  for (const char* texture : {"missing", "Missing", "other", "missing", ""}) {
    WorldMaterial m;
    memcpy(m.textureName, texture, strlen(texture));
    m.pictureColour = {1, 2, 3, 0};
    list.entries.push_back(m);
  }
  ClearMessages();
  list.LoadAverageColours();
  EXPECT_EQ(Messages(), (std::vector<std::string>{"Texture error : missing", "Texture error : other"}));
  // The first keeps its colour; the later ones of its name are white.
  const Colour kept = {1, 2, 3, 0}, white = {255, 255, 255, 0};
  const Colour expected[] = {kept, white, kept, white, white};
  for (size_t i = 0; i < list.entries.size(); ++i) {
    EXPECT_EQ(list.entries[i].pictureColour, expected[i]) << i;
    EXPECT_EQ(list.entries[i].averageDone, 1) << i;
  }
}

// A material's picture colour is the average of its region of the picture
// in data\pic, read 64 pixels wide: a picture of 128 x 128, red on the left
// half and blue on the right, written as the file's rows of red, green and
// blue bytes.
TEST_F(WorldObjectTest, AverageColoursComeFromTheMaterialsPicture) {
  ASSERT_TRUE(MakeDirectories("data\\pic"));
  std::vector<uint8_t> rgb;
  for (int row = 0; row < 128; ++row) {
    for (int column = 0; column < 128; ++column) {
      const bool left = column < 64;
      rgb.insert(rgb.end(), {uint8_t(left ? 255 : 0), 0, uint8_t(left ? 0 : 255)});
    }
  }
  FILE* f = OpenFile("data\\pic\\halves.raw", "wb");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(fwrite(rgb.data(), 1, rgb.size(), f), rgb.size());
  fclose(f);
  struct Row {
    uint8_t region[4];  // width, height, x, y in 64ths
    Colour colour;
  } rows[] = {
      {{64, 64, 0, 0}, {127, 0, 127, 0}},  // the whole picture
      {{32, 64, 0, 0}, {255, 0, 0, 0}},    // its left half
      {{16, 16, 48, 8}, {0, 0, 255, 0}},   // a square on the right
  };
  WorldMaterialList list;
  for (const Row& r : rows) {
    WorldMaterial m;
    memcpy(m.textureName, "halves", 6);
    memcpy(m.textureBytes, r.region, 4);
    list.entries.push_back(m);
  }
  ClearMessages();
  list.LoadAverageColours();
  EXPECT_TRUE(Messages().empty());
  for (size_t i = 0; i < list.entries.size(); ++i) EXPECT_EQ(list.entries[i].pictureColour, rows[i].colour) << i;
}

TEST_F(WorldObjectTest, RecordsWithCountsAndIndices) {
  // Scheme lighting records: what the file claims is checked against what
  // it holds.
  const struct {
    const char* name;
    Bytes body;
    bool ok;
    int32_t flags;
  } lighting[] = {
      {"no data", Bytes().I32(0).F32(0.5f), true, 0},
      {"empty levels", Bytes().I32(1).I32(0).I32(0).I32(0).I32(0).I32(0).I32(0).I32(0).I32(0).I32(0).I32(0).I32(0).I32(0)
                           .F32(1), true, 0},
      {"claims data it lacks", Bytes().I32(2).F32(1), true, 0},
      {"one value", Bytes().I32(1).I32(1).I32(7).I32(0).I32(0).I32(0).I32(0).I32(0).I32(0).I32(0).I32(0).I32(0).I32(0)
                        .I32(0).F32(1), true, 3},
      {"count too large", Bytes().I32(1).I32(1000).I32(7).F32(1), false, 0},
  };
  for (const auto& c : lighting) {
    DataFile file;
    ASSERT_TRUE(OpenBytes(file, c.body));
    SchemeLighting s;
    EXPECT_EQ(s.Read(file), c.ok) << c.name;
    EXPECT_EQ(s.lightFlags, c.flags) << c.name;
  }

  // Shapes and rim outlines: strips and edges name points of the profile.
  const struct {
    int32_t a, b;
  } strips[] = {{0, 1}, {1, 2}, {2, 1}, {0, 3}, {-1, 0}};
  for (const auto& c : strips) {
    Bytes b;
    b.Text("pot", 16).I32(16).F32(300).I32(3).F32(0).F32(1).F32(0.5f).F32(0.5f).F32(0.4f).F32(0);
    b.I32(1).U16(0).U16(1).U16(0).U16(0).I32(c.a).I32(c.b);
    DataFile file;
    ASSERT_TRUE(OpenBytes(file, b));
    PointSetShape shape;
    bool ok = c.a >= 0 && c.a < 3 && c.b >= 0 && c.b < 3;
    EXPECT_EQ(shape.Read(file, 250), ok) << c.a << " " << c.b;
    EXPECT_EQ(shape.strips.size(), ok ? 1u : 0u);
  }
  for (int edgePoint : {1, 2}) {
    Bytes b;
    b.I32(2).F32(0.3f).F32(0).F32(0.3f).F32(0.2f).U16(1).U16(1);
    for (int i = 0; i < 16; ++i) b.U8(i);
    b.I32(1).U16(0).U16(edgePoint).U16(5).U16(0);
    DataFile file;
    ASSERT_TRUE(OpenBytes(file, b));
    RimOutline rim;
    EXPECT_EQ(rim.Read(file, 250), edgePoint < 2) << edgePoint;
    EXPECT_EQ(rim.edges.size(), edgePoint < 2 ? 1u : 0u);
    if (edgePoint < 2) {
      EXPECT_EQ(rim.edges[0].materials[0], 5);
      EXPECT_EQ(rim.colourKeys.columns, 1);
    }
  }

  // A panel corner beyond the profile's points refuses the profile.
  int bad = 0;
  Bytes profile;
  profile.U8(8).U8(3).U16(-1).I32(0).I32(0).U16(ATTACH_TEXTURED).U16(0).F32(0).U8(2).U8(1).U8(0).U8(0);
  for (int p = 0; p < 2; ++p) profile.I32(0).I32(p * M).F32(0).F32(0).U8(0).U8(0).U8(0).U8(0);
  Bytes goodPanel = profile, badPanel = profile;
  goodPanel.U8(0).U8(1).U8(1).U8(0);
  badPanel.U8(0).U8(1).U8(2).U8(0);
  EXPECT_NE(CreateFrom(goodPanel, &bad), nullptr);
  EXPECT_EQ(CreateFrom(badPanel, &bad), nullptr);
}

}  // namespace
}  // namespace qov
