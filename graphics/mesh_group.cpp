// Mesh groups: the registry and the building of a group's buffers.
#include "graphics/mesh_group.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "graphics/material_registry.h"
#include "graphics/vertex_buffers.h"

namespace qov {

namespace {

// Names that differ only in case are the same key, so "Road" and "ROAD" give one group.
struct NameLess {
  bool operator()(const std::string& a, const std::string& b) const { return strcasecmp(a.c_str(), b.c_str()) < 0; }
};

// Owns the groups. The pointers handed out stay valid as others are added, until their own group
// is deleted.
std::map<std::string, std::unique_ptr<MeshGroup>, NameLess> MeshGroupRegistry;

// A null name counts as an empty one. Long names are cut, so two that differ only after the limit
// share a group.
std::string KeyOf(const char* name) { return std::string(name ? name : "").substr(0, MESH_GROUP_NAME_LENGTH); }

bool BitSet(const std::vector<uint32_t>& bits, int n) {
  // Bit 37 is bit 5 of word 1. A negative number becomes a huge word index and reads as not set.
  size_t word = static_cast<size_t>(n) >> 5;
  return word < bits.size() && (bits[word] >> (n & 31)) & 1u;
}

void SetBit(std::vector<uint32_t>& bits, int n) {
  size_t word = static_cast<size_t>(n) >> 5;
  if (word < bits.size()) bits[word] |= 1u << (n & 31);
}

void ReleaseBuffers(MeshSubGroup& s) {
  if (s.vertices) s.vertices->Release();
  if (s.indices) s.indices->Release();
  s.vertices = nullptr;
  s.indices = nullptr;
}

// The fields of a build vertex that a vertex type keeps, in its order.
size_t WriteVertex(const MeshBuildVertex& v, uint32_t fvf, uint8_t* out) {
  size_t at = 0;
  auto put = [&](const void* data, size_t bytes) {
    memcpy(out + at, data, bytes);
    at += bytes;
  };
  put(v.position, sizeof v.position);
  if (fvf & FVF_NORMAL) put(v.normal, sizeof v.normal);
  if (fvf & FVF_DIFFUSE) put(&v.diffuse, sizeof v.diffuse);
  if (fvf & FVF_SPECULAR) put(&v.specular, sizeof v.specular);
  if ((fvf & FVF_TEXCOUNT_MASK) != 0) {
    put(&v.u, sizeof v.u);
    put(&v.v, sizeof v.v);
  }
  return at;
}

// The sub-group's buffers from its build lists: false when the device
// could not make or fill them (the sub-group then draws nothing).
bool CreateBuffers(MeshSubGroup& s) {
  ReleaseBuffers(s);
  // Having nothing to draw is no failure; the sub-group just stays without buffers.
  if (s.buildVertices.empty() || s.buildIndices.empty()) return true;
  const uint32_t stride = GetVertexStride(s.vertexType);
  const uint32_t fvf = GetVertexFvf(s.vertexType);
  if (stride == 0) return false;
  const uint32_t vertexCount = static_cast<uint32_t>(s.buildVertices.size());
  const uint32_t indexCount = static_cast<uint32_t>(s.buildIndices.size());
  if (CreateVertexBuffer(s.vertexType, USAGE_WRITEONLY, vertexCount, &s.vertices) != 0 ||
      CreateIndexBuffer(0, USAGE_WRITEONLY, indexCount, &s.indices) != 0) {
    ReleaseBuffers(s);
    return false;
  }
  uint8_t* out = nullptr;
  if (s.vertices->Lock(0, &out, 0, vertexCount) != 0) {
    ReleaseBuffers(s);
    return false;
  }
  for (const MeshBuildVertex& v : s.buildVertices) out += WriteVertex(v, fvf, out);
  s.vertices->Unlock();
  if (s.indices->Lock(0, &out, 0, indexCount) != 0) {
    ReleaseBuffers(s);
    return false;
  }
  memcpy(out, s.buildIndices.data(), s.buildIndices.size() * sizeof(uint16_t));
  s.indices->Unlock();
  // Set only when both buffers are filled, since every failure above returns earlier.
  s.vertexCount = vertexCount;
  return true;
}

}  // namespace

// Indices count from the start of the current part. A triangle with any bad index is dropped
// whole, including the -1 that AddVertex returns on failure, so callers can pass its results
// straight on.
void MeshSubGroup::AddTriangle(int i0, int i1, int i2) {
  const int n = static_cast<int>(partVertices.size());
  for (int i : {i0, i1, i2}) {
    if (i < 0 || i >= n) return;
  }
  partIndices.insert(partIndices.end(), {static_cast<uint16_t>(i0), static_cast<uint16_t>(i1), static_cast<uint16_t>(i2)});
}

// The bits are filled in by End; a part beyond them reads as not empty.
bool MeshSubGroup::IsEmpty(int part) const { return BitSet(emptyParts, part); }

MeshGroup::MeshGroup() { matrix.Identity(); }

// Starts a new build: then come SetSubGroup for each sub-group, AddPart, AddVertex, AddTriangle
// and EndPart for each part, and finally End. Old buffers are released first because assign
// overwrites the pointers to them.
void MeshGroup::Begin(int subGroupCount) {
  for (MeshSubGroup& s : subGroups) ReleaseBuffers(s);
  subGroups.assign(static_cast<size_t>(std::max(subGroupCount, 0)), MeshSubGroup());
  materialMap.clear();
  partCount = 0;
  built = 0;
  verticesAdded = 0;
  for (int i = 0; i < 3; ++i) boundsMin[i] = boundsMax[i] = 0.0f;
  unshadowedParts.clear();
  shadowedParts.clear();
  partProjectorMask.clear();
}

void MeshGroup::SetSubGroup(int index, Material* material, int vertexType) {
  if (index < 0 || index >= static_cast<int>(subGroups.size())) return;
  MeshSubGroup& s = subGroups[static_cast<size_t>(index)];
  s.material = material;
  if (vertexType == VERTEX_TYPE_OF_MATERIAL) vertexType = material ? MaterialVertexType(*material) : 0;
  s.vertexType = vertexType;
  // emplace keeps an existing entry, so when two sub-groups use one material, SubGroupOf finds the
  // first. End clears the map, after which every lookup gives -1.
  materialMap.emplace(material, index);
}

int MeshGroup::SubGroupOf(const Material* material) const {
  auto it = materialMap.find(material);
  return it == materialMap.end() ? -1 : it->second;
}

// Returns the number the part will have, but counts it only in EndPart. Calling it again before
// that discards what was gathered.
int MeshGroup::AddPart() {
  for (MeshSubGroup& s : subGroups) {
    s.partVertices.clear();
    s.partIndices.clear();
  }
  return partCount;
}

int MeshGroup::AddVertex(int subGroup, const float position[3], const float normal[3], float u, float v,
                         uint32_t diffuse, uint32_t specular) {
  if (subGroup < 0 || subGroup >= static_cast<int>(subGroups.size())) return -1;
  MeshSubGroup& s = subGroups[static_cast<size_t>(subGroup)];
  // Indices are 16-bit: neither a part nor the sub-group may pass 65536.
  if (s.partVertices.size() + s.buildVertices.size() >= static_cast<size_t>(SUB_GROUP_MAX_VERTICES)) return -1;
  // The first vertex sets the bounds outright; otherwise the zeros from Begin would always pull
  // the origin into the box.
  const bool first = verticesAdded++ == 0;
  for (int i = 0; i < 3; ++i) {
    boundsMin[i] = first ? position[i] : std::min(boundsMin[i], position[i]);
    boundsMax[i] = first ? position[i] : std::max(boundsMax[i], position[i]);
  }
  MeshBuildVertex b;
  memcpy(b.position, position, sizeof b.position);
  memcpy(b.normal, normal, sizeof b.normal);
  b.u = u;
  b.v = v;
  b.diffuse = diffuse;
  b.specular = specular;
  s.partVertices.push_back(b);
  // The index is local to the part; EndPart shifts it to its place in the sub-group.
  return static_cast<int>(s.partVertices.size()) - 1;
}

void MeshGroup::EndPart() {
  for (MeshSubGroup& s : subGroups) {
    MeshPartRange range;
    // Vertices without triangles are not kept, though they have already widened the bounds.
    if (!s.partVertices.empty() && !s.partIndices.empty()) {
      const uint32_t before = static_cast<uint32_t>(s.buildVertices.size());
      range.firstIndex = static_cast<uint32_t>(s.buildIndices.size());
      range.firstVertex = before;
      s.buildVertices.insert(s.buildVertices.end(), s.partVertices.begin(), s.partVertices.end());
      // With 100 vertices already in the sub-group, the part's index 2 becomes 102. The limit in
      // AddVertex keeps the sum within 16 bits.
      for (uint16_t i : s.partIndices) s.buildIndices.push_back(static_cast<uint16_t>(i + before));
      range.endIndex = static_cast<uint32_t>(s.buildIndices.size());
      range.endVertex = static_cast<uint32_t>(s.buildVertices.size());
    }
    // Added even when the part has nothing here, so that a part's number is also its index in
    // every sub-group's list.
    s.partRanges.push_back(range);
    s.partVertices.clear();
    s.partIndices.clear();
  }
  ++partCount;
}

int MeshGroup::End() {
  // Rounds up to whole 32-bit words and adds one: 32 parts give 2 words, 33 give 3.
  bitsetWords = (partCount + 63) / 32;
  for (MeshSubGroup& s : subGroups) {
    // Must run before the build lists are emptied below. A second End without a new Begin would
    // find them empty and drop the buffers.
    CreateBuffers(s);
    s.emptyParts.assign(static_cast<size_t>(bitsetWords), 0u);
    for (int p = 0; p < partCount; ++p) {
      const MeshPartRange& r = s.partRanges[static_cast<size_t>(p)];
      // If the buffers could not be made, every part is marked empty, so the sub-group is skipped
      // without a separate error state.
      if (r.endIndex == r.firstIndex || !s.vertices) SetBit(s.emptyParts, p);
    }
    s.remainingMask.assign(static_cast<size_t>(partCount) * 2, 0u);
    s.buildVertices = {};
    s.buildIndices = {};
    s.partVertices = {};
    s.partIndices = {};
  }
  unshadowedParts.assign(static_cast<size_t>(bitsetWords), 0u);
  shadowedParts.assign(static_cast<size_t>(bitsetWords), 0u);
  partProjectorMask.assign(static_cast<size_t>(partCount), 0u);
  materialMap.clear();
  built = 1;
  // First starts at the top and last at the bottom, so the first part marked sets both ends
  // through min and max.
  firstUnshadowed = firstShadowed = partCount;
  lastUnshadowed = lastShadowed = 0;
  return partCount;
}

// Records which projectors touch a part and files it as shadowed or not. Marking parts 3 and 7
// gives the span 3 to 7, so the bits still decide for the parts in between. Does nothing until End
// has run.
void MeshGroup::MarkPart(int part, uint32_t projectorMask) {
  if (!built || part < 0 || part >= partCount) return;
  partProjectorMask[static_cast<size_t>(part)] = projectorMask;
  if (projectorMask != 0) {
    SetBit(shadowedParts, part);
    firstShadowed = std::min(firstShadowed, part);
    lastShadowed = std::max(lastShadowed, part);
  } else {
    SetBit(unshadowedParts, part);
    firstUnshadowed = std::min(firstUnshadowed, part);
    lastUnshadowed = std::max(lastUnshadowed, part);
  }
}

// Creates the group if the name is new, whereas FindMeshGroup returns null.
MeshGroup* GetMeshGroup(const char* name) {
  std::string key = KeyOf(name);
  auto it = MeshGroupRegistry.find(key);
  if (it != MeshGroupRegistry.end()) return it->second.get();
  auto group = std::make_unique<MeshGroup>();
  // DeleteMeshGroup looks the group up by this name, so it has to hold the same text as the key.
  snprintf(group->name, sizeof group->name, "%s", key.c_str());
  MeshGroup* raw = group.get();
  MeshGroupRegistry.emplace(key, std::move(group));
  return raw;
}

MeshGroup* FindMeshGroup(const char* name) {
  auto it = MeshGroupRegistry.find(KeyOf(name));
  return it == MeshGroupRegistry.end() ? nullptr : it->second.get();
}

void DeleteMeshGroup(MeshGroup* group) {
  if (!group) return;
  for (MeshSubGroup& s : group->subGroups) ReleaseBuffers(s);
  auto it = MeshGroupRegistry.find(group->name);
  // Erasing destroys the group, so the caller's pointer is dead afterwards. A group that is not
  // the registered one loses its buffers but is not destroyed.
  if (it != MeshGroupRegistry.end() && it->second.get() == group) MeshGroupRegistry.erase(it);
}

int MeshGroupGeneration = 0;

void DeleteAllMeshGroups() {
  // The number changes whenever all groups go at once, so a pointer stored with an older number
  // can be recognised as stale. Deleting a single group does not change it.
  ++MeshGroupGeneration;
  for (auto& [name, group] : MeshGroupRegistry) {
    for (MeshSubGroup& s : group->subGroups) ReleaseBuffers(s);
  }
  MeshGroupRegistry.clear();
}

int MeshGroupCount() { return static_cast<int>(MeshGroupRegistry.size()); }

}  // namespace qov
