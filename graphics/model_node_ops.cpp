// The operations that change a model node before meshes are built from it:
// colour keys, the mirror image, and the side flip of marked triangles.
#include <strings.h>

#include <utility>

#include "graphics/model_node.h"

namespace qov {

namespace {

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Widened to 64 bits first, because negating the most negative int32 would overflow.
int32_t Negated(int32_t v) { return Low32(-int64_t{v}); }
// The cast wraps at a full turn: 0 stays 0 and 0x4000 becomes 0xC000.
uint16_t NegatedAngle(uint16_t a) { return static_cast<uint16_t>(0x10000 - a); }

// Textures whose picture must read the same way on both sides of a car.
bool IsFixedPicture(const char* name) {
  static const char* const names[] = {"s_plate", "s_plate_atest", "s_mirr", "s_clock", "s_clock_white",
                                      "s_clock_formula"};
  for (const char* n : names) {
    if (strcasecmp(name, n) == 0) return true;
  }
  return false;
}

}  // namespace

void ModelColourTable::ApplyKeys(int row) {
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      const ModelColourEntry& key = *Entry(r, c);
      // Only digits 1 to 9 make a key; an "M0" entry is passed over.
      if (Lower(key.name[0]) != 'm' || key.name[1] < '1' || key.name[1] > '9') continue;
      for (int f = 0; f < columns; ++f) {
        ModelColourEntry& e = *Entry(r, f);
        // Matching stays within the row. If two "M" entries share a digit, the one in the later
        // column wins.
        if (e.name[1] != key.name[1]) continue;
        switch (Lower(e.name[0])) {
          case 'c':
            e.colour = key.colour;
            break;
          case 'd':
            // Integer arithmetic rounds down: a key red of 200 gives 120 here and 80 for "E".
            // Unlike the "C" copy, both shades keep the entry's own flags.
            e.colour.red = static_cast<uint8_t>(key.colour.red * 3 / 5);
            e.colour.green = static_cast<uint8_t>(key.colour.green * 3 / 5);
            e.colour.blue = static_cast<uint8_t>(key.colour.blue * 3 / 5);
            break;
          case 'e':
            e.colour.red = static_cast<uint8_t>(key.colour.red * 2 / 5);
            e.colour.green = static_cast<uint8_t>(key.colour.green * 2 / 5);
            e.colour.blue = static_cast<uint8_t>(key.colour.blue * 2 / 5);
            break;
          default:
            break;
        }
      }
    }
  }
  // The keyed colours above are already done when an unusable row ends the call here.
  if (row < 0 || row >= rows) return;
  for (int c = 0; c < columns; ++c) {
    const ModelColourEntry& shared = *Entry(row, c);
    char letter = Lower(shared.name[0]);
    if ((letter != 'g' && letter != 'k' && letter != 'l') || shared.name[1] != '_') continue;
    // Copies by column position; the names in the other rows are not compared.
    for (int r = 0; r < rows; ++r) Entry(r, c)->colour = shared.colour;
  }
}

void TextureMapping::Mirror(TextureMapping& mapping, const ModelNode& node) {
  bool fixed = (mapping.name[0] == 'U' || mapping.name[0] == 'u') && mapping.name[1] == '_';
  int32_t m = mapping.material[0];
  // Only the material for vertices as stored decides; an index outside the tables leaves the name
  // prefix as the sole test.
  if (!fixed && m >= 0 && static_cast<size_t>(m) < node.materials.size()) {
    size_t t = node.materials[static_cast<size_t>(m)].texture;
    if (t < node.textures.size()) {
      const ModelTexture& texture = node.textures[t];
      fixed = (texture.flags & TEXTURE_SKIN) || IsFixedPicture(texture.name);
    }
  }
  if (TakesUFromX(mapping.type)) {
    if (fixed) {
      // The picture keeps its reading direction on the mirrored side.
      int32_t u0 = mapping.u0;
      // A range of 1..3 becomes -3..-1, so it still runs the same way along x.
      mapping.u0 = Negated(mapping.u1);
      mapping.u1 = Negated(u0);
    } else {
      // A range of 1..3 becomes -1..-3, so a point moved from x to -x keeps its u.
      mapping.u0 = Negated(mapping.u0);
      mapping.u1 = Negated(mapping.u1);
      mapping.rotation = static_cast<int8_t>(-mapping.rotation);
    }
  } else if (fixed) {
    // Here u does not depend on x, so the ranges stay and the two sides trade materials instead.
    std::swap(mapping.material[0], mapping.material[1]);
  }
}

void ModelNode::Mirror() {
  angles[1] = NegatedAngle(angles[1]);
  angles[2] = NegatedAngle(angles[2]);
  position.x = Negated(position.x);
  for (ModelPoint& p : points) p.position.x = Negated(p.position.x);
  // Swapping two corners keeps the winding outward after the x negation.
  for (ModelTriangle& t : triangles) std::swap(t.points[1], t.points[2]);
  for (TextureMapping& m : mappings) TextureMapping::Mirror(m, *this);
  // Positions are in the parent's axes, so each sub-node can mirror itself without knowing its
  // parent.
  for (ModelNode& sub : subNodes) sub.Mirror();
}

void ModelNode::FlipMarkedTriangles() {
  for (ModelTriangle& t : triangles) {
    // A triangle that is also symmetric stays put, even when marked.
    if ((t.flags & (TRIANGLE_SIDE_FLIP | TRIANGLE_SYMMETRIC)) != TRIANGLE_SIDE_FLIP) continue;
    if (colours.rows > 0 && t.colour < colours.columns) {
      // Marking defers the work: triangles can share a mapping, and mirroring it once per triangle
      // would undo every second pass.
      size_t mapping = colours.Entry(0, t.colour)->mapping & 0xFF;
      if (mapping < mappings.size()) mappings[mapping].work = 1;
    }
    // Toggling keeps the index bits: 0x0005 becomes 0x8005, and a second flip brings it back.
    t.points[0] ^= POINT_MIRROR_BIT;
    std::swap(t.points[1], t.points[2]);
    t.points[1] ^= POINT_MIRROR_BIT;
    t.points[2] ^= POINT_MIRROR_BIT;
  }
  for (TextureMapping& m : mappings) {
    if (!m.work) continue;
    TextureMapping::Mirror(m, *this);
    // Cleared so that the next flip starts without marks.
    m.work = 0;
  }
  for (ModelNode& sub : subNodes) {
    if (sub.type == 4 || sub.type == 10) sub.Mirror();
  }
}

}  // namespace qov
