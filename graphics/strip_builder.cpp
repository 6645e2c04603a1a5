/*
 * Turns a profile swept along rows of positions into triangles grouped by material. Build checks
 * and stores the settings and makes the first row. Each AddSection then appends a row, joins it to
 * the previous one and moves the "previous" indices on, so Build has to succeed first. Faces refer
 * to vertices by index and to lit copies of them (variants) by number, which lets one position
 * carry several colours. Finish and FinishMesh expand those variants into output vertices, sort
 * them into one range per material slot and write a lit batch or an unlit mesh.
 */
#include "graphics/strip_builder.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>

#include "core/safe_round.h"
#include "graphics/batches.h"
#include "graphics/camera.h"
#include "graphics/material_registry.h"
#include "graphics/mesh_builder.h"
#include "graphics/mesh_lit_batch.h"
#include "graphics/mesh_object.h"

namespace qov {

StripBuilder TrackStripBuilder;
Material* PlainStripMaterial = nullptr;

namespace {

// One unit in 16.16 fixed point: dividing by it gives the float value, so 32768 becomes 0.5.
constexpr float FIXED = 65536.0f;
// 255 units, about 4 mm: corners closer than this on every axis are one.
constexpr int32_t SAME_POINT = 255;
// Pattern bytes are compared with this before they index a colour table, so a pattern can name
// only entries 0 to 254.
constexpr int NO_PATTERN = 255;

// The differences are taken in 64 bits, because two far-apart 32-bit coordinates can differ by
// more than an int32_t holds.
bool Close(const FixedVector& a, const FixedVector& b) {
  return std::abs(int64_t{a.x} - b.x) <= SAME_POINT && std::abs(int64_t{a.y} - b.y) <= SAME_POINT &&
         std::abs(int64_t{a.z} - b.z) <= SAME_POINT;
}

// A zero normal means that the caller gave none; VariantOf then falls back on the face's normal.
bool IsZero(const FixedVector& v) { return v.x == 0 && v.y == 0 && v.z == 0; }

// Linear interpolation with f in 16.16: 0 gives a, 65536 gives b, and 32768 between 0 and 100
// gives 100 * 32768 >> 16 = 50. The product needs 64 bits. Two zero normals interpolate to zero,
// so inner columns keep the "no normal" mark.
FixedVector Between(const FixedVector& a, const FixedVector& b, int32_t f) {
  return {Low32(a.x + ((int64_t{b.x} - a.x) * f >> 16)), Low32(a.y + ((int64_t{b.y} - a.y) * f >> 16)),
          Low32(a.z + ((int64_t{b.z} - a.z) * f >> 16))};
}

// The order of the corners decides which side the normal points to: swapping two of them turns it
// round.
FixedVector FaceNormal(const FixedVector& a, const FixedVector& b, const FixedVector& c) {
  FixedVector n;
  FixedCrossNormal(b - a, c - a, n);
  return n;
}

// The corners of the four triangle shapes of a quad whose corners are
// 0 previous row j, 1 this row j, 2 previous row j + 1, 3 this row j + 1.
constexpr int SHAPES[4][3] = {{0, 2, 3}, {2, 3, 1}, {3, 1, 0}, {1, 0, 2}};

// A vertex of the output with its slot, before the ranges are made.
struct OutVertex {
  FixedVector position;
  FixedVector normal;
  float u = 0, v = 0;
  int slot = 0;
  const Colour* colour = nullptr;
};
struct OutTriangle {
  int vertices[3] = {};
  FixedVector normal;
  // Index into the builder's slots. A triangle and its three vertices have the same slot, since
  // variants are kept apart by segment; Group relies on this to keep a range's triangles on its
  // own vertices.
  int slot = 0;
  const Colour* colour = nullptr;
};

// The lit colour of an output vertex. An array colour takes the place of
// the ambient light; with its flag bit 0 the sun is added where the normal
// faces it.
void LightOutput(LitVertex& out, const Colour& colour, const FixedVector& normal, const Colour* ambient) {
  // Without an array colour, or for a face colour with its own fixed flag, the usual lighting of
  // LitVertex applies and the array is ignored.
  if (!ambient || (colour.flags & COLOUR_FIXED)) {
    LitVertex::Light(out, colour, normal, 0);
    return;
  }
  const FixedVector& sun = WorldSun.direction;
  // Two 16.16 factors make a product with 32 fraction bits; the shift brings it back to 16.16, so
  // a unit normal pointing straight along the direction gives 65536.
  int64_t d = (int64_t{normal.x} * sun.x + int64_t{normal.y} * sun.y + int64_t{normal.z} * sun.z) >> 16;
  // A shift of 7 makes a light of 128 neutral: 128 * 200 >> 7 = 200. With double brightness the
  // shift is 8 and the same input gives 100.
  const int down = 7 + (MaterialDoubleBrightness ? 1 : 0);
  const int a[3] = {ambient->red, ambient->green, ambient->blue};
  const int c[3] = {colour.red, colour.green, colour.blue};
  int lit[3];
  for (int i = 0; i < 3; ++i) {
    int64_t light = a[i];
    // The sun adds at most half its colour for unit vectors: with d = 65536 and a sun colour of
    // 200 it adds 65536 * 200 >> 17 = 100. Negative d is left out, as it would take light away
    // from faces turned from the sun.
    if ((ambient->flags & COLOUR_FIXED) && d > 0) light += (d * WorldSun.colour[i]) >> 17;
    lit[i] = static_cast<int>(std::clamp<int64_t>((std::min<int64_t>(light, 255) * c[i]) >> down, 0, 255));
  }
  out.colour = PackColour(lit[0], lit[1], lit[2]);
}

}  // namespace

const StripMaterial& StripBuilder::MaterialOf(int segment) const {
  return settings_.materials[settings_.profile[segment].material];
}

bool StripBuilder::Strips(const StripMaterial& m) const { return settings_.materialStrips && m.StripCount() >= 1; }

int StripBuilder::Repeat(const StripMaterial& m) const {
  // Both factors come from the world file: their product may be far beyond
  // an int, or not a number.
  return std::max(1, SafeRound(static_cast<double>(m.repeatLength) * settings_.repeatScale));
}

// Everything later code uses as an index or a count is tested here, before Build stores the
// settings; AddRow and AddSectionFaces index the profile, positions and patterns without further
// tests.
bool StripBuilder::Check(const StripBuildSettings& s) const {
  if (s.profileCount <= 0 || s.profileCount > STRIP_MAX_PROFILE || !s.profile || !s.materials) return false;
  if (s.materialCount <= 0 || s.pointsPerRow <= 0 || s.rowCount < 1) return false;
  int perRow = 0;
  for (int i = 0; i < s.profileCount; ++i) {
    const StripProfileSegment& p = s.profile[i];
    // The material index is unsigned, so only its upper end needs a test.
    if (p.material >= s.materialCount) return false;
    if (p.firstPoint < 0 || p.firstPoint >= s.pointsPerRow || p.secondPoint < 0 || p.secondPoint >= s.pointsPerRow) {
      return false;
    }
    const StripMaterial& m = s.materials[p.material];
    if (m.orientation < 0 || m.orientation > 7) return false;
    // Each segment has its own two end vertices, even where neighbouring segments share a profile
    // point.
    perRow += 2;
    if (s.materialStrips) {
      // Inner columns, and the pattern they read.
      if (m.StripCount() > STRIP_MAX_VERTICES) return false;
      // Three columns have two inner edges, so such a segment takes 2 + 2 = 4 vertices a row.
      perRow += m.StripCount() - 1;
      // The pattern must hold four bytes for each column of each row: 3 rows of 2 columns need at
      // least 24 bytes. A longer one is accepted and its tail is not read.
      if (m.patternRows < 0 ||
          m.pattern.size() < static_cast<size_t>(m.patternRows) * static_cast<size_t>(m.StripCount()) * 4) {
        return false;
      }
      for (int32_t f : m.stripFractions) {
        if (f < 0 || f > 65536) return false;
      }
    }
  }
  // A seam row is made twice: the first row alone must fit either way.
  return 2 * perRow <= STRIP_MAX_VERTICES;
}

// Old contents are cleared before the checks, so after a failure segments_ is empty and AddSection
// refuses further rows. The settings are copied with their pointers only: the materials, profile
// and vertex colours must stay alive until the output is finished.
bool StripBuilder::Build(const StripBuildSettings& settings, const FixedVector* positions, const FixedVector* normals) {
  vertices_.clear();
  variants_.clear();
  faces_.clear();
  slots_.clear();
  segments_.clear();
  rowIndex_ = rowsAdded_ = 0;
  if (!positions || !Check(settings)) return false;
  settings_ = settings;
  Begin();
  AddRow(positions, normals);
  // The first row is remembered for EndRow and also serves as the previous row of the first
  // section. Only nextCounter moves on: it belongs to the row still to come, while previousCounter
  // stays on the row just made. From here on the two differ by one.
  for (SegmentState& seg : segments_) {
    seg.firstRowFirst = seg.newestFirst;
    seg.firstRowLast = seg.newestLast;
    seg.previousFirst = seg.newestFirst;
    seg.previousLast = seg.newestLast;
    ++seg.nextCounter;
  }
  return true;
}

void StripBuilder::Begin() {
  verticesPerRow_ = 2 * settings_.profileCount;
  facesPerRow_ = 0;
  segments_.assign(static_cast<size_t>(settings_.profileCount), SegmentState());
  if (!settings_.materialStrips) {
    // Without material strips all segments share this single slot, whatever materials they name,
    // so the output has one range.
    Slot plain;
    plain.material = settings_.noDefault ? nullptr : (PlainStripMaterial ? PlainStripMaterial : DefaultMaterial);
    slots_.push_back(plain);
  }
  for (int i = 0; i < settings_.profileCount; ++i) {
    const StripMaterial& m = MaterialOf(i);
    SegmentState& seg = segments_[static_cast<size_t>(i)];
    seg.previousCounter = seg.nextCounter = settings_.profile[i].firstTextureRow;
    if (!settings_.materialStrips) {
      seg.slot = 0;
      if (m.flags & STRIP_PLAIN_TRIANGLES) facesPerRow_ += 2;
      continue;
    }
    verticesPerRow_ += m.StripCount() - 1;
    facesPerRow_ += 2 * m.StripCount();
    // Segments with the same material pointer share a slot and therefore a range. The flags come
    // from the first such segment in profile order; those of later ones are not looked at.
    auto same = std::find_if(slots_.begin(), slots_.end(), [&](const Slot& s) { return s.material == m.material; });
    if (same == slots_.end()) {
      Slot slot;
      slot.material = m.material;
      slot.flags[0] = m.rangeFlags & 1;
      slot.flags[1] = (m.rangeFlags >> 1) & 1;
      slots_.push_back(slot);
      same = slots_.end() - 1;
    }
    seg.slot = static_cast<int>(same - slots_.begin());
  }
}

// Applies the orientation as a 2x2 matrix plus an offset to u and v, and returns the new vertex's
// index. Callers keep indices rather than references because vertices_ may move when it grows.
int StripBuilder::AddVertex(const FixedVector& position, const FixedVector& normal, float u, float v,
                            int orientation) {
  const float* t = TextureTransform(orientation);
  Vertex vertex;
  vertex.position = position;
  vertex.normal = normal;
  vertex.u = t[0] * u + t[1] * v + t[4];
  vertex.v = t[2] * u + t[3] * v + t[5];
  vertices_.push_back(vertex);
  return static_cast<int>(vertices_.size()) - 1;
}

void StripBuilder::EmitRow(int segment, const FixedVector& start, const FixedVector& end,
                           const FixedVector& startNormal, const FixedVector& endNormal, float v, bool inset) {
  const StripMaterial& m = MaterialOf(segment);
  float h = 0.0f;
  // Half a texel, or two texels with a single mip level, keeps filtering from reaching past the
  // rectangle's edge. For a width of 64 this is 0.5 / 64 = 0.0078125, or 0.03125 with a single
  // level.
  if (inset && m.textureWidth > 0) h = 0.5f / static_cast<float>(m.textureWidth) * (m.singleMipLevel ? 4.0f : 1.0f);
  // The width loses the inset on both sides: rectLeft 16, rectWidth 32 and h = 0.0078125 run from
  // 0.2578125 to 0.7421875, which is the edge at 0.75 less h.
  const float left = m.rectLeft / 64.0f + h, width = m.rectWidth / 64.0f - 2.0f * h;
  // The vertices of a segment's row are appended without a gap, start to end, so column edge j is
  // newestFirst + j and newestLast is newestFirst plus the column count. AddSectionFaces and
  // StepTexture depend on this.
  int first = AddVertex(start, startNormal, left, v, m.orientation);
  if (settings_.materialStrips) {
    for (int32_t f : m.stripFractions) {
      AddVertex(Between(start, end, f), Between(startNormal, endNormal, f), static_cast<float>(f) / FIXED * width + left,
                v, m.orientation);
    }
  }
  int last = AddVertex(end, endNormal, left + width, v, m.orientation);
  SegmentState& seg = segments_[static_cast<size_t>(segment)];
  seg.newestFirst = first;
  seg.newestLast = last;
}

// Foretells exactly how many vertices AddRow or EndRow is about to add, so that AddSection can
// refuse a row before anything changes. The seam and reuse conditions repeat those of the two
// methods and must be changed together with them.
int StripBuilder::RowVertexCount(bool closing) const {
  int count = 0;
  for (int i = 0; i < settings_.profileCount; ++i) {
    const StripMaterial& m = MaterialOf(i);
    const int across = 2 + (settings_.materialStrips ? m.StripCount() - 1 : 0);
    const int repeat = Repeat(m);
    const int r = segments_[static_cast<size_t>(i)].nextCounter % repeat;
    const bool seam = m.named && settings_.materialStrips && r == 0;
    const bool last = rowIndex_ == settings_.rowCount - 1;
    if (closing) {
      const bool reuse = !m.named || !settings_.materialStrips ||
                         (r != 0 && r == settings_.profile[i].firstTextureRow % repeat);
      count += reuse ? 0 : across;
    } else {
      count += across * (seam && rowIndex_ != 0 && !last ? 2 : 1);
    }
  }
  return count;
}

// Positions are looked up through the profile's point indices, but normals come as two per
// segment, start then end. Neighbouring segments can thus share a point and still have a hard edge
// between them.
void StripBuilder::AddRow(const FixedVector* positions, const FixedVector* normals) {
  static const FixedVector none;
  for (int i = 0; i < settings_.profileCount; ++i) {
    const StripProfileSegment& p = settings_.profile[i];
    const StripMaterial& m = MaterialOf(i);
    SegmentState& seg = segments_[static_cast<size_t>(i)];
    const int repeat = Repeat(m);
    float h = 0.0f;
    if (m.textureWidth > 0) h = 0.5f / static_cast<float>(m.textureWidth) * (m.singleMipLevel ? 4.0f : 1.0f);
    const float top = m.rectTop / 64.0f + h, height = m.rectHeight / 64.0f - 2.0f * h;
    // The row's phase within the texture repeat. With a repeat of 4 and a first texture row of 0
    // the rows run 0, 1, 2, 3, 0, and the fifth row is a seam.
    const int r = seg.nextCounter % repeat;
    const FixedVector& start = positions[p.firstPoint];
    const FixedVector& end = positions[p.secondPoint];
    const FixedVector& n0 = normals ? normals[2 * i] : none;
    const FixedVector& n1 = normals ? normals[2 * i + 1] : none;
    seg.newestDoubled = false;
    if (m.named && settings_.materialStrips && r == 0) {
      // A seam: the end of one repeat of the texture and the start of the next.
      if (rowIndex_ == 0) {
        // The very first row only begins a repeat, as nothing lies before it to end one.
        EmitRow(i, start, end, n0, n1, 1.0f - top, true);
      } else if (rowIndex_ == settings_.rowCount - 1) {
        // The last row only ends a repeat, so the second copy is not needed.
        EmitRow(i, start, end, n0, n1, 1.0f - (height + top), true);
      } else {
        // The order of the two copies matters: the faces of this section join the first copy,
        // which ends the old repeat, and StepTexture finds the second one directly behind it. One
        // shared row would make the texture run backwards over a whole repeat between two rows.
        EmitRow(i, start, end, n0, n1, 1.0f - (height + top), true);
        const int first = seg.newestFirst;
        EmitRow(i, start, end, n0, n1, 1.0f - top, true);
        // The segment's newest row is the first copy.
        seg.newestFirst = first;
        seg.newestLast = first + (settings_.materialStrips ? m.StripCount() : 1);
        seg.newestDoubled = true;
      }
    } else {
      // v runs from 1 downwards, so the phase is subtracted: r = 1 of 4 with top 0, height 1 and
      // no inset gives 1 - 0.25 = 0.75.
      EmitRow(i, start, end, n0, n1, 1.0f - (static_cast<float>(r) / static_cast<float>(repeat) * height + top), true);
    }
  }
  ++rowIndex_;
}

void StripBuilder::EndRow() {
  for (int i = 0; i < settings_.profileCount; ++i) {
    const StripMaterial& m = MaterialOf(i);
    SegmentState& seg = segments_[static_cast<size_t>(i)];
    const int repeat = Repeat(m);
    const int r = seg.nextCounter % repeat;
    seg.newestDoubled = false;
    // The first row's own vertices can close the shape only when their v also fits here. At phase
    // 0 they cannot: the first row was made as the start of a repeat, while the closing row has to
    // be the end of one.
    const bool reuse = !m.named || !settings_.materialStrips ||
                       (r != 0 && r == settings_.profile[i].firstTextureRow % repeat);
    if (reuse) {
      seg.newestFirst = seg.firstRowFirst;
      seg.newestLast = seg.firstRowLast;
      continue;
    }
    // The first row again, in this row's phase of the texture (no inset).
    const float top = m.rectTop / 64.0f, height = m.rectHeight / 64.0f;
    const float v = r == 0 ? 1.0f - (height + top) : 1.0f - (static_cast<float>(r) / repeat * height + top);
    // These are copies, not references, because EmitRow appends to vertices_ and may move the
    // elements while it still reads the positions and normals.
    const Vertex start = vertices_[static_cast<size_t>(seg.firstRowFirst)];
    const Vertex end = vertices_[static_cast<size_t>(seg.firstRowLast)];
    EmitRow(i, start.position, end.position, start.normal, end.normal, v, false);
  }
  ++rowIndex_;
}

// Makes the newest row the previous one. It has to run after AddSectionFaces, which still needs
// both rows.
void StripBuilder::StepTexture() {
  for (SegmentState& seg : segments_) {
    seg.previousFirst = seg.newestFirst;
    seg.previousLast = seg.newestLast;
    if (seg.newestDoubled) {
      // Go on from the second copy: the start of the next repeat.
      const int across = seg.newestLast - seg.newestFirst + 1;
      seg.previousFirst += across;
      seg.previousLast += across;
    }
  }
}

void StripBuilder::AddSectionFaces() {
  for (int i = 0; i < settings_.profileCount; ++i) {
    const StripMaterial& m = MaterialOf(i);
    SegmentState& seg = segments_[static_cast<size_t>(i)];
    if (!settings_.materialStrips) {
      if (m.flags & STRIP_PLAIN_TRIANGLES) {
        // Both triangles go round the quad in the same direction as SHAPES, so their normals
        // agree. AddTriangle keeps the address of plainColour, not a copy.
        AddTriangle(seg.previousFirst, seg.previousLast, seg.newestFirst, m.plainColour, i);
        AddTriangle(seg.previousLast, seg.newestLast, seg.newestFirst, m.plainColour, i);
      }
      continue;
    }
    const int columns = m.StripCount();
    if (m.patternRows > 0) {
      // The pattern repeats on its own count of rows, independent of the texture's repeat: with 3
      // pattern rows and a first texture row of 2, the sections use rows 2, 0, 1, 2.
      const int row = seg.previousCounter % m.patternRows;
      for (int j = 0; j < columns; ++j) {
        const int corners[4] = {seg.previousFirst + j, seg.newestFirst + j, seg.previousFirst + j + 1,
                                seg.newestFirst + j + 1};
        const uint8_t* bytes = &m.pattern[(static_cast<size_t>(row) * columns + j) * 4];
        // Byte k colours triangle shape k. Shapes 0 and 2 together cover the quad along one
        // diagonal, shapes 1 and 3 along the other, so a pattern picks the diagonal by which bytes
        // it fills. An index past the colour table gives no triangle, just like 255.
        for (int k = 0; k < 4; ++k) {
          if (bytes[k] == NO_PATTERN || bytes[k] >= m.colourTable.size()) continue;
          AddTriangle(corners[SHAPES[k][0]], corners[SHAPES[k][1]], corners[SHAPES[k][2]], m.colourTable[bytes[k]], i);
        }
      }
    }
    ++seg.previousCounter;
    ++seg.nextCounter;
  }
}

bool StripBuilder::AddSection(const FixedVector* positions, const FixedVector* normals) {
  if (segments_.empty()) return false;
  // Both limits are tested before the row is made, so a refused row leaves the vertices, faces and
  // counters as they were.
  const int rowVertices = RowVertexCount(positions == nullptr);
  if (VertexCount() + rowVertices > STRIP_MAX_VERTICES || FaceCount() + facesPerRow_ > STRIP_MAX_FACES) return false;
  if (positions) {
    AddRow(positions, normals);
  } else {
    EndRow();
  }
  AddSectionFaces();
  ++rowsAdded_;
  // Once rowCount rows are in, the previous row stays where it is. A closing row counts as one of
  // them.
  if (rowIndex_ < settings_.rowCount) StepTexture();
  return true;
}

// Finds or adds the lit copy of a vertex for this segment and colour, and returns its number in
// the vertex's linked list. Colours are compared by value, so equal records at different addresses
// share a copy. New variants go at the tail, since faces already hold the numbers of earlier ones.
int StripBuilder::VariantOf(int vertex, int segment, const Colour* colour, const FixedVector& faceNormal) {
  Vertex& v = vertices_[static_cast<size_t>(vertex)];
  int number = 0, last = -1;
  for (int at = v.firstVariant; at >= 0; at = variants_[static_cast<size_t>(at)].next, ++number) {
    const Variant& existing = variants_[static_cast<size_t>(at)];
    if (existing.segment == segment && *existing.colour == *colour) return number;
    last = at;
  }
  Variant variant;
  variant.segment = segment;
  variant.colour = colour;
  // Colour flag bit 2 lights the face as if it looked straight up.
  if (colour->flags & 0x04) {
    variant.normal = {0, 0, 65536};
  } else {
    // A vertex without a normal takes that of the face which first needed this variant; later
    // faces with the same segment and colour reuse it unchanged.
    variant.normal = IsZero(v.normal) ? faceNormal : v.normal;
  }
  variants_.push_back(variant);
  const int index = static_cast<int>(variants_.size()) - 1;
  if (last < 0) {
    v.firstVariant = index;
  } else {
    variants_[static_cast<size_t>(last)].next = index;
  }
  return number;
}

void StripBuilder::AddTriangle(int a, int b, int c, const Colour& colour, int segment) {
  const int n = VertexCount();
  // The indices are tested here because outside callers can add faces too. Dropped faces leave no
  // gap: face numbers, as used by StripSplit, count only the kept ones.
  if (a < 0 || b < 0 || c < 0 || a >= n || b >= n || c >= n || segment < 0 ||
      segment >= static_cast<int>(segments_.size()) || FaceCount() >= STRIP_MAX_FACES) {
    return;
  }
  const FixedVector& pa = vertices_[static_cast<size_t>(a)].position;
  const FixedVector& pb = vertices_[static_cast<size_t>(b)].position;
  const FixedVector& pc = vertices_[static_cast<size_t>(c)].position;
  if (Close(pa, pb) || Close(pb, pc) || Close(pa, pc)) return;
  Face face;
  face.normal = FaceNormal(pa, pb, pc);
  face.vertices[0] = a, face.vertices[1] = b, face.vertices[2] = c;
  face.segment = segment;
  face.colour = &colour;
  for (int k = 0; k < 3; ++k) face.variants[k] = VariantOf(face.vertices[k], segment, &colour, face.normal);
  faces_.push_back(face);
}

namespace {

// The builder's output before it is sorted into ranges.
struct Output {
  std::vector<OutVertex> vertices;
  std::vector<OutTriangle> triangles;
};

// Opposite normals add up to zero and have no direction; such a sum gets straight up instead.
FixedVector UnitOrUp(const FixedVector& v) {
  FixedVector n = v;
  if (FixedVector::Normalise(n) == 0) n = {0, 0, 65536};
  return n;
}

// Cuts a triangle at one corner: the corner with the midpoints of its two
// edges, and two triangles over the rest.
void Split(Output& out, size_t face, int kind, std::map<std::pair<int, int>, int>& midpoints) {
  // A copy, because the entry is overwritten by the first piece below and push_back may move the
  // array.
  OutTriangle t = out.triangles[face];
  const int first = kind - 1;
  // The corner to cut is turned to the front without changing the winding: kind 2 gives corners 1,
  // 2, 0.
  const int c0 = t.vertices[first], c1 = t.vertices[(first + 1) % 3], c2 = t.vertices[(first + 2) % 3];
  auto mid = [&](int a, int b) {
    // The pair is ordered so that an edge gives the same key from either side. Two cut faces
    // sharing both end vertices then share the midpoint as well.
    auto key = std::minmax(a, b);
    auto it = midpoints.find(key);
    if (it != midpoints.end()) return it->second;
    const OutVertex& va = out.vertices[static_cast<size_t>(a)];
    const OutVertex& vb = out.vertices[static_cast<size_t>(b)];
    OutVertex m;
    m.position = {Low32((int64_t{va.position.x} + vb.position.x) / 2), Low32((int64_t{va.position.y} + vb.position.y) / 2),
                  Low32((int64_t{va.position.z} + vb.position.z) / 2)};
    m.u = (va.u + vb.u) / 2.0f;
    m.v = (va.v + vb.v) / 2.0f;
    m.normal = UnitOrUp(va.normal + vb.normal);
    m.slot = t.slot;
    m.colour = t.colour;
    out.vertices.push_back(m);
    const int index = static_cast<int>(out.vertices.size()) - 1;
    midpoints[key] = index;
    return index;
  };
  const int m1 = mid(c0, c1), m2 = mid(c2, c0);
  auto normalOf = [&](int a, int b, int c) {
    const FixedVector& pa = out.vertices[static_cast<size_t>(a)].position;
    const FixedVector& pb = out.vertices[static_cast<size_t>(b)].position;
    const FixedVector& pc = out.vertices[static_cast<size_t>(c)].position;
    FixedVector e1 = pb - pa, e2 = pc - pa;
    // The last test compares the second and third corners through their edges. A sliver this thin
    // gets the up normal rather than one computed from almost nothing.
    if (Close(pa, pb) || Close(pa, pc) || Close(e1, e2)) return FixedVector{0, 0, 65536};
    return UnitOrUp(FaceNormal(pa, pb, pc));
  };
  const int shapes[3][3] = {{c0, m1, m2}, {m1, c1, c2}, {m1, c2, m2}};
  for (int k = 0; k < 3; ++k) {
    OutTriangle n = t;
    for (int i = 0; i < 3; ++i) n.vertices[i] = shapes[k][i];
    n.normal = normalOf(shapes[k][0], shapes[k][1], shapes[k][2]);
    if (k == 0) {
      // The corner piece takes the old place and the others go to the end, so the face numbers of
      // later splits stay valid. Naming a face twice cuts its corner piece again.
      out.triangles[face] = n;
    } else {
      out.triangles.push_back(n);
    }
  }
}

// The output vertices and triangles grouped into one range per used slot,
// slots in order.
template <class AddRange>
void Group(const Output& out, int slotCount, std::vector<int>& vertexOrder, std::vector<int>& triangleOrder,
           std::vector<int>& newIndex, AddRange&& addRange) {
  // Maps an output vertex to its place in the sorted list, counted over the whole batch and not
  // per range. Vertices with slots 1, 0, 1, 0 give the order 1, 3, 0, 2 and newIndex 2, 0, 3, 1.
  newIndex.assign(out.vertices.size(), 0);
  for (int slot = 0; slot < slotCount; ++slot) {
    int vertices = 0, triangles = 0;
    for (size_t i = 0; i < out.vertices.size(); ++i) {
      if (out.vertices[i].slot != slot) continue;
      newIndex[i] = static_cast<int>(vertexOrder.size());
      vertexOrder.push_back(static_cast<int>(i));
      ++vertices;
    }
    for (size_t i = 0; i < out.triangles.size(); ++i) {
      if (out.triangles[i].slot != slot) continue;
      triangleOrder.push_back(static_cast<int>(i));
      ++triangles;
    }
    if (vertices || triangles) addRange(slot, vertices, triangles);
  }
}

}  // namespace

namespace {

// Every lit variant as an output vertex (the variants of one position
// vertex together), every face as a triangle over them.
void CollectOutput(std::vector<StripBuilder::Vertex>& vertices, const std::vector<StripBuilder::Variant>& variants,
                   const std::vector<StripBuilder::Face>& faces, const std::vector<int>& slotOfSegment, Output& out) {
  for (StripBuilder::Vertex& v : vertices) {
    // Adding a face's variant number to this gives its output vertex, because the list is walked
    // in the order VariantOf numbered it. Vertices that no face uses have no variants and put out
    // nothing.
    v.firstOutput = static_cast<int>(out.vertices.size());
    for (int at = v.firstVariant; at >= 0; at = variants[static_cast<size_t>(at)].next) {
      const StripBuilder::Variant& variant = variants[static_cast<size_t>(at)];
      out.vertices.push_back(
          {v.position, variant.normal, v.u, v.v, slotOfSegment[static_cast<size_t>(variant.segment)], variant.colour});
    }
  }
  for (const StripBuilder::Face& f : faces) {
    OutTriangle t;
    for (int k = 0; k < 3; ++k) t.vertices[k] = vertices[static_cast<size_t>(f.vertices[k])].firstOutput + f.variants[k];
    t.normal = f.normal;
    t.slot = slotOfSegment[static_cast<size_t>(f.segment)];
    t.colour = f.colour;
    out.triangles.push_back(t);
  }
}

MaterialRange RangeOf(const StripBuilder::Slot& slot, int vertices, int triangles) {
  MaterialRange range;
  range.material = slot.material;
  // Packs the two flags back into bits 0 and 1: 1 and 1 give 3.
  range.flags = static_cast<uint8_t>(slot.flags[0] | slot.flags[1] << 1);
  range.vertexCount = vertices;
  range.triangleCount = triangles;
  return range;
}

}  // namespace

// Splits work on the local output only, so the builder's own faces stay whole and can be finished
// again. An empty builder gives an empty batch, not null.
LitVertexBatch* StripBuilder::Finish(const StripSplit* splits, int splitCount) {
  auto* batch = new LitVertexBatch();
  if (vertices_.empty()) return batch;
  std::vector<int> slotOfSegment;
  for (const SegmentState& seg : segments_) slotOfSegment.push_back(seg.slot);
  Output out;
  CollectOutput(vertices_, variants_, faces_, slotOfSegment, out);
  // Vertices from here on are midpoints made by Split. They have no entry in the vertex colours
  // and take the world's light.
  const size_t lit = out.vertices.size();
  std::map<std::pair<int, int>, int> midpoints;
  // Taken before any split, so only the builder's own faces can be named, not the pieces added
  // behind them.
  const size_t faceCount = out.triangles.size();
  for (int i = 0; i < splitCount && splits; ++i) {
    const StripSplit& s = splits[i];
    if (s.face < 0 || static_cast<size_t>(s.face) >= faceCount || s.kind < 1 || s.kind > 3) continue;
    Split(out, static_cast<size_t>(s.face), s.kind, midpoints);
  }
  std::vector<int> vertexOrder, triangleOrder, newIndex;
  Group(out, static_cast<int>(slots_.size()), vertexOrder, triangleOrder, newIndex,
        [&](int slot, int vertices, int triangles) {
          batch->ranges.push_back(RangeOf(slots_[static_cast<size_t>(slot)], vertices, triangles));
        });
  batch->vertices.reserve(vertexOrder.size());
  for (int i : vertexOrder) {
    const OutVertex& o = out.vertices[static_cast<size_t>(i)];
    LitVertex v;
    v.position = o.position;
    v.normal[0] = o.normal.x / FIXED, v.normal[1] = o.normal.y / FIXED, v.normal[2] = o.normal.z / FIXED;
    v.u = o.u, v.v = o.v;
    const Colour* ambient = nullptr;
    // The colour array follows the order of CollectOutput, not that of the finished batch: i is
    // the index before sorting by slot.
    if (static_cast<size_t>(i) < lit && settings_.vertexColours && i < settings_.vertexColourCount) {
      ambient = &settings_.vertexColours[i];
    }
    static const Colour white{255, 255, 255, 0};
    LightOutput(v, o.colour ? *o.colour : white, o.normal, ambient);
    batch->vertices.push_back(v);
  }
  batch->triangles.reserve(triangleOrder.size());
  for (int i : triangleOrder) {
    const OutTriangle& t = out.triangles[static_cast<size_t>(i)];
    LitTriangle l;
    LitTriangle::Set(l, t.normal, newIndex[static_cast<size_t>(t.vertices[0])], newIndex[static_cast<size_t>(t.vertices[1])],
                     newIndex[static_cast<size_t>(t.vertices[2])]);
    batch->triangles.push_back(l);
  }
  return batch;
}

void StripBuilder::FinishMesh(MeshObject& mesh) {
  mesh.Free();
  if (vertices_.empty()) return;
  std::vector<int> slotOfSegment;
  for (const SegmentState& seg : segments_) slotOfSegment.push_back(seg.slot);
  Output out;
  CollectOutput(vertices_, variants_, faces_, slotOfSegment, out);
  std::vector<int> vertexOrder, triangleOrder, newIndex;
  Group(out, static_cast<int>(slots_.size()), vertexOrder, triangleOrder, newIndex,
        [&](int slot, int vertices, int triangles) {
          mesh.ranges.push_back(RangeOf(slots_[static_cast<size_t>(slot)], vertices, triangles));
        });
  for (int i : vertexOrder) {
    const OutVertex& o = out.vertices[static_cast<size_t>(i)];
    MeshVertex v;
    v.position = o.position;
    v.normal = o.normal;
    v.u = o.u, v.v = o.v;
    // Meshes point at the colour records; drawing lights them.
    v.colour = const_cast<Colour*>(o.colour);
    mesh.vertices.push_back(v);
  }
  for (int i : triangleOrder) {
    const OutTriangle& t = out.triangles[static_cast<size_t>(i)];
    MeshTriangle m;
    // The indices fit 16 bits: 4096 faces with at most three new variants each make no more than
    // 12288 vertices.
    for (int k = 0; k < 3; ++k) m.vertices[k] = static_cast<uint16_t>(newIndex[static_cast<size_t>(t.vertices[k])]);
    m.normal = t.normal;
    m.colour = const_cast<Colour*>(t.colour);
    mesh.triangles.push_back(m);
  }
}

void DrawTriangleIfVisible(const FixedVector& a, const FixedVector& b, const FixedVector& c, uint32_t colour) {
  // A triangle with even one corner at or beyond the near distance is sent whole; it is not cut
  // here.
  if (a.z < NearDistance && b.z < NearDistance && c.z < NearDistance) return;
  auto send = [&](const FixedVector& p) {
    return BatchWorldVertex(p.x / FIXED, p.y / FIXED, p.z / FIXED, 0.0f, 0.0f, colour);
  };
  const int ia = send(a), ib = send(b), ic = send(c);
  BatchTriangle(ic, ib, ia);
}

}  // namespace qov
