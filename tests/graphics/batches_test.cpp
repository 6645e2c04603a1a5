/*
 * Drives the screen and world vertex batches against a device that records its calls, then reads
 * back the draws, states and buffer bytes it received. Vertices and triangles queue in whichever
 * batch is current and reach the device when that batch is flushed, the other batch is opened,
 * another material is selected or a buffer fills up. The current batch and its material are
 * globals shared by both batches, so the order of selecting, queueing and flushing decides what
 * each test sees. Triangles refer to vertices by the numbers the vertex calls return.
 */
#include "graphics/batches.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "core/device_caps.h"
#include "graphics/gfx_device.h"
#include "graphics/material_registry.h"
#include "graphics/render_states.h"
#include "graphics/texture_registry.h"
#include "tests/support/recording_device.h"

namespace qov {
namespace {

class BatchesTest : public ::testing::Test {
 protected:
  // Must stay declared before api, whose initialiser calls into it.
  testing::ScopedRecordingDevice device;
  RecordingGfxApi& api = device.api();
  void SetUp() override {
    ASSERT_EQ(device.createResult, 0);
    // The scene is opened before the record is cleared, so its own calls do not count in a test.
    GfxBeginScene();
    api.ClearCalls();
  }
  // The flag is a global that the pixel test leaves at 1; carried over, it would squeeze the x of
  // later tests.
  void TearDown() override { GfxTripleScreen = 0; }

