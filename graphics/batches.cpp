/*
 * Gathers vertices and triangles in dynamic buffers so that many shapes can share one draw call.
 * Selecting a different material draws what was queued under the previous one, a Begin call makes
 * its batch current, vertex calls return numbers, and BatchTriangle turns those numbers into
 * indices. Buffers are locked a window at a time; when one is full, the batch draws early and goes
 * on. A flush leaves no batch current, so triangles are dropped until a batch is opened again.
 */
#include "graphics/batches.h"

#include <cstring>

#include "core/device_caps.h"
#include "graphics/gfx_device.h"
#include "graphics/material_registry.h"
#include "graphics/render_states.h"
#include "graphics/texture_registry.h"
#include "graphics/vertex_shaders.h"

namespace qov {

DynamicBatch WorldBatch(9);
DynamicBatch ScreenBatch(12);
DynamicBatch* CurrentBatch = nullptr;
Material* CurrentBatchMaterial = nullptr;

namespace {

// Clears the locked flag without unlocking, so callers run UnlockBatch first.
void ReleaseBuffers(DynamicBatch& b) {
  if (b.vertices) b.vertices->Release();
  if (b.indices) b.indices->Release();
  b.vertices = nullptr;
  b.indices = nullptr;
  b.locked = 0;
  b.vertexWrite = b.indexWrite = nullptr;
  b.vertexCount = b.triangleCount = 0;
  b.vertexShift = b.verticesUsed = 0;
}

bool HasBuffers(const DynamicBatch& b) { return b.vertices && b.indices && b.vertices->buffer && b.indices->buffer; }

uint32_t Stride(const DynamicBatch& b) { return GetVertexStride(b.vertexType); }

// Opens the first windows of an empty batch. False when the buffers are
// missing (never made, or lost with the device): the batch then takes
// nothing.
bool LockBatch(DynamicBatch& b) {
  if (b.locked) return true;
  if (!HasBuffers(b)) return false;
  uint8_t* v = nullptr;
  uint8_t* i = nullptr;
  // Discarding asks the driver for fresh memory, so writing need not wait for the device to finish
  // with the last contents.
  if (b.vertices->Lock(LOCK_DISCARD, &v, 0, BATCH_WINDOW) != 0) return false;
  if (b.indices->Lock(LOCK_DISCARD, &i, 0, BATCH_WINDOW) != 0) {
    b.vertices->Unlock();
    return false;
  }
  b.vertexWrite = v;
  b.indexWrite = i;
  b.vertexLimit = b.indexLimit = BATCH_WINDOW;
  b.vertexCount = b.triangleCount = 0;
  b.vertexShift = b.verticesUsed = 0;
  b.locked = 1;
  return true;
}

void UnlockBatch(DynamicBatch& b) {
  if (!b.locked) return;
  b.vertices->Unlock();
  b.indices->Unlock();
  b.vertexWrite = b.indexWrite = nullptr;
  b.locked = 0;
}

void DrawBatch(DynamicBatch& b) {
  // The buffers must be unlocked before the device draws from them; the counts are left for the
  // caller to reset.
  UnlockBatch(b);
  if (b.triangleCount == 0) return;
  GfxSetStreamSource(b.vertices);
  GfxSetIndices(b.indices, b.vertexBase);
  GfxSetVertexShader(GetVertexFvf(b.vertexType));
  GfxFlushStates();
  GfxDrawIndexed(PT_TRIANGLELIST, 0, b.vertexCount, b.indexBase, b.triangleCount);
}

// Draws and empties a batch; CurrentBatch stays as it is.
void DrawAndEmpty(DynamicBatch& b) {
  DrawBatch(b);
  b.vertexCount = b.triangleCount = 0;
  b.vertexShift = b.verticesUsed = 0;
}

// Moves the windows on to `vertexStart` and index 3 x triangleCount after
// an early draw (the buffers were unlocked for it).
bool RelockAt(DynamicBatch& b, uint32_t vertexFlags, uint32_t indexFlags) {
  uint32_t firstIndex = 3 * b.triangleCount;
  uint32_t vertexSpan = std::min(BATCH_WINDOW, BATCH_CAPACITY - b.vertexCount);
  uint32_t indexSpan = std::min(BATCH_WINDOW, BATCH_CAPACITY - firstIndex);
  if (b.vertices->Lock(vertexFlags, &b.vertexWrite, b.vertexCount, vertexSpan) != 0 ||
      b.indices->Lock(indexFlags, &b.indexWrite, firstIndex, indexSpan) != 0) {
    UnlockBatch(b);
    b.vertexCount = b.triangleCount = 0;
    return false;
  }
  b.vertexLimit = b.vertexCount + vertexSpan;
  b.indexLimit = firstIndex + indexSpan;
  b.locked = 1;
  return true;
}

// The vertex buffer is full: draw, then keep the vertices that no triangle
// used yet at the front of a fresh buffer.
bool VertexOverflow(DynamicBatch& b) {
  uint32_t stride = Stride(b);
  // With 16384 vertices and the highest used one at 16379, verticesUsed is 16380 and four vertices
  // are kept.
  uint32_t keep = b.vertexCount - b.verticesUsed;
  // A run of vertices that fills half the buffer without a triangle cannot
  // be kept; its triangles will be dropped.
  if (keep > BATCH_CAPACITY / 2) keep = 0;
  uint32_t first = b.vertexCount - keep;
  ++b.overflowDraws;
  DrawBatch(b);
  // The copy in memory is needed because the buffer is write-only and cannot be read back.
  memmove(b.written.data(), b.written.data() + size_t{first} * stride, size_t{keep} * stride);
  // Callers' numbers go on counting: after a shift of 16380, their vertex 16380 is number 0 in the
  // buffer and still names the same point.
  b.vertexShift += first;
  b.vertexCount = 0;
  b.triangleCount = 0;
  b.verticesUsed = 0;
  if (!RelockAt(b, LOCK_DISCARD, LOCK_DISCARD)) return false;
  memcpy(b.vertexWrite, b.written.data(), size_t{keep} * stride);
  b.vertexWrite += size_t{keep} * stride;
  b.vertexCount = keep;
  return true;
}

// If the buffers are missing this returns 0, and BatchTriangle gives up on the same LockBatch
// test, so callers need no check of their own.
int AppendVertex(DynamicBatch& b, const void* vertex) {
  if (!LockBatch(b)) return 0;
  uint32_t stride = Stride(b);
  // A full buffer is dealt with at the next vertex, not when the last one goes in, so triangles
  // can still use the vertices just added.
  if (b.vertexCount >= BATCH_CAPACITY && !VertexOverflow(b)) return 0;
  memcpy(b.vertexWrite, vertex, stride);
  if (b.written.size() < size_t{BATCH_CAPACITY} * stride) b.written.resize(size_t{BATCH_CAPACITY} * stride);
  memcpy(b.written.data() + size_t{b.vertexCount} * stride, vertex, stride);
  b.vertexWrite += stride;
  ++b.vertexCount;
  if (b.vertexCount == b.vertexLimit && b.vertexCount < BATCH_CAPACITY) {
    b.vertices->Unlock();
    uint8_t* next = nullptr;
    uint32_t span = std::min(BATCH_WINDOW, BATCH_CAPACITY - b.vertexCount);
    // The second window opens with LOCK_NOOVERWRITE, which keeps the first 8192 vertices, not yet
    // drawn, in place; LOCK_DISCARD would lose them.
    if (b.vertices->Lock(LOCK_NOOVERWRITE, &next, b.vertexBase + b.vertexCount, span) != 0) {
      UnlockBatch(b);
      b.vertexCount = b.triangleCount = 0;
      return 0;
    }
    b.vertexWrite = next;
    b.vertexLimit = b.vertexCount + span;
  }
  return static_cast<int>(b.vertexShift + b.vertexCount - 1);
}

void OpenBatch(DynamicBatch& mine, DynamicBatch& other) {
  // Draws the other batch first so that shapes reach the screen in the order they were queued.
  if (CurrentBatch == &other && other.locked) DrawAndEmpty(other);
  CurrentBatch = &mine;
  LockBatch(mine);
}

}  // namespace

void CreateBatchBuffers() {
  for (DynamicBatch* b : {&WorldBatch, &ScreenBatch}) {
    UnlockBatch(*b);
    ReleaseBuffers(*b);
    if (CreateVertexBuffer(b->vertexType, BATCH_USAGE, BATCH_CAPACITY, &b->vertices) != 0 ||
        CreateIndexBuffer(0, BATCH_USAGE, BATCH_CAPACITY, &b->indices) != 0) {
      // If either buffer fails, both go, so LockBatch refuses the batch instead of using half of
      // it.
      ReleaseBuffers(*b);
    }
  }
}

void ReleaseBatchBuffers() {
  for (DynamicBatch* b : {&WorldBatch, &ScreenBatch}) {
    UnlockBatch(*b);
    ReleaseBuffers(*b);
  }
  CurrentBatch = nullptr;
}

// The next non-null selection then counts as a change and draws queued triangles even if the same
// material comes back.
void ForgetBatchMaterial() { CurrentBatchMaterial = nullptr; }

// Reselecting the material in force keeps the queue, so neighbouring shapes share a draw; the
// device states are still set anew each time.
void SelectBatchMaterial(Material* material) {
  if (!material) material = DefaultMaterial;
  // Triangles queued under the material in force are drawn before its
  // texture and states give way: the texture goes to the device at once,
  // and the states would be flushed with the draw.
  if (material != CurrentBatchMaterial) {
    if (WorldBatch.triangleCount) DrawAndEmpty(WorldBatch);
    if (ScreenBatch.triangleCount) DrawAndEmpty(ScreenBatch);
  }
  CurrentBatchMaterial = material;
  GfxSetVertexShader(material ? GetVertexFvf(MaterialVertexType(*material)) : 0);
  GfxSetTextureStageState(0, TSS_COLOROP, material && material->doubleBrightness ? TOP_MODULATE2X : TOP_MODULATE);
  if (material && material->texture) {
    material->texture->Bind(0);
  } else {
    UnbindTextureStage(0);
    GfxSetRenderState(RS_ALPHATESTENABLE, 0);
  }
}

void SetWorldBatchMaterial(Material* material) {
  if (GfxFogInShader) GfxSetFogMode(1);
  SelectBatchMaterial(material);
  BeginWorldBatch();
}

void SetScreenBatchMaterial(Material* material) {
  if (GfxFogInShader) GfxSetFogMode(0);
  SelectBatchMaterial(material);
  BeginScreenBatch();
}

void BeginWorldBatch() { OpenBatch(WorldBatch, ScreenBatch); }
void BeginScreenBatch() { OpenBatch(ScreenBatch, WorldBatch); }

int BatchWorldVertex(float x, float y, float z, float u, float v, uint32_t colour) {
  const WorldVertex vertex{x, y, z, colour, u, v};
  return AppendVertex(WorldBatch, &vertex);
}

int BatchScreenVertex(float x, float y, float u, float v, uint32_t colour) {
  // Depth 0 and a reciprocal w of 1: the position is already in pixels, so the device does not
  // transform it.
  const ScreenVertex vertex{x, y, 0.0f, 1.0f, colour, u, v};
  return AppendVertex(ScreenBatch, &vertex);
}

int BatchScreenVertexUnit(float x, float y, float u, float v, uint32_t colour) {
  // On a 5760 x 1080 triple screen, x from -1 to 1 lands on pixels 1920 to 3840, the middle
  // screen.
  if (GfxTripleScreen) x *= 0.33333334f;
  float px = (x + 1.0f) * static_cast<float>(GfxScreenWidth / 2);
  float py = (y + 1.0f) * static_cast<float>(GfxScreenHeight / 2);
  return BatchScreenVertex(px, py, u, v, colour);
}

int BatchTriangle(int i0, int i1, int i2) {
  DynamicBatch* b = CurrentBatch;
  if (!b) return 0;
  if (!LockBatch(*b)) return 0;
  uint16_t local[3];
  const int given[3] = {i0, i1, i2};
  for (int k = 0; k < 3; ++k) {
    // Signed 64-bit arithmetic lets a number below the shift come out negative and be refused,
    // where unsigned would wrap round.
    int64_t n = int64_t{given[k]} - b->vertexShift;
    if (n < 0 || n >= b->vertexCount) return 0;  // a vertex drawn already, or never made
    local[k] = static_cast<uint16_t>(n);
    if (uint32_t(n) + 1 > b->verticesUsed) b->verticesUsed = uint32_t(n) + 1;
  }
  memcpy(b->indexWrite, local, sizeof local);
  b->indexWrite += sizeof local;
  ++b->triangleCount;
  uint32_t used = 3 * b->triangleCount;
  // At 2730 triangles 8190 indices are used and the window's last two cannot hold another
  // triangle, so it moves on. At 5461 triangles, 16383 indices, the buffer itself is full.
  if (used >= b->indexLimit - 3) {
    if (used + 3 > BATCH_CAPACITY) {
      // No room for another triangle: draw what is there and go on with
      // the same vertices.
      ++b->overflowDraws;
      DrawBatch(*b);
      b->triangleCount = 0;
      // The vertices stay where they are, as later triangles may name them and the draw just
      // issued may still read them; only the indices start afresh.
      RelockAt(*b, LOCK_NOOVERWRITE, LOCK_DISCARD);
    } else {
      b->indices->Unlock();
      uint32_t span = std::min(BATCH_WINDOW, BATCH_CAPACITY - (used + b->indexBase));
      if (b->indices->Lock(LOCK_NOOVERWRITE, &b->indexWrite, used + b->indexBase, span) != 0) {
        UnlockBatch(*b);
        b->vertexCount = b->triangleCount = 0;
        return 0;
      }
      b->indexLimit = used + span;
    }
  }
  return static_cast<int>(b->triangleCount) - 1;
}

void FlushWorldBatch() {
  DrawAndEmpty(WorldBatch);
  CurrentBatch = nullptr;
}

void FlushScreenBatch() {
  DrawAndEmpty(ScreenBatch);
  CurrentBatch = nullptr;
}

void FlushBatches() {
  if (WorldBatch.triangleCount || ScreenBatch.triangleCount) {
    DrawAndEmpty(WorldBatch);
    DrawAndEmpty(ScreenBatch);
  } else {
    UnlockBatch(WorldBatch);
    UnlockBatch(ScreenBatch);
    // Vertices without triangles are thrown away; LockBatch resets the shift and the other counts
    // at the next opening.
    WorldBatch.vertexCount = ScreenBatch.vertexCount = 0;
  }
  CurrentBatchMaterial = nullptr;
  CurrentBatch = nullptr;
}

}  // namespace qov
