// The two dynamic batches that draw everything that is not a prebuilt mesh:
// WorldBatch for vertices in world space (type 9) and ScreenBatch for
// vertices already in screen pixels (type 12). A caller selects a material
// for a batch, appends vertices and triangles, and the batch draws itself
// when the other batch opens, when it is flushed, or at the end of the scene.
#pragma once
#include <cstdint>
#include <vector>

#include "graphics/vertex_buffers.h"

namespace qov {

struct Material;

constexpr uint32_t BATCH_CAPACITY = 16384;  // vertices and indices per buffer
constexpr uint32_t BATCH_WINDOW = 8192;     // entries per lock of a buffer
constexpr uint32_t BATCH_USAGE = USAGE_DYNAMIC | USAGE_WRITEONLY | USAGE_SOFTWAREPROCESSING;

struct DynamicBatch {
  explicit DynamicBatch(int type) : vertexType(type) {}
  int vertexType = 0;
  uint8_t* vertexWrite = nullptr;  // next vertex in the locked vertex window
  uint8_t* indexWrite = nullptr;   // next index in the locked index window
  uint32_t vertexLimit = 0;        // vertex count at which the vertex window is full
  uint32_t indexLimit = 0;         // index count at which the index window is full
  uint32_t vertexCount = 0;        // since the last draw
  uint32_t triangleCount = 0;
  uint32_t vertexBase = 0;         // always 0: a batch starts at the start of its buffers
  uint32_t indexBase = 0;
  int locked = 0;
  VertexBuffer* vertices = nullptr;
  IndexBuffer* indices = nullptr;
  // A batch that would overflow its buffers draws what it holds and goes
  // on: vertices not yet used by a triangle move to the front, and callers'
  // vertex numbers are told apart from the buffer's by this shift.
  uint32_t vertexShift = 0;
  uint32_t verticesUsed = 0;     // one past the highest vertex a triangle named
  std::vector<uint8_t> written;  // copy of the vertices since the last draw
  int overflowDraws = 0;         // draws forced by a full buffer (for tests)
};

extern DynamicBatch WorldBatch;
extern DynamicBatch ScreenBatch;
extern DynamicBatch* CurrentBatch;
extern Material* CurrentBatchMaterial;

void CreateBatchBuffers();
void ReleaseBatchBuffers();

void SetWorldBatchMaterial(Material* material);
void SetScreenBatchMaterial(Material* material);
// Steps 2 to 5 of selecting a material (no batch opened): the vertex
// shader, stage 0's colour operation, the texture and its alpha test.
void SelectBatchMaterial(Material* material);
void ForgetBatchMaterial();

void BeginWorldBatch();
void BeginScreenBatch();
// Vertex numbers for BatchTriangle.
int BatchWorldVertex(float x, float y, float z, float u, float v, uint32_t colour);
int BatchScreenVertex(float x, float y, float u, float v, uint32_t colour);  // pixels
int BatchScreenVertexUnit(float x, float y, float u, float v, uint32_t colour);  // screen units -1..1
// The triangle's number in the batch; 0 when no batch is current. A
// triangle naming a vertex the batch no longer holds is dropped.
int BatchTriangle(int i0, int i1, int i2);
void FlushWorldBatch();
void FlushScreenBatch();
void FlushBatches();

}  // namespace qov
