/*
 * Reads a tree of model nodes from a binary file and checks it before the mesh builders use it.
 * LoadObjectModel opens the file and calls Read, which runs the recursive ReadNode from the root
 * and empties the node if any part fails. ReadNode takes the tables in the fixed order of the
 * file, tests each count against the bytes left before making room, and has IndicesValid check the
 * links between tables before it goes on to the sub-nodes. Skin texture names depend on
 * ModelCarCode at the time of loading.
 */
#include "graphics/model_node.h"

#include <cstdio>
#include <cstring>

#include "core/data_file.h"
#include "core/debug_log.h"

namespace qov {

// Goes in front of skin texture names while a node is read, so it has to be set before loading; a
// later change does not rename textures already read.
char ModelCarCode[4] = {};

namespace {

// Sizes of the file records, for bounding counts by the bytes left.
constexpr size_t COLOUR_ENTRY_BYTES = 16;
constexpr size_t POINT_BYTES = 16;
// Six single bytes and three 16-bit point references.
constexpr size_t TRIANGLE_BYTES = 12;
constexpr size_t TEXTURE_BYTES = 20;
constexpr size_t MATERIAL_BYTES = 24;
// A 16-byte name, four single bytes, four 32-bit texture coordinates and two 32-bit material
// numbers: 16 + 4 + 16 + 8.
constexpr size_t MAPPING_BYTES = 44;
// The smallest node record: name, nine u16 fields, three ints, the colour
// table's two u16 and the three int32 counts.
constexpr size_t MIN_NODE_BYTES = 16 + 18 + 12 + 4 + 12;

uint16_t ReadU16(DataFile& file) { return static_cast<uint16_t>(file.ReadShort()); }

// A count from the file is usable when that many records can still follow.
bool CountFits(DataFile& file, int64_t count, size_t recordBytes) {
  // A negative count is refused before the cast, which would turn it into a huge number. Three
  // points need 48 bytes, so with 47 left the answer is false.
  return count >= 0 && static_cast<uint64_t>(count) * recordBytes <= file.Remaining();
}

// The buffer needs n + 1 bytes, because the file's name may fill all n and the end mark goes after
// it.
void ReadName(DataFile& file, char* out, int n) {
  file.ReadBlock(out, n);
  out[n] = 0;
}

// Puts the low byte first whatever the machine's own byte order, and needs no alignment. The bytes
// are widened to unsigned before shifting so that a high top byte cannot overflow a signed int;
// four bytes of 0xFF give -1.
int32_t LoadInt(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}
uint16_t LoadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

}  // namespace

bool ModelColourTable::Read(DataFile& file) {
  Free();
  uint16_t r = ReadU16(file);
  uint16_t c = ReadU16(file);
  // The product is made in 64 bits, since 65535 by 65535 does not fit an int. The sizes are stored
  // after this test, so a refused table stays at 0 rows and 0 columns.
  if (!CountFits(file, int64_t{r} * c, COLOUR_ENTRY_BYTES)) {
    file.SetOverrun();
    return false;
  }
  rows = r;
  columns = c;
  // The entries are one block in the file; each is taken apart field by
  // field so that the record layout in memory never matters.
  std::vector<uint8_t> block(static_cast<size_t>(r) * c * COLOUR_ENTRY_BYTES);
  if (!block.empty()) file.ReadBlock(block.data(), static_cast<int>(block.size()));
  entries.resize(static_cast<size_t>(r) * c);
  for (size_t i = 0; i < entries.size(); ++i) {
    const uint8_t* p = block.data() + i * COLOUR_ENTRY_BYTES;
    ModelColourEntry& e = entries[i];
    e.colour = {p[0], p[1], p[2], p[3]};
    memcpy(e.name, p + 4, sizeof e.name);
    e.mapping = LoadU16(p + 14);
  }
  return !file.Overrun();
}

void ModelColourTable::Free() {
  entries.clear();
  entries.shrink_to_fit();
  rows = columns = 0;
}

// Puts every field back to its default, while Free below empties the tables but keeps the name,
// flags, level data and position.
void ModelNode::Clear() { *this = ModelNode(); }

void ModelNode::Free() {
  colours.Free();
  points = {};
  triangles = {};
  groupValues = {};
  subNodes = {};
  textures = {};
  materials = {};
  mappings = {};
}

// The angles are passed in the order 2, 0, 1 and not by index; changing it would turn every node
// differently.
void ModelNode::Rotation(FixedMatrix& out) const { out.SetRotationZYX(angles[2], angles[0], angles[1]); }

void ModelNode::Transform(FixedTransform& out) const {
  Rotation(out.matrix);
  out.position = position;
}

// On failure the overrun mark is set as well, so a caller that goes on reading from the same file
// can see that it is no longer usable.
bool ModelNode::Read(DataFile& file, int version, bool placed, bool isRoot) {
  if (ReadNode(file, version, placed, isRoot, 0)) return true;
  Free();
  file.SetOverrun();
  return false;
}

bool ModelNode::ReadNode(DataFile& file, int version, bool placed, bool isRoot, int depth) {
  Clear();
  // Nesting comes from the file, so this limit keeps a deep or damaged tree from using up the
  // stack.
  if (depth >= MODEL_MAX_DEPTH) return false;
  ReadName(file, name, 16);
  flags = ReadU16(file);
  type = ReadU16(file);
  lodCount = ReadU16(file);
  groupCount = ReadU16(file);
  // The builders index the distances by level: more than four cannot be held.
  if (lodCount > MODEL_MAX_LODS) return false;
  for (int i = 0; i < lodCount; ++i) lodDistance[i] = file.ReadInt();
  uint16_t pointCount = ReadU16(file);
  uint16_t triangleCount = ReadU16(file);
  uint16_t subNodeCount = ReadU16(file);
  hidden = static_cast<uint8_t>(ReadU16(file));
  for (uint16_t& a : angles) a = ReadU16(file);
  // The stored values are read first and then dropped, which keeps the file position right. The
  // position read next is kept, and sub-nodes are read with placed false, so they keep their own
  // angles and hidden state.
  if (placed) {
    hidden = 0;
    angles[0] = angles[1] = angles[2] = 0;
  }
  FixedVector::Read(position, file);
  if (!colours.Read(file)) return false;

  if (!CountFits(file, pointCount, POINT_BYTES)) return false;
  points.resize(pointCount);
  for (ModelPoint& p : points) {
    p.flags = static_cast<uint8_t>(file.ReadByte());
    p.segment = static_cast<uint8_t>(file.ReadByte());
    p.kept[0] = static_cast<uint8_t>(file.ReadByte());
    p.kept[1] = static_cast<uint8_t>(file.ReadByte());
    FixedVector::Read(p.position, file);
  }

  if (!CountFits(file, triangleCount, TRIANGLE_BYTES)) return false;
  {
    std::vector<uint8_t> block(static_cast<size_t>(triangleCount) * TRIANGLE_BYTES);
    if (!block.empty()) file.ReadBlock(block.data(), static_cast<int>(block.size()));
    triangles.resize(triangleCount);
    for (size_t i = 0; i < triangles.size(); ++i) {
      const uint8_t* p = block.data() + i * TRIANGLE_BYTES;
      ModelTriangle& t = triangles[i];
      t.flags = p[0];
      t.part = p[1];
      t.colour = p[2];
      t.weight = p[3];
      t.lod = static_cast<int8_t>(p[4]);
      t.group = p[5];
      for (int k = 0; k < 3; ++k) t.points[k] = LoadU16(p + 6 + 2 * k);
    }
  }

  // groupCount came with the header, far ahead of the values it counts.
  if (!CountFits(file, groupCount, 4)) return false;
  {
    std::vector<uint8_t> block(static_cast<size_t>(groupCount) * 4);
    if (!block.empty()) file.ReadBlock(block.data(), static_cast<int>(block.size()));
    groupValues.resize(groupCount);
    for (size_t i = 0; i < groupValues.size(); ++i) groupValues[i] = LoadInt(block.data() + i * 4);
  }

  int32_t textureCount = file.ReadInt();
  // This count is a signed 32-bit number, unlike the 16-bit ones above, so the test also has to
  // catch negative values before the cast to size_t.
  if (!CountFits(file, textureCount, TEXTURE_BYTES)) return false;
  textures.resize(static_cast<size_t>(textureCount));
  for (ModelTexture& t : textures) {
    t.flags = static_cast<uint8_t>(file.ReadByte());
    for (uint8_t& k : t.kept) k = static_cast<uint8_t>(file.ReadByte());
    char stored[17];
    ReadName(file, stored, 16);
    if (t.flags & TEXTURE_SKIN) {
      // At most three characters of the code are used: with code "abc", a stored "body" becomes
      // "abc_body".
      snprintf(t.name, sizeof t.name, "%.3s_%s", ModelCarCode, stored);
    } else {
      memcpy(t.name, stored, sizeof stored);
    }
  }

  int32_t materialCount = file.ReadInt();
  if (!CountFits(file, materialCount, MATERIAL_BYTES)) return false;
  materials.resize(static_cast<size_t>(materialCount));
  for (ModelMaterial& m : materials) {
    ReadName(file, m.name, 16);
    m.flags = static_cast<uint8_t>(file.ReadByte());
    m.orientation = static_cast<uint8_t>(file.ReadByte());
    m.texture = static_cast<uint8_t>(file.ReadByte());
    m.special = static_cast<uint8_t>(file.ReadByte());
    m.width = static_cast<uint8_t>(file.ReadByte());
    m.height = static_cast<uint8_t>(file.ReadByte());
    m.left = static_cast<uint8_t>(file.ReadByte());
    m.top = static_cast<uint8_t>(file.ReadByte());
  }

  int32_t mappingCount = file.ReadInt();
  if (!CountFits(file, mappingCount, MAPPING_BYTES)) return false;
  {
    std::vector<uint8_t> block(static_cast<size_t>(mappingCount) * MAPPING_BYTES);
    if (!block.empty()) file.ReadBlock(block.data(), static_cast<int>(block.size()));
    mappings.resize(static_cast<size_t>(mappingCount));
    for (size_t i = 0; i < mappings.size(); ++i) {
      const uint8_t* p = block.data() + i * MAPPING_BYTES;
      TextureMapping& m = mappings[i];
      memcpy(m.name, p, 16);
      m.name[16] = 0;
      m.type = p[16];
      m.kept = p[17];
      // Written as 0; the builders use it while they build.
      m.work = 0;
      // Byte 18 is the stored work value, passed over here in favour of the 0 above.
      m.rotation = static_cast<int8_t>(p[19]);
      m.u0 = LoadInt(p + 20);
      m.u1 = LoadInt(p + 24);
      m.v0 = LoadInt(p + 28);
      m.v1 = LoadInt(p + 32);
      m.material[0] = LoadInt(p + 36);
      m.material[1] = LoadInt(p + 40);
    }
  }

  if (isRoot) {
    // Files before version 249 hold no part names, so reading them there would eat into the
    // sub-node records.
    if (version >= 249) {
      for (auto& partName : partNames) ReadName(file, partName, 8);
    } else {
      strcpy(partNames[0], "main");
    }
  }
  // The tables must be complete before their indices are checked, and a bad node stops here before
  // any of its sub-nodes are read.
  if (file.Overrun() || !IndicesValid()) return false;

  // Bounding the count by the smallest record stops a damaged number from creating thousands of
  // empty nodes.
  if (!CountFits(file, subNodeCount, MIN_NODE_BYTES)) return false;
  subNodes.resize(subNodeCount);
  for (ModelNode& sub : subNodes) {
    if (!sub.ReadNode(file, version, false, false, depth + 1)) return false;
  }
  return !file.Overrun();
}

// Every index the builders and the mirror operations follow must point into
// its table: they write through them.
bool ModelNode::IndicesValid() const {
  const size_t pointCount = points.size();
  for (const ModelTriangle& t : triangles) {
    for (uint16_t ref : t.points) {
      // The bits outside the mask are not part of the index, so they are taken off before
      // comparing.
      if ((ref & POINT_INDEX_MASK) >= pointCount) return false;
    }
    // This has to come before the next test, which reads row 0 of the colour table. A node without
    // triangles may have no colours at all.
    if (colours.rows == 0 || t.colour >= colours.columns) return false;
    // The mapping of a triangle's colour comes from row 0.
    if ((colours.Entry(0, t.colour)->mapping & 0xFF) >= mappings.size()) return false;
  }
  for (const TextureMapping& m : mappings) {
    for (int32_t material : m.material) {
      if (material < 0 || static_cast<size_t>(material) >= materials.size()) return false;
    }
  }
  for (const ModelMaterial& m : materials) {
    if (m.texture >= textures.size() || m.orientation > 7) return false;
  }
  return true;
}

// Answers 1 when the model is loaded, and 0 with the node cleared when the file cannot be opened
// or fails its checks.
int LoadObjectModel(ModelNode& node, const char* path, int placed, Screen* screen) {
  node.Clear();
  DataFile file;
  int version = 0;
  if (!file.Open(screen, path, "KWEOBJ", nullptr, &version, MODEL_MAX_VERSION)) return 0;
  bool ok = node.Read(file, version, placed != 0, true);
  file.Close();
  if (!ok) {
    WriteDebugLogf("%s %s", "Corrupted file :", path);
    node.Clear();
    return 0;
  }
  // Changes the root's flag; symmetric sub-nodes keep theirs and still get their mirrored copies.
  if (placed) node.flags &= static_cast<uint16_t>(~NODE_SYMMETRIC);
  return 1;
}

void LightSchemeRecord::Free() {
  values = {};
  pairs = {};
  n = m = 0;
}

}  // namespace qov
