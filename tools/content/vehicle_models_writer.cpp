/*
 * Flattens a tree of ModelNode values into the current position of a DataFile, depth first: a
 * node's header and arrays go out completely before its sub-nodes, which follow by recursion.
 * WriteObjectModel wraps one such tree in a file of its own, while code that embeds a model calls
 * WriteModelNode directly. No tags or offsets stand between the fields, so the order of the writes
 * is the format and moving one shifts all that follows.
 */
#include "tools/content/vehicle_models_writer.h"

#include "core/data_file.h"

namespace qov::content {

void WriteModelNode(DataFile& file, const ModelNode& node, int version, bool isRoot) {
  file.WriteString(node.name, 16);
  file.WriteShort(node.flags);
  file.WriteShort(node.type);
  file.WriteShort(node.lodCount);
  file.WriteShort(node.groupCount);
  for (int i = 0; i < node.lodCount && i < MODEL_MAX_LODS; ++i) file.WriteInt(node.lodDistance[i]);
  // These three counts stand in the header, well ahead of their data; the last one tells how many
  // whole records follow at the very end of this node.
  file.WriteShort(static_cast<int>(node.points.size()));
  file.WriteShort(static_cast<int>(node.triangles.size()));
  file.WriteShort(static_cast<int>(node.subNodes.size()));
  file.WriteShort(node.hidden);
  for (uint16_t a : node.angles) file.WriteShort(a);
  file.WriteInt(node.position.x);
  file.WriteInt(node.position.y);
  file.WriteInt(node.position.z);

  // Rows and columns are the only sizes written for the colour table, so the number of entries has
  // to agree with them.
  file.WriteShort(node.colours.rows);
  file.WriteShort(node.colours.columns);
  for (const ModelColourEntry& e : node.colours.entries) {
    file.WriteByte(e.colour.red);
    file.WriteByte(e.colour.green);
    file.WriteByte(e.colour.blue);
    file.WriteByte(e.colour.flags);
    file.WriteBytes(e.name, sizeof e.name);
    file.WriteShort(e.mapping);
  }
  for (const ModelPoint& p : node.points) {
    file.WriteByte(p.flags);
    file.WriteByte(p.segment);
    file.WriteByte(p.kept[0]);
    file.WriteByte(p.kept[1]);
    file.WriteInt(p.position.x);
    file.WriteInt(p.position.y);
    file.WriteInt(p.position.z);
  }
  for (const ModelTriangle& t : node.triangles) {
    file.WriteByte(t.flags);
    file.WriteByte(t.part);
    file.WriteByte(t.colour);
    file.WriteByte(t.weight);
    file.WriteByte(static_cast<uint8_t>(t.lod));
    file.WriteByte(t.group);
    for (uint16_t ref : t.points) file.WriteShort(ref);
  }
  // Exactly groupCount values go out: with groupCount 3 and a single stored value v the file gets
  // v, 0, 0, and stored values past groupCount are dropped.
  for (int i = 0; i < node.groupCount; ++i) {
    file.WriteInt(i < static_cast<int>(node.groupValues.size()) ? node.groupValues[static_cast<size_t>(i)] : 0);
  }
  file.WriteInt(static_cast<int32_t>(node.textures.size()));
  for (const ModelTexture& t : node.textures) {
    file.WriteByte(t.flags);
    for (uint8_t k : t.kept) file.WriteByte(k);
    file.WriteString(t.name, 16);
  }
  file.WriteInt(static_cast<int32_t>(node.materials.size()));
  for (const ModelMaterial& m : node.materials) {
    file.WriteString(m.name, 16);
    file.WriteByte(m.flags);
    file.WriteByte(m.orientation);
    file.WriteByte(m.texture);
    file.WriteByte(m.special);
    file.WriteByte(m.width);
    file.WriteByte(m.height);
    file.WriteByte(m.left);
    file.WriteByte(m.top);
  }
  file.WriteInt(static_cast<int32_t>(node.mappings.size()));
  for (const TextureMapping& m : node.mappings) {
    file.WriteString(m.name, 16);
    file.WriteByte(m.type);
    file.WriteByte(m.kept);
    file.WriteByte(0);
    file.WriteByte(static_cast<uint8_t>(m.rotation));
    file.WriteInt(m.u0);
    file.WriteInt(m.u1);
    file.WriteInt(m.v0);
    file.WriteInt(m.v1);
    file.WriteInt(m.material[0]);
    file.WriteInt(m.material[1]);
  }
  // The isRoot test keeps the names to one set per tree; the recursion below passes false.
  if (isRoot && version >= 249) {
    for (const auto& partName : node.partNames) file.WriteString(partName, 8);
  }
  for (const ModelNode& sub : node.subNodes) WriteModelNode(file, sub, version, false);
}

bool WriteObjectModel(const std::string& path, const ModelNode& root, int version) {
  DataFile file;
  if (!file.Create(nullptr, path.c_str(), "KWEOBJ", 0, version)) return false;
  WriteModelNode(file, root, version, true);
  return file.Close();
}

}  // namespace qov::content