  // The vertices of the last draw's buffer, as the device holds them.
  const ScreenVertex* ScreenVertices() {
    // Points at the start of the whole buffer, not at a draw's first vertex, so it is indexed by
    // the numbers BatchScreenVertex returns.
    return reinterpret_cast<const ScreenVertex*>(api.objects.at(ScreenBatch.vertices->buffer).data[0].data());
  }
  const uint16_t* Indices(const DynamicBatch& b) {
    return reinterpret_cast<const uint16_t*>(api.objects.at(b.indices->buffer).data[0].data());
  }
  // A unit square from x to x + 1, split along the diagonal a-c: four vertices and six indices. It
  // uses the returned numbers, so it also works after the buffer has started afresh.
  void Quad(int x) {
    int a = BatchScreenVertex(float(x), 0, 0, 0, 0xFFFFFFFF);
    int b = BatchScreenVertex(float(x) + 1, 0, 1, 0, 0xFFFFFFFF);
    int c = BatchScreenVertex(float(x) + 1, 1, 1, 1, 0xFFFFFFFF);
    int d = BatchScreenVertex(float(x), 1, 0, 1, 0xFFFFFFFF);
    BatchTriangle(a, b, c);
    BatchTriangle(a, c, d);
  }
};

TEST_F(BatchesTest, VertexTypeTable) {
  // The stride is the sum of the parts the format bits name. Type 8, 0x2D2: position 12, normal
  // 12, two colours of 4 and two texture pairs of 8 make 48. Numbers outside the table give 0 for
  // both.
  struct Case {
    int type;
    uint32_t stride, fvf;
  } cases[] = {{0, 24, 0x012}, {1, 28, 0x052}, {2, 32, 0x0D2}, {3, 32, 0x112}, {4, 36, 0x152},
               {5, 40, 0x1D2}, {7, 44, 0x252}, {8, 48, 0x2D2}, {9, 24, 0x142}, {10, 28, 0x1C2},
               {12, 28, 0x144}, {13, 32, 0x1C4}, {14, 0, 0}, {-1, 0, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(GetVertexStride(c.type), c.stride) << c.type;
    EXPECT_EQ(GetVertexFvf(c.type), c.fvf) << c.type;
  }
  EXPECT_EQ(sizeof(WorldVertex), 24u);
  EXPECT_EQ(sizeof(ScreenVertex), 28u);
  // Position, normal, diffuse, specular, two pairs: v0 v3 v5 v6 v8 v9.
  std::vector<uint32_t> d = VertexShaderDeclaration(0x2D2);
  std::vector<uint32_t> expected = {DECL_STREAM, DeclRegister(0, DECL_FLOAT3), DeclRegister(3, DECL_FLOAT3),
                                    DeclRegister(5, DECL_COLOUR), DeclRegister(6, DECL_COLOUR),
                                    DeclRegister(8, DECL_FLOAT2), DeclRegister(9, DECL_FLOAT2), DECL_END};
  EXPECT_EQ(d, expected);
}

TEST_F(BatchesTest, TriangleWithoutACurrentBatchStoresNothing) {
  // Flushing leaves no batch current, so the triangle has nowhere to go.
  FlushBatches();
  EXPECT_EQ(BatchTriangle(0, 1, 2), 0);
  EXPECT_EQ(ScreenBatch.triangleCount, 0u);
  EXPECT_EQ(WorldBatch.triangleCount, 0u);
}

TEST_F(BatchesTest, OpeningTheOtherBatchDrawsThePendingOne) {
  SetScreenBatchMaterial(nullptr);
  Quad(0);
  BeginScreenBatch();  // the same batch again: nothing drawn
  EXPECT_EQ(api.Count("DrawIndexedPrimitive"), 0);
  SetWorldBatchMaterial(nullptr);
  ASSERT_EQ(api.draws.size(), 1u);
  EXPECT_EQ(api.draws[0].primitiveCount, 2u);
  EXPECT_EQ(api.draws[0].vertexCount, 4u);
  EXPECT_EQ(api.draws[0].shader, 0x144u);  // the screen batch's own layout
  EXPECT_EQ(api.draws[0].stride, 28u);
  EXPECT_EQ(ScreenBatch.triangleCount, 0u);
  EXPECT_EQ(CurrentBatch, &WorldBatch);
}

// Triangles queued under one material are drawn with it when another is
// selected, for either batch; selecting the same one again draws nothing.
TEST_F(BatchesTest, AMaterialChangeDrawsWhatWasQueuedUnderTheOldOne) {
  // Textured and undoubled against untextured and doubled: the two differ both in the texture a
  // draw records and in a stage state, so either one leaking into the other's draw shows.
  Material* a = CreateMaterial(CreateTexture("a", 8, 8, FMT_A8R8G8B8, false, 1, false), 0, 0, 1, 0);
  Material* b = GetMaterial("", 1, 0, 1, 0);  // untextured, doubled
  ASSERT_TRUE(a->texture && a->texture->picture);
  const GfxHandle textureA = a->texture->picture;
  struct Case {
    const char* name;
    bool queueInWorld;     // the batch that holds the triangles
    bool selectForWorld;   // the batch the next material is selected for
    bool sameMaterial;
  } cases[] = {
      {"screen, then screen", false, false, false},
      {"screen, then world", false, true, false},
      {"world, then world", true, true, false},
      {"world, then screen", true, false, false},
      {"the same material again", false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FlushBatches();
    (c.queueInWorld ? SetWorldBatchMaterial : SetScreenBatchMaterial)(a);
    int v0 = c.queueInWorld ? BatchWorldVertex(0, 0, 0, 0, 0, ~0u) : BatchScreenVertex(0, 0, 0, 0, ~0u);
    int v1 = c.queueInWorld ? BatchWorldVertex(1, 0, 0, 1, 0, ~0u) : BatchScreenVertex(1, 0, 1, 0, ~0u);
    int v2 = c.queueInWorld ? BatchWorldVertex(1, 1, 0, 1, 1, ~0u) : BatchScreenVertex(1, 1, 1, 1, ~0u);
    BatchTriangle(v0, v1, v2);
    BatchTriangle(v0, v2, v1);
    // Cleared after queueing, so the calls searched below come from the next selection alone.
    api.ClearCalls();
    (c.selectForWorld ? SetWorldBatchMaterial : SetScreenBatchMaterial)(c.sameMaterial ? a : b);
    if (c.sameMaterial) {
      EXPECT_TRUE(api.draws.empty());
      continue;
    }
    ASSERT_EQ(api.draws.size(), 1u);
    EXPECT_EQ(api.draws[0].primitiveCount, 2u);
    EXPECT_EQ(api.draws[0].texture0, textureA);
    // The new material's doubled stage 0 reaches the device only after the
    // draw of the old triangles.
    auto draw = std::find_if(api.calls.begin(), api.calls.end(),
                             [](const std::string& call) { return call.rfind("DrawIndexedPrimitive", 0) == 0; });
    // The search stops at the draw, and getting its end back means the state was not set earlier.
    EXPECT_EQ(std::find(api.calls.begin(), draw, "SetTextureStageState 0 1 5"), draw);
    EXPECT_EQ(WorldBatch.triangleCount + ScreenBatch.triangleCount, 0u);
    EXPECT_EQ(CurrentBatchMaterial, b);
  }
}

TEST_F(BatchesTest, VerticesWithoutTrianglesDrawNothing) {
  SetScreenBatchMaterial(nullptr);
  BatchScreenVertex(0, 0, 0, 0, 0);
  FlushScreenBatch();
  EXPECT_EQ(api.Count("DrawIndexedPrimitive"), 0);
  // The flush drops the unused vertex instead of keeping it for the next triangles.
  EXPECT_EQ(ScreenBatch.vertexCount, 0u);
  EXPECT_EQ(CurrentBatch, nullptr);
}

TEST_F(BatchesTest, ScreenUnitsToPixels) {
  SetScreenBatchMaterial(nullptr);
  ASSERT_EQ(GfxScreenWidth, 800);  // until a mode is chosen
  ASSERT_EQ(GfxScreenHeight, 600);
  // Units run from -1 to 1 with y downwards: x becomes (x + 1) * 400 and y (y + 1) * 300.
  BatchScreenVertexUnit(-1, -1, 0, 0, 0);
  BatchScreenVertexUnit(1, 1, 0, 0, 0);
  GfxTripleScreen = 1;
  BatchScreenVertexUnit(1, 0, 0, 0, 0);
  BatchTriangle(0, 1, 2);
  FlushScreenBatch();
  const ScreenVertex* v = ScreenVertices();
  EXPECT_EQ(v[0].x, 0.0f);
  EXPECT_EQ(v[0].y, 0.0f);
  EXPECT_EQ(v[1].x, 800.0f);
  EXPECT_EQ(v[1].y, 600.0f);
  // With three screens x is first divided by 3, which keeps it on the middle one: (1/3 + 1) * 400
  // = 533.33.
  EXPECT_FLOAT_EQ(v[2].x, 1.33333334f * 400.0f);
  EXPECT_EQ(v[2].rhw, 1.0f);
}

TEST_F(BatchesTest, TheWindowMovesOnAtVertex8192AndEarlierVerticesStay) {
  SetScreenBatchMaterial(nullptr);
  for (int i = 0; i < 8192; ++i) BatchScreenVertex(float(i), 0, 0, 0, 0);
  // 8192 vertices of 28 bytes are 229376 bytes, here both the offset and the size of the second
  // window. 0x1000 is Direct3D's no-overwrite lock, a promise to leave the vertices already
  // written alone.
  EXPECT_EQ(api.Count("LockBuffer " + std::to_string(ScreenBatch.vertices->buffer) + " 229376 229376 0x1000"), 1);
  int last = BatchScreenVertex(8192, 0, 0, 0, 0);
  EXPECT_EQ(last, 8192);
  // One triangle with corners in both windows, so a single draw has to reach across the boundary.
  BatchTriangle(0, 8191, 8192);
  FlushScreenBatch();
  const ScreenVertex* v = ScreenVertices();
  EXPECT_EQ(v[0].x, 0.0f);
  EXPECT_EQ(v[8191].x, 8191.0f);
  EXPECT_EQ(v[8192].x, 8192.0f);
}

TEST_F(BatchesTest, AMeshRangeOfMoreIndicesThanTheBufferIsDrawnWhole) {
  // 19200 indices over 4000 vertices: more than one buffer of indices.
  SetWorldBatchMaterial(nullptr);
  for (int i = 0; i < 4000; ++i) BatchWorldVertex(float(i), 0, 0, 0, 0, 0);
  for (int t = 0; t < 6400; ++t) BatchTriangle(t % 4000, (t + 1) % 4000, (t + 2) % 4000);
  FlushWorldBatch();
  uint32_t drawn = 0;
  for (const auto& d : api.draws) {
    drawn += d.primitiveCount;
    EXPECT_LE(d.startIndex + 3 * d.primitiveCount, BATCH_CAPACITY);
    // Running out of indices must not discard vertices: the triangles queued after the forced draw
    // still refer to them by their old numbers.
    EXPECT_EQ(d.vertexCount, 4000u);
  }
  EXPECT_EQ(drawn, 6400u);
  EXPECT_EQ(api.draws.size(), 2u);
  // One draw was forced by the full index buffer; the other is the flush.
  EXPECT_EQ(WorldBatch.overflowDraws, 1);
}

TEST_F(BatchesTest, QuadsPastTheVertexBufferAreAllDrawn) {
  SetScreenBatchMaterial(nullptr);
  // 4097 quads: one more than 16384 vertices hold.
  for (int q = 0; q < 4097; ++q) Quad(q);
  FlushScreenBatch();
  uint32_t drawn = 0;
  for (const auto& d : api.draws) {
    drawn += d.primitiveCount;
    EXPECT_LE(d.vertexCount, BATCH_CAPACITY);
  }
  EXPECT_EQ(drawn, 2u * 4097u);
  // The last quad's corners moved to the front of the fresh buffer.
  const ScreenVertex* v = ScreenVertices();
  const uint16_t* i = Indices(ScreenBatch);
  // Quad 4096 is the last, its left edge at 4096 and its right at 4097; its indices also start the
  // index buffer again.
  EXPECT_EQ(v[i[0]].x, 4096.0f);
  EXPECT_EQ(v[i[1]].x, 4097.0f);
}

TEST_F(BatchesTest, MaterialSelection) {
  Material* doubled = GetMaterial("", 1, 0, 0, 0);
  SetScreenBatchMaterial(doubled);
  // Sends the pending states, so the device's copies can be compared below.
  GfxFlushStates();
  EXPECT_EQ(CurrentBatchMaterial, doubled);
  EXPECT_EQ(api.stageStates[0][TSS_COLOROP], TOP_MODULATE2X);
  EXPECT_EQ(api.renderStates[RS_ALPHATESTENABLE], 0u);
  // Selecting leaves this layout set even for the screen batch, whose own 0x144 is seen when it
  // draws.
  EXPECT_EQ(api.currentShader, 0x152u);  // lit type 4
  SetScreenBatchMaterial(nullptr);
  // Null selects the default material, whereas the end of the scene leaves none selected.
  EXPECT_EQ(CurrentBatchMaterial, DefaultMaterial);
  GfxEndScene();
  EXPECT_EQ(CurrentBatchMaterial, nullptr);
  EXPECT_EQ(CurrentBatch, nullptr);
}

TEST_F(BatchesTest, WithoutBuffersTheBatchesTakeNothing) {
  ReleaseBatchBuffers();
  SetScreenBatchMaterial(nullptr);
  // 0 is also the number of a first vertex, so a caller cannot tell from it that nothing was
  // stored.
  EXPECT_EQ(BatchScreenVertex(0, 0, 0, 0, 0), 0);
  EXPECT_EQ(BatchTriangle(0, 0, 0), 0);
  FlushBatches();
  EXPECT_EQ(api.Count("DrawIndexedPrimitive"), 0);
}

}  // namespace
}  // namespace qov
