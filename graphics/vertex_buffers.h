// The fourteen vertex layouts and the vertex and index buffer objects. Both
// kinds of buffer are kept in registries so that the dynamic ones (default
// pool) can be dropped before a device Reset and made again after it.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/gfx_api.h"

namespace qov {

constexpr int VERTEX_TYPE_COUNT = 14;

// Stride in bytes and flexible vertex format of a vertex type; 0 for a
// number without a layout (6, 11, and anything above 13).
uint32_t GetVertexStride(int type);
uint32_t GetVertexFvf(int type);
// The vertex shader declaration of a layout: stream 0, position in v0,
// normal in v3, diffuse in v5, specular in v6, texture pairs from v8.
std::vector<uint32_t> VertexShaderDeclaration(uint32_t fvf);

// The two vertex layouts of the dynamic batches, field by field in memory
// order.
struct WorldVertex {  // type 9
  float x, y, z;      // m
  uint32_t colour;    // 0xAARRGGBB
  float u, v;
};
struct ScreenVertex {  // type 12
  float x, y, z;       // pixels, depth 0..1
  float rhw;           // reciprocal of w
  uint32_t colour;
  float u, v;
};

struct VertexBuffer {
  uint8_t* locked = nullptr;  // the held pointer while locked
  GfxHandle buffer = 0;
  uint32_t usage = 0;
  uint32_t count = 0;     // vertices
  uint32_t base = 0;      // first vertex used
  int type = 0;
  uint32_t stride = 0;    // bytes
  int created = 0;

  // 0, or -1 when the device cannot lock it.
  int Lock(uint32_t flags, uint8_t** out, uint32_t start, uint32_t lockCount);
  void Unlock();
  // Unlocks, releases the device buffer and leaves the registry (the
  // object is then freed).
  void Release();
};

struct IndexBuffer {
  uint8_t* locked = nullptr;
  GfxHandle buffer = 0;
  uint32_t usage = 0;
  uint32_t count = 0;
  uint32_t base = 0;
  int is32Bit = 0;
  int created = 0;

  int Lock(uint32_t flags, uint8_t** out, uint32_t start, uint32_t lockCount);
  void Unlock();
  void Release();
};

// 0 with the new buffer, or -1 with nothing made.
int CreateVertexBuffer(int type, uint32_t usage, uint32_t count, VertexBuffer** out);
int CreateIndexBuffer(int is32Bit, uint32_t usage, uint32_t count, IndexBuffer** out);
void ReleaseAllVertexBuffers();
void ReleaseAllIndexBuffers();
void ReleaseDynamicVertexBuffers();
void ReleaseDynamicIndexBuffers();
int RestoreDynamicVertexBuffers();
int RestoreDynamicIndexBuffers();
int VertexBufferCount();
int IndexBufferCount();

void GfxSetStreamSource(VertexBuffer* buffer);
void GfxSetIndices(IndexBuffer* buffer, uint32_t baseVertex);
void GfxDrawIndexed(int primitiveType, uint32_t minIndex, uint32_t vertexCount, uint32_t startIndex,
                    uint32_t primitiveCount);

}  // namespace qov
