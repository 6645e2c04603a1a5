/*
 * Creates, locks, binds and releases vertex and index buffers. Two registries own the buffer
 * objects, and callers hold plain pointers that die with Release or the ReleaseAll functions.
 * Dynamic buffers live in the default pool: their device buffers can be dropped and made again
 * around a device reset while the objects, and so the callers' pointers, stay valid. Calls that
 * can fail return 0 for success and -1 for failure.
 */
#include "graphics/vertex_buffers.h"

#include <algorithm>
#include <memory>

#include "graphics/gfx_device.h"

namespace qov {

namespace {

struct VertexLayout {
  uint32_t stride;
  uint32_t fvf;
};
// Indexed by vertex type, and each stride has to match the size its format describes. Types 6 and
// 11 have no layout; their stride of 0 makes CreateVertexBuffer refuse them.
constexpr VertexLayout LAYOUTS[VERTEX_TYPE_COUNT] = {
    {24, 0x012}, {28, 0x052}, {32, 0x0D2}, {32, 0x112}, {36, 0x152}, {40, 0x1D2}, {0, 0},
    {44, 0x252}, {48, 0x2D2}, {24, 0x142}, {28, 0x1C2}, {0, 0},      {28, 0x144}, {32, 0x1C4},
};

std::vector<std::unique_ptr<VertexBuffer>> VertexBufferRegistry;
std::vector<std::unique_ptr<IndexBuffer>> IndexBufferRegistry;

uint32_t IndexSize(const IndexBuffer& b) { return b.is32Bit ? 4 : 2; }

template <typename T>
void Forget(std::vector<std::unique_ptr<T>>& registry, T* object) {
  // Erasing the owning pointer destroys the object, so the caller's pointer is dead afterwards.
  registry.erase(std::remove_if(registry.begin(), registry.end(), [&](const auto& p) { return p.get() == object; }),
                 registry.end());
}

}  // namespace

uint32_t GetVertexStride(int type) { return type >= 0 && type < VERTEX_TYPE_COUNT ? LAYOUTS[type].stride : 0; }

uint32_t GetVertexFvf(int type) { return type >= 0 && type < VERTEX_TYPE_COUNT ? LAYOUTS[type].fvf : 0; }

std::vector<uint32_t> VertexShaderDeclaration(uint32_t fvf) { return FvfDeclaration(fvf); }

int CreateVertexBuffer(int type, uint32_t usage, uint32_t count, VertexBuffer** out) {
  *out = nullptr;
  uint32_t stride = GetVertexStride(type);
  if (!GfxDevice || GfxState != 2 || stride == 0 || count == 0) return -1;
  // Default-pool buffers have to be released before the device is reset, which is why the dynamic
  // ones have their own release and restore functions.
  int pool = (usage & USAGE_DYNAMIC) ? POOL_DEFAULT : POOL_MANAGED;
  GfxHandle handle = GfxDevice->CreateVertexBuffer(count * stride, usage, GetVertexFvf(type), pool);
  if (!handle) return -1;
  auto b = std::make_unique<VertexBuffer>();
  b->buffer = handle;
  b->usage = usage;
  b->count = count;
  b->type = type;
  b->stride = stride;
  b->created = 1;
  *out = b.get();
  // The registry stores pointers, so the address given to the caller stays good when the vector
  // grows.
  VertexBufferRegistry.push_back(std::move(b));
  return 0;
}

int CreateIndexBuffer(int is32Bit, uint32_t usage, uint32_t count, IndexBuffer** out) {
  *out = nullptr;
  if (!GfxDevice || GfxState != 2 || count == 0) return -1;
  int pool = (usage & USAGE_DYNAMIC) ? POOL_DEFAULT : POOL_MANAGED;
  GfxHandle handle =
      GfxDevice->CreateIndexBuffer(count * (is32Bit ? 4 : 2), usage, is32Bit ? FMT_INDEX32 : FMT_INDEX16, pool);
  if (!handle) return -1;
  auto b = std::make_unique<IndexBuffer>();
  b->buffer = handle;
  b->usage = usage;
  b->count = count;
  b->is32Bit = is32Bit;
  b->created = 1;
  *out = b.get();
  IndexBufferRegistry.push_back(std::move(b));
  return 0;
}

int VertexBuffer::Lock(uint32_t flags, uint8_t** out, uint32_t start, uint32_t lockCount) {
  // A buffer that is already locked gives back the same pointer and ignores the new range and
  // flags. Locks are not counted, so one Unlock ends them all.
  if (locked) {
    *out = locked;
    return 0;
  }
  // Start counts from base, in vertices. The first test comes before the subtraction so that it
  // cannot go below zero: with count 100, base 20 and start 30, up to 50 vertices can be locked.
  if (!buffer || !GfxDevice || start + base > count || lockCount > count - (start + base)) return -1;
  locked = GfxDevice->LockBuffer(buffer, stride * (start + base), stride * lockCount, flags);
  if (!locked) return -1;
  *out = locked;
  return 0;
}

void VertexBuffer::Unlock() {
  if (!locked) return;
  locked = nullptr;
  if (GfxDevice && buffer) GfxDevice->UnlockBuffer(buffer);
}

void VertexBuffer::Release() {
  // The lock has to end while the device buffer still exists.
  Unlock();
  if (GfxDevice && buffer) GfxDevice->Release(buffer);
  buffer = 0;
  // This destroys the object itself, so nothing may touch its members after this line.
  Forget(VertexBufferRegistry, this);
}

int IndexBuffer::Lock(uint32_t flags, uint8_t** out, uint32_t start, uint32_t lockCount) {
  if (locked) {
    *out = locked;
    return 0;
  }
  // The same range rule as for vertices, counted in indices and turned into bytes by IndexSize.
  if (!buffer || !GfxDevice || start + base > count || lockCount > count - (start + base)) return -1;
  uint32_t size = IndexSize(*this);
  locked = GfxDevice->LockBuffer(buffer, size * (start + base), size * lockCount, flags);
  if (!locked) return -1;
  *out = locked;
  return 0;
}

void IndexBuffer::Unlock() {
  if (!locked) return;
  locked = nullptr;
  if (GfxDevice && buffer) GfxDevice->UnlockBuffer(buffer);
}

void IndexBuffer::Release() {
  Unlock();
  if (GfxDevice && buffer) GfxDevice->Release(buffer);
  buffer = 0;
  Forget(IndexBufferRegistry, this);
}

void ReleaseAllVertexBuffers() {
  for (auto& b : VertexBufferRegistry) {
    // Done by hand because Release would erase from the registry while this loop walks it.
    b->Unlock();
    if (GfxDevice && b->buffer) GfxDevice->Release(b->buffer);
  }
  VertexBufferRegistry.clear();
}

void ReleaseAllIndexBuffers() {
  for (auto& b : IndexBufferRegistry) {
    b->Unlock();
    if (GfxDevice && b->buffer) GfxDevice->Release(b->buffer);
  }
  IndexBufferRegistry.clear();
}

void ReleaseDynamicVertexBuffers() {
  // Unbound first, so that the device is not left reading from a buffer about to go.
  if (GfxDevice) GfxDevice->SetStreamSource(0, 0);
  for (auto& b : VertexBufferRegistry) {
    if (!(b->usage & USAGE_DYNAMIC) || !b->buffer) continue;
    b->Unlock();
    GfxDevice->Release(b->buffer);
    // The entry keeps its type, count, stride and usage, from which RestoreDynamicVertexBuffers
    // makes the buffer again.
    b->buffer = 0;
    b->created = 0;
  }
}

void ReleaseDynamicIndexBuffers() {
  // The index binding is dropped first for the same reason as the vertex stream.
  if (GfxDevice) GfxDevice->SetIndices(0, 0);
  for (auto& b : IndexBufferRegistry) {
    if (!(b->usage & USAGE_DYNAMIC) || !b->buffer) continue;
    b->Unlock();
    GfxDevice->Release(b->buffer);
    b->buffer = 0;
    b->created = 0;
  }
}

int RestoreDynamicVertexBuffers() {
  for (auto& b : VertexBufferRegistry) {
    // Entries that still have a buffer are passed over, so a call after a failure goes on with
    // those still missing.
    if (!(b->usage & USAGE_DYNAMIC) || b->buffer) continue;
    b->buffer = GfxDevice->CreateVertexBuffer(b->count * b->stride, b->usage, GetVertexFvf(b->type), POOL_DEFAULT);
    // Stops at the first failure and leaves the later entries without a buffer.
    if (!b->buffer) return -1;
    b->created = 1;
  }
  return 0;
}

int RestoreDynamicIndexBuffers() {
  for (auto& b : IndexBufferRegistry) {
    if (!(b->usage & USAGE_DYNAMIC) || b->buffer) continue;
    // Only the storage comes back; the indices have to be written again by whoever owns the
    // contents.
    b->buffer = GfxDevice->CreateIndexBuffer(b->count * IndexSize(*b), b->usage,
                                             b->is32Bit ? FMT_INDEX32 : FMT_INDEX16, POOL_DEFAULT);
    if (!b->buffer) return -1;
    b->created = 1;
  }
  return 0;
}

int VertexBufferCount() { return static_cast<int>(VertexBufferRegistry.size()); }
int IndexBufferCount() { return static_cast<int>(IndexBufferRegistry.size()); }

void GfxSetStreamSource(VertexBuffer* b) {
  if (!GfxDevice) return;
  // Null unbinds the stream, with a stride of 0.
  GfxDevice->SetStreamSource(b ? b->buffer : 0, b ? b->stride : 0);
}

void GfxSetIndices(IndexBuffer* b, uint32_t baseVertex) {
  if (!GfxDevice) return;
  GfxDevice->SetIndices(b ? b->buffer : 0, b ? baseVertex + b->base : 0);
}

void GfxDrawIndexed(int primitiveType, uint32_t minIndex, uint32_t vertexCount, uint32_t startIndex,
                    uint32_t primitiveCount) {
  if (GfxDevice) GfxDevice->DrawIndexedPrimitive(primitiveType, minIndex, vertexCount, startIndex, primitiveCount);
}

}  // namespace qov
